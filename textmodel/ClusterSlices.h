#pragma once

#include <cstddef>
#include <string_view>

namespace textmodel {

// A grapheme cluster has no length limit: a letter may carry a million
// accents. Stepped over, hit or laid out whole, such a cluster would cost its
// whole length at every turn, so the text box takes an overlong one in
// slices. Once a cluster has run on for kSliceUnits units, it is cut at each
// place whose offset in its line is a multiple of kSliceUnits (or one unit
// on, where that place is inside a surrogate pair). Unicode's stream-safe
// text format bounds a run of marks at 30, so no cluster of ordinary length
// is ever cut. The text box's caret stops at a cut, and its layout shows a cut's character
// as a no-break space that the rest of the slice sits on; a cut at a multiple
// of kSliceLineUnits ends a line instead, so that a screen of such a cluster
// holds about as many units as a screen of prose. The character after a cut
// that ends a line is a cut of its own: the next line starts there.
inline constexpr std::size_t kSliceUnits = 32;
inline constexpr std::size_t kSliceLineUnits = 64;
// What IsSliceCut looks at before the place.
inline constexpr std::size_t kSliceContext = 2 * kSliceUnits + 2;

// Whether a cut at `lineOffset` (IsSliceCut) ends a line: only one where a
// unit of its own is cut off, not a surrogate pair.
[[nodiscard]] bool IsLineEndingCut(std::u16string_view context, std::size_t at,
                                   std::size_t lineOffset);

// Whether a cluster is cut at `at`, an index into `context`: units of one
// line holding at least the kSliceContext units before `at` (or all of the
// line before it) and the two from `at` on (or the rest of the line);
// `lineOffset` is where `at` lies in its line. Every caller holding that
// much gets the same answer.
[[nodiscard]] bool IsSliceCut(std::u16string_view context, std::size_t at, std::size_t lineOffset);

}  // namespace textmodel
