#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "textmodel/Selection.h"
#include "textmodel/TextModel.h"

// The text box's editing commands as plain functions: each takes the text and
// the selection as they are and gives the edit to make and the selection
// after it, without touching either. The view makes the edit and sends the
// notifications; the tests run the same functions on a model alone.
namespace textedit {

using textmodel::EditKind;
using textmodel::Selection;
using textmodel::TextModel;
using textmodel::Units;

// What the moves by visual lines need of the lines as laid out.
class VisualLines {
public:
    VisualLines() = default;
    virtual ~VisualLines() = default;
    VisualLines(const VisualLines&) = delete;
    VisualLines& operator=(const VisualLines&) = delete;

    // The place `lines` visual lines below (above, when negative) `from`, as
    // far as the text goes, aiming at x `goal` (set from `from` when empty);
    // nothing when there is no line that way at all.
    virtual std::optional<std::size_t> lineMove(std::size_t from, std::int64_t lines,
                                                std::optional<double>& goal) = 0;
    // The start and the end of the visual line holding a place.
    virtual std::size_t lineStart(std::size_t pos) = 0;
    virtual std::size_t lineEnd(std::size_t pos) = 0;
    // The lines a page move goes by.
    virtual std::int64_t pageLines() = 0;
    // Whether the paragraph holding a place runs right to left, which turns
    // Left and Right round.
    virtual bool rightToLeft(std::size_t pos) = 0;
};

struct State {
    const TextModel& text;
    Selection selection;
    // The x Up and Down aim at while they repeat; any other command drops it.
    std::optional<double> goal;
};

// Units [start, end) become `text`, which is in the box's form already.
struct Edit {
    std::size_t start = 0;
    std::size_t end = 0;
    Units text;
    EditKind kind = EditKind::Other;
};

struct Transaction {
    std::optional<Edit> edit;  // none for a move
    Selection selection;       // in the text after the edit
    std::optional<double> goal;
};

enum class Command {
    MoveLeft,
    MoveRight,
    MoveWordLeft,
    MoveWordRight,
    MoveUp,
    MoveDown,
    MoveLineStart,
    MoveLineEnd,
    MoveTextStart,
    MoveTextEnd,
    MovePageUp,
    MovePageDown,
    SelectLeft,
    SelectRight,
    SelectWordLeft,
    SelectWordRight,
    SelectUp,
    SelectDown,
    SelectLineStart,
    SelectLineEnd,
    SelectTextStart,
    SelectTextEnd,
    SelectPageUp,
    SelectPageDown,
    SelectAll,
    DeleteBackward,
    DeleteForward,
    DeleteWordBackward,
    DeleteWordForward,
    InsertNewline,
    InsertTab,
    // These take the history or the clipboard, which are the view's: Run()
    // leaves the state as it is for them.
    Undo,
    Redo,
    Copy,
    Cut,
    Paste,
};

// A command run on a state; the moves by visual lines and the Left and Right
// of right-to-left text ask `lines`, and without it take a paragraph as one
// left-to-right line. A command that has nowhere to go gives the state back.
[[nodiscard]] Transaction Run(Command command, const State& state, VisualLines* lines = nullptr);

// Typed text (a key, an input method's commit) over the selection; typing
// at a caret groups in the history, typing over a selection does not.
[[nodiscard]] Transaction Type(const State& state, std::u16string_view text);
// Pasted or dropped text over the selection, a history step of its own.
[[nodiscard]] Transaction Paste(const State& state, std::u16string_view text);
[[nodiscard]] Transaction DeleteSelection(const State& state);
// What TextView::replaceRange() (textview/view/TextView.h) does, as a transaction.
[[nodiscard]] Transaction ReplaceRange(const State& state, std::size_t start, std::size_t end,
                                       std::u16string_view text);
// The selection dragged to `at` and dropped, as one step; nothing when `at`
// is inside it. The caret goes after the moved text.
[[nodiscard]] Transaction MoveSelectionTo(const State& state, std::size_t at);

// Whether a transaction changes nothing at all.
[[nodiscard]] bool Idle(const State& state, const Transaction& transaction);

}  // namespace textedit
