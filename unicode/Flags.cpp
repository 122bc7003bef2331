#include "unicode/Flags.h"

namespace unicode {

namespace {

// Eight pairs at a time with no branch among them, which the compiler turns
// into vector compares; a run of flags a million units long is read at
// memory speed.
constexpr std::size_t kRegionalBlock = 16;

}  // namespace

std::size_t RegionalIndicatorsAtEnd(std::u16string_view units) noexcept {
    const char16_t* u = units.data();
    std::size_t k = units.size();
    while (k >= kRegionalBlock) {
        unsigned all = 1;
        for (std::size_t j = k - kRegionalBlock; j < k; j += 2)
            all &= static_cast<unsigned>(IsRegionalIndicator(u[j], u[j + 1]));
        if (all == 0) break;
        k -= kRegionalBlock;
    }
    while (k >= 2 && IsRegionalIndicator(u[k - 2], u[k - 1])) k -= 2;
    return (units.size() - k) / 2;
}

std::size_t RegionalIndicatorsAtStart(std::u16string_view units) noexcept {
    const char16_t* u = units.data();
    const std::size_t size = units.size();
    std::size_t k = 0;
    while (k + kRegionalBlock <= size) {
        unsigned all = 1;
        for (std::size_t j = k; j < k + kRegionalBlock; j += 2)
            all &= static_cast<unsigned>(IsRegionalIndicator(u[j], u[j + 1]));
        if (all == 0) break;
        k += kRegionalBlock;
    }
    while (k + 2 <= size && IsRegionalIndicator(u[k], u[k + 1])) k += 2;
    return k / 2;
}

}  // namespace unicode
