#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QScrollBar>
#include <QTest>

#include <algorithm>
#include <memory>

#include "WindowFixture.h"
#include "engine/Engine.h"
#include "textview/view/TextView.h"
#include "ui/Unit1.h"

using textview::TextView;

using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype kUnits = 50'000'000;

// Fifty million units of prose in lines of some sixty, with digits and the
// units the text box treats specially, made quickly.
QString FiftyMegabytes() {
    const QString block =
        u"It was the best of times, it was the worst of times; 1859 copies\r\n"
        u"were sold\u00A0at once \u2014 \uFDD0marked\uFDD1 and \U0001F600\u2029 caf\u00E9.\r\n"_s;
    return block.repeated(kUnits / block.size() + 1).left(kUnits);
}

// Where Wumble did more than change the case of an ASCII letter, or -1: the
// window's default scope is letters, and no other unit may change.
qsizetype FirstNotAsciiCaseChange(QStringView before, QStringView after) {
    if (before.size() != after.size()) return std::min(before.size(), after.size());
    for (qsizetype i = 0; i < before.size(); ++i) {
        const char16_t was = before[i].unicode();
        const char16_t now = after[i].unicode();
        const bool kept = engine::IsLetter(was)
                              ? now == engine::ToUpperCase(was) || now == engine::ToLowerCase(was)
                              : now == was;
        if (!kept) return i;
    }
    return -1;
}

// What the engine makes of the text, written straight into a string.
QString Reversed(QStringView text) {
    QString out(text.size(), Qt::Uninitialized);
    engine::ReverseTextInto(
        {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())},
        reinterpret_cast<char16_t*>(out.data()));
    return out;
}

}  // namespace

// A user pastes a 50 MB text and clicks every command: each completes with its
// result exact, Ctrl+Z and Ctrl+Y still work, and the history keeps no more
// of a text this big than its budget allows. (What the process then holds is
// measured by the window benchmark, not asserted here.)
class BigTextTest : public QObject, WindowFixture<engine::DefaultRandomSource> {
    Q_OBJECT

private slots:
    void initTestCase();
    void pasteThenEveryCommand();
    void typeSelectAndScroll();
    void cleanupTestCase();

private:
    [[nodiscard]] TextView* Memo() const { return Child<TextView>(u"Memo_Text"_s); }
    void Click(const QString& name) {
        QTest::mouseClick(Child<QAbstractButton>(name), Qt::LeftButton);
    }
    // The history keeps older steps only within its budget; the newest
    // step, at most a text this big, whatever it holds.
    [[nodiscard]] bool HistoryWithinBudget() const {
        const textmodel::TextModel& model = Memo()->model();
        return Memo()->historyUnits() <= model.HistoryBudget() + model.Size();
    }
};

void BigTextTest::initTestCase() {
    QApplication::setQuitOnLastWindowClosed(false);
    MakeWindow(50);
    QVERIFY(ShowAndActivate());
}

void BigTextTest::cleanupTestCase() { DropWindow(); }

void BigTextTest::pasteThenEveryCommand() {
    TextView* memo = Memo();
    const QString pasted = FiftyMegabytes();
    QGuiApplication::clipboard()->setText(pasted);
    QTest::keyClick(memo, Qt::Key_V, Qt::ControlModifier);
    QGuiApplication::clipboard()->clear();
    QVERIFY(memo->text() == pasted);  // every unit, U+FDD0 and U+FDD1 included

    Click(u"Button_Wumble"_s);
    const QString wumbled = memo->text();
    QVERIFY(Child<QAbstractButton>(u"RadioButton_Alpha"_s)->isChecked());
    QVERIFY(wumbled != pasted);
    QCOMPARE(FirstNotAsciiCaseChange(pasted, wumbled), -1);
    QVERIFY(HistoryWithinBudget());

    QTest::keyClick(memo, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(memo->text() == pasted);
    QTest::keyClick(memo, Qt::Key_Y, Qt::ControlModifier);
    QVERIFY(memo->text() == wumbled);

    // Reverse gives what the engine gives, and reversing again gives back
    // the text before, unit for unit; a third time, the same as the first.
    // (Its steps keep no text, so the history may hold all three.)
    Click(u"Button_Reverse"_s);
    const QString reversed = memo->text();
    QVERIFY(reversed != wumbled);
    QVERIFY(reversed == Reversed(wumbled));
    QVERIFY(HistoryWithinBudget());
    Click(u"Button_Reverse"_s);
    QVERIFY(memo->text() == wumbled);
    Click(u"Button_Reverse"_s);
    QVERIFY(memo->text() == reversed);

    Click(u"Button_Unwumble"_s);
    QVERIFY(memo->text() == pasted);
    QVERIFY(HistoryWithinBudget());
    QTest::keyClick(memo, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);  // nothing to redo
    QTest::keyClick(memo, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(memo->text() == reversed);

    Click(u"Button_Copy"_s);
    // Other programs get LF line breaks; the box keeps CR LF.
    QVERIFY(QGuiApplication::clipboard()->text() == QString(reversed).replace(u"\r\n"_s, u"\n"_s));
    QCOMPARE(memo->selectionStart(), std::size_t(0));
    QCOMPARE(memo->selectionEnd(), memo->model().Size());
}

// Editing the big text touches only what is around the caret; every key must
// still do exactly what it does in a small text.
void BigTextTest::typeSelectAndScroll() {
    TextView* memo = Memo();
    memo->setFocus();
    const QString start = memo->text();
    const std::size_t size = memo->model().Size();

    memo->setCursorPosition(0);
    QTest::keyClicks(memo, u"ab"_s);
    QTest::keyClick(memo, Qt::Key_Return);
    memo->setCursorPosition(memo->model().Valid(size / 2 + 3));
    const std::size_t middle = memo->cursorPosition();
    QTest::keyClick(memo, Qt::Key_X);
    QTest::keyClick(memo, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(memo, Qt::Key_Z);
    QTest::keyClick(memo, Qt::Key_Backspace);
    QCOMPARE(memo->model().Size(), size + 5);
    QCOMPARE(memo->model().Substr(0, 4), textmodel::Units(u"ab\r\n"));
    QCOMPARE(memo->model().At(middle), u'x');
    const QString edited = memo->text();
    QVERIFY(QStringView(edited).sliced(4, middle - 4) == QStringView(start).first(middle - 4));
    QVERIFY(QStringView(edited).sliced(middle + 1) == QStringView(start).sliced(middle - 4));

    // Selecting from the end back to the start covers everything.
    QTest::keyClick(memo, Qt::Key_Home, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(memo->selectionStart(), std::size_t(0));
    QCOMPARE(memo->selectionEnd(), memo->model().Size());

    // Scrolling by page and by the scroll bar moves the view, not the text.
    memo->setCursorPosition(0);
    for (int i = 0; i < 5; ++i) QTest::keyClick(memo, Qt::Key_PageDown);
    QVERIFY(memo->cursorPosition() > 0);
    QScrollBar* bar = memo->verticalScrollBar();
    bar->setValue(bar->maximum() / 2);
    memo->viewport()->repaint();
    QVERIFY(bar->value() > 0);
    bar->setValue(bar->maximum());
    memo->viewport()->repaint();
    QVERIFY(memo->text() == edited);

    // Each edit is taken back in turn.
    for (int i = 0; i < 8 && memo->text() != start; ++i) {
        QTest::keyClick(memo, Qt::Key_Z, Qt::ControlModifier);
    }
    QVERIFY(memo->text() == start);
}

QTEST_MAIN(BigTextTest)
#include "BigTextTest.moc"
