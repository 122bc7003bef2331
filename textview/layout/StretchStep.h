#pragma once

#include <cstddef>

#include "textview/layout/LayoutHost.h"
#include "textview/layout/ParagraphState.h"

namespace textlayout {

// A stretch that does not start where a line starts is out of step with
// the paragraph's lines for its first few lines: greedy wrapping from two
// places comes together after some lines, and then stays together. Where
// that is not found, the lines are taken from this far into the stretch.
inline constexpr std::size_t kDroppedLines = 2;

// How many of a stretch's first lines to drop: those before the layouts
// from every other place the paragraph's line could start meet the
// stretch's lines. `outOfRoom` is told when one of them reached `limit`
// (or the stretch's end) before meeting them.
[[nodiscard]] std::size_t LinesOutOfStep(LayoutHost& host, std::size_t paragraph,
                                         const ParagraphState& state, const LaidStretch& stretch,
                                         std::size_t from, std::size_t limit,
                                         bool* outOfRoom = nullptr);

}  // namespace textlayout
