#pragma once

#include <cstddef>
#include <string_view>

// Flags are pairs of regional indicators, the letters of a region's code.
namespace unicode {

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

}  // namespace unicode
