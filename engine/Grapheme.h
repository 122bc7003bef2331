#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

// Extended grapheme clusters over UTF-16: what a reader takes for one
// character ("e" with its accents, a flag, an emoji with its skin tone or a
// whole ZWJ family, a Hangul syllable made of jamo, CR LF). The rules are
// those of Unicode Standard Annex #29 for the Unicode version named by
// GraphemeUnicodeVersion(), with one addition for text that is not
// well-formed UTF-16: a lone surrogate is a cluster of its own.
//
// Positions are unit offsets, 0 to text.size(). A boundary is a position
// between two clusters; 0 and text.size() always are. A position between
// the two halves of a surrogate pair never is.
namespace engine {

[[nodiscard]] constexpr bool IsHighSurrogate(char16_t c) noexcept { return (c & 0xFC00) == 0xD800; }
[[nodiscard]] constexpr bool IsLowSurrogate(char16_t c) noexcept { return (c & 0xFC00) == 0xDC00; }

// Whether `pos` lies between two clusters. Positions past the end count as
// the end. Constant time, except that a position inside a long run of
// regional indicators or after a long run of marks looks back along it.
[[nodiscard]] bool IsGraphemeBoundary(std::u16string_view text, std::size_t pos) noexcept;

// The first boundary after `pos`: where the cluster holding the unit at
// `pos` ends. text.size() when pos >= text.size(). Moving a caret one
// character forward is NextGraphemeBoundary(text, caret).
[[nodiscard]] std::size_t NextGraphemeBoundary(std::u16string_view text, std::size_t pos) noexcept;

// The last boundary before `pos`: where the cluster holding the unit at
// pos - 1 starts. 0 when pos is 0; a pos past the end counts as the end.
// Moving a caret one character back is PreviousGraphemeBoundary(text, caret).
[[nodiscard]] std::size_t PreviousGraphemeBoundary(std::u16string_view text,
                                                   std::size_t pos) noexcept;

// Every boundary of the text in order, 0 and text.size() included (the
// empty text has the one boundary 0). One pass, cheaper than walking with
// NextGraphemeBoundary.
[[nodiscard]] std::vector<std::size_t> GraphemeBoundaries(std::u16string_view text);

// A grapheme cluster has no length limit: a letter may carry a million
// accents. Stepped over, hit or laid out whole, such a cluster would cost its
// whole length at every turn, so the text box takes an overlong one in
// pieces. Once a cluster has run on for kPieceUnits units, it is cut at each
// place whose offset in its line is a multiple of kPieceUnits (or one unit
// on, where that place is inside a surrogate pair). Unicode's stream-safe
// text format bounds a run of marks at 30, so no cluster of ordinary length
// is ever cut. The text box's caret stops at a cut, and its layout shows a cut's character
// as a no-break space that the rest of the piece sits on; a cut at a multiple
// of kPieceLineUnits ends a line instead, so that a screen of such a cluster
// holds about as many units as a screen of prose. The character after a cut
// that ends a line is a cut of its own: the next line starts there.
inline constexpr std::size_t kPieceUnits = 32;
inline constexpr std::size_t kPieceLineUnits = 64;
// What IsPieceCut looks at before the place.
inline constexpr std::size_t kPieceContext = 2 * kPieceUnits + 2;

// Whether a cut at `lineOffset` (IsPieceCut) ends a line: only one where a
// unit of its own is cut off, not a surrogate pair.
[[nodiscard]] bool IsLineEndingCut(std::u16string_view context, std::size_t at,
                                   std::size_t lineOffset);

// Whether a cluster is cut at `at`, an index into `context`: units of one
// line holding at least the kPieceContext units before `at` (or all of the
// line before it) and the two from `at` on (or the rest of the line);
// `lineOffset` is where `at` lies in its line. Every caller holding that
// much gets the same answer.
[[nodiscard]] bool IsPieceCut(std::u16string_view context, std::size_t at, std::size_t lineOffset);

// Whether a code point, or the two units of one, is a regional indicator,
// U+1F1E6 to U+1F1FF: one of the letters that name a flag two by two.
[[nodiscard]] constexpr bool IsRegionalIndicator(char32_t c) noexcept {
    return c >= 0x1F1E6 && c <= 0x1F1FF;
}
[[nodiscard]] constexpr bool IsRegionalIndicator(char16_t high, char16_t low) noexcept {
    return (static_cast<unsigned>(high == 0xD83C) &
            static_cast<unsigned>(static_cast<char16_t>(low - 0xDDE6) < 26)) != 0;
}

// Regional indicators pair into flags from the start of their run, so which
// pair one belongs to depends on every indicator before it in the run: these
// count them, a block at a time, without the cluster rules. Each indicator
// is a surrogate pair; the units are read in whole pairs from the end of the
// block, or from its start.
[[nodiscard]] std::size_t RegionalIndicatorsAtEnd(std::u16string_view units) noexcept;
[[nodiscard]] std::size_t RegionalIndicatorsAtStart(std::u16string_view units) noexcept;

// A stretch of units, [start, end).
struct UnitSpan {
    std::size_t start = 0;
    std::size_t end = 0;
};

// The grapheme clusters that ask to be shown as emoji, in colour, rather than
// as text (Unicode Technical Standard #51), in order: a character shown as
// emoji by default (Emoji_Presentation: 😀, a flag's letters, 🏴 with its
// tags) and a pictographic character followed by U+FE0F (❤️), carrying a
// skin tone (☝🏽) or joined to others by ZWJ (👁‍🗨); a keycap (1️⃣ or 1⃣).
// Not a cluster asked for as text with U+FE0E (❤︎, ⌚︎), nor a character
// shown as text by default (©, ↔) standing alone. The clusters are those of
// `units` alone, which pairs regional indicators from its own start; a
// cluster of them is emoji however they pair. Units below U+00A9 are passed
// over at memory speed: no emoji is made of them alone.
[[nodiscard]] std::vector<UnitSpan> EmojiClusters(std::u16string_view units);

// The Unicode version of the tables behind the functions above, "15.0.0".
[[nodiscard]] const char* GraphemeUnicodeVersion() noexcept;

}  // namespace engine
