#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "unicode/Grapheme.h"
#include "unicode/GraphemeTable.h"

// The cluster rules' view of one code point, shared by the boundaries, the
// emoji test and Reverse's walk: the generated table's property, decoding,
// and the forward state machine of the pair rules. Not for the text box:
// it asks Grapheme.h.
namespace unicode::rules {

// Grapheme_Cluster_Break values, numbered as unicode/gen-grapheme-table.py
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

inline std::uint8_t PropertyOf(char32_t cp) {
    using namespace unicode::grapheme_table;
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

}  // namespace unicode::rules
