/*
 * Turns mouse input into caret moves, selections, drags and pastes of the primary selection. A
 * left press settles what the gesture is and records it in selecting or dragPending; moves then
 * extend the selection or start the drag, and the release ends either. After a double or triple
 * click, pickedStart and pickedEnd hold the first word or paragraph, which stays selected whole
 * however far the mouse goes. While the mouse is held past the top or bottom edge a timer runs,
 * and autoScroll() works from lastMouse because no move event need come.
 */
#include "textview/view/TextViewImpl.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QStyleHints>

#include <algorithm>
#include <cstdlib>

namespace textview {

namespace {

constexpr int kAutoScrollInterval = 50;

}  // namespace

std::size_t TextView::Impl::hitTest(QPoint point) { return stop(geometry().hitTest(point)); }

textedit::Span TextView::Impl::paragraphAt(std::size_t pos) const {
    const std::size_t para = model.LineOf(pos);
    const std::size_t start = model.LineStart(para);
    // The span takes in the paragraph's line break, except in the last paragraph, which ends with
    // the text. In "ab\ncd", position 1 gives 0 to 3 and position 4 gives 3 to 5.
    return {start, para + 1 < model.LineCount() ? model.LineStart(para + 1) : model.Size()};
}

void TextView::Impl::extendTo(std::size_t pos) {
    if (granularity == Granularity::Character) {
        setCaret({selection.anchor, pos});
        return;
    }
    const textedit::Span picked =
        granularity == Granularity::Word ? textedit::WordAt(model, pos) : paragraphAt(pos);
    // The anchor changes sides so that the first pick stays selected: with 10 to 14 picked,
    // reaching back to a word at 3 to 6 selects from 14 to 3, and going on to one at 20 to 25
    // selects from 10 to 25.
    if (pos < pickedStart) {
        setCaret({pickedEnd, picked.start});
    } else {
        setCaret({pickedStart, std::max(picked.end, pickedEnd)});
    }
}

void TextView::Impl::selectParagraphAt(std::size_t pos) {
    const textedit::Span paragraph = paragraphAt(pos);
    pickedStart = paragraph.start;
    pickedEnd = paragraph.end;
    granularity = Granularity::Paragraph;
    setCaret({pickedStart, pickedEnd});
}

void TextView::Impl::autoScroll() {
    const int viewHeight = q->viewport()->height();
    int dy = 0;
    if (lastMouse.y() < 0) {
        dy = lastMouse.y();
    } else if (lastMouse.y() >= viewHeight) {
        // The last row inside is viewHeight - 1, so the first one outside already counts as 1: at
        // a height of 300, y = 300 gives 1 and y = 310 gives 11.
        dy = lastMouse.y() - viewHeight + 1;
    }
    if (dy == 0) {
        autoScrollTimer.stop();
        return;
    }
    // Faster the farther the mouse is past the edge.
    const int step = std::clamp(std::abs(dy), 1, 6 * lineHeight());
    scrollBy(dy < 0 ? -step : step);
    // Tested after scrolling and at the nearest row inside, so the selection grows to the edge of
    // what is now in view.
    const QPoint inside(lastMouse.x(), std::clamp(lastMouse.y(), 0, viewHeight - 1));
    extendTo(hitTest(inside));
}

void TextView::Impl::mousePress(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    lastMouse = point;
    if (event->button() == Qt::MiddleButton) {
        // Where the platform has no primary selection, a middle press is accepted but does
        // nothing.
        if (QGuiApplication::clipboard()->supportsSelection()) {
            const std::size_t at = hitTest(point);
            setCaret(Selection::Caret(at));
            insertFromClipboard(QClipboard::Selection);
        }
        event->accept();
        return;
    }
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    const std::size_t at = hitTest(point);
    goal.reset();
    // This has to come before the test for a press on the selection: the double-click has just
    // selected the word under the mouse, so a third press would otherwise be held as a possible
    // drag.
    if (tripleClickTimer.isActive() &&
        (point - tripleClickPoint).manhattanLength() < QApplication::startDragDistance()) {
        tripleClickTimer.stop();
        selectParagraphAt(at);
        selecting = true;
        event->accept();
        return;
    }
    if (event->modifiers() & Qt::ShiftModifier) {
        // Shift extends by characters from the present anchor, even if the last pick was by words
        // or paragraphs.
        granularity = Granularity::Character;
        setCaret({selection.anchor, at});
        selecting = true;
        event->accept();
        return;
    }
    // The end is not part of the selection here: with 5 to 9 selected, a press at 9 places the
    // caret at once.
    if (!selection.empty() && at >= selection.start() && at < selection.end()) {
        // Maybe a drag of the selection; a click without one places the
        // caret on release.
        dragPending = true;
        pressPoint = point;
        event->accept();
        return;
    }
    granularity = Granularity::Character;
    setCaret(Selection::Caret(at));
    selecting = true;
    event->accept();
}

void TextView::Impl::mouseMove(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    lastMouse = point;
    if (!(event->buttons() & Qt::LeftButton)) return;
    if (dragPending) {
        if ((point - pressPoint).manhattanLength() >= QApplication::startDragDistance()) {
            // Returns only when the drag is over. It clears dragPending itself, so later moves do
            // not start another drag.
            startDrag();
        }
        return;
    }
    if (!selecting) return;
    const int viewHeight = q->viewport()->height();
    if (point.y() < 0 || point.y() >= viewHeight) {
        // Started only when idle, as a restart on each move would keep putting off the next tick.
        if (!autoScrollTimer.isActive()) autoScrollTimer.start(kAutoScrollInterval, q);
    } else {
        autoScrollTimer.stop();
    }
    extendTo(hitTest(point));
    q->ensureCursorVisible();
}

void TextView::Impl::mouseRelease(QMouseEvent* event) {
    autoScrollTimer.stop();
    if (event->button() == Qt::LeftButton) {
        if (dragPending) {
            dragPending = false;
            const std::size_t at = hitTest(event->position().toPoint());
            setCaret(Selection::Caret(at));
        }
        selecting = false;
    }
    event->accept();
}

void TextView::Impl::mouseDoubleClick(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    const QPoint point = event->position().toPoint();
    const std::size_t at = hitTest(point);
    const textedit::Span word = textedit::WordAt(model, at);
    granularity = Granularity::Word;
    pickedStart = word.start;
    pickedEnd = word.end;
    dragPending = false;
    selecting = true;
    setCaret({word.start, word.end});
    tripleClickPoint = point;
    // While this runs, mousePress() takes another press near the same point as a triple-click.
    tripleClickTimer.start(QGuiApplication::styleHints()->mouseDoubleClickInterval(), q);
    event->accept();
}

}  // namespace textview
