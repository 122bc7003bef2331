#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QScrollBar>
#include <QTest>

#include <memory>

#include "WindowFixture.h"
#include "engine/Engine.h"
#include "textview/view/TextView.h"
#include "ui/Unit1.h"
#include "ui/widgets/FloatSlider.h"

using textview::TextView;

using namespace Qt::StringLiterals;

namespace {

QString Lines(int count, const QString& word) {
    QStringList lines;
    for (int i = 0; i < count; ++i) lines << u"%1 %2"_s.arg(word).arg(i);
    return lines.join(u"\r\n"_s);
}

// The history's budget in historyIsBounded: four steps of 100,000 units.
constexpr std::size_t kBoundedBudget = 400'000;

// Prose-like text of about `units` units in lines, made quickly.
QString BigText(qsizetype units) {
    const QString line = u"The quick brown fox, 12 of them, jumps over the lazy dog.\r\n"_s;
    return line.repeated(units / line.size() + 1).left(units);
}

}  // namespace

// Ctrl+Z takes back, and Ctrl+Shift+Z or Ctrl+Y redoes, typing and the
// commands alike, as keys pressed on the real text box of the real window.
class HistoryTest : public QObject, WindowFixture<engine::DefaultRandomSource> {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void keysWalkTheHistory_data();
    void keysWalkTheHistory();
    void viewStaysWhenTakenBack();
    void reverseComesBackExactly();
    void contextMenuTakesBackToo();
    void bigTextKeepsTheLastChange();
    void bigPasteComesBackAfterWumbles();
    void historyIsBounded_data();
    void historyIsBounded();

private:
    [[nodiscard]] TextView* Memo() const { return Child<TextView>(u"Memo_Text"_s); }
    void Act(const QString& action);
};

void HistoryTest::initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

void HistoryTest::init() {
    MakeWindow(7);
    // Random mode at bias 0 makes every letter upper case, whatever is drawn.
    Child<QAbstractButton>(u"RadioButton_Alpha"_s)->setChecked(true);
    Child<QAbstractButton>(u"RadioButton_Random"_s)->setChecked(true);
    Child<FloatSlider>(u"TrackBar_Bias"_s)->setValue(0.0F);
    QVERIFY(ShowAndActivate());
}

void HistoryTest::cleanup() { DropWindow(); }

// "type <text>", "paste <text>" (Ctrl+V of it), "Return", "Backspace", "Delete", "Left",
// "wumble", "unwumble", "reverse", "Ctrl+Z", "Ctrl+Shift+Z", "Ctrl+Y".
void HistoryTest::Act(const QString& action) {
    TextView* memo = Memo();
    if (action.startsWith(u"type ")) {
        QTest::keyClicks(memo, action.mid(5));
    } else if (action.startsWith(u"paste ")) {
        QGuiApplication::clipboard()->setText(action.mid(6));
        QTest::keyClick(memo, Qt::Key_V, Qt::ControlModifier);
    } else if (action == u"Delete") {
        QTest::keyClick(memo, Qt::Key_Delete);
    } else if (action == u"Left") {
        QTest::keyClick(memo, Qt::Key_Left);
    } else if (action == u"Return") {
        QTest::keyClick(memo, Qt::Key_Return);
    } else if (action == u"Backspace") {
        QTest::keyClick(memo, Qt::Key_Backspace);
    } else if (action == u"Ctrl+Z") {
        QTest::keyClick(memo, Qt::Key_Z, Qt::ControlModifier);
    } else if (action == u"Ctrl+Shift+Z") {
        QTest::keyClick(memo, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    } else if (action == u"Ctrl+Y") {
        QTest::keyClick(memo, Qt::Key_Y, Qt::ControlModifier);
    } else {
        QTest::mouseClick(Child(u"Button_"_s + action.at(0).toUpper() + action.mid(1)),
                          Qt::LeftButton);
    }
}

// Each action is followed by the text it must leave.
void HistoryTest::keysWalkTheHistory_data() {
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<QStringList>("texts");

    QTest::newRow("Wumble taken back and redone both ways")
        << QStringList{u"type hello"_s,   u"wumble"_s, u"Ctrl+Z"_s,
                       u"Ctrl+Shift+Z"_s, u"Ctrl+Z"_s, u"Ctrl+Y"_s}
        << QStringList{u"hello"_s, u"HELLO"_s, u"hello"_s, u"HELLO"_s, u"hello"_s, u"HELLO"_s};
    QTest::newRow("typing and commands interleave")
        << QStringList{u"type ab"_s, u"wumble"_s, u"type c"_s, u"Ctrl+Z"_s, u"Ctrl+Z"_s,
                       u"Ctrl+Z"_s,  u"Ctrl+Y"_s, u"Ctrl+Y"_s, u"Ctrl+Y"_s}
        << QStringList{u"ab"_s, u"AB"_s, u"ABc"_s, u"AB"_s, u"ab"_s,
                       u""_s,   u"ab"_s, u"AB"_s,  u"ABc"_s};
    QTest::newRow("Reverse and Unwumble are steps too")
        << QStringList{u"type ab"_s, u"wumble"_s, u"reverse"_s, u"unwumble"_s,
                       u"Ctrl+Z"_s,  u"Ctrl+Z"_s, u"Ctrl+Z"_s,  u"Ctrl+Shift+Z"_s}
        << QStringList{u"ab"_s, u"AB"_s, u"BA"_s, u"ab"_s, u"BA"_s, u"AB"_s, u"ab"_s, u"AB"_s};
    QTest::newRow("Unwumble still brings back what Wumble saved")
        << QStringList{u"type ab"_s, u"wumble"_s,   u"type c"_s,
                       u"Ctrl+Z"_s,  u"unwumble"_s, u"Ctrl+Z"_s}
        << QStringList{u"ab"_s, u"AB"_s, u"ABc"_s, u"AB"_s, u"ab"_s, u"AB"_s};
    QTest::newRow("a new change ends what could be redone")
        << QStringList{u"type ab"_s, u"wumble"_s, u"Ctrl+Z"_s,
                       u"reverse"_s, u"Ctrl+Y"_s, u"Ctrl+Z"_s}
        << QStringList{u"ab"_s, u"AB"_s, u"ab"_s, u"ba"_s, u"ba"_s, u"ab"_s};
    QTest::newRow("typing after taking back ends the redo")
        << QStringList{u"type ab"_s, u"wumble"_s, u"Ctrl+Z"_s, u"type x"_s,
                       u"Ctrl+Y"_s,  u"Ctrl+Z"_s, u"Ctrl+Z"_s}
        << QStringList{u"ab"_s, u"AB"_s, u"ab"_s, u"abx"_s, u"abx"_s, u"ab"_s, u""_s};
    QTest::newRow("line breaks come back")
        << QStringList{u"type ab"_s, u"Return"_s, u"type cd"_s,
                       u"reverse"_s, u"Ctrl+Z"_s, u"Ctrl+Y"_s}
        << QStringList{u"ab"_s,       u"ab\r\n"_s,   u"ab\r\ncd"_s,
                       u"dc\r\nba"_s, u"ab\r\ncd"_s, u"dc\r\nba"_s};
    // A run of typing, a run of deleting and a paste are each a step.
    QTest::newRow("deleting is a step of its own")
        << QStringList{u"type one two  three"_s,
                       u"Backspace"_s,
                       u"Backspace"_s,
                       u"Ctrl+Z"_s,
                       u"Ctrl+Z"_s,
                       u"Ctrl+Y"_s,
                       u"Ctrl+Y"_s}
        << QStringList{u"one two  three"_s, u"one two  thre"_s, u"one two  thr"_s,
                       u"one two  three"_s, u"one two"_s,       u"one two  three"_s,
                       u"one two  thr"_s};
    QTest::newRow("typing, deleting and typing again")
        << QStringList{u"type abc"_s, u"Backspace"_s, u"type xy"_s, u"Ctrl+Z"_s,      u"Ctrl+Z"_s,
                       u"Ctrl+Z"_s,   u"Ctrl+Y"_s,    u"Ctrl+Y"_s,  u"Ctrl+Shift+Z"_s}
        << QStringList{u"abc"_s, u"ab"_s,  u"abxy"_s, u"ab"_s,  u"abc"_s,
                       u""_s,    u"abc"_s, u"ab"_s,   u"abxy"_s};
    QTest::newRow("Delete after typing")
        << QStringList{u"type abcd"_s, u"Left"_s,   u"Left"_s,   u"type XY"_s, u"Delete"_s,
                       u"Ctrl+Z"_s,    u"Ctrl+Z"_s, u"Ctrl+Y"_s, u"Ctrl+Y"_s}
        << QStringList{u"abcd"_s,   u"abcd"_s, u"abcd"_s,   u"abXYcd"_s, u"abXYd"_s,
                       u"abXYcd"_s, u"abcd"_s, u"abXYcd"_s, u"abXYd"_s};
    QTest::newRow("a paste between typing runs")
        << QStringList{u"type ab"_s, u"paste PQ"_s, u"type cd"_s, u"Ctrl+Z"_s, u"Ctrl+Z"_s,
                       u"Ctrl+Z"_s,  u"Ctrl+Y"_s,   u"Ctrl+Y"_s,  u"Ctrl+Y"_s}
        << QStringList{u"ab"_s, u"abPQ"_s, u"abPQcd"_s, u"abPQ"_s,  u"ab"_s,
                       u""_s,   u"ab"_s,   u"abPQ"_s,   u"abPQcd"_s};
    QTest::newRow("Wumble ends a run of typing and of deleting")
        << QStringList{u"type abc"_s, u"wumble"_s, u"Backspace"_s, u"type d"_s, u"Ctrl+Z"_s,
                       u"Ctrl+Z"_s,   u"Ctrl+Z"_s, u"Ctrl+Z"_s,    u"Ctrl+Y"_s, u"Ctrl+Y"_s}
        << QStringList{u"abc"_s, u"ABC"_s, u"AB"_s, u"ABd"_s, u"AB"_s,
                       u"ABC"_s, u"abc"_s, u""_s,   u"abc"_s, u"ABC"_s};
    QTest::newRow("nothing to take back or redo")
        << QStringList{u"Ctrl+Z"_s, u"Ctrl+Y"_s, u"type x"_s, u"Ctrl+Shift+Z"_s}
        << QStringList{u""_s, u""_s, u"x"_s, u"x"_s};
    QTest::newRow("a command that changes nothing is no step")
        << QStringList{u"type 12"_s, u"wumble"_s, u"Ctrl+Z"_s}
        << QStringList{u"12"_s, u"12"_s, u""_s};
}

void HistoryTest::keysWalkTheHistory() {
    QFETCH(QStringList, actions);
    QFETCH(QStringList, texts);
    QCOMPARE(actions.size(), texts.size());
    Memo()->setFocus();
    for (qsizetype i = 0; i < actions.size(); ++i) {
        Act(actions[i]);
        QVERIFY2(Memo()->text() == texts[i],
                 qPrintable(u"after %1: \"%2\""_s.arg(actions[i], Memo()->text())));
    }
}

// Taking back a command keeps the view, like the command did.
void HistoryTest::viewStaysWhenTakenBack() {
    TextView* memo = Memo();
    const QString before = Lines(400, u"line"_s);
    memo->setText(before);
    memo->setCursorPosition(3000);
    memo->verticalScrollBar()->setValue(2000);
    // The text at the top left of the view: the line shown there.
    const auto top = [memo] { return memo->positionAt(QPoint(0, 1)); };
    const std::size_t shown = top();

    Act(u"wumble"_s);
    const QString changed = memo->text();
    QVERIFY(changed != before);
    Act(u"Ctrl+Z"_s);
    QCOMPARE(memo->text(), before);
    QCOMPARE(top(), shown);
    QCOMPARE(memo->cursorPosition(), std::size_t(3000));
    Act(u"Ctrl+Y"_s);
    QCOMPARE(memo->text(), changed);
    QCOMPARE(top(), shown);
    QCOMPARE(memo->cursorPosition(), std::size_t(3000));
}

// Reverse turns round what a reader sees: the accents stay on their
// letters, the flag, the skin tone and the ZWJ family stay whole, and so do
// the line breaks. Ctrl+Z brings back the text as it was, unit for unit,
// though the step keeps no copy of it, and Ctrl+Y the reversal again; the
// selection stays through all three.
void HistoryTest::reverseComesBackExactly() {
    TextView* memo = Memo();
    const QString text =
        u"Cafe\u0301 \U0001F1E9\U0001F1EA\r\n\U0001F468\u200D\U0001F469\u200D\U0001F467 "
        u"a\u0308\u0323\r\n\r\n\U0001F44D\U0001F3FD end"_s;
    const QString reversed =
        u"dne \U0001F44D\U0001F3FD\r\n\r\na\u0308\u0323 "
        u"\U0001F468\u200D\U0001F469\u200D\U0001F467\r\n\U0001F1E9\U0001F1EA e\u0301faC"_s;
    memo->setText(text);
    memo->setSelection(1, 4);
    memo->setFocus();

    Act(u"reverse"_s);
    QCOMPARE(memo->text(), reversed);
    QCOMPARE(memo->model().HistoryUnits(), std::size_t(0));
    Act(u"Ctrl+Z"_s);
    QCOMPARE(memo->text(), text);
    QCOMPARE(memo->anchorPosition(), std::size_t(1));
    QCOMPARE(memo->cursorPosition(), std::size_t(4));
    Act(u"Ctrl+Y"_s);
    QCOMPARE(memo->text(), reversed);
    QCOMPARE(memo->anchorPosition(), std::size_t(1));
    QCOMPARE(memo->cursorPosition(), std::size_t(4));
    // Pressed twice, Reverse gives the text back, line breaks and all.
    Act(u"reverse"_s);
    QCOMPARE(memo->text(), text);
    Act(u"Ctrl+Z"_s);
    Act(u"Ctrl+Z"_s);
    QCOMPARE(memo->text(), text);
}

void HistoryTest::contextMenuTakesBackToo() {
    TextView* memo = Memo();
    memo->setText(u"menu"_s);
    Act(u"wumble"_s);
    QCOMPARE(memo->text(), u"MENU"_s);

    for (const auto& [entry, expected] :
         {std::pair{u"edit-undo"_s, u"menu"_s}, std::pair{u"edit-redo"_s, u"MENU"_s}}) {
        const QPoint inside(10, 10);
        QContextMenuEvent event(QContextMenuEvent::Mouse, inside,
                                memo->viewport()->mapToGlobal(inside));
        QApplication::sendEvent(memo->viewport(), &event);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu);
        QAction* action = menu->findChild<QAction*>(entry);
        QVERIFY2(action && action->isEnabled(), qPrintable(entry));
        action->trigger();
        menu->close();
        QCOMPARE(memo->text(), expected);
    }
}

// A text bigger than the history may hold: only the last change can be taken
// back.
void HistoryTest::bigTextKeepsTheLastChange() {
    TextView* memo = Memo();
    constexpr std::size_t kBudget = 400'000;
    memo->setHistoryBudget(kBudget);
    const QString big = BigText(kBudget + 50'000);
    memo->setText(big);
    Act(u"wumble"_s);
    const QString wumbled = memo->text();
    QCOMPARE(wumbled, big.toUpper());
    Act(u"reverse"_s);
    const QString reversed = memo->text();
    QCOMPARE(reversed.size(), big.size());
    // Reverse's step keeps no copy; the Wumble's, which keeps the text
    // before it, does not fit beside it.
    QCOMPARE(memo->historySteps(), std::size_t(1));
    QCOMPARE(memo->historyUnits(), std::size_t(0));

    Act(u"Ctrl+Z"_s);
    QVERIFY(memo->text() == wumbled);
    Act(u"Ctrl+Z"_s);  // the Wumble's step is gone
    QVERIFY(memo->text() == wumbled);
    Act(u"Ctrl+Y"_s);
    QVERIFY(memo->text() == reversed);
    Act(u"Ctrl+Z"_s);
    QVERIFY(memo->text() == wumbled);
    // Unwumble brings back what Wumble saved, history or no history.
    Act(u"unwumble"_s);
    QVERIFY(memo->text() == big);
}

// Prose of ten million UTF-16 units pasted, two Wumbles, and the history
// holds all three steps: three Ctrl+Z go back to the empty box through the
// pasted text, and Ctrl+Y comes back the same way.
void HistoryTest::bigPasteComesBackAfterWumbles() {
    TextView* memo = Memo();
    QVERIFY(textmodel::DefaultHistoryBudget() >= 20'000'000);
    memo->setFocus();
    const QString prose = BigText(10'000'000);
    Act(u"paste "_s + prose);
    QGuiApplication::clipboard()->clear();
    QVERIFY(memo->text() == prose);
    Act(u"wumble"_s);
    const QString once = memo->text();
    QVERIFY(once == prose.toUpper());
    // Every letter upper case already: the second Wumble needs another mode.
    Child<QAbstractButton>(u"RadioButton_Regular"_s)->setChecked(true);
    Act(u"wumble"_s);
    const QString twice = memo->text();
    QVERIFY(twice != once);
    QCOMPARE(memo->historySteps(), std::size_t(3));
    QCOMPARE(memo->historyUnits(), std::size_t(2 * prose.size()));

    memo->setFocus();
    const QString walk[] = {once, prose, QString()};
    for (const QString& text : walk) {
        Act(u"Ctrl+Z"_s);
        QVERIFY2(memo->text() == text, qPrintable(memo->text().left(40)));
    }
    for (const QString& text : {prose, once, twice}) {
        Act(u"Ctrl+Y"_s);
        QVERIFY2(memo->text() == text, qPrintable(memo->text().left(40)));
    }
}

// The history holds its newest step however big, older ones only while what
// it keeps for them fits; each step it holds can be taken back.
void HistoryTest::historyIsBounded_data() {
    QTest::addColumn<int>("changes");
    QTest::addColumn<int>("units");
    QTest::addColumn<int>("steps");

    QTest::newRow("small changes are all kept") << 50 << 100 << 50;
    QTest::newRow("no more steps than the limit") << int(textmodel::TextModel::kHistorySteps) + 50
                                                  << 10 << int(textmodel::TextModel::kHistorySteps);
    QTest::newRow("changes of a hundred thousand units") << 8 << 100'000 << 4;
    QTest::newRow("changes bigger than the bound") << 3 << int(kBoundedBudget) + 1 << 1;
}

void HistoryTest::historyIsBounded() {
    QFETCH(int, changes);
    QFETCH(int, units);
    QFETCH(int, steps);
    TextView box;
    box.setHistoryBudget(kBoundedBudget);
    QStringList texts{QString()};
    for (int i = 0; i < changes; ++i) {
        // Each text differs from the one before in its first unit.
        texts << QString(units, QChar(u'a' + i % 26));
        box.setText(texts.last());
    }
    QCOMPARE(box.historySteps(), std::size_t(steps));
    QVERIFY(box.historyUnits() <= std::max<std::size_t>(kBoundedBudget, std::size_t(units)));
    for (int i = 1; i <= steps; ++i) {
        box.undo();
        QVERIFY2(box.text() == texts[changes - i], qPrintable(u"step %1"_s.arg(i)));
    }
    box.undo();
    QVERIFY(box.text() == texts[changes - steps]);
}

QTEST_MAIN(HistoryTest)
#include "HistoryTest.moc"
