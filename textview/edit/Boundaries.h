#pragma once

#include <cstddef>
#include <string_view>

#include "textmodel/ClusterSlices.h"
#include "textmodel/TextModel.h"
#include "unicode/Grapheme.h"

// Where the caret may stop and what a character, a word or a sentence of the
// text box spans. Each answer costs what reaching the nearest boundary costs:
// the text is read outwards from the place asked about, never as a whole, so
// a long word costs its length and a short one a few units, in a text of any
// size. Positions are unit offsets into the model's text.
namespace textedit {

using textmodel::TextModel;

// A unit range [start, end) of the text.
struct Span {
    std::size_t start = 0;
    std::size_t end = 0;
    friend bool operator==(const Span&, const Span&) = default;
};

// A place the caret may be: in the text, not between CR and LF, not between
// the two halves of a surrogate pair (it goes back before the pair).
[[nodiscard]] std::size_t CaretStop(const TextModel& text, std::size_t pos);

// Overlong clusters are taken in slices, cut where textmodel::IsSliceCut says.
using textmodel::kSliceContext;
using textmodel::kSliceLineUnits;
using textmodel::kSliceUnits;

// A whole character (a grapheme cluster: an emoji sequence, a flag, a letter
// with its marks, or a slice of an overlong one) after or before a place; a
// line break is one character.
[[nodiscard]] std::size_t NextCluster(const TextModel& text, std::size_t pos);
[[nodiscard]] std::size_t PreviousCluster(const TextModel& text, std::size_t pos);
// The character holding a place; at a line break, the break; empty at the end.
[[nodiscard]] Span ClusterAt(const TextModel& text, std::size_t pos);

// One code point back, as Backspace takes it (so that an accent typed after
// its letter can be taken back alone); a line break is one.
[[nodiscard]] std::size_t PreviousCodePoint(const TextModel& text, std::size_t pos);

// Where Ctrl+arrows stop: over a word or a run of punctuation, then over the
// spaces after it (going forward) or before it (going back); a line's end
// and start are stops of their own.
[[nodiscard]] std::size_t NextWordStop(const TextModel& text, std::size_t pos);
[[nodiscard]] std::size_t PreviousWordStop(const TextModel& text, std::size_t pos);

// The word a double-click at a place selects, by the Unicode word rules: the
// word holding it; on the space right after a word, that word up to the
// place; elsewhere the run of spaces or the punctuation mark there.
[[nodiscard]] Span WordAt(const TextModel& text, std::size_t pos);

// The items assistive technology reads by: a word item is a word, or all
// that lies between two words (spaces, punctuation, line breaks).
[[nodiscard]] Span WordItemAt(const TextModel& text, std::size_t pos);
[[nodiscard]] Span SentenceAt(const TextModel& text, std::size_t pos);

}  // namespace textedit
