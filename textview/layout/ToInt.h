#pragma once

#include <climits>
#include <concepts>
#include <utility>

namespace textlayout {

// Qt counts in int; a count of units past INT_MAX is clamped, not wrapped.
template <std::integral T>
[[nodiscard]] constexpr int ToInt(T n) noexcept {
    if (std::cmp_less(n, INT_MIN)) return INT_MIN;
    if (std::cmp_greater(n, INT_MAX)) return INT_MAX;
    return static_cast<int>(n);
}

}  // namespace textlayout
