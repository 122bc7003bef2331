#pragma once

#include <Qt>

#include <span>

#include "textview/edit/Commands.h"

// Which key runs which command: the one table the text box reads its keys
// from. A key is claimed (kept from shortcuts) exactly when a row has it or
// when it types text; the first row a key matches wins.
namespace textedit {

// The desktop's own chords for a command, as QKeySequence::StandardKey names
// them (which chord moves by a word differs between desktops).
enum class StandardKey {
    Undo,
    Redo,
    SelectAll,
    Copy,
    Cut,
    Paste,
    MoveToNextChar,
    MoveToPreviousChar,
    SelectNextChar,
    SelectPreviousChar,
    MoveToNextWord,
    MoveToPreviousWord,
    SelectNextWord,
    SelectPreviousWord,
    MoveToNextLine,
    MoveToPreviousLine,
    SelectNextLine,
    SelectPreviousLine,
    MoveToStartOfLine,
    MoveToEndOfLine,
    SelectStartOfLine,
    SelectEndOfLine,
    MoveToStartOfDocument,
    MoveToEndOfDocument,
    SelectStartOfDocument,
    SelectEndOfDocument,
    MoveToNextPage,
    MoveToPreviousPage,
    SelectNextPage,
    SelectPreviousPage,
    DeleteStartOfWord,
    DeleteEndOfWord,
    Backspace,
    Delete,
};

// A row: a standard key, or one chord (its modifiers exactly, the keypad's
// aside), and the command it runs.
struct KeyBinding {
    bool standard = false;
    StandardKey key{};
    QKeyCombination chord{};
    Command command{};
};

// The rows, in the order they are tried.
[[nodiscard]] std::span<const KeyBinding> KeyMap();

}  // namespace textedit
