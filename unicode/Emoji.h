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

}  // namespace unicode
