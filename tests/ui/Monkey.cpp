/*
 * Drives the real window with a seeded stream of random clicks, drags, keys, pastes and commands,
 * and checks what the text box, clipboard and controls show afterwards. A loop picks one weighted
 * action per event; the action logs itself first, then acts, and the commands compare the state
 * before and after. The first check that fails stores a message with the seed and the latest
 * actions, and that message ends the loop. Since all choices come from one generator, adding,
 * removing or reordering a draw changes every later event of a given seed.
 */
#include "Monkey.h"

#include "HostileTexts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <deque>
#include <iterator>
#include <random>

#include "HostileTexts.h"
#include "engine/Engine.h"
#include "textview/view/TextView.h"
#include "ui/Unit1.h"
#include "ui/widgets/FloatSlider.h"

using textview::TextView;

namespace {

constexpr quint64 kDefaultSeed = 20261215;
constexpr int kDefaultEvents = 20'000;
// Beyond this the text is replaced rather than added to, so that thousands of
// commands stay quick.
constexpr qsizetype kMostUnits = 20'000;
// How many of the latest actions a failure message lists.
constexpr std::size_t kLogLength = 16;
// Now and then the text box gets a text this big, in lines or in one line, and
// the events go on in it: typing, selecting and the mouse in a big text.
constexpr qsizetype kBigUnits = 300'000;
// Upper bound for the unusual texts; the lengths used run from 10,000 to 19,999.
constexpr int kHostileUnits = 20'000;

// Expected to be enabled exactly while RadioButton_Regular is checked.
const char* const kStartControls[] = {"Label_Start", "RadioButton_StartUp", "RadioButton_StartLow",
                                      "RadioButton_StartRandom"};
// The reverse of the list above: expected to be enabled exactly while RadioButton_Regular is not
// checked. CheckBox_RampChange is in neither list because it depends on a second control as well.
const char* const kRandomControls[] = {
    "Label_RandomOptions", "CheckBox_LimitCase", "CheckBox_PreventRepeats", "Label_MaxCase",
    "Label_MaxLess",       "Label_MaxMore",      "TrackBar_MaxSameCase",    "Label_Bias",
    "Label_MoreUC",        "Label_MoreLC",       "TrackBar_Bias",           "Button_ResetBias"};
// Expected to be enabled after every command, whatever the options say.
const char* const kAlwaysEnabled[] = {"RadioButton_Alpha",
                                      "RadioButton_Numeric",
                                      "RadioButton_AlphaNumeric",
                                      "RadioButton_Random",
                                      "RadioButton_Regular",
                                      "Button_Wumble",
                                      "Button_Unwumble",
                                      "Button_Reverse",
                                      "Button_Copy",
                                      "Button_Exit",
                                      "Memo_Text"};
// Clicked without a check of their own; a wrong enabled state shows up at the next command.
const char* const kOptions[] = {
    "RadioButton_Alpha",    "RadioButton_Numeric",     "RadioButton_AlphaNumeric",
    "RadioButton_Random",   "RadioButton_Regular",     "RadioButton_StartUp",
    "RadioButton_StartLow", "RadioButton_StartRandom", "CheckBox_PreventRepeats",
    "CheckBox_LimitCase",   "CheckBox_RampChange",     "Button_ResetBias"};
// Clicks on these go through Command(), which knows what each must do. A name added here needs a
// branch there, since the last branch treats whatever is left as Copy.
const char* const kCommands[] = {"Button_Wumble", "Button_Unwumble", "Button_Reverse",
                                 "Button_Copy"};
// Steps for a slider, moves of the caret in the text box.
const Qt::Key kMoveKeys[] = {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up,     Qt::Key_Down,
                             Qt::Key_Home, Qt::Key_End,   Qt::Key_PageUp, Qt::Key_PageDown};

// What a person can type: printable units of several scripts.
const QString kTypable = QStringLiteral(
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 "
    "!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~"
    "\u00E9\u00DF\u00C6\u0436\u4E2D\u00A0");

// The size is passed explicitly because the texts contain NUL units, at which a terminated string
// would end.
engine::Text ToUnits(const QString& text) {
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

// Not fromUtf16(), which would drop a leading byte order mark.
QString FromUnits(const engine::Text& units) {
    return QString(reinterpret_cast<const QChar*>(units.data()),
                   static_cast<qsizetype>(units.size()));
}

// The whole text as the text box would read it back after setting it.
QString Normalised(const QString& text) {
    const textmodel::Units units = textmodel::Normalised(
        {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())});
    // FromUnits() copies the units, so the result does not depend on the local buffer.
    return FromUnits(units);
}

// A piece of text as the text box takes it in by paste or typing: unlike a
// whole text set at once, a break at its end is a line break of its own.
QString NormalisedInsert(const QString& text) {
    const textmodel::Units units = textmodel::NormalisedInsert(
        {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())});
    return FromUnits(units);
}

// A few units either side of a position, in hex, for a failure message.
QString UnitsAround(const QString& text, qsizetype at) {
    QStringList units;
    // Shows up to seven units, from three before the position to three after it, clipped to the
    // text. With at = 1 in a text of three units that is units 0 to 2; with at equal to the size
    // it is the last three.
    for (qsizetype i = std::max<qsizetype>(0, at - 3); i < std::min(text.size(), at + 4); ++i) {
        units << QString::number(text[i].unicode(), 16).rightJustified(4, u'0');
    }
    return units.join(u' ');
}

// Where two texts first differ, described.
QString Difference(const QString& got, const QString& expected) {
    // If one text is the beginning of the other, this stops at the shorter length, and the two
    // lengths in the message tell the rest.
    qsizetype at = 0;
    while (at < got.size() && at < expected.size() && got[at] == expected[at]) ++at;
    return QStringLiteral("lengths %1 and %2 (expected), first difference at %3: [%4] against [%5]")
        .arg(got.size())
        .arg(expected.size())
        .arg(at)
        .arg(UnitsAround(got, at), UnitsAround(expected, at));
}

// Walks from the widget up through its parents, so a hit on an inner part of a control counts as a
// hit on the control. A null widget, as childAt() gives for bare window background, is under
// nothing.
bool IsUnder(const QWidget* widget, const char* name) {
    for (; widget != nullptr; widget = widget->parentWidget()) {
        if (widget->objectName() == QLatin1String(name)) return true;
    }
    return false;
}

// Holds one window and the state of one run. The event count, the log and the first failure build
// up in the members, so an instance is meant for a single Run().
class Monkey {
public:
    explicit Monkey(const MonkeyOptions& options)
        : options_(options), events_(options.seed), random_(options.seed), form_(random_) {}

    // An empty failure in the result means that all checks held. A window that never becomes
    // active is reported as a failure too, since the key events need a window with focus.
    MonkeyResult Run() {
        form_.show();
        form_.activateWindow();
        if (!QTest::qWaitForWindowActive(&form_)) {
            result_.failure = QStringLiteral("the window never became active");
            return result_;
        }
        memo_ = Child<TextView>("Memo_Text");
        // The count goes up after Step(), so during a step it is the zero-based number of the
        // current event: a failure in the very first step reports event 0. One step may send many
        // Qt events, such as a press, several moves and a release.
        while (result_.eventsSent < options_.events && result_.failure.isEmpty()) {
            Step();
            ++result_.eventsSent;
            // Lets the window paint and lay out now and then, as it would
            // between a person's actions.
            if (result_.eventsSent % 64 == 0) QCoreApplication::processEvents();
        }
        return result_;
    }

private:
    template <class T = QWidget>
    T* Child(const char* name) const {
        // A missing control ends the whole process through qFatal(), so callers use the result
        // without a null check.
        T* child = form_.findChild<T*>(QLatin1String(name));
        if (child == nullptr) qFatal("no control %s", name);
        return child;
    }

    // Uniform over 0 to n - 1. n must be at least 1, which is why callers that pass a size or a
    // scroll bar maximum add 1. The standard leaves the distribution's algorithm to the library,
    // so a seed replays the same events only with the same standard library.
    int Below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(events_); }
    template <class T, std::size_t N>
    const T& Pick(const T (&list)[N]) {
        return list[Below(static_cast<int>(N))];
    }

    // Called before the action is carried out, so the last line of a failure message names the
    // action that led to it.
    void Log(const QString& action) {
        log_.push_back(QStringLiteral("%1: %2").arg(result_.eventsSent).arg(action));
        if (log_.size() > kLogLength) log_.pop_front();
    }

    // The message is made only when the check fails: the checks run for every
    // unit of every text.
    template <class Message>
    bool Check(bool holds, Message&& what) {
        // Only the first failure is recorded, as later ones are often its consequences. The return
        // value still tells whether this check held, so callers can stop early.
        if (holds || !result_.failure.isEmpty()) return holds;
        // The seed fills both places marked %2 with a single arg(). The message goes in last, so a
        // percent sign in it is not taken for another placeholder.
        QStringList lines{
            QStringLiteral("event %1 of seed %2 (replay with ZUDEZAREVOD_MONKEY_SEED=%2): %3")
                .arg(result_.eventsSent)
                .arg(options_.seed)
                .arg(what()),
            QStringLiteral("the last events:")};
        for (const QString& action : log_) lines << QStringLiteral("  ") + action;
        result_.failure = lines.join(u'\n');
        return false;
    }

    void Step() {
        // The bounds are cumulative: a roll of 30 passes 28 and falls below 42, so it types. The
        // shares are 10, 4, 5, 1, 8, 14, 8, 5, 5 and 6 percent, and the remaining 34 go to
        // commands. In 20,000 events that makes about 200 calls of BigText() and 6,800 direct
        // commands.
        const int roll = Below(100);
        if (roll < 10) {
            ClickAnywhere(false);
        } else if (roll < 14) {
            ClickAnywhere(true);
        } else if (roll < 19) {
            MouseInText();
        } else if (roll < 20) {
            BigText();
        } else if (roll < 28) {
            ClickOption();
        } else if (roll < 42) {
            Type();
        } else if (roll < 50) {
            Paste();
        } else if (roll < 55) {
            DragSlider();
        } else if (roll < 60) {
            StepSlider();
        } else if (roll < 66) {
            HistoryKey();
        } else {
            Command(Pick(kCommands));
        }
    }

    void ClickAnywhere(bool twice) {
        const QPoint point(Below(form_.width()), Below(form_.height()));
        // Null where no child widget lies under the point; the click is then sent to the window
        // all the same.
        const QWidget* target = form_.childAt(point);
        // Exit is left alone, but the step still counts as an event.
        if (IsUnder(target, "Button_Exit")) {
            Log(QStringLiteral("no click on Exit"));
            return;
        }
        // A click on a command is checked like any command.
        for (const char* command : kCommands) {
            // The command gets one click at the middle of its button, even when a double-click was
            // asked for, because the checks compare the state around a single press.
            if (IsUnder(target, command)) {
                Command(command);
                return;
            }
        }
        Log(QStringLiteral("%1 at %2,%3 on %4")
                .arg(twice ? u"double-click" : u"click")
                .arg(point.x())
                .arg(point.y())
                .arg(target != nullptr ? target->objectName() : QStringLiteral("the window")));
        if (twice) {
            // Sent to the native window rather than to a widget, so Qt itself finds the receiver
            // under the point.
            QTest::mouseDClick(form_.windowHandle(), Qt::LeftButton, {}, point);
        } else {
            QTest::mouseClick(form_.windowHandle(), Qt::LeftButton, {}, point);
        }
    }

    // Gestures inside the text box: drags (past the edges too, which scrolls),
    // Shift+click, triple-click, the middle button and the wheel.
    void MouseInText() {
        QWidget* viewport = memo_->viewport();
        const auto spot = [&] {
            // A tenth of the points lie outside, above or below the text box.
            const int margin = Below(10) == 0 ? viewport->height() / 2 : 0;
            // For a viewport 200 high the margin is 100, and y is Below(400) - 100, from -100 to
            // 299. Without a margin y stays within 0 to 199. x never leaves the width.
            return QPoint(Below(viewport->width()),
                          Below(viewport->height() + 2 * margin) - margin);
        };
        const QPoint from = spot();
        switch (Below(5)) {
            case 0: {
                Log(QStringLiteral("drag in the text from %1,%2").arg(from.x()).arg(from.y()));
                // On Windows a press in the selection starts the system's
                // drag loop, which waits for the real mouse and never sees
                // events sent to the widget: the drag selects instead.
                if (QGuiApplication::platformName() == QLatin1String("windows")) {
                    memo_->setCursorPosition(memo_->cursorPosition());
                }
                QTest::mousePress(viewport, Qt::LeftButton, {}, from);
                QPoint to = from;
                for (int moves = 1 + Below(4); moves > 0; --moves) {
                    to = spot();
                    // A move is caused by no button, but the left one is reported as held; that is
                    // what makes it part of a drag.
                    QMouseEvent move(QEvent::MouseMove, to, viewport->mapToGlobal(to), Qt::NoButton,
                                     Qt::LeftButton, Qt::NoModifier);
                    QCoreApplication::sendEvent(viewport, &move);
                }
                // Released at the last point reached, so the drag ends where its final move left
                // it.
                QTest::mouseRelease(viewport, Qt::LeftButton, {}, to);
                break;
            }
            case 1:
                Log(QStringLiteral("Shift+click in the text"));
                QTest::mouseClick(viewport, Qt::LeftButton, Qt::ShiftModifier, from);
                break;
            case 2:
                Log(QStringLiteral("triple-click in the text"));
                // The double-click followed at once by a click on the same spot makes the third
                // press.
                QTest::mouseDClick(viewport, Qt::LeftButton, {}, from);
                QTest::mouseClick(viewport, Qt::LeftButton, {}, from);
                break;
            case 3:
                Log(QStringLiteral("middle click in the text"));
                QTest::mouseClick(viewport, Qt::MiddleButton, {}, from);
                break;
            default: {
                // One notch of a usual wheel is 120, so this turns 1 to 20 notches either way, 120
                // to 2,400 in size.
                const int delta = (Below(2) == 0 ? -1 : 1) * 120 * (1 + Below(20));
                Log(QStringLiteral("wheel %1 in the text").arg(delta));
                QWheelEvent wheel(from, viewport->mapToGlobal(from), QPoint(), QPoint(0, delta),
                                  Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
                QCoreApplication::sendEvent(viewport, &wheel);
                break;
            }
        }
    }

    // A big text, in lines or in one line, which the events then work in
    // until a paste or a command replaces it; or, a third of the time, one of
    // the unusual texts users paste (one huge grapheme cluster, flags, emoji
    // sequences, bidi controls...), pasted over the whole text.
    void BigText() {
        if (Below(3) == 0) {
            HostileText();
            return;
        }
        const bool oneLine = Below(2) == 0;
        QString text;
        text.reserve(kBigUnits + 80);
        while (text.size() < kBigUnits) {
            text += RandomUnits(40 + Below(40));
            text.remove(QChar(u'\r'));
            text.remove(QChar(u'\n'));
            if (!oneLine) text += u"\r\n";
        }
        Log(QStringLiteral("big text of %1 units%2")
                .arg(text.size())
                .arg(oneLine ? u" in one line" : u""));
        memo_->setText(text);
        const QString read = memo_->text();
        // The box normalises what it is given, so the raw text cannot be compared with what it
        // returns. setText() replaces the whole text, hence Normalised() and not
        // NormalisedInsert().
        const QString expected = Normalised(text);
        Check(read == expected, [&] {
            return QStringLiteral("the big text did not read back: ") + Difference(read, expected);
        });
        QScrollBar* bar = memo_->verticalScrollBar();
        // The + 1 makes the maximum itself reachable and keeps the range valid when there is
        // nothing to scroll and the maximum is 0.
        bar->setValue(Below(bar->maximum() + 1));
        memo_->setCursorPosition(memo_->model().Valid(std::size_t(Below(int(read.size()) + 1))));
    }

    void HostileText() {
        // The leading :: is needed because this method hides the struct of the same name.
        const ::HostileText& kind = kHostileTexts[std::size_t(Below(int(kHostileTexts.size())))];
        const QString text = kind.make(kHostileUnits / 2 + Below(kHostileUnits / 2));
        Log(QStringLiteral("paste %1 units of %2").arg(text.size()).arg(QLatin1String(kind.name)));
        QGuiApplication::clipboard()->setText(text);
        // With everything selected, the paste replaces the old text, so the box must then hold the
        // pasted text and nothing else. Without it the comparison below would fail on whatever was
        // left over.
        memo_->selectAll();
        QTest::keyClick(memo_, Qt::Key_V, Qt::ControlModifier);
        const QString read = memo_->text();
        // A paste is an insertion, so a break at its end follows the rule for inserted text, not
        // the one for a whole text being set.
        const QString expected = NormalisedInsert(text);
        Check(read == expected, [&] {
            return QStringLiteral("the pasted text did not read back: ") +
                   Difference(read, expected);
        });
        QScrollBar* bar = memo_->verticalScrollBar();
        bar->setValue(Below(bar->maximum() + 1));
        memo_->setCursorPosition(memo_->model().Valid(std::size_t(Below(int(read.size()) + 1))));
    }

    void ClickOption() {
        // The control is clicked whether or not the current mode enables it.
        const char* name = Pick(kOptions);
        Log(QStringLiteral("click %1").arg(QLatin1String(name)));
        QTest::mouseClick(Child(name), Qt::LeftButton);
    }

    void Type() {
        // Six rolls in ten type 1 to 12 characters; Return, deleting, a caret key and Ctrl+A get
        // one each. Nothing is compared here: the next command takes the text as it finds it.
        const int kind = Below(10);
        if (kind < 6) {
            QString typed;
            for (int i = 1 + Below(12); i > 0; --i) typed += kTypable[Below(int(kTypable.size()))];
            Log(QStringLiteral("type %1 units").arg(typed.size()));
            // As a keyboard sends them, the text with each key; keyClicks()
            // knows Latin-1 keys only.
            for (const QChar unit : typed) {
                QTest::sendKeyEvent(QTest::Click, memo_, Qt::Key_unknown, QString(unit),
                                    Qt::NoModifier);
            }
        } else if (kind == 6) {
            Log(QStringLiteral("Return"));
            QTest::keyClick(memo_, Qt::Key_Return);
        } else if (kind == 7) {
            const bool back = Below(2) == 0;
            Log(back ? QStringLiteral("Backspace") : QStringLiteral("Delete"));
            QTest::keyClick(memo_, back ? Qt::Key_Backspace : Qt::Key_Delete);
        } else if (kind == 8) {
            // One caret move in three holds Shift and so extends the selection, which later typing
            // or pasting then replaces.
            const Qt::KeyboardModifiers shift = Below(3) == 0 ? Qt::ShiftModifier : Qt::NoModifier;
            Log(QStringLiteral("caret key"));
            QTest::keyClick(memo_, Pick(kMoveKeys), shift);
        } else {
            Log(QStringLiteral("Ctrl+A"));
            QTest::keyClick(memo_, Qt::Key_A, Qt::ControlModifier);
        }
    }

    // Anything UTF-16 can hold, the units the text box treats specially much
    // more often than chance would have them.
    QString RandomUnits(int count) {
        QString units;
        // The result can be one unit longer than asked, because a CR LF or a surrogate pair adds
        // two units at once: with count = 5 and 4 units present, a pair makes 6. Callers must use
        // size(), not count.
        units.reserve(count + 1);
        while (units.size() < count) {
            const int roll = Below(100);
            if (roll < 45) {
                // Printable ASCII, from 0x20 to 0x7E.
                units += QChar(char16_t(0x20 + Below(0x5F)));
            } else if (roll < 50) {
                units += QChar(u'\0');
            } else if (roll < 55) {
                units += u'\r';
            } else if (roll < 60) {
                units += u'\n';
            } else if (roll < 63) {
                units += u"\r\n";
            } else if (roll < 65) {
                units += QChar(u'\u2029');
            } else if (roll < 67) {
                units += QChar(u'\u2028');
            } else if (roll < 70) {
                // A high surrogate alone, unless the next roll happens to add a low one after it.
                // The range is 0xD800 to 0xDBFF, and the next branch covers the low ones up to
                // 0xDFFF.
                units += QChar(char16_t(0xD800 + Below(0x400)));
            } else if (roll < 73) {
                units += QChar(char16_t(0xDC00 + Below(0x400)));
            } else if (roll < 76) {
                // A high and a low surrogate in this order form one valid character outside the
                // basic plane.
                units += QChar(char16_t(0xD800 + Below(0x400)));
                units += QChar(char16_t(0xDC00 + Below(0x400)));
            } else if (roll < 79) {
                units += QChar(char16_t(0xFDD0 + Below(3)));
            } else if (roll < 81) {
                units += QChar(u'\u00A0');
            } else if (roll < 83) {
                // Two noncharacters, the byte order mark and the object replacement character.
                const char16_t odd[] = {0xFFFF, 0xFFFE, 0xFEFF, 0xFFFC};
                units += QChar(Pick(odd));
            } else if (roll < 86) {
                // The control characters 0x01 to 0x1F, among them tab and further CR and LF.
                units += QChar(char16_t(1 + Below(31)));
            } else {
                // Everything from 0x80 to 0xFFFF, which can hit the surrogates and the special
                // units above once more.
                units += QChar(char16_t(0x80 + Below(0xFF80)));
            }
        }
        return units;
    }

    void Paste() {
        const int roll = Below(100);
        // Of a hundred pastes about 70 have 0 to 64 units, 25 have 64 to 2,063 and 5 have 2,000 to
        // 19,999. The short ones keep most steps quick, and 0 tries an empty paste.
        const int count = roll < 70   ? Below(65)
                          : roll < 95 ? 64 + Below(2000)
                                      : 2000 + Below(18000);
        const QString units = RandomUnits(count);
        // A long text is pasted over rather than added to.
        const bool over = qsizetype(memo_->model().Size()) + count > kMostUnits && Below(4) > 0;
        Log(QStringLiteral("paste %1 units%2").arg(units.size()).arg(over ? u" over all" : u""));
        // Selecting all first makes the paste replace the text. With 15,000 units in the box and
        // 6,000 to come, the sum passes kMostUnits, so this happens three times in four; the
        // fourth time the text is allowed to grow.
        if (over) QTest::keyClick(memo_, Qt::Key_A, Qt::ControlModifier);
        QGuiApplication::clipboard()->setText(units);
        QTest::keyClick(memo_, Qt::Key_V, Qt::ControlModifier);
    }

    // Both sliders belong to the random options, so in the regular mode this hands out one that is
    // expected to be disabled.
    FloatSlider* Slider() {
        return Child<FloatSlider>(Below(2) == 0 ? "TrackBar_Bias" : "TrackBar_MaxSameCase");
    }

    void DragSlider() {
        FloatSlider* slider = Slider();
        // Points are relative to the slider and stay inside it, unlike the drags in the text box.
        const auto spot = [&] { return QPoint(Below(slider->width()), Below(slider->height())); };
        const QPoint from = spot();
        Log(QStringLiteral("drag %1").arg(slider->objectName()));
        QTest::mousePress(slider, Qt::LeftButton, {}, from);
        QPoint to = from;
        for (int moves = 1 + Below(4); moves > 0; --moves) {
            to = spot();
            QTest::mouseMove(slider, to);
        }
        QTest::mouseRelease(slider, Qt::LeftButton, {}, to);
    }

    void StepSlider() {
        FloatSlider* slider = Slider();
        Log(QStringLiteral("key step on %1").arg(slider->objectName()));
        QTest::keyClick(slider, Pick(kMoveKeys));
    }

    void HistoryKey() {
        // Half of these steps take back and half redo, the latter split evenly between the two
        // redo shortcuts. There may be nothing to take back or redo, which must do no harm.
        const int roll = Below(4);
        if (roll < 2) {
            Log(QStringLiteral("Ctrl+Z"));
            QTest::keyClick(memo_, Qt::Key_Z, Qt::ControlModifier);
        } else if (roll == 2) {
            Log(QStringLiteral("Ctrl+Shift+Z"));
            QTest::keyClick(memo_, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        } else {
            Log(QStringLiteral("Ctrl+Y"));
            QTest::keyClick(memo_, Qt::Key_Y, Qt::ControlModifier);
        }
    }

    // Reads the scope from the radio buttons as the window shows them; with neither of the first
    // two checked it is Both.
    engine::CharScope Scope() const {
        using engine::CharScope;
        return Child<QAbstractButton>("RadioButton_Alpha")->isChecked()     ? CharScope::Letters
               : Child<QAbstractButton>("RadioButton_Numeric")->isChecked() ? CharScope::Numbers
                                                                            : CharScope::Both;
    }

    // Takes a snapshot, clicks the button, and compares the outcome with what the command should
    // have done to that snapshot. The text, the clipboard and the scope must all be read before
    // the click. The name must start with "Button_", so that "Button_Wumble" becomes "Wumble" and
    // matches a branch below.
    void Command(const char* name) {
        const QString command = QLatin1String(name).mid(7);  // without "Button_"
        const QString before = memo_->text();
        const QString clipboardBefore = QGuiApplication::clipboard()->text();
        const engine::CharScope scope = Scope();
        Log(QStringLiteral("%1 on %2 units").arg(command).arg(before.size()));
        QTest::mouseClick(Child(name), Qt::LeftButton);
        ++result_.commandsChecked;
        const QString after = memo_->text();

        if (command == u"Wumble") {
            // The box normalises the text the command gives it, so the text before is normalised
            // too; otherwise a unit changed only by that would count as Wumble's doing.
            CheckWumble(Normalised(before), after, scope);
            saved_ = before;
            hasSaved_ = true;
        } else if (command == u"Unwumble") {
            // Before the first Wumble there is nothing to restore, and the text must stay as it
            // was. The saved text is kept after use, so a second Unwumble is expected to give the
            // same text again.
            const QString expected = hasSaved_ ? Normalised(saved_) : before;
            Check(after == expected, [&] {
                return QStringLiteral("Unwumble did not restore the saved text: ") +
                       Difference(after, expected);
            });
        } else if (command == u"Reverse") {
            CheckReverse(before, after);
        } else {
            // Other programs get LF line breaks; the box keeps CR LF.
            const QString expected =
                after.isEmpty()
                    ? clipboardBefore
                    : QString(after).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            const QString copied = QGuiApplication::clipboard()->text();
            Check(copied == expected, [&] {
                return QStringLiteral("Copy left the clipboard wrong: ") +
                       Difference(copied, expected);
            });
            // For an empty text both ends are 0, so the check holds there as well.
            Check(memo_->selectionStart() == 0 && memo_->selectionEnd() == memo_->model().Size(),
                  [] { return QStringLiteral("Copy did not select the whole text"); });
        }
        // Runs after every command, since none of them may change which controls are enabled.
        CheckEnableTable(command);
    }

    // Checks what holds for any options and any random draws: the length stays, units in scope
    // become their own upper or lower case, and the others stay. With Letters, "a" may end as "a"
    // or "A", but "1" must remain "1". Which case was chosen is not judged.
    void CheckWumble(const QString& before, const QString& after, engine::CharScope scope) {
        if (!Check(after.size() == before.size(), [&] {
                return QStringLiteral("Wumble changed the length: ") + Difference(after, before);
            })) {
            return;
        }
        for (qsizetype i = 0; i < before.size(); ++i) {
            const char16_t was = before[i].unicode();
            const char16_t now = after[i].unicode();
            const bool changeable = engine::IsInScope(was, scope);
            const bool kept =
                changeable ? (now == engine::ToUpperCase(was) || now == engine::ToLowerCase(was))
                           : now == was;
            if (!Check(kept, [&] {
                    return QStringLiteral("Wumble changed unit %1, which it may not: ").arg(i) +
                           Difference(after, before);
                })) {
                // The first wrong unit is enough, as later failures would not be recorded.
                return;
            }
        }
    }

    void CheckReverse(const QString& before, const QString& after) {
        const QString normal = Normalised(before);
        // The expected text comes from the engine itself, so this tests how the window applies the
        // reversal rather than the reversal algorithm. Normalising comes last, as the box does it
        // to the finished text.
        const QString expected = Normalised(FromUnits(engine::ReverseText(ToUnits(before))));
        if (!Check(after == expected, [&] {
                return QStringLiteral("Reverse gave the wrong text: ") +
                       Difference(after, expected);
            })) {
            return;
        }
        // Half the time the text stays reversed, so later events work on it; otherwise a second
        // press must undo the first.
        if (Below(2) == 0) return;
        Log(QStringLiteral("Reverse again"));
        // Clicked directly, not through Command(), which would come back here and might press
        // again and again. It is therefore counted separately.
        QTest::mouseClick(Child("Button_Reverse"), Qt::LeftButton);
        ++result_.commandsChecked;
        // Every text, lone surrogates and all, comes back unit for unit.
        const QString twice = memo_->text();
        // Compared with the normalised text, as the first Reverse already made the box store that
        // form.
        Check(twice == normal, [&] {
            return QStringLiteral("Reverse twice did not give the text back: ") +
                   Difference(twice, normal);
        });
    }

    // With Regular checked, the start controls must be enabled and the random ones disabled;
    // otherwise it is the other way round. CheckBox_RampChange needs both the random mode and a
    // checked CheckBox_LimitCase.
    void CheckEnableTable(const QString& command) {
        const bool regular = Child<QAbstractButton>("RadioButton_Regular")->isChecked();
        const bool limit = Child<QAbstractButton>("CheckBox_LimitCase")->isChecked();
        const auto expect = [&](const char* name, bool enabled) {
            Check(Child(name)->isEnabled() == enabled, [&] {
                // Describes the state found, which is the opposite of the one expected, so the two
                // words look swapped.
                return QStringLiteral("after %1, %2 is %3 in the %4 type of change")
                    .arg(command, QLatin1String(name),
                         enabled ? QStringLiteral("disabled") : QStringLiteral("enabled"),
                         regular ? QStringLiteral("alternating") : QStringLiteral("random"));
            });
        };
        for (const char* name : kStartControls) expect(name, regular);
        for (const char* name : kRandomControls) expect(name, !regular);
        expect("CheckBox_RampChange", !regular && limit);
        for (const char* name : kAlwaysEnabled) expect(name, true);
    }

    const MonkeyOptions options_;
    // The source of every choice the events make. It is separate from random_, so draws made by
    // the window do not shift the sequence of events.
    std::mt19937_64 events_;
    // Must be declared before form_: members are built in this order, and form_ is constructed
    // with it. They are destroyed in reverse, so the window goes first.
    engine::DefaultRandomSource random_;
    TForm1 form_;
    // Belongs to form_, and is null until Run() has looked it up.
    TextView* memo_ = nullptr;
    // The text as it was just before the latest Wumble, not yet normalised.
    QString saved_;
    // Tells "nothing saved yet" from a saved text that is empty.
    bool hasSaved_ = false;
    std::deque<QString> log_;
    MonkeyResult result_;
};

}  // namespace

// A variable that is unset or not a number leaves its default in place, and so does a negative
// event count. A count of 0 is accepted: the window is shown and no events are sent.
MonkeyOptions MonkeyOptions::FromEnvironment() {
    MonkeyOptions options{kDefaultSeed, kDefaultEvents};
    bool ok = false;
    const quint64 seed = qEnvironmentVariable("ZUDEZAREVOD_MONKEY_SEED").toULongLong(&ok);
    if (ok) options.seed = seed;
    const int events = qEnvironmentVariableIntValue("ZUDEZAREVOD_MONKEY_EVENTS", &ok);
    if (ok && events >= 0) options.events = events;
    return options;
}

// The window lives inside the local object and is gone on return, so runs share no window. A
// QApplication must already exist, as for any widget.
MonkeyResult RunMonkeyOnWindow(const MonkeyOptions& options) {
    Monkey monkey(options);
    return monkey.Run();
}
