// Every chord the text box answers to and the command it runs, read from the
// key map as the view reads it; the view keeps a key from the window's
// shortcuts exactly when the key map has it or the key types text.
#include <QKeyEvent>
#include <QTest>

#include <optional>

#include "textview/edit/Commands.h"
#include "textview/view/KeyInput.h"
#include "textview/view/TextView.h"

using textview::KeyInput;
using textview::ReadKey;
using textview::TextView;

using namespace Qt::StringLiterals;
using textedit::Command;

Q_DECLARE_METATYPE(textedit::Command)

namespace {

// A key event for a chord written as Qt writes it ("Ctrl+Shift+Left"); a
// letter or a digit on its own carries its text, as a keyboard gives it.
std::unique_ptr<QKeyEvent> KeyOf(const QString& chordText, QEvent::Type type = QEvent::KeyPress) {
    const QKeySequence sequence(chordText, QKeySequence::PortableText);
    const QKeyCombination chord = sequence[0];
    Qt::KeyboardModifiers modifiers = chord.keyboardModifiers();
    if (chord.key() == Qt::Key_Enter) modifiers |= Qt::KeypadModifier;
    QString text;
    const bool printable = chord.key() >= Qt::Key_Space && chord.key() <= Qt::Key_AsciiTilde;
    if (printable && !(modifiers & (Qt::ControlModifier | Qt::AltModifier))) {
        text = QChar(chord.key());
        if (!(modifiers & Qt::ShiftModifier)) text = text.toLower();
    }
    return std::make_unique<QKeyEvent>(type, chord.key(), modifiers, text);
}

}  // namespace

class KeyMapTest : public QObject {
    Q_OBJECT

private slots:
    void chords_data();
    void chords();
};

void KeyMapTest::chords_data() {
    QTest::addColumn<QString>("chord");
    QTest::addColumn<std::optional<Command>>("command");
    QTest::addColumn<bool>("types");
    const auto row = [](const QString& chord, std::optional<Command> command, bool types = false) {
        QTest::newRow(qPrintable(chord)) << chord << command << types;
    };
    row(u"Ctrl+Z"_s, Command::Undo);
    row(u"Ctrl+Y"_s, Command::Redo);
    row(u"Ctrl+Shift+Z"_s, Command::Redo);
    row(u"Ctrl+A"_s, Command::SelectAll);
    row(u"Ctrl+C"_s, Command::Copy);
    row(u"Ctrl+Ins"_s, Command::Copy);
    row(u"Ctrl+X"_s, Command::Cut);
    row(u"Shift+Del"_s, Command::Cut);
    row(u"Ctrl+V"_s, Command::Paste);
    row(u"Shift+Ins"_s, Command::Paste);
    row(u"Left"_s, Command::MoveLeft);
    row(u"Right"_s, Command::MoveRight);
    row(u"Shift+Left"_s, Command::SelectLeft);
    row(u"Shift+Right"_s, Command::SelectRight);
    row(u"Ctrl+Left"_s, Command::MoveWordLeft);
    row(u"Ctrl+Right"_s, Command::MoveWordRight);
    row(u"Ctrl+Shift+Left"_s, Command::SelectWordLeft);
    row(u"Ctrl+Shift+Right"_s, Command::SelectWordRight);
    row(u"Up"_s, Command::MoveUp);
    row(u"Down"_s, Command::MoveDown);
    row(u"Shift+Up"_s, Command::SelectUp);
    row(u"Shift+Down"_s, Command::SelectDown);
    row(u"Home"_s, Command::MoveLineStart);
    row(u"End"_s, Command::MoveLineEnd);
    row(u"Shift+Home"_s, Command::SelectLineStart);
    row(u"Shift+End"_s, Command::SelectLineEnd);
    row(u"Ctrl+Home"_s, Command::MoveTextStart);
    row(u"Ctrl+End"_s, Command::MoveTextEnd);
    row(u"Ctrl+Shift+Home"_s, Command::SelectTextStart);
    row(u"Ctrl+Shift+End"_s, Command::SelectTextEnd);
    row(u"PgUp"_s, Command::MovePageUp);
    row(u"PgDown"_s, Command::MovePageDown);
    row(u"Shift+PgUp"_s, Command::SelectPageUp);
    row(u"Shift+PgDown"_s, Command::SelectPageDown);
    row(u"Backspace"_s, Command::DeleteBackward);
    row(u"Shift+Backspace"_s, Command::DeleteBackward);
    row(u"Del"_s, Command::DeleteForward);
    row(u"Ctrl+Backspace"_s, Command::DeleteWordBackward);
    row(u"Ctrl+Del"_s, Command::DeleteWordForward);
    row(u"Return"_s, Command::InsertNewline);
    row(u"Shift+Return"_s, Command::InsertNewline);
    row(u"Enter"_s, Command::InsertNewline);
    row(u"Tab"_s, Command::InsertTab);
    // Keys that type their text, and keys that are the window's.
    row(u"A"_s, std::nullopt, true);
    row(u"Shift+A"_s, std::nullopt, true);
    row(u"Space"_s, std::nullopt, true);
    row(u"Ctrl+Q"_s, std::nullopt);
    row(u"Ctrl+Tab"_s, std::nullopt);
    row(u"Esc"_s, std::nullopt);
    row(u"F1"_s, std::nullopt);
    row(u"Alt+F4"_s, std::nullopt);
}

void KeyMapTest::chords() {
    QFETCH(QString, chord);
    QFETCH(std::optional<Command>, command);
    QFETCH(bool, types);
    const auto press = KeyOf(chord);
    const KeyInput read = ReadKey(*press);
    QCOMPARE(read.command.has_value(), command.has_value());
    if (command) QCOMPARE(static_cast<int>(*read.command), static_cast<int>(*command));
    QCOMPARE(read.types, types);

    // The view claims the key, before any shortcut, exactly when it is its.
    TextView view;
    const auto override = KeyOf(chord, QEvent::ShortcutOverride);
    override->ignore();
    QCoreApplication::sendEvent(&view, override.get());
    QCOMPARE(override->isAccepted(), command.has_value() || types);
}

QTEST_MAIN(KeyMapTest)
#include "KeyMapTest.moc"
