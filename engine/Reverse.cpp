#include <algorithm>
#include <cstring>

#include "engine/Engine.h"
#include "unicode/Grapheme.h"
#include "unicode/GraphemeProperty.h"

// Groups are cut only where no context could join them, so that reversing
// twice gives back every text. See docs/reverse.md for the rules.
namespace engine {

using namespace unicode::rules;
using unicode::IsSurrogate;

namespace {

// A unit whose class is Other or Control (other than CR and LF) is a
// cluster and a group by itself when its neighbours are such units too: so
// is every unit below U+0300, and most letters of the other scripts (Hebrew,
// Arabic, CJK) and most symbols, whose walk then costs a table lookup each.
inline bool IsPlain(char16_t c) {
    if (c < 0x300) return c != u'\r' && c != u'\n';
    if (IsSurrogate(c)) return false;
    const std::uint8_t cls = PropertyOf(c) & kClassMask;
    return cls == kOther || cls == kControl;
}

// The viramas that Unicode 15.1 names Indic_Conjunct_Break=Linker.
constexpr bool IsConjunctLinker(char16_t c) {
    return c == 0x094D || c == 0x09CD || c == 0x0ACD || c == 0x0B4D || c == 0x0C4D || c == 0x0D4D;
}

// A mark in a unit of its own: it joins the cluster before it and may
// neither start a group nor hold on to what follows, so that a run of them
// leaves the walk as the last of them alone would.
inline bool IsSimpleMark(char16_t c) {
    if (c < 0x300 || IsSurrogate(c) || IsConjunctLinker(c)) return false;
    const std::uint8_t property = PropertyOf(c);
    return (property & kClassMask) == kExtend && (property & kPictographic) == 0;
}

constexpr std::uint16_t kMayEnd = Bit(kOther) | Bit(kControl) | Bit(kExtend) | Bit(kSpacingMark) |
                                  Bit(kV) | Bit(kT) | Bit(kLV) | Bit(kLVT);
constexpr std::uint16_t kMayNotStart =
    Bit(kExtend) | Bit(kZWJ) | Bit(kSpacingMark) | Bit(kV) | Bit(kT);

// Finds the groups of text[from, size) one after the other.
class GroupWalk {
public:
    GroupWalk(const char16_t* text, std::size_t from, std::size_t size)
        : text_(text), size_(size), at_(from), groupStart_(from) {}

    // Calls onGroup(start, end) for the groups of the text in order. Groups
    // of one unit amid plain text are passed over unreported: turning them
    // round needs nothing. The last group is reported like the others;
    // LastMayEnd() then tells whether it may leave the end.
    template <class OnGroup>
    void Run(OnGroup&& onGroup) {
        while (at_ < size_) {
            if (previousPlain_ && IsPlain(text_[at_])) {
                // The unit before is plain and so is this one: a cut here,
                // and after every plain unit up to the last of the run.
                std::size_t end = PlainRunEnd(at_ + 1);
                onGroup(groupStart_, at_);
                groupStart_ = end - 1;
                const std::uint8_t property = PropertyOf(text_[end - 1]);
                state_ = ClusterState{};
                state_.previous = property & kClassMask;
                state_.emoji = (property & kPictographic) != 0;
                previousMayEnd_ = true;
                inRun_ = false;
                at_ = end;
                continue;
            }
            // Runs whose units all leave the walk as the last of them does:
            // line breaks inside a run of them, where nothing is cut, and
            // marks. Only the last is stepped; a text of empty lines or of
            // accents then costs little more than prose.
            const char16_t c = text_[at_];
            if ((inRun_ && (c == u'\r' || c == u'\n')) || IsSimpleMark(c)) {
                const bool isBreak = c == u'\r' || c == u'\n';
                std::size_t end = at_ + 1;
                while (end < size_ && (isBreak ? text_[end] == u'\r' || text_[end] == u'\n'
                                               : IsSimpleMark(text_[end]))) {
                    ++end;
                }
                at_ = end - 1;
            }
            Step(onGroup);
        }
        onGroup(groupStart_, size_);
    }

    // The end of the first group.
    std::size_t FirstGroupEnd() {
        std::size_t end = size_;
        bool found = false;
        while (at_ < size_ && !found) {
            Step([&](std::size_t, std::size_t cut) {
                end = cut;
                found = true;
            });
        }
        return end;
    }

    [[nodiscard]] bool LastMayEnd() const { return previousMayEnd_; }
    [[nodiscard]] std::size_t LastGroupStart() const { return groupStart_; }

private:
    template <class OnGroup>
    void Step(OnGroup&& onGroup) {
        const CodePoint cp = DecodeAt(text_, at_, size_);
        const std::uint8_t cls = cp.property & kClassMask;
        const bool clusterBoundary = state_.Take(cp.property);
        const bool mayStart = !In(kMayNotStart, cls);
        const bool breakUnit = cls == kCR || cls == kLF || cp.lone;
        const bool runUnit = breakUnit || (inRun_ && !mayStart);

        // The walk's first code point opens its group; inside a run of line
        // breaks nothing is cut.
        const bool cut = at_ != groupStart_ && !(inRun_ && runUnit) && clusterBoundary &&
                         previousMayEnd_ && mayStart;
        if (cut) {
            onGroup(groupStart_, at_);
            groupStart_ = at_;
        }
        if (runUnit && !inRun_) runStart_ = at_;
        inRun_ = runUnit;
        if (inRun_) {
            previousMayEnd_ = runStart_ == groupStart_;
        } else {
            previousMayEnd_ = (In(kMayEnd, cls) && !IsConjunctLinker(text_[at_])) ||
                              (cls == kRegional && !state_.oddRegional);
        }
        previousPlain_ = cp.length == 1 && !cp.lone && (cls == kOther || cls == kControl);
        at_ += cp.length;
    }

    // The first unit from `from` on that is not plain; sixteen at a time
    // first, in a loop the compiler turns into vector code.
    [[nodiscard]] std::size_t PlainRunEnd(std::size_t from) const {
        std::size_t end = from;
        constexpr std::size_t kBlock = 16;
        while (end + kBlock <= size_) {
            unsigned stop = 0;
            for (std::size_t k = 0; k < kBlock; ++k) {
                const char16_t c = text_[end + k];
                stop |= static_cast<unsigned>(c >= 0x300) | static_cast<unsigned>(c == u'\r') |
                        static_cast<unsigned>(c == u'\n');
            }
            if (stop != 0) break;
            end += kBlock;
        }
        while (end < size_ && IsPlain(text_[end])) ++end;
        return end;
    }

    const char16_t* text_;
    std::size_t size_;
    std::size_t at_;
    std::size_t groupStart_;
    std::size_t runStart_ = 0;
    ClusterState state_;
    bool inRun_ = false;
    bool previousMayEnd_ = true;
    bool previousPlain_ = false;
};

}  // namespace

bool ReverseWouldChange(std::u16string_view text) noexcept {
    const char16_t* s = text.data();
    const std::size_t size = text.size();
    if (size < 2) return false;
    // A first or last group that stays where it is says nothing; nor does a
    // text of one group.
    if (In(kMayNotStart, DecodeAt(s, 0, size).property & kClassMask)) return false;
    const std::size_t firstEnd = GroupWalk(s, 0, size).FirstGroupEnd();
    if (firstEnd == size) return false;
    // The last group, walked to from a cut known without a walk: between two
    // plain units near the end, else the end of the first group.
    std::size_t from = firstEnd;
    const std::size_t reach = size > 4096 ? size - 4096 : 0;
    for (std::size_t i = size - 1; i > reach && i > firstEnd; --i) {
        if (IsPlain(s[i]) && IsPlain(s[i - 1])) {
            from = i;
            break;
        }
    }
    GroupWalk walk(s, from, size);
    walk.Run([](std::size_t, std::size_t) {});
    if (!walk.LastMayEnd()) return false;
    // Reversed, the text starts with its last group; were it the same text,
    // that would be its first group too.
    const std::size_t lastStart = walk.LastGroupStart();
    return std::u16string_view(s, firstEnd) != std::u16string_view(s + lastStart, size - lastStart);
}

Text ReverseText(const Text& text) {
    Text out(text.size(), u'\0');
    ReverseTextInto(text, out.data());
    return out;
}

namespace {

// The same in the text's own buffer: every group longer than one unit is
// turned round where it stands, as the walk leaves it behind, and then the
// whole span, which puts the groups in the other order and each back in its
// own.
void ReverseInPlace(char16_t* text, std::size_t size) {
    std::size_t low = 0;
    if (In(kMayNotStart, DecodeAt(text, 0, size).property & kClassMask)) {
        low = GroupWalk(text, 0, size).FirstGroupEnd();
        if (low == size) return;
    }
    GroupWalk walk(text, low, size);
    walk.Run([text](std::size_t start, std::size_t end) {
        if (end - start > 1) std::reverse(text + start, text + end);
    });
    std::size_t high = size;
    if (!walk.LastMayEnd() && walk.LastGroupStart() > low) {
        high = walk.LastGroupStart();
        std::reverse(text + high, text + size);
    }
    std::reverse(text + low, text + high);
}

}  // namespace

void ReverseTextInto(std::u16string_view text, char16_t* dst) {
    const std::size_t size = text.size();
    const char16_t* in = text.data();
    if (size == 0) return;
    if (dst == in) {
        ReverseInPlace(dst, size);
        return;
    }

    // A first group that may not start a group stays where it is.
    std::size_t low = 0;
    if (In(kMayNotStart, DecodeAt(in, 0, size).property & kClassMask)) {
        low = GroupWalk(in, 0, size).FirstGroupEnd();
        std::memcpy(dst, in, low * sizeof(char16_t));
        if (low == size) return;
    }

    // Unit by unit first, in a loop simple enough to become vector shuffles;
    // then every group longer than one unit is turned round again in place.
    const std::size_t span = size - low;
    char16_t* out = dst + low;
    const char16_t* source = in + low;
    for (std::size_t i = 0; i < span; ++i) out[span - 1 - i] = source[i];

    GroupWalk walk(in, low, size);
    walk.Run([&](std::size_t start, std::size_t end) {
        if (end - start > 1) std::reverse(dst + low + size - end, dst + low + size - start);
    });

    // A last group that may not end a group stays at the end: it now stands
    // first, so the rest moves in front of it.
    const std::size_t lastStart = walk.LastGroupStart();
    if (!walk.LastMayEnd() && lastStart > low) {
        std::rotate(out, out + (size - lastStart), dst + size);
    }
}

}  // namespace engine
