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
namespace unicode {

[[nodiscard]] constexpr bool IsHighSurrogate(char16_t c) noexcept { return (c & 0xFC00) == 0xD800; }
[[nodiscard]] constexpr bool IsLowSurrogate(char16_t c) noexcept { return (c & 0xFC00) == 0xDC00; }
[[nodiscard]] constexpr bool IsSurrogate(char16_t c) noexcept { return (c & 0xF800) == 0xD800; }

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

// The Unicode version of the tables behind the functions above, "15.0.0".
[[nodiscard]] const char* GraphemeUnicodeVersion() noexcept;

}  // namespace unicode
