/*
 * Builds the table of key bindings at compile time and hands it out as a read-only span. Rows come
 * in two kinds, one naming a standard key and one an exact chord, and both lead to a Command;
 * several rows may lead to the same one.
 */
#include "textview/edit/KeyMap.h"

namespace textedit {

namespace {

constexpr KeyBinding Std(StandardKey key, Command command) {
    // The flag tells a reader which field counts; the chord stays empty.
    return {true, key, QKeyCombination(), command};
}
constexpr KeyBinding Chord(QKeyCombination chord, Command command) {
    // StandardKey{} is the enum's first value, Undo, so `key` means nothing unless `standard` is
    // set.
    return {false, StandardKey{}, chord, command};
}

using C = Command;
using S = StandardKey;
// Joined to a Qt::Key with |, these give the QKeyCombination that Chord() takes.
constexpr Qt::KeyboardModifier kCtrl = Qt::ControlModifier;
constexpr Qt::KeyboardModifier kShift = Qt::ShiftModifier;

// Order matters where a desktop's standard key has the same chord as a row further down: the upper
// row's command runs. Chords match their modifiers exactly, so Shift with Backspace, Return or
// Enter needs a row of its own. Return and the keypad's Enter are different keys in Qt. The next
// and previous character keys map to Right and Left, which Run() turns round in right-to-left
// text.
constexpr KeyBinding kKeyMap[] = {
    // History.
    Std(S::Undo, C::Undo),
    Std(S::Redo, C::Redo),
    // Both common redo chords, whatever the desktop's own key scheme says.
    Chord(kCtrl | Qt::Key_Y, C::Redo),
    Chord(kCtrl | kShift | Qt::Key_Z, C::Redo),

    // The clipboard, each with the chords of the IBM key scheme too.
    Std(S::SelectAll, C::SelectAll),
    Std(S::Copy, C::Copy),
    Chord(kCtrl | Qt::Key_Insert, C::Copy),
    Std(S::Cut, C::Cut),
    Chord(kShift | Qt::Key_Delete, C::Cut),
    Std(S::Paste, C::Paste),
    Chord(kShift | Qt::Key_Insert, C::Paste),

    // Moves, and the same with the selection.
    Std(S::MoveToNextChar, C::MoveRight),
    Std(S::MoveToPreviousChar, C::MoveLeft),
    Std(S::SelectNextChar, C::SelectRight),
    Std(S::SelectPreviousChar, C::SelectLeft),
    Std(S::MoveToNextWord, C::MoveWordRight),
    Std(S::MoveToPreviousWord, C::MoveWordLeft),
    Std(S::SelectNextWord, C::SelectWordRight),
    Std(S::SelectPreviousWord, C::SelectWordLeft),
    Std(S::MoveToNextLine, C::MoveDown),
    Std(S::MoveToPreviousLine, C::MoveUp),
    Std(S::SelectNextLine, C::SelectDown),
    Std(S::SelectPreviousLine, C::SelectUp),
    Std(S::MoveToStartOfLine, C::MoveLineStart),
    Std(S::MoveToEndOfLine, C::MoveLineEnd),
    Std(S::SelectStartOfLine, C::SelectLineStart),
    Std(S::SelectEndOfLine, C::SelectLineEnd),
    Std(S::MoveToStartOfDocument, C::MoveTextStart),
    Std(S::MoveToEndOfDocument, C::MoveTextEnd),
    Std(S::SelectStartOfDocument, C::SelectTextStart),
    Std(S::SelectEndOfDocument, C::SelectTextEnd),
    Std(S::MoveToNextPage, C::MovePageDown),
    Std(S::MoveToPreviousPage, C::MovePageUp),
    Std(S::SelectNextPage, C::SelectPageDown),
    Std(S::SelectPreviousPage, C::SelectPageUp),

    // Deleting.
    Std(S::DeleteStartOfWord, C::DeleteWordBackward),
    Chord(kCtrl | Qt::Key_Backspace, C::DeleteWordBackward),
    Std(S::DeleteEndOfWord, C::DeleteWordForward),
    Chord(kCtrl | Qt::Key_Delete, C::DeleteWordForward),
    Std(S::Backspace, C::DeleteBackward),
    Chord(QKeyCombination(Qt::Key_Backspace), C::DeleteBackward),
    Chord(kShift | Qt::Key_Backspace, C::DeleteBackward),
    Std(S::Delete, C::DeleteForward),
    Chord(QKeyCombination(Qt::Key_Delete), C::DeleteForward),

    // Line breaks and tabs.
    Chord(QKeyCombination(Qt::Key_Return), C::InsertNewline),
    Chord(kShift | Qt::Key_Return, C::InsertNewline),
    Chord(QKeyCombination(Qt::Key_Enter), C::InsertNewline),
    Chord(kShift | Qt::Key_Enter, C::InsertNewline),
    Chord(QKeyCombination(Qt::Key_Tab), C::InsertTab),
};

}  // namespace

// The array lives as long as the program, so the span may be kept.
std::span<const KeyBinding> KeyMap() { return kKeyMap; }

}  // namespace textedit
