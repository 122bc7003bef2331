/*
 * Turns a command, typed or pasted text, or a dragged selection into a Transaction, reading the
 * State and changing nothing itself. Run() sends moves and selecting moves through Move(), which
 * leaves the line and page steps to Vertical(), and deletions through RemoveOrSelection(); line
 * breaks and tabs go the way of typed text. An edit's range counts in the text before it, the
 * selection beside it in the text after it. The goal outlives a command only where Vertical() puts
 * it back or Unchanged() hands the state on.
 */
#include "textview/edit/Commands.h"

#include <algorithm>
#include <utility>

#include "textview/edit/Boundaries.h"

namespace textedit {

namespace {

using textmodel::Bias;
using textmodel::Change;
using textmodel::MapSelection;

// The goal is handed back as well, so that Idle() holds for the result.
Transaction Unchanged(const State& state) { return {std::nullopt, state.selection, state.goal}; }

// A move of the caret to `target`, taking the selection along when
// `select`; the goal is dropped.
Transaction MoveTo(const State& state, std::size_t target, bool select) {
    // A target may be a bare column, as Vertical() works out without laid-out lines, and so may
    // fall inside a surrogate pair.
    const std::size_t at = CaretStop(state.text, target);
    return {std::nullopt, {select ? state.selection.anchor : at, at}, std::nullopt};
}

// Units [start, end) replaced by `text` (already in the box's form); the
// caret goes after the new text.
Transaction Replace(std::size_t start, std::size_t end, Units text, EditKind kind) {
    // The size is read before `text` is moved from below. Replacing [2, 5) by three units puts the
    // caret at 5.
    const std::size_t caret = start + text.size();
    return {Edit{start, end, std::move(text), kind}, Selection::Caret(caret), std::nullopt};
}

Transaction RemoveOrSelection(const State& state, std::size_t start, std::size_t end,
                              EditKind kind) {
    // A selection wins over the range the caller measured from the caret, and over `kind` too:
    // DeleteSelection() gives EditKind::Other.
    if (!state.selection.empty()) return DeleteSelection(state);
    // Nothing to take: the caret stays, and Up and Down aim from it again,
    // as in Qt's own text boxes.
    if (start >= end) return {std::nullopt, state.selection, std::nullopt};
    return Replace(start, end, {}, kind);
}

// Up, Down and the page moves. With a selection and nowhere to go, nothing
// changes; selecting up from the first line or down from the last goes to
// the text's start or end, as text boxes do.
Transaction Vertical(const State& state, VisualLines* lines, std::int64_t count, bool select) {
    // The moving end of the selection, not its start, is where the step begins.
    const std::size_t from = state.selection.position;
    std::optional<double> goal = state.goal;
    std::optional<std::size_t> target;
    if (lines != nullptr) {
        // The call may fill in the local goal; when it finds no line, that goal is lost and the
        // state's own is given back.
        target = lines->lineMove(from, count, goal);
    } else {
        // A paragraph is a line, a unit a column.
        const TextModel& text = state.text;
        // Signed, so that a step up from paragraph 0 gives -1 for the clamp to catch instead of
        // wrapping round. The clamp needs `last` to be 0 or more, so even an empty text must count
        // one line.
        const auto para = static_cast<std::int64_t>(text.LineOf(from));
        const auto last = static_cast<std::int64_t>(text.LineCount()) - 1;
        const std::int64_t to = std::clamp<std::int64_t>(para + count, 0, last);
        // Here the goal is a column in units, not an x: place 12 in a paragraph starting at 10
        // gives 2.
        if (!goal)
            goal = static_cast<double>(from - text.LineStart(static_cast<std::size_t>(para)));
        if (to != para) {
            const auto line = static_cast<std::size_t>(to);
            // A short line stops the caret at its end without shortening the goal: column 8 on a
            // line of 3 units starting at 20 gives 23, and a longer line further on gets column 8
            // again.
            target = text.LineStart(line) +
                     std::min(text.LineLength(line), static_cast<std::size_t>(*goal));
        }
    }
    if (!target) {
        // Judged by the count, not by the command, so a page move of one line reaches the text's
        // start or end as well; a longer one stays put.
        const bool single = count == 1 || count == -1;
        if (select && single) return MoveTo(state, count < 0 ? 0 : state.text.Size(), true);
        return Unchanged(state);
    }
    Transaction moved = MoveTo(state, *target, select);
    // MoveTo() dropped the goal; without this a run of Ups would aim anew from each line it
    // reached.
    moved.goal = goal;
    return moved;
}

Transaction Move(Command command, const State& state, VisualLines* lines, bool select) {
    const TextModel& text = state.text;
    const Selection& selection = state.selection;
    const std::size_t pos = selection.position;
    const bool rtl = lines != nullptr && lines->rightToLeft(pos);
    switch (command) {
        case Command::MoveLeft:
        case Command::MoveRight: {
            // The two flags differ exactly when the move goes on in the text: Right in
            // right-to-left text is true against true, so it goes back.
            const bool forward = (command == Command::MoveRight) != rtl;
            if (!select && !selection.empty()) {
                // A plain arrow only closes the selection: with [3, 7) selected, Right in
                // left-to-right text gives 7, not the character after it. The word moves below
                // have no such step and start from the moving end.
                return MoveTo(state, forward ? selection.end() : selection.start(), false);
            }
            return MoveTo(state, forward ? NextCluster(text, pos) : PreviousCluster(text, pos),
                          select);
        }
        case Command::MoveWordLeft:
        case Command::MoveWordRight: {
            const bool forward = (command == Command::MoveWordRight) != rtl;
            return MoveTo(state, forward ? NextWordStop(text, pos) : PreviousWordStop(text, pos),
                          select);
        }
        case Command::MoveUp:
            return Vertical(state, lines, -1, select);
        case Command::MoveDown:
            return Vertical(state, lines, 1, select);
        case Command::MovePageUp:
        case Command::MovePageDown: {
            const std::int64_t page = lines != nullptr ? lines->pageLines() : 1;
            return Vertical(state, lines, command == Command::MovePageUp ? -page : page, select);
        }
        case Command::MoveLineStart:
            return MoveTo(
                state, lines != nullptr ? lines->lineStart(pos) : text.LineStart(text.LineOf(pos)),
                select);
        case Command::MoveLineEnd:
            return MoveTo(state,
                          lines != nullptr ? lines->lineEnd(pos) : text.LineEnd(text.LineOf(pos)),
                          select);
        case Command::MoveTextStart:
            return MoveTo(state, 0, select);
        case Command::MoveTextEnd:
            return MoveTo(state, text.Size(), select);
        default:
            return Unchanged(state);
    }
}

// The move a selecting command makes.
Command MoveOf(Command select) {
    // This holds only while the Select commands stand in the enum in the order of the Move
    // commands. SelectUp lies 4 after SelectLeft, which gives MoveUp, 4 after MoveLeft. SelectAll
    // has no partner and must not come here: its offset of 12 would give SelectLeft.
    const int offset = static_cast<int>(select) - static_cast<int>(Command::SelectLeft);
    return static_cast<Command>(static_cast<int>(Command::MoveLeft) + offset);
}

}  // namespace

Transaction Run(Command command, const State& state, VisualLines* lines) {
    const TextModel& text = state.text;
    const std::size_t pos = state.selection.position;
    switch (command) {
        case Command::MoveLeft:
        case Command::MoveRight:
        case Command::MoveWordLeft:
        case Command::MoveWordRight:
        case Command::MoveUp:
        case Command::MoveDown:
        case Command::MoveLineStart:
        case Command::MoveLineEnd:
        case Command::MoveTextStart:
        case Command::MoveTextEnd:
        case Command::MovePageUp:
        case Command::MovePageDown:
            return Move(command, state, lines, false);
        case Command::SelectLeft:
        case Command::SelectRight:
        case Command::SelectWordLeft:
        case Command::SelectWordRight:
        case Command::SelectUp:
        case Command::SelectDown:
        case Command::SelectLineStart:
        case Command::SelectLineEnd:
        case Command::SelectTextStart:
        case Command::SelectTextEnd:
        case Command::SelectPageUp:
        case Command::SelectPageDown:
            return Move(MoveOf(command), state, lines, true);
        case Command::SelectAll:
            // The anchor is at 0 and the moving end at the text's end, so a selecting move
            // afterwards changes the end.
            return {std::nullopt, {0, text.Size()}, std::nullopt};
        case Command::DeleteBackward:
            // Backspace takes one code point where DeleteForward takes a whole cluster. The
            // deletions go by the order of the text and do not ask `lines` about its direction.
            return RemoveOrSelection(state, PreviousCodePoint(text, pos), pos, EditKind::Deleting);
        case Command::DeleteForward:
            return RemoveOrSelection(state, pos, NextCluster(text, pos), EditKind::Deleting);
        case Command::DeleteWordBackward:
            return RemoveOrSelection(state, PreviousWordStop(text, pos), pos, EditKind::Other);
        case Command::DeleteWordForward:
            return RemoveOrSelection(state, pos, NextWordStop(text, pos), EditKind::Other);
        case Command::InsertNewline:
            // Going through Type() makes the break replace a selection, and count as typing when
            // there is none.
            return Type(state, u"\r\n");
        case Command::InsertTab:
            return Type(state, u"\t");
        case Command::Undo:
        case Command::Redo:
        case Command::Copy:
        case Command::Cut:
        case Command::Paste:
            break;
    }
    return Unchanged(state);
}

Transaction Type(const State& state, std::u16string_view text) {
    const Selection& selection = state.selection;
    // Replace() gets the normalised units, so the caret is placed by their count, not by that of
    // `text`. Empty text at a caret still yields an edit, one that Idle() does not count as idle.
    return Replace(selection.start(), selection.end(), textmodel::NormalisedInsert(text),
                   selection.empty() ? EditKind::Typing : EditKind::Other);
}

Transaction Paste(const State& state, std::u16string_view text) {
    const Selection& selection = state.selection;
    return Replace(selection.start(), selection.end(), textmodel::NormalisedInsert(text),
                   EditKind::Other);
}

Transaction DeleteSelection(const State& state) {
    const Selection& selection = state.selection;
    if (selection.empty()) return Unchanged(state);
    return Replace(selection.start(), selection.end(), {}, EditKind::Other);
}

Transaction ReplaceRange(const State& state, std::size_t start, std::size_t end,
                         std::u16string_view text) {
    const TextModel& model = state.text;
    // The start is limited first because the clamp below needs it within the text. An end before
    // the start becomes the start: 6 and 3 turn into an insertion at 6.
    start = std::min(start, model.Size());
    end = std::clamp(end, start, model.Size());
    if (start == end) {
        start = end = CaretStop(model, start);
    } else {
        // The range only ever widens to whole pairs: with a pair at 4 and 5, [5, 8) becomes [4, 8)
        // and [2, 5) becomes [2, 6).
        start = CaretStop(model, start);
        // The end past a pair it would split.
        if (CaretStop(model, end) != end) ++end;
    }
    Units units = textmodel::NormalisedInsert(text);
    // The change is measured after the range was widened and the text normalised, so that it
    // matches the edit. The selection is carried across it instead of becoming a caret after the
    // new text.
    Change change;
    change.position = start;
    change.removed = end - start;
    change.inserted = units.size();
    const Selection after = MapSelection(state.selection, change, Bias::After);
    return {Edit{start, end, std::move(units), EditKind::Other}, after, std::nullopt};
}

Transaction MoveSelectionTo(const State& state, std::size_t at) {
    const Selection& selection = state.selection;
    const std::size_t start = selection.start();
    const std::size_t end = selection.end();
    at = CaretStop(state.text, at);
    // Either edge counts as inside, since a drop there would leave the text as it was.
    if (start == end || (at >= start && at <= end)) return Unchanged(state);
    const Units piece = state.text.Substr(start, end - start);
    // One edit spans the old and the new place, swapping the piece with what lies between. In
    // "abcdef" with "de" selected, a drop at 1 makes [1, 5) "debc" and puts the caret at 3.
    if (at < start) {
        Units moved = piece + state.text.Substr(at, start - at);
        return {Edit{at, end, std::move(moved), EditKind::Other},
                Selection::Caret(at + piece.size()), std::nullopt};
    }
    // Forwards, the text between comes first: in "abcdef" with "bc" selected, a drop at 5 makes
    // [1, 5) "debc". The length stays the same, so `at` is already the place after the piece.
    Units moved = state.text.Substr(end, at - end) + piece;
    return {Edit{start, at, std::move(moved), EditKind::Other}, Selection::Caret(at), std::nullopt};
}

bool Idle(const State& state, const Transaction& transaction) {
    // A dropped goal alone is a change: Backspace at the text's start is not idle if a goal was
    // set.
    return !transaction.edit && transaction.selection == state.selection &&
           transaction.goal == state.goal;
}

}  // namespace textedit
