/*
 * Decides what a key press means to the text box, and lists the chords that lead to a command.
 * Both directions read the same key map, whose rows hold either a standard key, resolved through
 * Qt to the platform's own bindings, or a fixed chord. ReadKey tries the rows in order and asks
 * whether the key types text only when none of them matches, so a command wins over typing.
 */
#include "textview/view/KeyInput.h"

#include <QKeyEvent>
#include <QKeySequence>

#include "textview/edit/KeyMap.h"

namespace textview {

namespace {

using textedit::StandardKey;

// The switch has no default, so a compiler can warn when a new StandardKey has no case here. A
// value outside the enumeration ends as UnknownKey, which has no bindings.
QKeySequence::StandardKey ToQt(StandardKey key) {
    switch (key) {
        case StandardKey::Undo:
            return QKeySequence::Undo;
        case StandardKey::Redo:
            return QKeySequence::Redo;
        case StandardKey::SelectAll:
            return QKeySequence::SelectAll;
        case StandardKey::Copy:
            return QKeySequence::Copy;
        case StandardKey::Cut:
            return QKeySequence::Cut;
        case StandardKey::Paste:
            return QKeySequence::Paste;
        case StandardKey::MoveToNextChar:
            return QKeySequence::MoveToNextChar;
        case StandardKey::MoveToPreviousChar:
            return QKeySequence::MoveToPreviousChar;
        case StandardKey::SelectNextChar:
            return QKeySequence::SelectNextChar;
        case StandardKey::SelectPreviousChar:
            return QKeySequence::SelectPreviousChar;
        case StandardKey::MoveToNextWord:
            return QKeySequence::MoveToNextWord;
        case StandardKey::MoveToPreviousWord:
            return QKeySequence::MoveToPreviousWord;
        case StandardKey::SelectNextWord:
            return QKeySequence::SelectNextWord;
        case StandardKey::SelectPreviousWord:
            return QKeySequence::SelectPreviousWord;
        case StandardKey::MoveToNextLine:
            return QKeySequence::MoveToNextLine;
        case StandardKey::MoveToPreviousLine:
            return QKeySequence::MoveToPreviousLine;
        case StandardKey::SelectNextLine:
            return QKeySequence::SelectNextLine;
        case StandardKey::SelectPreviousLine:
            return QKeySequence::SelectPreviousLine;
        case StandardKey::MoveToStartOfLine:
            return QKeySequence::MoveToStartOfLine;
        case StandardKey::MoveToEndOfLine:
            return QKeySequence::MoveToEndOfLine;
        case StandardKey::SelectStartOfLine:
            return QKeySequence::SelectStartOfLine;
        case StandardKey::SelectEndOfLine:
            return QKeySequence::SelectEndOfLine;
        case StandardKey::MoveToStartOfDocument:
            return QKeySequence::MoveToStartOfDocument;
        case StandardKey::MoveToEndOfDocument:
            return QKeySequence::MoveToEndOfDocument;
        case StandardKey::SelectStartOfDocument:
            return QKeySequence::SelectStartOfDocument;
        case StandardKey::SelectEndOfDocument:
            return QKeySequence::SelectEndOfDocument;
        case StandardKey::MoveToNextPage:
            return QKeySequence::MoveToNextPage;
        case StandardKey::MoveToPreviousPage:
            return QKeySequence::MoveToPreviousPage;
        case StandardKey::SelectNextPage:
            return QKeySequence::SelectNextPage;
        case StandardKey::SelectPreviousPage:
            return QKeySequence::SelectPreviousPage;
        case StandardKey::DeleteStartOfWord:
            return QKeySequence::DeleteStartOfWord;
        case StandardKey::DeleteEndOfWord:
            return QKeySequence::DeleteEndOfWord;
        case StandardKey::Backspace:
            return QKeySequence::Backspace;
        case StandardKey::Delete:
            return QKeySequence::Delete;
    }
    return QKeySequence::UnknownKey;
}

// Judges the event by the first character of its text, and the order of the tests matters. A key
// without text, such as a bare modifier, types nothing.
bool TypesText(const QKeyEvent& event) {
    const QString text = event.text();
    if (text.isEmpty()) return false;
    const QChar c = text.at(0);
    // Tested before the modifiers, so that a format character such as U+200D still types when the
    // chord producing it holds Ctrl.
    if (c.category() == QChar::Other_Format) return true;
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    // These are exact comparisons: Ctrl with Alt gets past them, which is how AltGr can arrive on
    // Windows, where it types characters such as @ on some layouts.
    if (modifiers == Qt::ControlModifier ||
        modifiers == (Qt::ShiftModifier | Qt::ControlModifier)) {
        return false;
    }
    if (c.isPrint() || c.category() == QChar::Other_PrivateUse) return true;
    // Half of a pair is not printable by itself, so a character above U+FFFF is recognised by both
    // its halves.
    return c.isHighSurrogate() && text.size() > 1 && text.at(1).isLowSurrogate();
}

}  // namespace

KeyInput ReadKey(const QKeyEvent& event) {
    // The keypad's Enter is Enter.
    const QKeyCombination chord(event.modifiers() & ~Qt::KeypadModifier,
                                static_cast<Qt::Key>(event.key()));
    // The first matching row decides, so the order of the map settles which command a chord shared
    // by two rows gives. The result then has types false, even if the key also carries text.
    for (const textedit::KeyBinding& row : textedit::KeyMap()) {
        if (row.standard ? event.matches(ToQt(row.key)) : chord == row.chord) {
            return {row.command, false};
        }
    }
    return {std::nullopt, TypesText(event)};
}

// Collects the chords in the order of the map's rows, and returns an empty list when no row has
// the command.
QList<QKeySequence> KeySequencesFor(textedit::Command command) {
    QList<QKeySequence> sequences;
    for (const textedit::KeyBinding& row : textedit::KeyMap()) {
        if (row.command != command) continue;
        const QList<QKeySequence> chords = row.standard ? QKeySequence::keyBindings(ToQt(row.key))
                                                        : QList{QKeySequence(row.chord)};
        for (const QKeySequence& chord : chords) {
            // Several rows may lead to one command and share chords: rows giving A, B and then B,
            // C yield A, B, C, each at its first place.
            if (!sequences.contains(chord)) sequences.push_back(chord);
        }
    }
    return sequences;
}

}  // namespace textview
