#pragma once

#include <algorithm>
#include <cstddef>

#include "textmodel/TextModel.h"

namespace textmodel {

// The caret and the selection: the anchor is where the selection started,
// the position where the caret is; they are equal when nothing is selected.
struct Selection {
    std::size_t anchor = 0;
    std::size_t position = 0;

    static constexpr Selection Caret(std::size_t at) noexcept { return {at, at}; }
    [[nodiscard]] constexpr std::size_t start() const noexcept {
        return std::min(anchor, position);
    }
    [[nodiscard]] constexpr std::size_t end() const noexcept { return std::max(anchor, position); }
    [[nodiscard]] constexpr bool empty() const noexcept { return anchor == position; }
    friend constexpr bool operator==(const Selection&, const Selection&) = default;
};

// Which way a position inside a replaced stretch goes: to its start, or
// past the text put in its place.
enum class Bias { Before, After };

// Where a position of the text before a change is in the text after it.
[[nodiscard]] constexpr std::size_t MapPosition(std::size_t pos, const Change& change,
                                                Bias bias) noexcept {
    if (pos < change.position) return pos;
    if (pos >= change.position + change.removed) return pos - change.removed + change.inserted;
    return change.position + (bias == Bias::After ? change.inserted : 0);
}

[[nodiscard]] constexpr Selection MapSelection(const Selection& selection, const Change& change,
                                               Bias bias) noexcept {
    return {MapPosition(selection.anchor, change, bias),
            MapPosition(selection.position, change, bias)};
}

}  // namespace textmodel
