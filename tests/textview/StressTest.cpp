/*
 * Drives ParagraphLayouts alone, and then a whole TextView, with long runs of random operations,
 * and checks rules that must hold whatever the text has become rather than fixed results. In each
 * test one seeded generator both makes the text and picks the operations, so a failure can be run
 * again with the same seed and event count. The layouts are told of every edit made to their
 * model, and from time to time a paragraph walked line by line is compared with a separate layout
 * of its whole text. The view gets key, mouse, clipboard and scroll input, and is repainted after
 * each step so that painting is exercised too.
 */
#include <QApplication>
#include <QClipboard>
#include <QScrollBar>
#include <QTest>
#include <QTextLayout>

#include <memory>
#include <random>
#include <set>

#include "textmodel/TextModel.h"
#include "textview/layout/ParagraphLayouts.h"
#include "textview/layout/TextLayoutSetup.h"
#include "textview/view/TextView.h"

using textlayout::LayoutStyle;
using textlayout::LayoutText;
using textlayout::ParagraphLayouts;
using textview::TextView;

using namespace Qt::StringLiterals;

namespace {

// Shared by the layouts, the view and the reference layout. Line starts can only be compared when
// both sides measure with the same font.
QFont TextFont() {
    QFont font;
    font.setPixelSize(18);
    return font;
}

// Text of every kind the view must take: words, long words, tabs, both
// directions, the separators and the odd units, in paragraphs short and
// long.
QString RandomText(std::mt19937& random, std::size_t units) {
    static const QStringList kPieces = {u"word "_s,
                                        u"another "_s,
                                        u"x"_s,
                                        u"\t"_s,
                                        u"\u05E9\u05DC\u05D5\u05DD "_s,
                                        u"\u2029"_s,
                                        u"\u2028"_s,
                                        u"\uFDD0\uFDD1"_s,
                                        u"\u00A0"_s,
                                        u"\U0001F600"_s,
                                        u"e\u0301"_s,
                                        u"\r\n"_s,
                                        u"mmmmmmmmmmmmmmmmmmmmmmmmmmmmmm"_s,
                                        u". "_s};
    QString text;
    // Pieces go in whole, so the result may be longer than asked: for 3 units, a first piece of
    // "word " gives 5. Nor does the end ever cut a surrogate pair or a CR LF in two. Zero units
    // give an empty string.
    while (static_cast<std::size_t>(text.size()) < units) {
        text += kPieces[static_cast<qsizetype>(random() % kPieces.size())];
    }
    return text;
}

QString ParagraphText(const textmodel::TextModel& model, std::size_t para) {
    const textmodel::Units units = model.Substr(model.LineStart(para), model.LineLength(para));
    return QString::fromStdU16String(units);
}

// The reference answer: one QTextLayout over the whole paragraph, with none of the state that
// edits and jumps leave in ParagraphLayouts. As its text begins at the paragraph's start,
// textStart() is already an offset in the paragraph.
std::vector<std::size_t> WholeLayoutStarts(const QString& paragraph, qreal width,
                                           Qt::LayoutDirection direction) {
    // Only a view of the paragraph's own buffer, so the string must stay alive and unchanged while
    // this is in use.
    const std::u16string_view units(reinterpret_cast<const char16_t*>(paragraph.utf16()),
                                    static_cast<std::size_t>(paragraph.size()));
    QTextLayout layout(LayoutText(units, 0, units.size(), 0));
    LayoutStyle style;
    style.font = TextFont();
    style.width = width;
    std::vector<std::size_t> starts;
    LayOutText(layout, style, direction, [&starts](const QTextLine& line) {
        starts.push_back(static_cast<std::size_t>(line.textStart()));
    });
    return starts;
}

// A seed other than the usual one, to look further.
unsigned Seed(unsigned usual) {
    // Qt gives 0 for a variable that is unset or not a number, so those cases, like zero and
    // negative values, fall back to the usual seed.
    const int asked = qEnvironmentVariableIntValue("ZUDEZAREVOD_STRESS_SEED");
    return asked > 0 ? static_cast<unsigned>(asked) : usual;
}

int Events() {
    const int asked = qEnvironmentVariableIntValue("ZUDEZAREVOD_STRESS_EVENTS");
    return asked > 0 ? asked : 1500;
}

}  // namespace

// Random edits, jumps and walks; after each, what the layouts say about the
// lines must hang together, and a paragraph laid out from its start must
// show the lines of one layout of it whole.
class StressTest : public QObject {
    Q_OBJECT

private slots:
    void layoutsHoldTogether();
    void viewSurvivesRandomUse();
};

void StressTest::layoutsHoldTogether() {
    std::mt19937 random(Seed(17));
    textmodel::TextModel model;
    // The 30000 letters with no place to break stand between CR LF pairs, as a paragraph of their
    // own that must wrap inside a word over many lines.
    const QString start = RandomText(random, 60000) + u"\r\n"_s + QString(30000, u'w') + u"\r\n"_s +
                          RandomText(random, 20000);
    model.ReplaceAll(textmodel::Units(start.toStdU16String()));
    ParagraphLayouts layouts(model);
    layouts.setFont(TextFont());
    qreal width = 400;
    layouts.setWidth(width);
    // The offset may equal the length, so the place after a paragraph's last unit is tried too. An
    // empty paragraph gives offset 0.
    const auto somewhere = [&] {
        const std::size_t para = random() % model.LineCount();
        const std::size_t length = model.LineLength(para);
        return std::pair{para, length == 0 ? 0 : random() % (length + 1)};
    };
    for (int step = 0; step < Events(); ++step) {
        // Of nine equal chances two are edits, one a jump, one a possible change of width, and the
        // other five walks.
        switch (random() % 9) {
            case 0:
            case 1: {  // an edit somewhere
                const std::size_t at = random() % (model.Size() + 1);
                // One edit in three may remove up to 4999 units, enough to take many paragraphs at
                // once; the others remove at most 2. The position is not fitted to the count, so
                // the range may run past the text's end.
                const std::size_t removed = random() % 3 == 0 ? random() % 5000 : random() % 3;
                const QString inserted =
                    random() % 2 == 0 ? RandomText(random, random() % 40) : QString();
                const textmodel::Change change =
                    model.Replace(at, removed, inserted.toStdU16String());
                // The model has already changed here. The layouts must hear of it before they are
                // next asked for a line, or they would answer for the old text.
                layouts.applyChange(change);
                break;
            }
            case 2: {  // a jump by line number
                const std::size_t para = random() % model.LineCount();
                // The number, 0 to 1999, is often more than the paragraph has lines. The answer is
                // not looked at; what matters is that later steps work on layouts that have been
                // through such a jump.
                layouts.lineNumbered(para, static_cast<std::int64_t>(random() % 2000));
                break;
            }
            case 3:
                if (random() % 20 == 0) {
                    // From 150 to 749 pixels. The variable is kept in step with the layouts
                    // because the reference layout below is made at the same width.
                    width = 150 + random() % 600;
                    layouts.setWidth(width);
                }
                break;
            default: {  // a walk around a place
                const auto [para, offset] = somewhere();
                ParagraphLayouts::Line line = layouts.lineAt(para, offset);
                QVERIFY(line.start <= offset || offset == 0);
                QVERIFY(offset <= line.end || line.last);
                const bool forward = random() % 2 == 0;
                for (int i = 0; i < 40; ++i) {
                    QVERIFY(line.start <= line.end);
                    QVERIFY(line.end <= model.LineLength(line.paragraph));
                    const auto next = forward ? layouts.next(line) : layouts.previous(line);
                    if (!next) break;
                    if (next->paragraph == line.paragraph) {
                        if (forward) {
                            QCOMPARE(next->start, line.end);
                            QCOMPARE(next->number, line.number + 1);
                        } else {
                            QCOMPARE(next->end, line.start);
                            QCOMPARE(next->number, line.number - 1);
                        }
                    } else {
                        // A paragraph may only be left forward from its last line, arriving at
                        // offset 0 of another; going back, the walk must arrive at a last line.
                        QVERIFY(forward ? (line.last && next->start == 0) : next->last);
                    }
                    line = *next;
                }
                break;
            }
        }
        // With 1500 events this runs seven times, first at step 199 and last at step 1399.
        if (step % 200 == 199) {
            // A paragraph walked from its start is exactly laid out.
            const std::size_t para = random() % model.LineCount();
            std::vector<std::size_t> starts;
            ParagraphLayouts::Line line = layouts.lineAt(para, 0);
            for (;;) {
                starts.push_back(line.start);
                // Numbers count from 0, so after the first push the size is 1 and the number must
                // be 0. Starting at offset 0 is what makes exact numbers a fair demand.
                QCOMPARE(line.number, static_cast<std::int64_t>(starts.size()) - 1);
                const auto next = layouts.next(line);
                if (!next || next->paragraph != para) break;
                line = *next;
            }
            QCOMPARE(starts,
                     WholeLayoutStarts(ParagraphText(model, para), width, layouts.direction(para)));
            // Heights are counted in lines, not pixels, and this one is compared only after the
            // walk has been through the whole paragraph.
            QCOMPARE(layouts.heights().height(para), static_cast<std::int32_t>(starts.size()));
        }
    }
}

void StressTest::viewSurvivesRandomUse() {
    std::mt19937 random(Seed(23));
    TextView view;
    view.setFont(TextFont());
    view.resize(420, 300);
    view.setText(RandomText(random, 40000) + QString(20000, u'q') + RandomText(random, 3000));
    view.show();
    // The mouse and key events below need a window that is really on screen, so the test stops
    // here if it never appears.
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.setFocus();
    QWidget* port = view.viewport();
    QScrollBar* bar = view.verticalScrollBar();
    static const Qt::Key kKeys[] = {Qt::Key_Left,   Qt::Key_Right,    Qt::Key_Up,
                                    Qt::Key_Down,   Qt::Key_Home,     Qt::Key_End,
                                    Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_Backspace,
                                    Qt::Key_Delete, Qt::Key_Return,   Qt::Key_Tab};
    for (int step = 0; step < Events(); ++step) {
        // From -5 to 414 across and -10 to 309 down, so some points fall just outside the
        // viewport's edges.
        const QPoint point(static_cast<int>(random() % 420) - 5,
                           static_cast<int>(random() % 320) - 10);
        switch (random() % 12) {
            case 0:
            case 1: {
                // Typed as a keyboard types: one key for each character.
                QString typed = RandomText(random, 1 + random() % 4);
                // A pair sent character by character would arrive as two separate keys, so it is
                // taken out. What is left may be empty, and then nothing is typed.
                typed.remove(u"\r\n"_s);
                // A QChar is one UTF-16 unit, so the emoji arrives as two events, each with half
                // of a surrogate pair. Both are sent within this step, before the checks at its
                // end.
                for (const QChar c : typed) {
                    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
                    QCoreApplication::sendEvent(&view, &press);
                }
                break;
            }
            case 2:
            case 3: {
                Qt::KeyboardModifiers modifiers;
                if (random() % 3 == 0) modifiers |= Qt::ShiftModifier;
                if (random() % 3 == 0) modifiers |= Qt::ControlModifier;
                QTest::keyClick(&view, kKeys[random() % std::size(kKeys)], modifiers);
                break;
            }
            case 4:
                QTest::mouseClick(port, Qt::LeftButton, {}, point);
                break;
            case 5:
                // On Windows a press in the selection starts the system's
                // drag loop, which waits for the real mouse and never sees
                // events sent to the widget: the drag selects instead.
                if (QGuiApplication::platformName() == QLatin1String("windows")) {
                    view.setCursorPosition(view.cursorPosition());
                }
                QTest::mousePress(port, Qt::LeftButton, {}, point);
                QTest::mouseMove(port, QPoint(point.x() + 40, point.y() + 30));
                QTest::mouseRelease(port, Qt::LeftButton, {},
                                    QPoint(point.x() + 40, point.y() + 30));
                break;
            case 6:
                // The added 1 lets the bar reach its maximum, and keeps the divisor from being
                // zero when the maximum is 0.
                bar->setValue(
                    static_cast<int>(random() % static_cast<unsigned>(bar->maximum() + 1)));
                break;
            case 7:
                random() % 2 == 0 ? view.undo() : view.redo();
                break;
            case 8:
                QGuiApplication::clipboard()->setText(RandomText(random, random() % 300));
                QTest::keyClick(&view, Qt::Key_V, Qt::ControlModifier);
                break;
            case 9:
                if (random() % 10 == 0) view.resize(200 + static_cast<int>(random() % 500), 300);
                break;
            case 10:
                if (random() % 10 == 0) view.setText(view.text().toUpper());
                break;
            default:
                QTest::mouseDClick(port, Qt::LeftButton, {}, point);
                break;
        }
        // repaint() paints at once, where update() would only ask for it, so the state left by
        // this very step is what gets drawn.
        view.viewport()->repaint();
        const std::size_t size = view.model().Size();
        QVERIFY(view.cursorPosition() <= size);
        QVERIFY(view.anchorPosition() <= size);
        // Valid() must give the cursor's position back unchanged, which asks more than being
        // within the text: the caret must also stand where the model lets a position be.
        QCOMPARE(view.model().Valid(view.cursorPosition()), view.cursorPosition());
        if (step % 50 == 0) {
            view.ensureCursorVisible();
            view.viewport()->repaint();
            const QRect caret = view.characterRect(view.cursorPosition());
            // A QRect's bottom is its top plus its height less 1, so this lets the caret's top be
            // anywhere from 0 to the viewport's height. With a height of 300 and a caret of 20, a
            // bottom of 319 passes and 320 fails.
            QVERIFY2(caret.top() >= 0 && caret.bottom() < port->height() + caret.height(),
                     qPrintable(u"step %1: caret at %2"_s.arg(step).arg(caret.top())));
        }
    }
}

// The generated main runs the private slots in the order they are declared. The class is defined
// in a source file, so its moc output has to be included after it.
QTEST_MAIN(StressTest)
#include "StressTest.moc"
