#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QTest>

#include <memory>

#include "TextBox.h"
#include "Unit1.h"
#include "engine/Engine.h"

using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype kUnits = 50'000'000;

// Fifty million units of prose in lines of some sixty, with digits and the
// units the text box treats specially, made quickly.
QString FiftyMegabytes() {
    const QString block =
        u"It was the best of times, it was the worst of times; 1859 copies\r\n"
        u"were sold\u00A0at once \u2014 \uFDD0marked\uFDD1 and \U0001F600 and caf\u00E9.\r\n"_s;
    return block.repeated(kUnits / block.size() + 1).left(kUnits);
}

}  // namespace

// A user pastes a 50 MB text and clicks every command: each completes with its
// result exact, Ctrl+Z and Ctrl+Y still work, and the history keeps no more
// than the last change of a text this big. (What the process then holds is
// measured by the window benchmark, not asserted here.)
class BigTextTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void pasteThenEveryCommand();
    void cleanupTestCase();

private:
    [[nodiscard]] TextBox* Memo() const { return form_->findChild<TextBox*>(u"Memo_Text"_s); }
    void Click(const QString& name) {
        QTest::mouseClick(form_->findChild<QAbstractButton*>(name), Qt::LeftButton);
    }
    // With a text this big the history keeps the last change alone.
    [[nodiscard]] bool HistoryHoldsOneChange() const {
        return Memo()->historySteps() == 1 && Memo()->historyUnits() <= Memo()->text().size();
    }

    std::unique_ptr<engine::DefaultRandomSource> random_;
    std::unique_ptr<TForm1> form_;
};

void BigTextTest::initTestCase() {
    QApplication::setQuitOnLastWindowClosed(false);
    random_ = std::make_unique<engine::DefaultRandomSource>(50);
    form_ = std::make_unique<TForm1>(*random_);
    form_->show();
    form_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
}

void BigTextTest::cleanupTestCase() {
    form_.reset();
    random_.reset();
}

void BigTextTest::pasteThenEveryCommand() {
    TextBox* memo = Memo();
    QString pasted = FiftyMegabytes();
    QGuiApplication::clipboard()->setText(pasted);
    QTest::keyClick(memo, Qt::Key_V, Qt::ControlModifier);
    QGuiApplication::clipboard()->clear();
    // The paste keeps every unit; U+FDD0 and U+FDD1 break lines there, as
    // they do wherever the document itself takes in text.
    pasted.replace(u'\uFDD0', u"\r\n"_s).replace(u'\uFDD1', u"\r\n"_s);
    QVERIFY(memo->text() == pasted);

    Click(u"Button_Wumble"_s);
    const QString wumbled = memo->text();
    QCOMPARE(wumbled.size(), pasted.size());
    QVERIFY(wumbled != pasted);
    QCOMPARE(QString::compare(wumbled, pasted, Qt::CaseInsensitive), 0);
    QVERIFY(HistoryHoldsOneChange());

    QTest::keyClick(memo, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(memo->text() == pasted);
    QTest::keyClick(memo, Qt::Key_Y, Qt::ControlModifier);
    QVERIFY(memo->text() == wumbled);

    Click(u"Button_Reverse"_s);
    const QString reversed = memo->text();
    QCOMPARE(reversed.size(), pasted.size());
    QVERIFY(QStringView(reversed).first(20) != QStringView(wumbled).first(20));
    QVERIFY(HistoryHoldsOneChange());

    Click(u"Button_Unwumble"_s);
    QVERIFY(memo->text() == pasted);
    QVERIFY(HistoryHoldsOneChange());
    QTest::keyClick(memo, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);  // nothing to redo
    QTest::keyClick(memo, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(memo->text() == reversed);

    Click(u"Button_Copy"_s);
    QVERIFY(QGuiApplication::clipboard()->text() == reversed);
    QCOMPARE(memo->textCursor().selectionEnd(), memo->document()->characterCount() - 1);
}

QTEST_MAIN(BigTextTest)
#include "BigTextTest.moc"
