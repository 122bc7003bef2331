/*
 * Moves the view over the text in pixels and keeps the vertical scroll bar in step with it. The
 * scroll position lives in the geometry object; wheel turns, bar moves and page commands change it
 * there, then syncScrollBar copies it to the bar and the viewport is repainted. The syncing flag
 * stops the bar's own updates from coming back as scrolls. Page commands also move the caret, so
 * they scroll first, then correct for where the caret landed.
 */
#include "textview/view/TextViewImpl.h"

#include <QApplication>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

namespace textview {

namespace {

using textedit::Command;
using textedit::Transaction;
using textlayout::ToInt;

// Wheels and touchpads scroll the view by pixels (touchpads give them), not
// by the scroll bar's steps. The viewport's events reach here first.
class WheelFilter final : public QObject {
public:
    WheelFilter(QObject* parent, std::function<bool(QWheelEvent*)> handle)
        : QObject(parent), handle_(std::move(handle)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // True ends the event here; false lets the viewport handle it as usual.
        if (event->type() == QEvent::Wheel) return handle_(static_cast<QWheelEvent*>(event));
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<bool(QWheelEvent*)> handle_;
};

}  // namespace

// Refreshes the height on each access, so a resized viewport can't leave the layout working with
// an old one.
textlayout::TextGeometry& TextView::Impl::geometry() {
    textGeometry.setHeight(q->viewport()->height());
    return textGeometry;
}

void TextView::Impl::installWheelScrolling() {
    q->viewport()->installEventFilter(
        new WheelFilter(q, [this](QWheelEvent* event) { return wheel(event); }));
}

bool TextView::Impl::wheel(QWheelEvent* event) {
    // Ctrl and Shift keep their meaning from the scroll area (none
    // here) rather than scroll.
    if (event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier)) return false;
    qreal dy = 0;
    if (!event->pixelDelta().isNull()) {
        dy = -event->pixelDelta().y();
    } else {
        const qreal count = event->angleDelta().y() / 120.0 * QApplication::wheelScrollLines();
        dy = -count * lineHeight();
    }
    // The cast drops the fraction towards zero and wheelRest carries it, sign included, so slow
    // turns add up: -6.75 scrolls -6 and leaves -0.75, and another -6.75 then scrolls -7.
    dy += wheelRest;
    const auto whole = static_cast<std::int64_t>(dy);
    wheelRest = dy - static_cast<qreal>(whole);
    scrollBy(whole);
    event->accept();
    return true;
}

void TextView::Impl::scrollBy(std::int64_t dy) {
    if (dy == 0) return;
    geometry().scrollBy(dy);
    syncScrollBar();
    q->viewport()->update();
}

void TextView::Impl::syncScrollBar(bool endShown) {
    const int viewHeight = q->viewport()->height();
    const std::int64_t total = geometry().contentHeight();
    const std::int64_t y = geometry().scrollY();
    // Heights may be estimates, so y can exceed total - viewHeight; counting it keeps setValue
    // from clamping. With total 1000, view 300 and y 750 the maximum is 750, not 700.
    const std::int64_t maximum = endShown ? y : std::max({std::int64_t{0}, total - viewHeight, y});
    QScrollBar* bar = q->verticalScrollBar();
    syncing = true;
    bar->setRange(0, ToInt(std::max<std::int64_t>(0, maximum)));
    bar->setPageStep(std::max(1, viewHeight));
    bar->setSingleStep(lineHeight());
    bar->setValue(ToInt(std::max<std::int64_t>(0, y)));
    syncing = false;
}

void TextView::Impl::ensureVisible(std::size_t pos) {
    geometry().reveal(pos);
    syncScrollBar();
    q->viewport()->update();
}

void TextView::Impl::followScrollBar(int dy) {
    if (syncing) return;
    // A step moves from what is on screen, whatever heights were corrected
    // since the bar last heard of them; a far jump goes where the bar says.
    QScrollBar* bar = q->verticalScrollBar();
    if (bar->value() == bar->maximum() && bar->maximum() > 0) {
        // The bar pulled to its end shows the text's end, however the
        // heights not yet laid out were estimated.
        geometry().showEnd();
    } else if (std::abs(dy) <= 3 * std::max(1, q->viewport()->height())) {
        geometry().walk(-dy);
    } else {
        geometry().topFromY(bar->value());
    }
    syncScrollBar();
    q->viewport()->update();
}

void TextView::Impl::pageMove(Command command) {
    geometry();
    const Transaction done = textedit::Run(command, state(), &lines);
    if (textedit::Idle(state(), done)) return;
    const bool down = command == Command::MovePageDown || command == Command::SelectPageDown;
    // Taken before the scroll, since it describes the page the reader is leaving.
    const std::size_t notWhole = down ? firstLineNotWhole() : 0;
    const QRect before = geometry().caretRect(selection.position);
    scrollBy((down ? 1 : -1) * geometry().visibleLines() * lineHeight());
    apply(done, false);
    const QRect after = geometry().caretRect(selection.position);
    // Puts the caret back at its old height on screen: from 40 to 60 walks 20 further down the
    // text. Skipped if the caret began above the view or moved a full view height or more.
    if (before.top() >= 0 && after.top() != before.top() &&
        std::abs(after.top() - before.top()) < q->viewport()->height()) {
        geometry().walk(after.top() - before.top());
        syncScrollBar();
    }
    const Line top = geometry().topLine();
    showTopLineWhole(down && geometry().absolute(top, top.start) < notWhole);
    q->ensureCursorVisible();
}

// Offset of the first line cut off by the bottom edge. With height 100, lines of 20 and topPixel
// 5, five lines end by 95 and the sixth is returned. If the text ends first, the result lies past
// every offset.
std::size_t TextView::Impl::firstLineNotWhole() {
    const int height = lineHeight();
    Line line = geometry().topLine();
    for (int y = -geometry().topPixel(); y + height <= geometry().height(); y += height) {
        const std::optional<Line> next = layouts.next(line);
        if (!next) return model.Size() + 1;
        line = *next;
    }
    return geometry().absolute(line, line.start);
}

void TextView::Impl::showTopLineWhole(bool seen) {
    const int pixel = geometry().topPixel();
    if (pixel <= 0 || geometry().prepare().endShown) return;
    const int height = lineHeight();
    const QRect caret = geometry().caretRect(selection.position);
    const bool fitsDown = caret.top() + height + pixel <= geometry().height();
    const bool fitsUp = caret.top() >= height - pixel;
    // With lines of 20 and 5 pixels hidden, up walks 15 and drops the top line, down walks -5 and
    // uncovers it. A line already seen is dropped unless only uncovering keeps the caret in view;
    // an unseen one is uncovered unless only dropping does.
    const bool up = seen ? fitsUp || !fitsDown : !fitsDown && fitsUp;
    geometry().walk(up ? height - pixel : -pixel);
    syncScrollBar();
    q->viewport()->update();
}

}  // namespace textview
