/*
 * Drives a real TextView through its accessibility interface and through key clicks, and checks
 * the events that reach Qt's update handler. Record copies the event kinds it knows into the one
 * list behind HeardEvents, and the heard and dump lambdas read that list back to search or print
 * it. The list is cleared before a step acts, so an event left from an earlier step cannot satisfy
 * a later check. The steps share one text and build on each other: the offsets expected late in
 * the test hold only if the earlier edits took place in their order.
 */
#include <QAccessible>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QTest>

#include <algorithm>
#include <memory>
#include <vector>

#include "textview/view/TextView.h"

using textview::TextView;

using namespace Qt::StringLiterals;

// While assistive technology listens, the view tells it of every change to
// the text, the caret and the selection, at the offsets the interface uses.
//
// Only the platform turns accessibility on, which the offscreen platform
// never does: this runs on a virtual X display with an accessibility bus
// (accessibility.textview-events), where the handler hears what the bridge
// would have been given. Apart from the in-process interface test, so that
// a platform where it cannot run reports it skipped rather than passed.

namespace {

// What the view told assistive technology, copied out of the event.
struct Heard {
    QAccessible::Event type = QAccessible::InvalidEvent;
    QObject* object = nullptr;
    // Stays -1 for a selection change, which fills the two selection fields instead.
    int position = -1;  // change position or caret
    QString inserted;
    QString removed;
    int selectionStart = -1;
    int selectionEnd = -1;
};

// The handler is a plain function pointer and can capture nothing, so the list it appends to has
// to be reachable without an object. A function-local static gives that and is built on first use.
std::vector<Heard>& HeardEvents() {
    static std::vector<Heard> heard;
    return heard;
}

// The event type decides which class the cast may name, so the two must stay in step. An update
// keeps both texts, an insertion or a removal one. Other kinds, such as focus changes, return
// before the push and leave no trace in the list.
void Record(QAccessibleEvent* event) {
    Heard heard;
    heard.type = event->type();
    heard.object = event->object();
    switch (event->type()) {
        case QAccessible::TextInserted: {
            auto* e = static_cast<QAccessibleTextInsertEvent*>(event);
            heard.position = e->changePosition();
            heard.inserted = e->textInserted();
            break;
        }
        case QAccessible::TextRemoved: {
            auto* e = static_cast<QAccessibleTextRemoveEvent*>(event);
            heard.position = e->changePosition();
            heard.removed = e->textRemoved();
            break;
        }
        case QAccessible::TextUpdated: {
            auto* e = static_cast<QAccessibleTextUpdateEvent*>(event);
            heard.position = e->changePosition();
            heard.inserted = e->textInserted();
            heard.removed = e->textRemoved();
            break;
        }
        case QAccessible::TextCaretMoved:
            heard.position = static_cast<QAccessibleTextCursorEvent*>(event)->cursorPosition();
            break;
        case QAccessible::TextSelectionChanged: {
            auto* e = static_cast<QAccessibleTextSelectionEvent*>(event);
            heard.selectionStart = e->selectionStart();
            heard.selectionEnd = e->selectionEnd();
            break;
        }
        default:
            return;
    }
    HeardEvents().push_back(heard);
}

}  // namespace

class TextViewEventsTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void viewReportsChangesWhileActive();

private:
    QAccessibleInterface* Face() const {
        return QAccessible::queryAccessibleInterface(view_.get());
    }
    QAccessibleTextInterface* Text() const { return Face()->textInterface(); }
    void Show(const QString& text);

    std::unique_ptr<TextView> view_;
};

void TextViewEventsTest::init() {
    view_ = std::make_unique<TextView>();
    QFont font(u"DejaVu Sans"_s);
    font.setPixelSize(18);
    view_->setFont(font);
    view_->setAccessibleName(u"Text"_s);
}

void TextViewEventsTest::cleanup() { view_.reset(); }

void TextViewEventsTest::Show(const QString& text) {
    view_->setText(text);
    view_->resize(600, 300);
    view_->show();
    QVERIFY(QTest::qWaitForWindowExposed(view_.get()));
}

void TextViewEventsTest::viewReportsChangesWhileActive() {
    if (QGuiApplication::platformName() == u"offscreen"_s) {
        QSKIP(
            "the offscreen platform never turns accessibility on; run it on a display with an "
            "accessibility bus (accessibility.textview-events)");
    }
    if (QGuiApplication::platformName() == u"windows"_s) {
        QSKIP(
            "Windows turns accessibility on when a UI Automation client asks, and none runs here");
    }
    // The bridge turns it on once it has found the accessibility bus.
    QVERIFY2(QTest::qWaitFor([] { return QAccessible::isActive(); }, 20000),
             "accessibility did not turn on");
    // Starting empty makes the later setText a pure insertion at 0, with nothing removed to report
    // beside it.
    Show(QString());
    view_->setFocus();

    HeardEvents().clear();
    // Installing returns the handler that was there. The guard puts it back when the function
    // leaves, also through a failed QVERIFY2, which returns early.
    const QAccessible::UpdateHandler previous = QAccessible::installUpdateHandler(Record);
    const auto restore = qScopeGuard([previous] { QAccessible::installUpdateHandler(previous); });
    QAccessibleTextInterface* text = Text();
    QAccessibleEditableTextInterface* edit = Face()->editableTextInterface();

    const auto heard = [this](QAccessible::Event type, int position, const QString& inserted,
                              const QString& removed) {
        for (const Heard& h : HeardEvents()) {
            if (h.object != view_.get()) continue;
            // One update event may stand for an insertion or a removal, provided its position and
            // both texts agree. Caret checks are kept out of this: they pass two empty texts, so
            // an update carrying none would otherwise pass for a caret move at that offset.
            if (h.type == QAccessible::TextUpdated && type != QAccessible::TextCaretMoved &&
                h.position == position && h.inserted == inserted && h.removed == removed) {
                return true;
            }
            if (h.type == type && h.position == position && h.inserted == inserted &&
                h.removed == removed) {
                return true;
            }
        }
        return false;
    };
    const auto dump = [] {
        QStringList lines;
        for (const Heard& h : HeardEvents()) {
            lines << u"%1 at %2 +\"%3\" -\"%4\" sel %5-%6"_s.arg(int(h.type))
                         .arg(h.position)
                         .arg(h.inserted, h.removed)
                         .arg(h.selectionStart)
                         .arg(h.selectionEnd);
        }
        return lines.join(u"\n"_s);
    };

    view_->setText(u"hello world"_s);
    QVERIFY2(heard(QAccessible::TextInserted, 0, u"hello world"_s, QString()), qPrintable(dump()));

    HeardEvents().clear();
    // "hello world" becomes "hello, world": the comma lands at 5, and the range 5 to 6 read back
    // excludes its end.
    edit->insertText(5, u","_s);
    QVERIFY2(heard(QAccessible::TextInserted, 5, u","_s, QString()), qPrintable(dump()));
    QCOMPARE(text->text(5, 6), u","_s);

    HeardEvents().clear();
    // Removes the range from 0 up to but not including 1, leaving the 11 units of "ello, world".
    edit->deleteText(0, 1);
    QVERIFY2(heard(QAccessible::TextRemoved, 0, QString(), u"h"_s), qPrintable(dump()));

    HeardEvents().clear();
    // An offset of -1 means the end of the text, so the event has to name the real offset, 11. The
    // six new units then fill 11 to 17.
    edit->insertText(-1, u"\nagain"_s);
    QVERIFY2(heard(QAccessible::TextInserted, 11, u"\nagain"_s, QString()), qPrintable(dump()));
    QCOMPARE(text->text(11, 17), u"\nagain"_s);

    HeardEvents().clear();
    text->setCursorPosition(3);
    QVERIFY2(heard(QAccessible::TextCaretMoved, 3, QString(), QString()), qPrintable(dump()));

    HeardEvents().clear();
    text->setSelection(0, 2, 6);
    // Either end may be reported as the start, so the pair is put in order before it is compared
    // with 2 and 6.
    const auto selected = std::any_of(HeardEvents().begin(), HeardEvents().end(), [](auto& h) {
        return h.type == QAccessible::TextSelectionChanged &&
               std::min(h.selectionStart, h.selectionEnd) == 2 &&
               std::max(h.selectionStart, h.selectionEnd) == 6;
    });
    QVERIFY2(selected, qPrintable(dump()));
    QVERIFY2(heard(QAccessible::TextCaretMoved, 6, QString(), QString()), qPrintable(dump()));
    // The caret first, as Qt's own text boxes tell it.
    const auto first = std::find_if(HeardEvents().begin(), HeardEvents().end(), [](auto& h) {
        return h.type == QAccessible::TextCaretMoved || h.type == QAccessible::TextSelectionChanged;
    });
    QVERIFY2(first != HeardEvents().end() && first->type == QAccessible::TextCaretMoved,
             qPrintable(dump()));

    HeardEvents().clear();
    // Setting the caret also drops the selection of 2 to 6: typing Z then inserts at 3 and
    // replaces nothing, turning "ello, world" into "ellZo, world".
    text->setCursorPosition(3);
    QTest::keyClick(view_.get(), 'Z');
    QCOMPARE(text->text(0, -1), u"ellZo, world\nagain"_s);
    QVERIFY2(heard(QAccessible::TextInserted, 3, u"Z"_s, QString()), qPrintable(dump()));
    QVERIFY2(heard(QAccessible::TextCaretMoved, 4, QString(), QString()), qPrintable(dump()));

    HeardEvents().clear();
    QTest::keyClick(view_.get(), Qt::Key_Backspace);
    QVERIFY2(heard(QAccessible::TextRemoved, 3, QString(), u"Z"_s), qPrintable(dump()));
    QVERIFY2(heard(QAccessible::TextCaretMoved, 3, QString(), QString()), qPrintable(dump()));

    HeardEvents().clear();
    // The backspace has taken Z out again and left the caret at 3, so the break splits "ello" into
    // "ell" and "o".
    QTest::keyClick(view_.get(), Qt::Key_Return);
    // A line break is one LF, and the caret is on the new line right after it.
    QVERIFY2(heard(QAccessible::TextInserted, 3, u"\n"_s, QString()), qPrintable(dump()));
    QVERIFY2(heard(QAccessible::TextCaretMoved, 4, QString(), QString()), qPrintable(dump()));
    QCOMPARE(text->text(3, 4), u"\n"_s);
}

QTEST_MAIN(TextViewEventsTest)
#include "TextViewEventsTest.moc"
