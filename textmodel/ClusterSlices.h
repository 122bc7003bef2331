#pragma once

#include <cstddef>
#include <string_view>

namespace textmodel {

// A cluster has no length limit; taken in slices, an overlong one costs a slice
// at every turn, not its length (the rules: docs/text-box.md).
inline constexpr std::size_t kSliceUnits = 32;      // a cut every this many units of a line
inline constexpr std::size_t kSliceLineUnits = 64;  // and a line's end every this many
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
