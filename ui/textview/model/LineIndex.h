#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string_view>
#include <vector>

// Where each line of the text model starts. Only the text model uses it.
//
// The starts are kept in a vector with a gap at the last edit, so adding or
// dropping lines there moves nothing else. An edit shifts every later start by
// the same amount; rather than adding it to each, the index notes it once as
// the offset of every start after a step line. Edits near each other only
// move the step line a little, so typing costs the same in a text of a
// million lines as in one of ten.
namespace textmodel::detail {

class LineIndex {
public:
    LineIndex() : starts_{0} {}

    std::size_t Count() const noexcept { return starts_.size() - gapLength_; }

    std::size_t Start(std::size_t line) const noexcept {
        return Raw(line) + (line > stepLine_ ? stepOffset_ : 0);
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

    // One pass over a whole text. Blocks without a CR are passed over with a
    // vector compare; in the others every unit is judged without a branch.
    // Short blocks, since most lines are short.
    void Rebuild(std::u16string_view text) {
        constexpr std::size_t kBlock = kRebuildBlock;
        const char16_t* units = text.data();
        const std::size_t n = text.size();
        // Room for lines of 32 units on average, grown when they are shorter;
        // always a block's stores past the last start.
        starts_.resize(n / 32 + 1 + kBlock);
        std::size_t* out = starts_.data();
        out[0] = 0;
        std::size_t written = 1;
        std::size_t start = 0;
        for (; start + kBlock <= n; start += kBlock) {
            unsigned any = 0;
            for (std::size_t i = 0; i < kBlock; ++i) any |= unsigned{units[start + i] == u'\r'};
            if (any == 0) continue;
            Room(written, out);
            for (std::size_t i = start; i < start + kBlock; ++i) {
                out[written] = i + 2;
                written += units[i] == u'\r';
            }
        }
        Room(written, out);
        for (std::size_t i = start; i < n; ++i) {
            out[written] = i + 2;
            written += units[i] == u'\r';
        }
        starts_.resize(written);
        gapStart_ = 0;
        gapLength_ = 0;
        stepLine_ = 0;
        stepOffset_ = 0;
        hint_ = 0;
    }

    // [position, position + removed) became `inserted`; `first` and `last`
    // are the lines that held the two ends before. The breaks removed are the
    // starts of lines first + 1 to last.
    void Edit(std::size_t position, std::size_t removed, std::u16string_view inserted,
              std::size_t first, std::size_t last) {
        MoveStep(first);
        // Every start after the step line is stored less the offset.
        MoveGap(first + 1);
        gapLength_ += last - first;
        stepOffset_ += inserted.size() - removed;  // wraps round when the text shrinks
        std::size_t added = 0;
        for (const char16_t c : inserted) added += c == u'\r';
        if (added == 0) return;
        Reserve(added);
        std::size_t* out = starts_.data() + gapStart_;
        for (std::size_t i = 0; i < inserted.size(); ++i) {
            if (inserted[i] == u'\r') *out++ = position + i + 2 - stepOffset_;
        }
        gapStart_ += added;
        gapLength_ -= added;
    }

private:
    // Makes sure a block's stores from `written` on stay inside the starts.
    void Room(std::size_t written, std::size_t*& out) {
        if (starts_.size() - written >= kRebuildBlock) return;
        starts_.resize(starts_.size() * 2);
        out = starts_.data();
    }

    std::size_t Raw(std::size_t line) const noexcept {
        return starts_[line < gapStart_ ? line : line + gapLength_];
    }

    // Adds `delta` to the stored starts of lines [from, to).
    void Add(std::size_t from, std::size_t to, std::size_t delta) noexcept {
        std::size_t* starts = starts_.data();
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
                Add(line + 1, stepLine_ + 1, 0 - stepOffset_);
            }
        }
        stepLine_ = line;
    }

    void MoveGap(std::size_t at) noexcept {
        std::size_t* starts = starts_.data();
        if (gapLength_ == 0) {
            gapStart_ = at;
        } else if (at < gapStart_) {
            std::memmove(starts + at + gapLength_, starts + at,
                         (gapStart_ - at) * sizeof(std::size_t));
        } else if (at > gapStart_) {
            std::memmove(starts + gapStart_, starts + gapStart_ + gapLength_,
                         (at - gapStart_) * sizeof(std::size_t));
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
        std::size_t* starts = starts_.data();
        std::memmove(starts + gapStart_ + gapLength_ + grow, starts + gapStart_ + gapLength_,
                     tail * sizeof(std::size_t));
        gapLength_ += grow;
    }

    static constexpr std::size_t kRebuildBlock = 16;

    std::vector<std::size_t> starts_;  // the gap's entries are unused
    std::size_t gapStart_ = 0;
    std::size_t gapLength_ = 0;
    std::size_t stepLine_ = 0;
    std::size_t stepOffset_ = 0;  // added to the starts of lines after stepLine_
    mutable std::size_t hint_ = 0;
};

}  // namespace textmodel::detail
