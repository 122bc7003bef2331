#include "engine/Grapheme.h"

#include "engine/Engine.h"
#include "engine/GraphemeTable.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace engine {

namespace {

// Grapheme_Cluster_Break values, numbered as tools/gen-grapheme-table.py
// writes them.
enum GraphemeClass : std::uint8_t {
    kOther,
    kCR,
    kLF,
    kControl,
    kExtend,
    kZWJ,
    kRegional,
    kPrepend,
    kSpacingMark,
    kL,
    kV,
    kT,
    kLV,
    kLVT,
    kStart,  // before the first code point: not a property, a state
    kClassCount
};
constexpr std::uint8_t kPictographic = 0x10;
constexpr std::uint8_t kEmojiPresentation = 0x20;
constexpr std::uint8_t kClassMask = 0x0F;

constexpr std::uint16_t Bit(GraphemeClass c) { return static_cast<std::uint16_t>(1U << c); }
constexpr bool In(std::uint16_t set, std::uint8_t c) { return ((set >> c) & 1U) != 0; }

constexpr bool IsSurrogate(char16_t c) { return (c & 0xF800) == 0xD800; }

inline std::uint8_t PropertyOf(char32_t cp) {
    using namespace grapheme_table;
    constexpr char32_t kLow = (char32_t{1} << kBlockShift) - 1;
    return kStage2[(static_cast<std::size_t>(kStage1[cp >> kBlockShift]) << kBlockShift) |
                   (cp & kLow)];
}

struct CodePoint {
    std::uint8_t property;  // class, plus kPictographic and kEmojiPresentation
    std::uint8_t length;    // 1 or 2 units
    bool lone;              // a surrogate without its partner
};

// The code point starting at `pos` (< size). A lone surrogate is a Control,
// which gives it a cluster of its own.
inline CodePoint DecodeAt(const char16_t* text, std::size_t pos, std::size_t size) {
    const char16_t c = text[pos];
    if (!IsSurrogate(c)) return {PropertyOf(c), 1, false};
    if (IsHighSurrogate(c) && pos + 1 < size && IsLowSurrogate(text[pos + 1])) {
        const char32_t cp = 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) +
                            (static_cast<char32_t>(text[pos + 1]) - 0xDC00);
        return {PropertyOf(cp), 2, false};
    }
    return {kControl, 1, true};
}

// The code point ending at `end` (> 0): its start.
inline std::size_t StartBefore(const char16_t* text, std::size_t end) {
    if (end >= 2 && IsLowSurrogate(text[end - 1]) && IsHighSurrogate(text[end - 2])) return end - 2;
    return end - 1;
}

// What the rules say of two neighbouring classes, before the rules that look
// further back (regional indicator pairs, emoji ZWJ sequences) are applied.
enum PairRule : std::uint8_t { kBreak, kJoin, kJoinIfOddRegional, kJoinIfEmojiZwj };

constexpr std::array<std::array<std::uint8_t, kClassCount>, kClassCount> MakePairRules() {
    std::array<std::array<std::uint8_t, kClassCount>, kClassCount> rules{};
    constexpr std::uint16_t kControls = Bit(kCR) | Bit(kLF) | Bit(kControl);
    for (std::uint8_t prev = 0; prev < kClassCount; ++prev) {
        for (std::uint8_t next = 0; next < kStart; ++next) {
            std::uint8_t rule = kBreak;
            if (prev == kStart) {
                rule = kBreak;  // GB1
            } else if (prev == kCR && next == kLF) {
                rule = kJoin;  // GB3
            } else if (In(kControls, prev) || In(kControls, next)) {
                rule = kBreak;  // GB4, GB5
            } else if (prev == kL && In(Bit(kL) | Bit(kV) | Bit(kLV) | Bit(kLVT), next)) {
                rule = kJoin;  // GB6
            } else if (In(Bit(kLV) | Bit(kV), prev) && In(Bit(kV) | Bit(kT), next)) {
                rule = kJoin;  // GB7
            } else if (In(Bit(kLVT) | Bit(kT), prev) && next == kT) {
                rule = kJoin;  // GB8
            } else if (In(Bit(kExtend) | Bit(kZWJ) | Bit(kSpacingMark), next)) {
                rule = kJoin;  // GB9, GB9a
            } else if (prev == kPrepend) {
                rule = kJoin;  // GB9b
            } else if (prev == kZWJ) {
                rule = kJoinIfEmojiZwj;  // GB11, when the next one is pictographic
            } else if (prev == kRegional && next == kRegional) {
                rule = kJoinIfOddRegional;  // GB12, GB13
            }
            rules[prev][next] = rule;
        }
    }
    return rules;
}

constexpr auto kPairRules = MakePairRules();

// The forward walk's memory of what came before the next code point.
struct ClusterState {
    std::uint8_t previous = kStart;
    bool oddRegional = false;  // an odd run of regional indicators ends here
    bool emoji = false;        // Extended_Pictographic Extend* ends here
    bool emojiZwj = false;     // Extended_Pictographic Extend* ZWJ ends here

    // Whether a cluster ends before a code point of this property; then
    // takes the code point in.
    bool Take(std::uint8_t property) {
        const std::uint8_t cls = property & kClassMask;
        const bool pictographic = (property & kPictographic) != 0;
        const std::uint8_t rule = kPairRules[previous][cls];
        const bool boundary = rule == kBreak || (rule == kJoinIfOddRegional && !oddRegional) ||
                              (rule == kJoinIfEmojiZwj && !(pictographic && emojiZwj));
        emojiZwj = cls == kZWJ && emoji;
        emoji = pictographic || (emoji && cls == kExtend);
        oddRegional = cls == kRegional && !oddRegional;
        previous = cls;
        return boundary;
    }
};

}  // namespace

// ---------------------------------------------------------------------------
// Boundaries

const char* GraphemeUnicodeVersion() noexcept { return grapheme_table::kUnicodeVersion; }

bool IsGraphemeBoundary(std::u16string_view text, std::size_t pos) noexcept {
    const char16_t* s = text.data();
    const std::size_t size = text.size();
    if (pos == 0 || pos >= size) return true;
    if (IsLowSurrogate(s[pos]) && IsHighSurrogate(s[pos - 1])) return false;  // inside a pair

    const std::size_t prevStart = StartBefore(s, pos);
    const CodePoint prev = DecodeAt(s, prevStart, size);
    const CodePoint next = DecodeAt(s, pos, size);
    const std::uint8_t prevClass = prev.property & kClassMask;
    switch (kPairRules[prevClass][next.property & kClassMask]) {
        case kBreak:
            return true;
        case kJoin:
            return false;
        case kJoinIfOddRegional: {
            // Joined when the indicators running back from here are odd in number.
            std::size_t count = 0;
            std::size_t at = pos;
            while (at > 0) {
                const std::size_t start = StartBefore(s, at);
                if ((DecodeAt(s, start, size).property & kClassMask) != kRegional) break;
                ++count;
                at = start;
            }
            return count % 2 == 0;
        }
        case kJoinIfEmojiZwj: {
            if ((next.property & kPictographic) == 0) return true;
            // Extended_Pictographic Extend* before the ZWJ.
            std::size_t at = prevStart;
            while (at > 0) {
                const std::size_t start = StartBefore(s, at);
                const std::uint8_t property = DecodeAt(s, start, size).property;
                if ((property & kPictographic) != 0) return false;
                if ((property & kClassMask) != kExtend) return true;
                at = start;
            }
            return true;
        }
        default:
            return true;
    }
}

std::size_t NextGraphemeBoundary(std::u16string_view text, std::size_t pos) noexcept {
    const std::size_t size = text.size();
    if (pos >= size) return size;
    std::size_t at = pos + DecodeAt(text.data(), pos, size).length;
    while (at < size && !IsGraphemeBoundary(text, at)) at += DecodeAt(text.data(), at, size).length;
    return at;
}

std::size_t PreviousGraphemeBoundary(std::u16string_view text, std::size_t pos) noexcept {
    std::size_t at = std::min(pos, text.size());
    while (at > 0) {
        at = StartBefore(text.data(), at);
        if (IsGraphemeBoundary(text, at)) return at;
    }
    return 0;
}

std::vector<std::size_t> GraphemeBoundaries(std::u16string_view text) {
    std::vector<std::size_t> out;
    ClusterState state;
    const std::size_t size = text.size();
    std::size_t at = 0;
    while (at < size) {
        const CodePoint cp = DecodeAt(text.data(), at, size);
        if (state.Take(cp.property)) out.push_back(at);
        at += cp.length;
    }
    out.push_back(size);
    return out;
}

// ---------------------------------------------------------------------------
// Pieces of overlong clusters

namespace {

bool InsidePair(std::u16string_view units, std::size_t i) {
    return i > 0 && i < units.size() && IsLowSurrogate(units[i]) && IsHighSurrogate(units[i - 1]);
}

}  // namespace

bool IsPieceCut(std::u16string_view context, std::size_t at, std::size_t lineOffset) {
    if (lineOffset < kPieceUnits || at >= context.size()) return false;
    switch (lineOffset % kPieceUnits) {
        case 0:
            if (InsidePair(context, at)) return false;
            break;
        case 1:
            if (at < 2) return false;
            // After a cut that ends a line.
            if (IsLineEndingCut(context, at - 1, lineOffset - 1)) return true;
            // The place before was inside a pair: the cut moves one on.
            if (!InsidePair(context, at - 1)) return false;
            break;
        default:
            return false;
    }
    // Exactly this much is looked at, whatever the caller holds, so that
    // the layout and the caret agree on every cut.
    std::size_t from = at > kPieceContext - 2 ? at - (kPieceContext - 2) : 0;
    if (InsidePair(context, from)) ++from;
    const std::size_t to = std::min(context.size(), at + 2);
    const std::u16string_view view = context.substr(from, to - from);
    const std::size_t place = at - from;
    if (place < kPieceUnits) return false;
    // No boundary for kPieceUnits units back: the cluster has run on that
    // long. Past the start of the view the rules may see a boundary that the
    // whole text does not have, which only spares a cut.
    for (std::size_t i = place; i > place - kPieceUnits; --i) {
        if (IsGraphemeBoundary(view, i)) return false;
    }
    return true;
}

bool IsLineEndingCut(std::u16string_view context, std::size_t at, std::size_t lineOffset) {
    return lineOffset % kPieceLineUnits == 0 && at < context.size() && !IsSurrogate(context[at]) &&
           IsPieceCut(context, at, lineOffset);
}

// ---------------------------------------------------------------------------
// Emoji shown as emoji

namespace {

constexpr char32_t kTextStyle = 0xFE0E;
constexpr char32_t kEmojiStyle = 0xFE0F;
constexpr char32_t kKeycap = 0x20E3;
// Every emoji cluster holds a unit from here on: a keycap's base is ASCII,
// its U+20E3 is not.
constexpr char16_t kFirstEmojiUnit = 0x00A9;

constexpr bool IsKeycapBase(char32_t c) {
    return (c >= U'0' && c <= U'9') || c == U'#' || c == U'*';
}
constexpr bool IsSkinTone(char32_t c) { return c >= 0x1F3FB && c <= 0x1F3FF; }

// What decides how one cluster is shown.
struct EmojiTraits {
    char32_t base = 0;
    std::uint8_t baseProperty = 0;
    char32_t second = 0;  // the code point after the base, 0 if none
    bool skinTone = false;
    bool joined = false;  // a pictograph after the base: only ZWJ joins one
    bool keycap = false;

    void Take(char32_t c, std::uint8_t property, bool first) {
        if (first) {
            base = c;
            baseProperty = property;
            return;
        }
        if (second == 0) second = c;
        skinTone = skinTone || IsSkinTone(c);
        joined = joined || (property & kPictographic) != 0;
        keycap = keycap || c == kKeycap;
    }

    [[nodiscard]] bool ShownAsEmoji() const {
        if (second == kTextStyle) return false;
        if (IsKeycapBase(base)) return keycap;
        if ((baseProperty & kEmojiPresentation) != 0) return true;
        return (baseProperty & kPictographic) != 0 && (second == kEmojiStyle || skinTone || joined);
    }
};

}  // namespace

std::vector<UnitSpan> EmojiClusters(std::u16string_view units) {
    std::vector<UnitSpan> out;
    const char16_t* s = units.data();
    const std::size_t size = units.size();
    std::size_t at = 0;
    while (at < size) {
        // A unit below U+00A9 followed by another is a cluster of its own,
        // or CR LF; no emoji either way.
        while (at + 1 < size && s[at] < kFirstEmojiUnit && s[at + 1] < kFirstEmojiUnit) ++at;
        if (at + 1 == size && s[at] < kFirstEmojiUnit) break;
        const std::size_t start = at;
        ClusterState state;
        EmojiTraits traits;
        while (at < size) {
            const CodePoint cp = DecodeAt(s, at, size);
            if (state.Take(cp.property) && at != start) break;
            const char32_t c = cp.length == 1 ? char32_t{s[at]}
                                              : 0x10000 + ((char32_t{s[at]} - 0xD800) << 10) +
                                                    (char32_t{s[at + 1]} - 0xDC00);
            traits.Take(c, cp.property, at == start);
            at += cp.length;
        }
        if (traits.ShownAsEmoji()) out.push_back({start, at});
    }
    return out;
}

// ---------------------------------------------------------------------------
// Runs of regional indicators

namespace {

// Eight pairs at a time with no branch among them, which the compiler turns
// into vector compares; a run of flags a million units long is read at
// memory speed.
constexpr std::size_t kRegionalBlock = 16;

}  // namespace

std::size_t RegionalIndicatorsAtEnd(std::u16string_view units) noexcept {
    const char16_t* u = units.data();
    std::size_t k = units.size();
    while (k >= kRegionalBlock) {
        unsigned all = 1;
        for (std::size_t j = k - kRegionalBlock; j < k; j += 2)
            all &= static_cast<unsigned>(IsRegionalIndicator(u[j], u[j + 1]));
        if (all == 0) break;
        k -= kRegionalBlock;
    }
    while (k >= 2 && IsRegionalIndicator(u[k - 2], u[k - 1])) k -= 2;
    return (units.size() - k) / 2;
}

std::size_t RegionalIndicatorsAtStart(std::u16string_view units) noexcept {
    const char16_t* u = units.data();
    const std::size_t size = units.size();
    std::size_t k = 0;
    while (k + kRegionalBlock <= size) {
        unsigned all = 1;
        for (std::size_t j = k; j < k + kRegionalBlock; j += 2)
            all &= static_cast<unsigned>(IsRegionalIndicator(u[j], u[j + 1]));
        if (all == 0) break;
        k += kRegionalBlock;
    }
    while (k + 2 <= size && IsRegionalIndicator(u[k], u[k + 1])) k += 2;
    return k / 2;
}

// ---------------------------------------------------------------------------
// Reverse
//
// Pieces are cut only where no context could join them, so that reversing
// twice gives back every text. See docs/reverse.md for the rules.

namespace {

// A unit whose class is Other or Control (other than CR and LF) is a
// cluster and a piece by itself when its neighbours are such units too: so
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
// neither start a piece nor hold on to what follows, so that a run of them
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

// Finds the pieces of text[from, size) one after the other.
class PieceWalk {
public:
    PieceWalk(const char16_t* text, std::size_t from, std::size_t size)
        : text_(text), size_(size), at_(from), pieceStart_(from) {}

    // Calls onPiece(start, end) for the pieces of the text in order. Pieces
    // of one unit amid plain text are passed over unreported: turning them
    // round needs nothing. The last piece is reported like the others;
    // LastMayEnd() then tells whether it may leave the end.
    template <class OnPiece>
    void Run(OnPiece&& onPiece) {
        while (at_ < size_) {
            if (previousPlain_ && IsPlain(text_[at_])) {
                // The unit before is plain and so is this one: a cut here,
                // and after every plain unit up to the last of the run.
                std::size_t end = PlainRunEnd(at_ + 1);
                onPiece(pieceStart_, at_);
                pieceStart_ = end - 1;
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
            Step(onPiece);
        }
        onPiece(pieceStart_, size_);
    }

    // The end of the first piece.
    std::size_t FirstPieceEnd() {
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
    [[nodiscard]] std::size_t LastPieceStart() const { return pieceStart_; }

private:
    template <class OnPiece>
    void Step(OnPiece&& onPiece) {
        const CodePoint cp = DecodeAt(text_, at_, size_);
        const std::uint8_t cls = cp.property & kClassMask;
        const bool clusterBoundary = state_.Take(cp.property);
        const bool mayStart = !In(kMayNotStart, cls);
        const bool breakUnit = cls == kCR || cls == kLF || cp.lone;
        const bool runUnit = breakUnit || (inRun_ && !mayStart);

        // The walk's first code point opens its piece; inside a run of line
        // breaks nothing is cut.
        const bool cut = at_ != pieceStart_ && !(inRun_ && runUnit) && clusterBoundary &&
                         previousMayEnd_ && mayStart;
        if (cut) {
            onPiece(pieceStart_, at_);
            pieceStart_ = at_;
        }
        if (runUnit && !inRun_) runStart_ = at_;
        inRun_ = runUnit;
        if (inRun_) {
            previousMayEnd_ = runStart_ == pieceStart_;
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
    std::size_t pieceStart_;
    std::size_t runStart_ = 0;
    ClusterState state_;
    bool inRun_ = false;
    bool previousMayEnd_ = true;
    bool previousPlain_ = false;
};

}  // namespace

bool ReverseTextChanges(std::u16string_view text) noexcept {
    const char16_t* s = text.data();
    const std::size_t size = text.size();
    if (size < 2) return false;
    // A first or last piece that stays where it is says nothing; nor does a
    // text of one piece.
    if (In(kMayNotStart, DecodeAt(s, 0, size).property & kClassMask)) return false;
    const std::size_t firstEnd = PieceWalk(s, 0, size).FirstPieceEnd();
    if (firstEnd == size) return false;
    // The last piece, walked to from a cut known without a walk: between two
    // plain units near the end, else the end of the first piece.
    std::size_t from = firstEnd;
    const std::size_t reach = size > 4096 ? size - 4096 : 0;
    for (std::size_t i = size - 1; i > reach && i > firstEnd; --i) {
        if (IsPlain(s[i]) && IsPlain(s[i - 1])) {
            from = i;
            break;
        }
    }
    PieceWalk walk(s, from, size);
    walk.Run([](std::size_t, std::size_t) {});
    if (!walk.LastMayEnd()) return false;
    // Reversed, the text starts with its last piece; were it the same text,
    // that would be its first piece too.
    const std::size_t lastStart = walk.LastPieceStart();
    return std::u16string_view(s, firstEnd) != std::u16string_view(s + lastStart, size - lastStart);
}

Text ReverseText(const Text& text) {
    Text out(text.size(), u'\0');
    ReverseTextInto(text, out.data());
    return out;
}

namespace {

// The same in the text's own buffer: every piece longer than one unit is
// turned round where it stands, as the walk leaves it behind, and then the
// whole span, which puts the pieces in the other order and each back in its
// own.
void ReverseInPlace(char16_t* text, std::size_t size) {
    std::size_t low = 0;
    if (In(kMayNotStart, DecodeAt(text, 0, size).property & kClassMask)) {
        low = PieceWalk(text, 0, size).FirstPieceEnd();
        if (low == size) return;
    }
    PieceWalk walk(text, low, size);
    walk.Run([text](std::size_t start, std::size_t end) {
        if (end - start > 1) std::reverse(text + start, text + end);
    });
    std::size_t high = size;
    if (!walk.LastMayEnd() && walk.LastPieceStart() > low) {
        high = walk.LastPieceStart();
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

    // A first piece that may not start a piece stays where it is.
    std::size_t low = 0;
    if (In(kMayNotStart, DecodeAt(in, 0, size).property & kClassMask)) {
        low = PieceWalk(in, 0, size).FirstPieceEnd();
        std::memcpy(dst, in, low * sizeof(char16_t));
        if (low == size) return;
    }

    // Unit by unit first, in a loop simple enough to become vector shuffles;
    // then every piece longer than one unit is turned round again in place.
    const std::size_t span = size - low;
    char16_t* out = dst + low;
    const char16_t* source = in + low;
    for (std::size_t i = 0; i < span; ++i) out[span - 1 - i] = source[i];

    PieceWalk walk(in, low, size);
    walk.Run([&](std::size_t start, std::size_t end) {
        if (end - start > 1) std::reverse(dst + low + size - end, dst + low + size - start);
    });

    // A last piece that may not end a piece stays at the end: it now stands
    // first, so the rest moves in front of it.
    const std::size_t lastStart = walk.LastPieceStart();
    if (!walk.LastMayEnd() && lastStart > low) {
        std::rotate(out, out + (size - lastStart), dst + size);
    }
}

}  // namespace engine
