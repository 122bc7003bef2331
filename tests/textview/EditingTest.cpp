#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QTextCharFormat>

#include <memory>
#include <vector>

#include "MarkedRows.h"
#include "textview/view/TextMimeData.h"
#include "textview/view/TextView.h"

using textview::TextMimeData;
using textview::TextView;

using namespace Qt::StringLiterals;

namespace {

// A text with its caret written in as '|' and, when something is selected,
// the selection's anchor as '^'.
struct Marked {
    QString text;
    std::size_t anchor = 0;
    std::size_t position = 0;
};

Marked Decode(const QString& marked) {
    Marked out;
    qsizetype anchor = -1;
    qsizetype caret = -1;
    for (const QChar c : marked) {
        if (c == u'|') {
            caret = out.text.size();
        } else if (c == u'^') {
            anchor = out.text.size();
        } else {
            out.text += c;
        }
    }
    out.position = static_cast<std::size_t>(caret);
    out.anchor = static_cast<std::size_t>(anchor >= 0 ? anchor : caret);
    return out;
}

QString Encode(const QString& text, std::size_t anchor, std::size_t position) {
    QString out = text;
    const auto a = static_cast<qsizetype>(anchor);
    const auto p = static_cast<qsizetype>(position);
    if (a == p) return out.insert(p, u'|');
    // The later mark first, so the earlier one's place stays.
    if (a > p) return out.insert(a, u'^').insert(p, u'|');
    return out.insert(p, u'|').insert(a, u'^');
}

QString Marks(const TextView& view) {
    return Encode(view.text(), view.anchorPosition(), view.cursorPosition());
}

// A shown, focused view with the window's 18 px font.
std::unique_ptr<TextView> ShownView(const Marked& start, QSize size = {420, 260}) {
    auto view = std::make_unique<TextView>();
    QFont font = view->font();
    font.setPixelSize(18);
    view->setFont(font);
    view->resize(size);
    view->setText(start.text);
    view->setSelection(start.anchor, start.position);
    view->show();
    view->activateWindow();
    view->setFocus();
    if (!QTest::qWaitForWindowExposed(view.get())) qWarning("the view was not shown");
    return view;
}

// A key name as Qt writes it ("Ctrl+Shift+Left"), or ':' and text to type.
void Press(TextView& view, const QString& keys) {
    for (const QString& token : keys.split(u' ', Qt::SkipEmptyParts)) {
        if (token.startsWith(u':')) {
            QTest::keyClicks(&view, token.mid(1));
            continue;
        }
        const QKeySequence sequence(token, QKeySequence::PortableText);
        QVERIFY2(!sequence.isEmpty(), qPrintable(token));
        const QKeyCombination chord = sequence[0];
        QTest::keyClick(&view, chord.key(), chord.keyboardModifiers());
    }
}

QPoint PointOf(TextView& view, std::size_t offset) {
    const QRect rect = view.characterRect(offset);
    return {rect.left() + 1, rect.center().y()};
}

// What an input method asks the focused widget.
QVariant Query(TextView& view, Qt::InputMethodQuery query) {
    return static_cast<QWidget&>(view).inputMethodQuery(query);
}

QPoint MiddleOf(TextView& view, std::size_t offset) { return view.characterRect(offset).center(); }

}  // namespace

class EditingTest : public QObject {
    Q_OBJECT

private slots:
    void init() { QGuiApplication::clipboard()->clear(); }

    void keys_data();
    void keys();
    void mouse_data();
    void mouse();
    void autoScrollWhileSelecting();
    void pageMovesShowWholeLines_data();
    void pageMovesShowWholeLines();
    void inputMethodPreeditAndCommit();
    void preeditIsPaintedAtTheCaret_data();
    void preeditIsPaintedAtTheCaret();
    void preeditCursorIsPaintedWhereItIs_data();
    void preeditCursorIsPaintedWhereItIs();
    void inputMethodReplacesAroundTheCaret();
    void unitsSurvive_data();
    void unitsSurvive();
    void copyAll();
    void copyAllOfNothingLeavesTheClipboard();
    void mimeDataIsMadeWhenAsked_data();
    void mimeDataIsMadeWhenAsked();
    void dropFromElsewhereInserts();
    void equalTextChangesNothing();
    void wholeTextKeepsCaretAndSelection();
    void replaceRangeKeepsTheCaret();
    void notifications();
    void contextMenuEntries();
    void selectedBreaksOnly_data();
    void selectedBreaksOnly();
};

void EditingTest::keys_data() {
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("after");

    // The rows the commands test runs on a model alone; this test's own below.
    for (const std::vector<marked::Row>* rows : marked::AllRows()) {
        for (const marked::Row& row : *rows) {
            QTest::newRow(row.name)
                << QString::fromStdU16String(row.before) << QString::fromLatin1(row.keys)
                << QString::fromStdU16String(row.after);
        }
    }

    QTest::newRow("Ctrl+Backspace takes a word")
        << u"ab cd, ef|"_s << u"Ctrl+Backspace"_s << u"ab cd, |"_s;
    QTest::newRow("keypad Enter") << u"ab|cd"_s << u"Enter"_s << u"ab\r\n|cd"_s;
    QTest::newRow("Shift+Enter") << u"ab|cd"_s << u"Shift+Return"_s << u"ab\r\n|cd"_s;
    QTest::newRow("Left") << u"ab|c"_s << u"Left"_s << u"a|bc"_s;
    QTest::newRow("Right over a cluster") << u"a|e\u0301x"_s << u"Right"_s << u"ae\u0301|x"_s;
    QTest::newRow("Shift+Right") << u"a|bc"_s << u"Shift+Right Shift+Right"_s << u"a^bc|"_s;
    QTest::newRow("Ctrl+Left") << u"ab cd|"_s << u"Ctrl+Left"_s << u"ab |cd"_s;
    QTest::newRow("Home") << u"ab\r\ncd|e"_s << u"Home"_s << u"ab\r\n|cde"_s;
    QTest::newRow("End") << u"a|b\r\ncd"_s << u"End"_s << u"ab|\r\ncd"_s;
    QTest::newRow("Shift+Home") << u"ab\r\ncd|e"_s << u"Shift+Home"_s << u"ab\r\n|cd^e"_s;
    QTest::newRow("Shift+End") << u"a|bc"_s << u"Shift+End"_s << u"a^bc|"_s;
    QTest::newRow("Ctrl+Home") << u"ab\r\ncd|"_s << u"Ctrl+Home"_s << u"|ab\r\ncd"_s;
    QTest::newRow("Ctrl+End") << u"|ab\r\ncd"_s << u"Ctrl+End"_s << u"ab\r\ncd|"_s;
    QTest::newRow("Ctrl+Z takes typing back") << u"ab|"_s << u":cd Ctrl+Z"_s << u"ab|"_s;
    QTest::newRow("Ctrl+Y redoes") << u"ab|"_s << u":cd Ctrl+Z Ctrl+Y"_s << u"abcd|"_s;
    QTest::newRow("Ctrl+Shift+Z redoes") << u"ab|"_s << u":cd Ctrl+Z Ctrl+Shift+Z"_s << u"abcd|"_s;
    QTest::newRow("Ctrl+Z puts back what Backspace took")
        << u"abc|"_s << u"Backspace Backspace Ctrl+Z"_s << u"abc|"_s;
    QTest::newRow("Ctrl+X and Ctrl+V") << u"a^bc|d"_s << u"Ctrl+X End Ctrl+V"_s << u"adbc|"_s;
    QTest::newRow("Ctrl+C and Ctrl+V") << u"a^b|c"_s << u"Ctrl+C End Ctrl+V"_s << u"abcb|"_s;
    QTest::newRow("Shift+Delete and Shift+Insert")
        << u"a^b|c"_s << u"Shift+Del Shift+Ins Shift+Ins"_s << u"abb|c"_s;
    QTest::newRow("Ctrl+Insert copies") << u"a^b|c"_s << u"Ctrl+Ins End Shift+Ins"_s << u"abcb|"_s;
    QTest::newRow("Ctrl+Z takes a paste back whole")
        << u"a^b|c"_s << u"Ctrl+C End Ctrl+V Ctrl+Z"_s << u"abc|"_s;
    QTest::newRow("C: Up after Ctrl+X aims at the caret")
        << u"12345\r\nxy\r\nabcdef|"_s << u"Shift+Up Ctrl+X Up"_s << u"12|345\r\nxy"_s;
    QTest::newRow("C: Down after a Backspace that took nothing aims at the caret")
        << u"\r\nabc|"_s << u"Up Backspace Down"_s << u"\r\n|abc"_s;
    // Up and Down land on a caret stop, on the line they aim at, where the
    // stock box puts the caret (the paragraph wraps at the space after "cc").
    QTest::newRow("F: Down lands after a letter's marks, not between them")
        << u"s|\r\nq\u0307\u0323 d"_s << u"Home Right Down"_s << u"s\r\nq\u0307\u0323 d|"_s;
    const QString words = u"aaaaaaaaaaa aaaaaaaaaaa aaaaaaaaaaa aaaaaaaaaaa cc"_s;
    const QString wrapped = words + u' ' + QString(30, u'd');
    const QString beforeWrap = words + u"| "_s + QString(30, u'd');
    QTest::newRow("F: Down from a line's end stops before the next line's wrap")
        << u"|"_s + wrapped << u"End Down"_s << beforeWrap;
    QTest::newRow("F: Shift+Up from a wrapped paragraph's end stops before the wrap")
        << wrapped + u"|"_s << u"Shift+Up"_s << beforeWrap + u"^"_s;
    QTest::newRow("F: Up from the end of a line of Latin and Hebrew")
        << u"abcdefgh ijklmn opq\r\nab \u05d0\u05d1\u05d2|"_s << u"Up"_s
        << u"abc|defgh ijklmn opq\r\nab \u05d0\u05d1\u05d2"_s;
    QTest::newRow("F: Up from the end of a line of Hebrew among Latin")
        << u"abcdefgh ijklmn opq\r\nab \u05d0\u05d1\u05d2 cd|"_s << u"Up"_s
        << u"abcdefgh| ijklmn opq\r\nab \u05d0\u05d1\u05d2 cd"_s;
}

void EditingTest::keys() {
    QFETCH(QString, before);
    QFETCH(QString, keys);
    QFETCH(QString, after);
#ifdef _WIN32
    // Where these land depends on the advances of the desktop's fonts, which
    // Windows' font engines give otherwise; DifferentialTest's casesFoundBefore
    // holds the same moves against the stock box on every platform.
    const QString tag = QString::fromUtf8(QTest::currentDataTag());
    if (tag.contains(u"letter's marks"_s) || tag.contains(u"line of Hebrew among Latin"_s)) {
        QSKIP("positions set by Linux's font advances");
    }
#endif
    const auto view = ShownView(Decode(before));
    Press(*view, keys);
    QCOMPARE(Marks(*view), after);
}

void EditingTest::mouse_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("gesture");
    QTest::addColumn<int>("from");  // the offset the gesture starts on
    QTest::addColumn<int>("to");    // where a drag or a Shift+click ends
    QTest::addColumn<QString>("after");

    QTest::newRow("click") << u"abc def"_s << u"click"_s << 5 << 5 << u"abc d|ef"_s;
    QTest::newRow("click past a line's end")
        << u"ab\r\ncd"_s << u"click beyond"_s << 0 << 0 << u"ab|\r\ncd"_s;
    QTest::newRow("double-click selects a word")
        << u"abc def ghi"_s << u"double"_s << 5 << 5 << u"abc ^def| ghi"_s;
    QTest::newRow("triple-click selects the line and its break")
        << u"ab\r\ncd ef\r\ngh"_s << u"triple"_s << 5 << 5 << u"ab\r\n^cd ef\r\n|gh"_s;
    QTest::newRow("triple-click on the last line")
        << u"ab\r\ncd"_s << u"triple"_s << 5 << 5 << u"ab\r\n^cd|"_s;
    QTest::newRow("Shift+click extends") << u"abc def"_s << u"shift"_s << 1 << 5 << u"a^bc d|ef"_s;
    QTest::newRow("drag selects") << u"abc def"_s << u"drag"_s << 1 << 6 << u"a^bc de|f"_s;
    QTest::newRow("drag backwards") << u"abc def"_s << u"drag"_s << 6 << 1 << u"a|bc de^f"_s;
    QTest::newRow("drag over lines") << u"ab\r\ncd"_s << u"drag"_s << 1 << 5 << u"a^b\r\nc|d"_s;
    QTest::newRow("double-click and drag selects whole words")
        << u"abc def ghi"_s << u"double drag"_s << 1 << 9 << u"^abc def ghi|"_s;
    QTest::newRow("click in a selection without a drag")
        << u"abc def"_s << u"click in selection"_s << 5 << 5 << u"abc d|ef"_s;
}

void EditingTest::mouse() {
    QFETCH(QString, text);
    QFETCH(QString, gesture);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QString, after);
    const auto view = ShownView({text, 0, 0});
    QWidget* port = view->viewport();
    const auto at = [&](int offset) { return PointOf(*view, static_cast<std::size_t>(offset)); };
    if (gesture == u"click") {
        QTest::mouseClick(port, Qt::LeftButton, {}, at(from));
    } else if (gesture == u"click beyond") {
        QTest::mouseClick(port, Qt::LeftButton, {}, QPoint(port->width() - 5, at(from).y()));
    } else if (gesture == u"double") {
        QTest::mouseDClick(port, Qt::LeftButton, {},
                           MiddleOf(*view, static_cast<std::size_t>(from)));
    } else if (gesture == u"triple") {
        const QPoint point = MiddleOf(*view, static_cast<std::size_t>(from));
        QTest::mouseDClick(port, Qt::LeftButton, {}, point);
        QTest::mouseClick(port, Qt::LeftButton, {}, point);
    } else if (gesture == u"shift") {
        QTest::mouseClick(port, Qt::LeftButton, {}, at(from));
        QTest::mouseClick(port, Qt::LeftButton, Qt::ShiftModifier, at(to));
    } else if (gesture == u"drag") {
        QTest::mousePress(port, Qt::LeftButton, {}, at(from));
        QTest::mouseMove(port, at(to));
        QTest::mouseRelease(port, Qt::LeftButton, {}, at(to));
    } else if (gesture == u"double drag") {
        const QPoint point = MiddleOf(*view, static_cast<std::size_t>(from));
        QTest::mouseDClick(port, Qt::LeftButton, {}, point);
        QTest::mouseMove(port, MiddleOf(*view, static_cast<std::size_t>(to)));
        QTest::mouseRelease(port, Qt::LeftButton, {},
                            MiddleOf(*view, static_cast<std::size_t>(to)));
    } else if (gesture == u"click in selection") {
        view->setSelection(4, 7);
        QTest::mouseClick(port, Qt::LeftButton, {}, at(from));
    }
    QCOMPARE(Marks(*view), after);
}

// A drag past the viewport's bottom keeps selecting as the text scrolls.
void EditingTest::autoScrollWhileSelecting() {
    QStringList lines;
    for (int i = 0; i < 200; ++i) lines << u"line %1"_s.arg(i);
    const auto view = ShownView({lines.join(u"\r\n"_s), 0, 0});
    QWidget* port = view->viewport();
    QTest::mousePress(port, Qt::LeftButton, {}, PointOf(*view, 1));
    QTest::mouseMove(port, QPoint(20, port->height() + 30));
    QTRY_VERIFY(view->cursorPosition() > 600);
    QTest::mouseRelease(port, Qt::LeftButton, {}, QPoint(20, port->height() + 30));
    QCOMPARE(view->anchorPosition(), std::size_t{1});
    const QRect caret = view->characterRect(view->cursorPosition());
    QVERIFY(caret.top() >= 0 && caret.bottom() < port->height() + caret.height());
}

// After a page move the first line of the view is whole, as in
// QPlainTextEdit: after a page down, the first line that was not shown
// whole; after a page up, no line is passed over unseen. The caret stays on
// screen.
// Lines of their own and paragraphs wrapped over several, in views whose
// height is no whole number of lines.
void EditingTest::pageMovesShowWholeLines_data() {
    QTest::addColumn<int>("height");
    QTest::addColumn<QString>("key");

    QTest::newRow("PgDown") << 260 << u"PgDown"_s;
    QTest::newRow("PgDown in a taller view") << 371 << u"PgDown"_s;
    // Ten lines of 25 px and the margin above them: the tenth is cut.
    QTest::newRow("PgDown with the bottom line cut") << 254 << u"PgDown"_s;
    QTest::newRow("Shift+PgDown") << 265 << u"Shift+PgDown"_s;
    QTest::newRow("PgUp") << 260 << u"PgUp"_s;
    QTest::newRow("Shift+PgUp") << 371 << u"Shift+PgUp"_s;
}

void EditingTest::pageMovesShowWholeLines() {
    QFETCH(int, height);
    QFETCH(QString, key);
    QStringList lines;
    for (int i = 0; i < 300; ++i) {
        lines << (i % 5 == 0 ? u"a paragraph that wraps, %1 "_s.arg(i).repeated(6)
                             : u"line %1"_s.arg(i));
    }
    const auto view = ShownView({lines.join(u"\r\n"_s), 0, 0}, QSize(420, height));
    const bool down = key.contains(u"Down");
    if (!down) Press(*view, u"Ctrl+End"_s);
    const int bottom = view->viewport()->height() - 1;
    // The start of the visual line shown at a height of the viewport.
    const auto lineAt = [&view](int y) {
        std::size_t start = 0;
        view->visualLineBounds(view->positionAt(QPoint(20, y)), &start, nullptr);
        return start;
    };
    // The first line below the top not shown whole.
    const auto firstNotWhole = [&view, &lineAt, bottom] {
        const std::size_t last = lineAt(bottom);
        const int lastBottom = view->characterRect(last).bottom();
        return lastBottom <= bottom ? lineAt(lastBottom + 1) : last;
    };
    for (int page = 0; page < 6; ++page) {
        const std::size_t topBefore = lineAt(0);
        const std::size_t notWhole = firstNotWhole();
        Press(*view, key);
        const std::size_t top = lineAt(0);
        const QString where = u"page %1, top at %2"_s.arg(page).arg(top);
        QVERIFY2(view->characterRect(top).top() >= 0, qPrintable(where));
        if (down) {
            QCOMPARE(top, notWhole);
        } else {
            QVERIFY2(top < topBefore && lineAt(bottom) >= topBefore, qPrintable(where));
        }
        const QRect caret = view->characterRect(view->cursorPosition());
        QVERIFY2(caret.top() >= 0 && caret.bottom() <= bottom, qPrintable(where));
    }
}

void EditingTest::inputMethodPreeditAndCommit() {
    const auto view = ShownView(Decode(u"ab|cd"_s));
    const QRect before = Query(*view, Qt::ImCursorRectangle).toRect();
    QCOMPARE(Query(*view, Qt::ImCursorPosition).toInt(), 2);
    QCOMPARE(Query(*view, Qt::ImSurroundingText).toString(), u"abcd"_s);

    QTextCharFormat underline;
    underline.setFontUnderline(true);
    QList<QInputMethodEvent::Attribute> attributes{
        {QInputMethodEvent::TextFormat, 0, 2, underline},
        {QInputMethodEvent::Cursor, 2, 1, QVariant()},
    };
    QInputMethodEvent preedit(u"ka"_s, attributes);
    QCoreApplication::sendEvent(view.get(), &preedit);
    // Shown at the caret, not yet in the text.
    QCOMPARE(Marks(*view), u"ab|cd"_s);
    const QRect during = Query(*view, Qt::ImCursorRectangle).toRect();
    QVERIFY2(during.left() > before.left(), "the caret rectangle follows the preedit cursor");
    view->viewport()->repaint();

    QInputMethodEvent commit;
    commit.setCommitString(u"\u304B"_s);
    QCoreApplication::sendEvent(view.get(), &commit);
    QCOMPARE(Marks(*view), u"ab\u304B|cd"_s);
    const QRect after = Query(*view, Qt::ImCursorRectangle).toRect();
    QVERIFY(after.left() > before.left());
    QCOMPARE(Query(*view, Qt::ImCursorPosition).toInt(), 3);

    // One step for Ctrl+Z.
    QTest::keyClick(view.get(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(Marks(*view), u"ab|cd"_s);
}

void EditingTest::preeditIsPaintedAtTheCaret_data() {
    QTest::addColumn<QString>("marked");
    QTest::addColumn<QString>("composed");
    QTest::addColumn<int>("width");
    QTest::newRow("at a line's end") << u"ab|"_s << u"WXYZ"_s << 420;
    QTest::newRow("inside a line, the rest moved right") << u"ab|cd\r\nef"_s << u"WXYZ"_s << 420;
    QTest::newRow("in a later paragraph") << u"ab\r\ncd|ef\r\ngh"_s << u"WXYZ"_s << 420;
    // Drawn as every other line is, with its emoji over their stand-ins.
    QTest::newRow("beside an emoji") << u"\U0001F600 ab|cd"_s << u"WXYZ"_s << 420;
    QTest::newRow("wrapped, the lines below moved down")
        << u"ab|cd\r\nef"_s << u"WWW WWW WWW WWW WWW"_s << 160;
}

// While composing, the view shows exactly what it would show with the
// preedit in the text at the caret; once the preedit goes, what it showed
// before. Neither view has the focus, so that no caret blinks in the shots.
void EditingTest::preeditIsPaintedAtTheCaret() {
    QFETCH(QString, marked);
    QFETCH(QString, composed);
    QFETCH(int, width);
    const Marked start = Decode(marked);
    const auto shownUnfocused = [width](const QString& text, std::size_t caret) {
        auto view = std::make_unique<TextView>();
        QFont font = view->font();
        font.setPixelSize(18);
        view->setFont(font);
        view->resize(width, 200);
        view->setText(text);
        view->setCursorPosition(caret);
        view->show();
        if (!QTest::qWaitForWindowExposed(view.get())) qWarning("the view was not shown");
        view->clearFocus();
        return view;
    };
    QString withPreedit = start.text;
    withPreedit.insert(static_cast<qsizetype>(start.position), composed);
    // Both shown before any shot, so that every shot has the same window active.
    const auto view = shownUnfocused(start.text, start.position);
    const auto reference = shownUnfocused(withPreedit, 0);
    QTRY_VERIFY(!view->hasFocus() && !reference->hasFocus());
    const QImage before = view->viewport()->grab().toImage();

    QInputMethodEvent preedit(composed, {{QInputMethodEvent::Cursor, 0, 0, QVariant()}});
    QCoreApplication::sendEvent(view.get(), &preedit);
    const QImage composing = view->viewport()->grab().toImage();
    QVERIFY(composing != before);
    QCOMPARE(composing, reference->viewport()->grab().toImage());

    QInputMethodEvent cancel;
    QCoreApplication::sendEvent(view.get(), &cancel);
    QCOMPARE(view->viewport()->grab().toImage(), before);
}

void EditingTest::preeditCursorIsPaintedWhereItIs_data() {
    QTest::addColumn<int>("cursor");
    QTest::newRow("before the preedit") << 0;
    QTest::newRow("inside it") << 2;
    QTest::newRow("after it") << 4;
}

// The preedit's own cursor, shown while the view has the focus, is all that
// tells a shot with it from one without, and it stands where the text after
// that much of the preedit would start.
void EditingTest::preeditCursorIsPaintedWhereItIs() {
    QFETCH(int, cursor);
    const QString composed = u"WXYZ"_s;
    int x = 0;
    {
        const auto reference = ShownView(Decode(u"ab"_s + composed + u"|cd"_s));
        x = reference->characterRect(std::size_t(2 + cursor)).left();
    }
    const auto view = ShownView(Decode(u"ab|cd"_s));
    QTRY_VERIFY(view->hasFocus());
    const auto shot = [&view, &composed, cursor](int length) {
        QInputMethodEvent preedit(composed,
                                  {{QInputMethodEvent::Cursor, cursor, length, QVariant()}});
        QCoreApplication::sendEvent(view.get(), &preedit);
        return view->viewport()->grab().toImage();
    };
    const QImage without = shot(0);
    const QImage with = shot(1);
    int differing = 0;
    for (int y = 0; y < with.height(); ++y) {
        for (int column = 0; column < with.width(); ++column) {
            if (with.pixel(column, y) == without.pixel(column, y)) continue;
            ++differing;
            QVERIFY2(std::abs(column - x) <= 1,
                     qPrintable(u"at x %1, not %2"_s.arg(column).arg(x)));
        }
    }
    QVERIFY(differing > 0);
}

void EditingTest::inputMethodReplacesAroundTheCaret() {
    const auto view = ShownView(Decode(u"abc|d"_s));
    QInputMethodEvent event;
    event.setCommitString(u"XY"_s, -2, 2);
    QCoreApplication::sendEvent(view.get(), &event);
    QCOMPARE(Marks(*view), u"aXY|d"_s);
}

// Units no line rule touches must come through every way in exactly.
void EditingTest::unitsSurvive_data() {
    QTest::addColumn<QString>("units");
    QTest::newRow("paragraph separator") << u"a\u2029b"_s;
    QTest::newRow("frame markers") << u"\uFDD0x\uFDD1"_s;
    QTest::newRow("line separator and no-break space") << u"\u2028\u00A0"_s;
    QTest::newRow("lone surrogates") << QString(QChar(0xDC00)) + u"x"_s + QChar(0xD800);
    QTest::newRow("zero-width joiner") << u"\U0001F469\u200D\U0001F4BB"_s;
}

void EditingTest::unitsSurvive() {
    QFETCH(QString, units);
    const auto view = ShownView(Decode(u"<|>"_s));

    // Pasted.
    QGuiApplication::clipboard()->setText(units);
    QTest::keyClick(view.get(), Qt::Key_V, Qt::ControlModifier);
    const QString pasted = u"<"_s + units + u">"_s;
    QCOMPARE(view->text(), pasted);
    view->viewport()->repaint();

    // Committed by an input method, as typing those units would be.
    QInputMethodEvent commit;
    commit.setCommitString(units);
    QCoreApplication::sendEvent(view.get(), &commit);
    const QString twice = u"<"_s + units + units + u">"_s;
    QCOMPARE(view->text(), twice);

    // Through the history and back.
    view->undo();
    QCOMPARE(view->text(), pasted);
    view->undo();
    QCOMPARE(view->text(), u"<>"_s);
    view->redo();
    view->redo();
    QCOMPARE(view->text(), twice);

    // Copied out again.
    view->selectAll();
    view->copy();
    QCOMPARE(QGuiApplication::clipboard()->text(), twice);
}

void EditingTest::copyAll() {
    const QString text = u"one\u00A0two\u2028three\r\nfour\u2029five\r\n"_s;
    const auto view = ShownView(Decode(u"|"_s));
    view->setText(text);
    view->copyAll();
    // Line breaks leave as the platform writes them; the box keeps CR LF.
    QCOMPARE(QGuiApplication::clipboard()->text(), u"one\u00A0two\u2028three\nfour\u2029five\n"_s);
    QCOMPARE(view->selectionStart(), std::size_t{0});
    QCOMPARE(view->selectionEnd(), static_cast<std::size_t>(text.size()));
}

void EditingTest::copyAllOfNothingLeavesTheClipboard() {
    QGuiApplication::clipboard()->setText(u"kept"_s);
    const auto view = ShownView(Decode(u"|"_s));
    view->copyAll();
    QCOMPARE(QGuiApplication::clipboard()->text(), u"kept"_s);
}

void EditingTest::mimeDataIsMadeWhenAsked_data() {
    QTest::addColumn<int>("size");
    QTest::newRow("small") << 10;
    QTest::newRow("bigger than a copy is made for") << (1 << 21);
}

void EditingTest::mimeDataIsMadeWhenAsked() {
    QFETCH(int, size);
    QString text(size, u'x');
    text[3] = u'\u2029';
    text[size - 1] = u'\uFDD1';
    TextView view;
    view.setText(text);
    const std::unique_ptr<QMimeData> data(view.createMimeData(2, static_cast<std::size_t>(size)));
    auto* lazy = qobject_cast<TextMimeData*>(data.get());
    QVERIFY(lazy != nullptr);
    QVERIFY(!lazy->made());
    QVERIFY(data->hasText());
    QCOMPARE(data->formats(), QStringList{u"text/plain"_s});
    QVERIFY(!lazy->made());
    QCOMPARE(data->text(), text.mid(2));
    QVERIFY(lazy->made());
    // Editing the view does not change what was copied.
    view.setText(u"other"_s);
    QCOMPARE(data->text(), text.mid(2));
}

void EditingTest::dropFromElsewhereInserts() {
    const auto view = ShownView(Decode(u"abc|"_s));
    QMimeData data;
    data.setText(u"X\u2029Y\nZ"_s);
    const QPoint point = PointOf(*view, 1);
    QDragEnterEvent enter(point, Qt::CopyAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(view->viewport(), &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(point, Qt::CopyAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(view->viewport(), &drop);
    QCOMPARE(Marks(*view), u"aX\u2029Y\r\nZ|bc"_s);
    view->undo();
    QCOMPARE(view->text(), u"abc"_s);
}

void EditingTest::equalTextChangesNothing() {
    const auto view = ShownView(Decode(u"ab|\r\ncd"_s));
    const std::size_t steps = view->historySteps();
    QSignalSpy changed(view.get(), &TextView::textChanged);
    QSignalSpy moved(view.get(), &TextView::cursorPositionChanged);
    view->setText(u"ab\ncd\n"_s);  // reads back the same
    view->setText(u"ab\r\ncd"_s);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(moved.count(), 0);
    QCOMPARE(view->historySteps(), steps);
    QCOMPARE(Marks(*view), u"ab|\r\ncd"_s);
}

void EditingTest::wholeTextKeepsCaretAndSelection() {
    const auto view = ShownView(Decode(u"ab^cd\r\nef|gh"_s));
    view->setText(u"AB\r\nCD\r\nEF\r\nGH"_s);
    QCOMPARE(view->anchorPosition(), std::size_t{2});
    QCOMPARE(view->cursorPosition(), std::size_t{8});
    // Shorter than where the caret was: the end, never between CR and LF.
    view->setText(u"x\r\n\r\ny"_s);
    QCOMPARE(Marks(*view), u"x^\r\n\r\ny|"_s);
    view->setText(u"x\r\n\r\n"_s);
    QCOMPARE(Marks(*view), u"x^\r\n\r\n|"_s);
    view->setSelection(1, 2);  // between CR and LF: the CR
    QCOMPARE(view->cursorPosition(), std::size_t{1});
    view->undo();
    QCOMPARE(view->text(), u"x\r\n\r\ny"_s);
}

void EditingTest::replaceRangeKeepsTheCaret() {
    const auto view = ShownView(Decode(u"ab^cd|ef"_s));
    view->replaceRange(0, 1, u"XYZ"_s);
    QCOMPARE(Marks(*view), u"XYZb^cd|ef"_s);
    view->replaceRange(8, 8, u"!"_s);
    QCOMPARE(Marks(*view), u"XYZb^cd|ef!"_s);
    view->undo();
    view->undo();
    QCOMPARE(view->text(), u"abcdef"_s);
}

void EditingTest::notifications() {
    const auto view = ShownView(Decode(u"ab|"_s));
    QSignalSpy changed(view.get(), &TextView::textChanged);
    QSignalSpy moved(view.get(), &TextView::cursorPositionChanged);
    QSignalSpy selected(view.get(), &TextView::selectionChanged);
    QTest::keyClick(view.get(), Qt::Key_X);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(moved.count(), 1);
    QCOMPARE(selected.count(), 0);
    QTest::keyClick(view.get(), Qt::Key_Left, Qt::ShiftModifier);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(moved.count(), 2);
    QCOMPARE(selected.count(), 1);
    view->setText(u"other"_s);
    QCOMPARE(changed.count(), 2);
}

void EditingTest::contextMenuEntries() {
    const auto view = ShownView(Decode(u"a^b|c"_s));
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(10, 10),
                            view->mapToGlobal(QPoint(10, 10)));
    QCoreApplication::sendEvent(view->viewport(), &event);
    QMenu* menu = view->findChild<QMenu*>();
    QVERIFY(menu != nullptr);
    QStringList names;
    QStringList enabled;
    for (QAction* action : menu->actions()) {
        if (action->isSeparator()) continue;
        names << action->objectName();
        if (action->isEnabled()) enabled << action->objectName();
    }
    QCOMPARE(names, (QStringList{u"edit-undo"_s, u"edit-redo"_s, u"edit-cut"_s, u"edit-copy"_s,
                                 u"edit-paste"_s, u"edit-delete"_s, u"select-all"_s}));
    // The text was set as a step of the history; nothing to paste.
    QCOMPARE(enabled, (QStringList{u"edit-undo"_s, u"edit-cut"_s, u"edit-copy"_s, u"edit-delete"_s,
                                   u"select-all"_s}));
    for (QAction* action : menu->actions()) {
        if (action->objectName() == u"edit-delete") action->trigger();
    }
    QCOMPARE(Marks(*view), u"a|c"_s);
    menu->close();
}

// A line break shows as selected (a highlighted cell past the line's end)
// exactly when the selection covers it: not for every line before or after.
void EditingTest::selectedBreaksOnly_data() {
    QTest::addColumn<int>("anchor");
    QTest::addColumn<int>("position");
    QTest::addColumn<bool>("firstBreakShown");

    QTest::newRow("selection in a later line") << 8 << 9 << false;
    QTest::newRow("selection before the break") << 0 << 1 << false;
    QTest::newRow("selection from a later break on") << 6 << 9 << false;
    QTest::newRow("selection over the break") << 1 << 5 << true;
}

void EditingTest::selectedBreaksOnly() {
    QFETCH(int, anchor);
    QFETCH(int, position);
    QFETCH(bool, firstBreakShown);
    TextView view;
    view.resize(300, 200);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.setText(u"ab\r\ncd\r\nef"_s);
    view.setSelection(std::size_t(anchor), std::size_t(position));
    const QImage shown = view.viewport()->grab().toImage();
    // Right of the first line's text, along its middle.
    const QRect a = view.characterRect(1);
    const int y = a.center().y();
    const QColor highlight = view.palette().color(
        view.isActiveWindow() ? QPalette::Active : QPalette::Inactive, QPalette::Highlight);
    bool highlighted = false;
    for (int x = a.right() + 2; x < a.right() + 40; ++x) {
        highlighted = highlighted || shown.pixelColor(x, y) == highlight;
    }
    QCOMPARE(highlighted, firstBreakShown);
}

QTEST_MAIN(EditingTest)
#include "EditingTest.moc"
