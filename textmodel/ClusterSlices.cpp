#include "textmodel/ClusterSlices.h"

#include <algorithm>

#include "unicode/Grapheme.h"

namespace textmodel {

using unicode::IsGraphemeBoundary;
using unicode::IsHighSurrogate;
using unicode::IsLowSurrogate;
using unicode::IsSurrogate;

namespace {

bool InsidePair(std::u16string_view units, std::size_t i) {
    return i > 0 && i < units.size() && IsLowSurrogate(units[i]) && IsHighSurrogate(units[i - 1]);
}

}  // namespace

bool IsSliceCut(std::u16string_view context, std::size_t at, std::size_t lineOffset) {
    if (lineOffset < kSliceUnits || at >= context.size()) return false;
    switch (lineOffset % kSliceUnits) {
        case 0:
            if (InsidePair(context, at)) return false;
            break;
        case 1:
            if (at < 2) return false;
            // After a cut that ends a line.
            if (IsLineEndingCut(context, at - 1, lineOffset - 1)) return true;
            // The place before was inside a pair: the cut moves one on.
            if (!InsidePair(context, at - 1)) return false;
            break;
        default:
            return false;
    }
    // Exactly this much is looked at, whatever the caller holds, so that
    // the layout and the caret agree on every cut.
    std::size_t from = at > kSliceContext - 2 ? at - (kSliceContext - 2) : 0;
    if (InsidePair(context, from)) ++from;
    const std::size_t to = std::min(context.size(), at + 2);
    const std::u16string_view view = context.substr(from, to - from);
    const std::size_t place = at - from;
    if (place < kSliceUnits) return false;
    // No boundary for kSliceUnits units back: the cluster has run on that
    // long. Past the start of the view the rules may see a boundary that the
    // whole text does not have, which only spares a cut.
    for (std::size_t i = place; i > place - kSliceUnits; --i) {
        if (IsGraphemeBoundary(view, i)) return false;
    }
    return true;
}

bool IsLineEndingCut(std::u16string_view context, std::size_t at, std::size_t lineOffset) {
    return lineOffset % kSliceLineUnits == 0 && at < context.size() && !IsSurrogate(context[at]) &&
           IsSliceCut(context, at, lineOffset);
}

}  // namespace textmodel
