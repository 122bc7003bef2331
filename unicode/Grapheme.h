#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

// Extended grapheme clusters over UTF-16, by UAX #29 at GraphemeUnicodeVersion()
// and one rule more for ill-formed text: a lone surrogate is a cluster alone.
// Positions are unit offsets; 0 and text.size() are always boundaries, and the
// middle of a surrogate pair never is.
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

// Every boundary in order, 0 and text.size() included, found by the forward
// state machine Reverse and the emoji finder walk with: the tests hold it to
// Unicode's test file, which checks that machine too.
[[nodiscard]] std::vector<std::size_t> GraphemeBoundaries(std::u16string_view text);

// The Unicode version of the tables behind the functions above, "15.0.0".
[[nodiscard]] const char* GraphemeUnicodeVersion() noexcept;

}  // namespace unicode
