#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <string_view>
#include <utility>
#include <vector>

// Where each line of the text model starts; only the text model uses it. A gap
// and a step line keep typing cheap in a million lines (docs/text-box.md).
namespace textmodel::detail {

// An allocator that leaves new elements of a plain type as they come: a
// rebuild writes every start, and zeroing them first would cost as much as
// the scan again.
template <class T>
struct UninitialisedAllocator : std::allocator<T> {
    using std::allocator<T>::allocator;
    template <class U>
    struct rebind {
        using other = UninitialisedAllocator<U>;
    };
    template <class U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

// The starts, each of type T, in arithmetic modulo T's range: every start is
// below it, so the sums and differences that wrap round on the way still end
// on the right value.
template <class T>
class Starts {
public:
    Starts() : starts_{0} {}

    std::size_t Count() const noexcept { return starts_.size() - gapLength_; }

    std::size_t Start(std::size_t line) const noexcept {
        return static_cast<T>(Raw(line) + (line > stepLine_ ? stepOffset_ : T{0}));
    }

    // The last line starting at or before `position`. Looks at the line
    // found last time first: the caret's line, while typing.
    std::size_t Of(std::size_t position) const noexcept {
        const std::size_t count = Count();
        const std::size_t hint = std::min(hint_, count - 1);
        if (Start(hint) <= position && (hint + 1 == count || position < Start(hint + 1))) {
            return hint;
        }
        std::size_t low = 0;  // starts at or before position
        std::size_t high = count;
        while (high - low > 1) {
            const std::size_t middle = low + (high - low) / 2;
            if (Start(middle) <= position) {
                low = middle;
            } else {
                high = middle;
            }
        }
        hint_ = low;
        return low;
    }

    // One pass over a whole text, 16 units at a time, so that a block without
    // a CR costs one compare (how: docs/text-box.md, "The line index").
    void Rebuild(std::u16string_view text) {
        constexpr std::size_t kBlock = kRebuildBlock;
        const char16_t* units = text.data();
        const std::size_t n = text.size();
        const std::size_t sample = std::min<std::size_t>(n, kRebuildSample);
        std::size_t sampled = 0;
        for (std::size_t i = 0; i < sample; ++i) sampled += units[i] == u'\r';
        const std::size_t promised = sample == 0 ? 0 : sampled * (n / sample + 1);
        starts_.resize(promised + promised / 8 + 1 + kBlock);
        T* out = starts_.data();
        out[0] = 0;
        std::size_t written = 1;
        std::size_t start = 0;
        if constexpr (std::endian::native == std::endian::little) {
            if (sampled * kDense >= sample) {
                start = RebuildDense(units, n, written);
                out = starts_.data();
            }
            for (; start + kBlock <= n; start += kBlock) {
                unsigned mask = BreakMask(units + start);
                if (mask == 0) continue;
                if (starts_.size() - written < kBlock) {
                    starts_.resize(starts_.size() * 2);
                    out = starts_.data();
                }
                for (; mask != 0; mask &= mask - 1) {
                    out[written++] = static_cast<T>(
                        start + static_cast<std::size_t>(std::countr_zero(mask)) + 2);
                }
            }
        }
        for (; start < n; ++start) {
            if (units[start] != u'\r') continue;
            if (written == starts_.size()) {
                starts_.resize(starts_.size() * 2);
                out = starts_.data();
            }
            out[written++] = static_cast<T>(start + 2);
        }
        starts_.resize(written);
        gapStart_ = 0;
        gapLength_ = 0;
        stepLine_ = 0;
        stepOffset_ = 0;
        hint_ = 0;
    }

    // The starts of lines [first, first + count), all in the index, written
    // to `out`: a loop per stretch that the gap and the step line bound,
    // for a caller that wants many in a row.
    void CopyStarts(std::size_t first, std::size_t count, std::size_t* out) const noexcept {
        const std::size_t end = first + count;
        std::size_t line = first;
        while (line < end) {
            // A stretch on one side of the gap, and of the step line.
            std::size_t stretchEnd = end;
            if (line < gapStart_) stretchEnd = std::min(stretchEnd, gapStart_);
            if (line <= stepLine_) stretchEnd = std::min(stretchEnd, stepLine_ + 1);
            const T* raw = starts_.data() + (line < gapStart_ ? line : line + gapLength_);
            const T offset = line > stepLine_ ? stepOffset_ : T{0};
            for (std::size_t i = 0; i < stretchEnd - line; ++i) {
                out[i] = static_cast<T>(raw[i] + offset);
            }
            out += stretchEnd - line;
            line = stretchEnd;
        }
    }

    // Whether `text`, in the text box's form, breaks its lines exactly where
    // these starts say: the pass of Rebuild, comparing instead of writing.
    bool Matches(std::u16string_view text) const noexcept {
        constexpr std::size_t kBlock = kRebuildBlock;
        const char16_t* units = text.data();
        const std::size_t n = text.size();
        const std::size_t count = Count();
        std::size_t expected[256];
        std::size_t have = 0;
        std::size_t used = 0;
        std::size_t nextLine = 1;
        const auto meets = [&](std::size_t start) {
            if (used == have) {
                if (nextLine >= count) return false;  // a break more than the lines
                have = std::min(std::size(expected), count - nextLine);
                CopyStarts(nextLine, have, expected);
                nextLine += have;
                used = 0;
            }
            return expected[used++] == start;
        };
        std::size_t start = 0;
        if constexpr (std::endian::native == std::endian::little) {
            for (; start + kBlock <= n; start += kBlock) {
                for (unsigned mask = BreakMask(units + start); mask != 0; mask &= mask - 1) {
                    if (!meets(start + static_cast<std::size_t>(std::countr_zero(mask)) + 2)) {
                        return false;
                    }
                }
            }
        }
        for (; start < n; ++start) {
            if (units[start] == u'\r' && !meets(start + 2)) return false;
        }
        return used == have && nextLine == count;  // no line left over
    }

    // A start after every other, on a fresh index (no gap, no step).
    void Append(std::size_t start) { starts_.push_back(static_cast<T>(start)); }

    // [position, position + removed) became `inserted`; `first` and `last`
    // are the lines that held the two ends before. The breaks removed are the
    // starts of lines first + 1 to last.
    void Edit(std::size_t position, std::size_t removed, std::u16string_view inserted,
              std::size_t first, std::size_t last) {
        MoveStep(first);
        // Every start after the step line is stored less the offset.
        MoveGap(first + 1);
        gapLength_ += last - first;
        stepOffset_ += static_cast<T>(inserted.size() - removed);  // wraps round when it shrinks
        std::size_t added = 0;
        for (const char16_t c : inserted) added += c == u'\r';
        if (added == 0) return;
        Reserve(added);
        T* out = starts_.data() + gapStart_;
        for (std::size_t i = 0; i < inserted.size(); ++i) {
            if (inserted[i] == u'\r') *out++ = static_cast<T>(position + i + 2 - stepOffset_);
        }
        gapStart_ += added;
        gapLength_ -= added;
    }

private:
    // The CRs of a block of kRebuildBlock units, as the bits of a mask: the
    // block's units compared as a vector into one byte each, and the bytes
    // gathered by one multiplication. For little-endian machines only.
    static unsigned BreakMask(const char16_t* units) noexcept {
        unsigned char isBreak[kRebuildBlock];
        for (std::size_t i = 0; i < kRebuildBlock; ++i) isBreak[i] = units[i] == u'\r';
        std::uint64_t low = 0;
        std::uint64_t high = 0;
        std::memcpy(&low, isBreak, 8);
        std::memcpy(&high, isBreak + 8, 8);
        if ((low | high) == 0) return 0;
        // Byte i, 0 or 1, lands on bit 56 + i of the product.
        constexpr std::uint64_t kGather = 0x0102040810204080;
        return static_cast<unsigned>((low * kGather) >> 56) |
               static_cast<unsigned>((high * kGather) >> 56) << 8;
    }

    // Rebuild's pass over the whole blocks of a text dense with breaks, from its
    // start: returns where they end. Masks go a batch ahead of the writes, or
    // each read would wait on the write before it (docs/text-box.md).
    std::size_t RebuildDense(const char16_t* units, std::size_t n, std::size_t& written) {
        constexpr std::size_t kBlock = kRebuildBlock;
        constexpr std::size_t kBatch = 64;
        unsigned masks[kBatch];
        std::size_t start = 0;
        while (start + kBlock <= n) {
            const std::size_t blocks = std::min(kBatch, (n - start) / kBlock);
            for (std::size_t b = 0; b < blocks; ++b)
                masks[b] = BreakMask(units + start + b * kBlock);
            for (std::size_t b = 0; b < blocks; ++b) {
                if (masks[b] == 0) continue;
                if (starts_.size() - written < kBlock) starts_.resize(starts_.size() * 2);
                written += BlockStarts(masks[b], start + b * kBlock, starts_.data() + written);
            }
            start += blocks * kBlock;
        }
        return start;
    }

    // The starts of the lines that the CRs of `mask`, a block's mask at
    // `start`, end, written to `out`; returns how many. Writes a whole
    // block's worth whatever the count, a half of eight at a time from
    // where the table puts its breaks, with no branch on them.
    static std::size_t BlockStarts(unsigned mask, std::size_t start, T* out) noexcept {
        std::size_t written = 0;
        for (std::size_t half = 0; half < 2; ++half) {
            const Breaks& breaks = kBreaks[(mask >> (8 * half)) & 0xFFu];
            const T base = static_cast<T>(start + 8 * half + 2);
            for (std::size_t i = 0; i < 8; ++i) out[written + i] = base + breaks.at[i];
            written += breaks.count;
        }
        return written;
    }

    // For each mask of eight units, the places of its bits set, in order,
    // and how many they are (counted here: a machine without a popcount
    // instruction would call a function for it).
    struct Breaks {
        T at[8];
        std::size_t count;
    };
    static constexpr std::array<Breaks, 256> kBreaks = [] {
        std::array<Breaks, 256> table{};
        for (unsigned mask = 0; mask < 256; ++mask) {
            std::size_t count = 0;
            for (unsigned bit = 0; bit < 8; ++bit) {
                if ((mask & (1u << bit)) != 0) table[mask].at[count++] = static_cast<T>(bit);
            }
            table[mask].count = count;
        }
        return table;
    }();

    T Raw(std::size_t line) const noexcept {
        return starts_[line < gapStart_ ? line : line + gapLength_];
    }

    // Adds `delta` to the stored starts of lines [from, to).
    void Add(std::size_t from, std::size_t to, T delta) noexcept {
        T* starts = starts_.data();
        for (std::size_t i = from; i < std::min(to, gapStart_); ++i) starts[i] += delta;
        for (std::size_t i = std::max(from, gapStart_); i < to; ++i)
            starts[i + gapLength_] += delta;
    }

    // Makes the starts up to `line` exact and those after it carry the offset.
    void MoveStep(std::size_t line) noexcept {
        if (stepOffset_ == 0) {
            stepLine_ = line;
            return;
        }
        if (line > stepLine_) {
            Add(stepLine_ + 1, line + 1, stepOffset_);
        } else if (line < stepLine_) {
            const std::size_t back = stepLine_ - line;
            const std::size_t rest = Count() - 1 - stepLine_;
            if (rest < back) {
                // Cheaper to settle every start after the step for good.
                Add(stepLine_ + 1, Count(), stepOffset_);
                stepOffset_ = 0;
            } else {
                Add(line + 1, stepLine_ + 1, static_cast<T>(0 - stepOffset_));
            }
        }
        stepLine_ = line;
    }

    void MoveGap(std::size_t at) noexcept {
        T* starts = starts_.data();
        if (gapLength_ == 0) {
            gapStart_ = at;
        } else if (at < gapStart_) {
            std::memmove(starts + at + gapLength_, starts + at, (gapStart_ - at) * sizeof(T));
        } else if (at > gapStart_) {
            std::memmove(starts + gapStart_, starts + gapStart_ + gapLength_,
                         (at - gapStart_) * sizeof(T));
        }
        gapStart_ = at;
    }

    // Room for `count` more starts at the gap.
    void Reserve(std::size_t count) {
        if (gapLength_ >= count) return;
        const std::size_t grow =
            count - gapLength_ + std::clamp<std::size_t>(Count() / 64, 64, 4096);
        const std::size_t tail = starts_.size() - gapStart_ - gapLength_;
        starts_.resize(starts_.size() + grow);
        T* starts = starts_.data();
        std::memmove(starts + gapStart_ + gapLength_ + grow, starts + gapStart_ + gapLength_,
                     tail * sizeof(T));
        gapLength_ += grow;
    }

    static constexpr std::size_t kRebuildBlock = 16;
    // A text whose sampled start has a break in every kDense units or
    // more is dense: its starts are written from the table.
    static constexpr std::size_t kDense = 8;
    static constexpr std::size_t kRebuildSample = 16384;

    // The gap's entries are unused.
    std::vector<T, UninitialisedAllocator<T>> starts_;
    std::size_t gapStart_ = 0;
    std::size_t gapLength_ = 0;
    std::size_t stepLine_ = 0;
    T stepOffset_ = 0;  // added to the starts of lines after stepLine_
    mutable std::size_t hint_ = 0;
};

// Starts of 32 bits while the text is shorter than 2^32 units, as every text
// a machine of today can hold is: half the memory to write on a rebuild, for
// a text of many short lines nearly all of its cost. A longer text has
// starts of 64 bits.
class LineIndex {
public:
    LineIndex() = default;
    // A text longer than `narrowMost` gets wide starts; tests make it small.
    explicit LineIndex(std::size_t narrowMost) : narrowMost_(std::min(narrowMost, kNarrowMost)) {}

    std::size_t Count() const noexcept { return wide_ ? wideStarts_.Count() : starts_.Count(); }

    std::size_t Start(std::size_t line) const noexcept {
        return wide_ ? wideStarts_.Start(line) : starts_.Start(line);
    }

    std::size_t Of(std::size_t position) const noexcept {
        return wide_ ? wideStarts_.Of(position) : starts_.Of(position);
    }

    void CopyStarts(std::size_t first, std::size_t count, std::size_t* out) const noexcept {
        if (wide_) {
            wideStarts_.CopyStarts(first, count, out);
        } else {
            starts_.CopyStarts(first, count, out);
        }
    }

    bool Matches(std::u16string_view text) const noexcept {
        return wide_ ? wideStarts_.Matches(text) : starts_.Matches(text);
    }

    bool Wide() const noexcept { return wide_; }

    void Rebuild(std::u16string_view text) {
        wide_ = !Fits(text.size());
        if (wide_) {
            starts_ = {};
            wideStarts_.Rebuild(text);
        } else {
            wideStarts_ = {};
            starts_.Rebuild(text);
        }
    }

    // As Starts::Edit; `size` is the length of the text after the edit.
    void Edit(std::size_t position, std::size_t removed, std::u16string_view inserted,
              std::size_t first, std::size_t last, std::size_t size) {
        if (!wide_ && !Fits(size)) {
            // Made wide from the narrow starts before the edit, once.
            for (std::size_t line = 1; line < starts_.Count(); ++line) {
                wideStarts_.Append(starts_.Start(line));
            }
            starts_ = {};
            wide_ = true;
        }
        if (wide_) {
            wideStarts_.Edit(position, removed, inserted, first, last);
        } else {
            starts_.Edit(position, removed, inserted, first, last);
        }
    }

private:
    bool Fits(std::size_t size) const noexcept { return size <= narrowMost_; }

    static constexpr std::size_t kNarrowMost = std::numeric_limits<std::uint32_t>::max();

    std::size_t narrowMost_ = kNarrowMost;
    Starts<std::uint32_t> starts_;
    Starts<std::size_t> wideStarts_;
    bool wide_ = false;
};

}  // namespace textmodel::detail
