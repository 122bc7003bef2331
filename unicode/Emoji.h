#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace unicode {

// A stretch of units, [start, end).
struct UnitSpan {
    std::size_t start = 0;
    std::size_t end = 0;
};

// The grapheme clusters of `units` that ask to be shown as emoji rather than
// as text (UTS #51), in order; which those are: docs/text-box.md, "Emoji".
// Regional indicators pair from the start of `units`, and are emoji however
// they pair; units below U+00A9 are passed over at memory speed.
[[nodiscard]] std::vector<UnitSpan> EmojiClusters(std::u16string_view units);

}  // namespace unicode
