/*
 * Checks that the text box gives back what setText, typing, pasting, undo and redo put into it,
 * and that replacing the whole text keeps the history, selection and scroll position where it can.
 * Every test function builds its own TextView, so the only state they could share is the
 * application's clipboard, which the paste test fills and clears. Results are read both from the
 * widget and from the model under it. Positions count UTF-16 units, with a CR LF taking two.
 */
#include <QClipboard>
#include <QGuiApplication>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include "common/LineRules.h"
#include "textview/view/TextView.h"

using textview::TextView;

using namespace Qt::StringLiterals;

// The text box is where a user's text lives; every command reads and writes
// its whole text, so that must neither lose nor change a unit beyond the line
// rules.
class TextBoxTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs a slot once for each row that the slot of the same name ending in _data adds,
    // so the two names must stay in step.
    void lineRules_data();
    void lineRules();
    void unitsSurvive_data();
    void unitsSurvive();
    void frameMarkersStayCharacters();
    void typingBesideAStandInIsNotMistaken();
    void pasteKeepsEveryUnit();
    void equalTextChangesNothing_data();
    void equalTextChangesNothing();
    void replacingIsOneUndoStep();
    void viewStaysWhereItWas_data();
    void viewStaysWhereItWas();
};

// The rows the model's test runs on the model alone.
void TextBoxTest::lineRules_data() {
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("readBack");
    QTest::addColumn<int>("lines");

    // The length goes along with the pointer, so a NUL inside a row does not cut the text short.
    const auto text = [](std::u16string_view units) {
        return QStringView(units.data(), static_cast<qsizetype>(units.size())).toString();
    };
    for (const line_rules::Row& row : line_rules::kRows) {
        QTest::newRow(row.name) << text(row.input) << text(row.whole)
                                << static_cast<int>(row.lines);
    }
}

void TextBoxTest::lineRules() {
    QFETCH(QString, given);
    QFETCH(QString, readBack);
    QFETCH(int, lines);
    TextView box;
    box.setText(given);
    QCOMPARE(box.text(), readBack);
    QCOMPARE(box.model().LineCount(), std::size_t(lines));
}

// Units that QTextEdit's plain-text export or QTextCursor's insertion would
// alter: they must read back exactly.
void TextBoxTest::unitsSurvive_data() {
    // Rows must already be in the form the line rules leave alone, with CR LF breaks and none at
    // the end, because the test expects exactly the text it gave.
    QTest::addColumn<QString>("text");

    QTest::newRow("no-break space") << u"a\u00A0b"_s;
    QTest::newRow("line separator") << u"a\u2028b"_s;
    QTest::newRow("tab") << u"a\tb\t"_s;
    QTest::newRow("lone high surrogate") << QString(QChar(0xD800)) + u"x"_s;
    QTest::newRow("lone low surrogate") << u"x"_s + QChar(0xDC00);
    QTest::newRow("swapped pair") << QString(QChar(0xDE00)) + QChar(0xD83D);
    QTest::newRow("surrogate pair") << u"x\U0001F600y"_s;
    QTest::newRow("zero-width joiner") << u"\U0001F469\u200D\U0001F4BB"_s;
    QTest::newRow("byte order mark first") << u"\uFEFFabc"_s;
    QTest::newRow("object replacement") << u"a\uFFFCb"_s;
    QTest::newRow("noncharacter FFFF") << u"a\uFFFFb"_s;
    QTest::newRow("stand-in unit typed by the user") << u"a\uFDD2b"_s;
    QTest::newRow("C0 and C1 controls") << u"\u0001\u000B\u000C\u001F\u007F\u0085"_s;
    QTest::newRow("mixed over lines")
        << u"\u00A0\tx\u2028\r\n\uFDD0\u00A0\r\n\r\n\U0001F600\u200D"_s;
}

void TextBoxTest::unitsSurvive() {
    QFETCH(QString, text);
    TextView box;
    box.setText(text);
    QCOMPARE(box.text(), text);
}

// U+FDD0 and U+FDD1 (frame markers to Qt's rich-text document) must stay
// characters of their line, next to each other and next to line breaks too.
void TextBoxTest::frameMarkersStayCharacters() {
    const QString text = u"\uFDD0a\uFDD1\uFDD1\uFDD0\r\n\uFDD1\r\nb\uFDD2\uFDD0"_s;
    TextView box;
    box.setText(text);
    QCOMPARE(box.text(), text);
    QCOMPARE(box.model().LineCount(), std::size_t(3));
    // U+FDD0, a, U+FDD1 twice and U+FDD0 make five units; the line break is not counted.
    QCOMPARE(box.model().LineLength(0), std::size_t(5));
}

void TextBoxTest::typingBesideAStandInIsNotMistaken() {
    TextView box;
    box.setText(u"\uFDD0"_s);
    box.setCursorPosition(1);
    QTest::keyClicks(&box, u"xy"_s);
    QCOMPARE(box.text(), u"\uFDD0xy"_s);
}

// Pasting, like setting, keeps the frame markers as characters of their line;
// the paste is one step for Ctrl+Z.
void TextBoxTest::pasteKeepsEveryUnit() {
    TextView box;
    box.setText(u"ab"_s);
    box.setCursorPosition(1);
    // U+2029 is pasted as a character of its line, so only the CR LF adds a line and the count
    // below is two.
    QGuiApplication::clipboard()->setText(u"x\uFDD0y\uFDD1\u2029\u00A0\r\nz"_s);
    QTest::keyClick(&box, Qt::Key_V, Qt::ControlModifier);
    // Cleared before the checks, since a failing QCOMPARE returns at once and would leave the text
    // on the clipboard.
    QGuiApplication::clipboard()->clear();
    QCOMPARE(box.text(), u"ax\uFDD0y\uFDD1\u2029\u00A0\r\nzb"_s);
    QCOMPARE(box.model().LineCount(), std::size_t(2));
    // The paste is nine units, six before the CR LF, two for it and one for z, and it went in at
    // 1.
    QCOMPARE(box.cursorPosition(), std::size_t(10));  // after the paste
    QTest::keyClick(&box, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(box.text(), u"ab"_s);
}

void TextBoxTest::equalTextChangesNothing_data() {
    QTest::addColumn<QString>("present");
    QTest::addColumn<QString>("given");

    QTest::newRow("same text") << u"ab\r\ncd"_s << u"ab\r\ncd"_s;
    // The lone LF becomes CR LF and the break at the end is dropped, so this equals the present
    // text only after the line rules.
    QTest::newRow("reads back the same") << u"ab\r\ncd"_s << u"ab\ncd\n"_s;
    QTest::newRow("empty over empty") << u""_s << u""_s;
    QTest::newRow("only NUL over empty") << u""_s << u"\0"_s;
}

void TextBoxTest::equalTextChangesNothing() {
    QFETCH(QString, present);
    QFETCH(QString, given);
    TextView box;
    box.setText(present);
    // Two units in, away from both ends, so a caret reset to either would show; an empty text
    // allows only 0.
    const std::size_t caret = std::min<std::size_t>(2, present.size());
    box.setCursorPosition(caret);
    // The step count and the spy are taken after the first setText, so only the second one is
    // measured.
    const std::size_t steps = box.historySteps();
    QSignalSpy changes(&box, &TextView::textChanged);

    box.setText(given);

    QCOMPARE(changes.count(), 0);
    QCOMPARE(box.historySteps(), steps);
    QCOMPARE(box.cursorPosition(), caret);
}

void TextBoxTest::replacingIsOneUndoStep() {
    TextView box;
    box.setText(u"first\r\nlines"_s);
    // One undo must bring back the first text whole, not an empty box or a half-replaced one.
    box.setText(u"second\r\n\uFDD0"_s);
    box.undo();
    QCOMPARE(box.text(), u"first\r\nlines"_s);
    box.redo();
    QCOMPARE(box.text(), u"second\r\n\uFDD0"_s);
}

// A command rewrites the whole text; the view must not jump to the start.
void TextBoxTest::viewStaysWhereItWas_data() {
    QTest::addColumn<int>("newLines");
    QTest::addColumn<int>("expectedTop");  // -1: the new text's bottom
    QTest::addColumn<bool>("caretKept");

    QTest::newRow("same length") << 300 << 1500 << true;
    QTest::newRow("longer") << 600 << 1500 << true;
    // Forty lines come to 348 units, 270 of text and 78 of breaks, so a selection at 2000 has no
    // place left and both its ends go to the end of the text.
    QTest::newRow("shorter than the view's place") << 40 << -1 << false;
}

void TextBoxTest::viewStaysWhereItWas() {
    QFETCH(int, newLines);
    QFETCH(int, expectedTop);
    QFETCH(bool, caretKept);

    const auto lines = [](int count, const QString& word) {
        QStringList list;
        for (int i = 0; i < count; ++i) list << u"%1 %2"_s.arg(word).arg(i);
        return list.join(u"\r\n"_s);
    };
    TextView box;
    box.resize(300, 200);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    box.setText(lines(300, u"line"_s));
    box.setSelection(2000, 2005);
    // A scroll bar clamps its value to its range, so the long text has to be set first.
    box.verticalScrollBar()->setValue(1500);

    // The capitals make the text differ even with 300 lines; an equal text would change nothing
    // and prove nothing here.
    box.setText(lines(newLines, u"LINE"_s));

    // The bottom is known only once the new text is in, so the maximum is read here and not
    // before.
    const int top = expectedTop >= 0 ? expectedTop : box.verticalScrollBar()->maximum();
    QCOMPARE(box.verticalScrollBar()->value(), top);
    const std::size_t last = box.model().Size();
    QCOMPARE(box.anchorPosition(), caretKept ? 2000 : last);
    QCOMPARE(box.cursorPosition(), caretKept ? 2005 : last);
}

QTEST_MAIN(TextBoxTest)
#include "TextBoxTest.moc"
