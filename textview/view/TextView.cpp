/*
 * Connects the widget's calls and Qt's events to the state in d_. Edits of a part are computed
 * from d_->state() and put into effect by d_->apply(), while changes of the whole text go through
 * d_->replaceWhole(). Changes of font, direction or width reach the layouts first, then the scroll
 * bar, then the viewport, since the bar depends on the laid out heights. Four timers share
 * timerEvent(): caret blinking, scrolling during a drag, delayed height estimates and the triple
 * click.
 */
#include "textview/view/TextView.h"

#include <QClipboard>
#include <QEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QTimerEvent>

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

#include "textview/edit/Commands.h"
#include "textview/view/AccessibleView.h"
#include "textview/view/KeyInput.h"
#include "textview/view/TextMimeData.h"
#include "textview/view/TextViewImpl.h"

// The widget's public face and its events, each handed to the part of
// TextView::Impl (TextViewImpl.h) that does that job.

namespace textview {

namespace {

using textedit::Command;
using textmodel::Selection;
using Line = textlayout::ParagraphLayouts::Line;

constexpr int kMargin = textlayout::TextGeometry::kMargin;
// Selections up to this size are copied for the clipboard; bigger ones
// share the text's buffer (which the model copies, if it must, when the text
// is next edited).
constexpr std::size_t kSmallCopy = std::size_t{1} << 16;
// In milliseconds, counted from the last change of width, as each one starts the timer again.
constexpr int kEstimateDelay = 200;

}  // namespace

// Members are built in the order the class declares them, whatever the order here, so the
// declarations must keep the model ahead of the parts built on it, and the layouts and geometry
// ahead of `lines`.
TextView::Impl::Impl(TextView* view)
    : q(view),
      layouts(model),
      textGeometry(model, layouts),
      painter(model),
      lines(model, layouts, textGeometry) {
    // Gives the layouts the edit code's own rule for where a cluster starts, so that both agree on
    // which positions lie inside one.
    layouts.setCharacterStart([](const textmodel::TextModel& text, std::size_t pos) {
        return textedit::ClusterAt(text, pos).start;
    });
    clock.start();
}

TextView::TextView(QWidget* parent)
    : QAbstractScrollArea(parent), d_(std::make_unique<Impl>(this)) {
    InstallAccessibility();
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    // Each key press then comes as its own event, rather than several merged into one with a
    // longer text.
    setAttribute(Qt::WA_KeyCompression, false);
    setAttribute(Qt::WA_MacShowFocusRect);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    viewport()->setBackgroundRole(QPalette::Base);
    // The lines paint the background they cover, and paint() the rest.
    viewport()->setAutoFillBackground(false);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setCursor(Qt::IBeamCursor);
    d_->installWheelScrolling();
    // Font, direction and width go in before the scroll bar is set, as its range comes from the
    // heights they lead to. The width is what both margins leave, and at least 1 for a viewport
    // narrower than them.
    d_->layouts.setFont(font());
    d_->layouts.setDefaultDirection(layoutDirection());
    d_->layouts.setWidth(std::max(1, viewport()->width() - 2 * kMargin));
    d_->syncScrollBar();
}

// Defined here because deleting d_ needs the complete Impl, which TextViewImpl.h provides.
TextView::~TextView() = default;

const textmodel::TextModel& TextView::model() const { return d_->model; }

QString TextView::text() const { return ToQString(d_->model.Text()); }

void TextView::setText(QStringView text) {
    textmodel::Units units(ToUnits(text));
    replaceText(std::move(units));
}

void TextView::replaceText(textmodel::Units&& text) {
    // The lambda refers to the caller's text and moves out of it, so replaceWhole() must run it
    // before returning and no more than once.
    d_->replaceWhole([this, &text] { return d_->model.ReplaceAll(std::move(text)); });
}

void TextView::replaceText(std::shared_ptr<const textmodel::Units> text) {
    d_->replaceWhole([this, &text] { return d_->model.ReplaceAll(std::move(text)); });
}

void TextView::applyInvolution(textmodel::Involution change,
                               textmodel::SurelyChanges surelyChanges) {
    d_->replaceWhole(
        [this, change, surelyChanges] { return d_->model.ApplyInvolution(change, surelyChanges); });
}

std::size_t TextView::cursorPosition() const { return d_->selection.position; }
std::size_t TextView::anchorPosition() const { return d_->selection.anchor; }
std::size_t TextView::selectionStart() const { return d_->selection.start(); }
std::size_t TextView::selectionEnd() const { return d_->selection.end(); }
bool TextView::hasSelection() const { return !d_->selection.empty(); }

QString TextView::selectedText() const {
    return d_->slice(d_->selection.start(), d_->selection.end());
}

void TextView::setCursorPosition(std::size_t position) {
    d_->goal.reset();
    d_->setCaret(Selection::Caret(position));
}

void TextView::setSelection(std::size_t anchor, std::size_t position) {
    d_->goal.reset();
    d_->setCaret({anchor, position});
}

void TextView::selectAll() {
    // Neither scrolls nor lays anything out: the caret goes to the end
    // wherever the view is.
    d_->apply(textedit::Run(Command::SelectAll, d_->state()), false);
}

void TextView::insertText(QStringView text) {
    // False leaves the view where it is, as in selectAll(); a caller who wants the caret in sight
    // calls ensureCursorVisible() afterwards.
    d_->apply(textedit::Paste(d_->state(), ToUnits(text)), false);
}

void TextView::replaceRange(std::size_t start, std::size_t end, QStringView text) {
    d_->apply(textedit::ReplaceRange(d_->state(), start, end, ToUnits(text)), false);
}

void TextView::deleteSelection() {
    if (d_->selection.empty()) return;
    d_->apply(textedit::DeleteSelection(d_->state()), false);
}

void TextView::cut() {
    if (d_->selection.empty()) return;
    // Copying comes first, as it reads the selection that the deletion removes. The deletion does
    // not scroll, so that is asked for separately.
    copy();
    deleteSelection();
    ensureCursorVisible();
}

void TextView::copy() {
    // With nothing selected the clipboard keeps what it held.
    if (d_->selection.empty()) return;
    QGuiApplication::clipboard()->setMimeData(
        createMimeData(d_->selection.start(), d_->selection.end()));
}

void TextView::paste() { d_->insertFromClipboard(QClipboard::Clipboard); }

// True steps back in the history, false forward.
void TextView::undo() { d_->stepHistory(true); }
void TextView::redo() { d_->stepHistory(false); }

void TextView::copyAll() {
    selectAll();
    // An empty text leaves the clipboard alone, though the selection has been set by then.
    if (d_->model.Empty()) return;
    QGuiApplication::clipboard()->setMimeData(createMimeData(0, d_->model.Size()));
}

// Returns a new object that the caller must own or pass on, as copy() does to the clipboard. Out
// of range or reversed bounds give an empty stretch: with size 10, a start of 12 and an end of 4
// both become 10. The start is bounded first because clamp needs its lower limit no higher than
// its upper.
QMimeData* TextView::createMimeData(std::size_t start, std::size_t end) const {
    const std::size_t size = d_->model.Size();
    start = std::min(start, size);
    end = std::clamp(end, start, size);
    // A copy holds just the stretch, so it starts at 0; a snapshot holds the whole text and needs
    // the real start. Exactly 65536 units are still copied.
    if (end - start <= kSmallCopy) {
        auto units = std::make_shared<const textmodel::Units>(d_->model.Substr(start, end - start));
        return new TextMimeData(std::move(units), 0, end - start);
    }
    return new TextMimeData(d_->model.Snapshot(), start, end - start);
}

QRect TextView::characterRect(std::size_t position) {
    position = std::min(position, d_->model.Size());
    return d_->geometry().characterRect(position, textedit::NextCluster(d_->model, position));
}

std::size_t TextView::positionAt(QPoint viewportPoint) { return d_->hitTest(viewportPoint); }

// The line's bounds count from its paragraph, so the paragraph's start is added: a line from 20 to
// 45 in a paragraph at 100 gives 120 and 145. Either pointer may be null when that bound is not
// wanted.
void TextView::visualLineBounds(std::size_t position, std::size_t* start, std::size_t* end) {
    position = std::min(position, d_->model.Size());
    const Line line = d_->geometry().lineOf(position);
    const std::size_t paragraphStart = d_->model.LineStart(line.paragraph);
    if (start != nullptr) *start = paragraphStart + line.start;
    if (end != nullptr) *end = paragraphStart + line.end;
}

void TextView::ensureCursorVisible() { d_->ensureVisible(d_->selection.position); }

std::size_t TextView::historySteps() const { return d_->model.HistorySteps(); }
std::size_t TextView::historyUnits() const { return d_->model.HistoryUnits(); }

std::uint64_t TextView::unitsLaidOut() const { return d_->layouts.unitsLaidOut(); }

void TextView::clearHistory() { d_->model.ClearHistory(); }

void TextView::setHistoryBudget(std::size_t units) { d_->model.SetHistoryBudget(units); }

bool TextView::event(QEvent* event) {
    switch (event->type()) {
        // Qt asks this before it tries shortcuts. Accepting makes the key arrive as an ordinary
        // press, so a window's shortcut on the same keys does not take it from the text.
        case QEvent::ShortcutOverride: {
            auto* key = static_cast<QKeyEvent*>(event);
            if (ReadKey(*key).claimed()) {
                key->accept();
                return true;
            }
            break;
        }
        case QEvent::KeyPress: {
            // Tab is typed, not a move to the next widget.
            auto* key = static_cast<QKeyEvent*>(event);
            // Only a bare Tab is caught; with Shift it goes on to the base class, which moves the
            // focus back.
            if (key->key() == Qt::Key_Tab && key->modifiers() == Qt::NoModifier) {
                keyPressEvent(key);
                return true;
            }
            break;
        }
        default:
            break;
    }
    return QAbstractScrollArea::event(event);
}

void TextView::paintEvent(QPaintEvent* event) { d_->paint(event); }

void TextView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    const qreal width = std::max(1, viewport()->width() - 2 * kMargin);
    // A change of height alone keeps the line breaks, so the layouts are left as they are and only
    // the scroll bar is brought up to date.
    if (width != d_->layouts.width()) {
        // What is on screen is laid out at once; the rest of the heights,
        // a pass over every paragraph, wait until the resizing stops.
        d_->layouts.setWidthEstimatingLater(width);
        d_->estimateTimer.start(kEstimateDelay, this);
    }
    d_->syncScrollBar();
    viewport()->update();
}

// The horizontal step is ignored, as lines wrap to the width and that bar is always off.
void TextView::scrollContentsBy(int, int dy) { d_->followScrollBar(dy); }

void TextView::keyPressEvent(QKeyEvent* event) {
    if (d_->handleKey(event)) {
        event->accept();
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

void TextView::mousePressEvent(QMouseEvent* event) { d_->mousePress(event); }

void TextView::mouseMoveEvent(QMouseEvent* event) { d_->mouseMove(event); }

void TextView::mouseReleaseEvent(QMouseEvent* event) { d_->mouseRelease(event); }

void TextView::mouseDoubleClickEvent(QMouseEvent* event) { d_->mouseDoubleClick(event); }

void TextView::contextMenuEvent(QContextMenuEvent* event) { d_->contextMenu(event); }

void TextView::focusInEvent(QFocusEvent* event) {
    d_->restartBlink();
    viewport()->update();
    QAbstractScrollArea::focusInEvent(event);
}

void TextView::focusOutEvent(QFocusEvent* event) {
    d_->blinkTimer.stop();
    // The last tick may have left the caret showing, and with the timer stopped nothing else would
    // hide it.
    d_->caretShown = false;
    viewport()->update();
    QAbstractScrollArea::focusOutEvent(event);
}

void TextView::inputMethodEvent(QInputMethodEvent* event) { d_->inputMethod(event); }

QVariant TextView::inputMethodQuery(Qt::InputMethodQuery query) const {
    // An empty answer means Impl leaves the query to the base class.
    if (std::optional<QVariant> answer = d_->inputMethodQuery(query)) return *answer;
    return QAbstractScrollArea::inputMethodQuery(query);
}

void TextView::dragEnterEvent(QDragEnterEvent* event) { d_->dragEnter(event); }

void TextView::dragMoveEvent(QDragMoveEvent* event) { d_->dragMove(event); }

void TextView::dragLeaveEvent(QDragLeaveEvent* event) { d_->dragLeave(event); }

void TextView::dropEvent(QDropEvent* event) { d_->drop(event); }

// Finds the timer by its id. A stopped QBasicTimer has id 0, which no running timer has, so idle
// ones match nothing.
void TextView::timerEvent(QTimerEvent* event) {
    if (event->timerId() == d_->blinkTimer.timerId()) {
        d_->caretShown = !d_->caretShown;
        // Repaints only around the caret, one pixel wider on each side.
        viewport()->update(d_->geometry().caretRect(d_->selection.position).adjusted(-1, 0, 1, 0));
    } else if (event->timerId() == d_->autoScrollTimer.timerId()) {
        d_->autoScroll();
    } else if (event->timerId() == d_->estimateTimer.timerId()) {
        // QBasicTimer repeats until stopped, so this timer and the triple click's are stopped at
        // their first tick. The new estimates change the total height, hence the scroll bar
        // follows them.
        d_->estimateTimer.stop();
        d_->layouts.refreshEstimates();
        d_->syncScrollBar();
        viewport()->update();
    } else if (event->timerId() == d_->tripleClickTimer.timerId()) {
        d_->tripleClickTimer.stop();
    } else {
        QAbstractScrollArea::timerEvent(event);
    }
}

void TextView::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    const QEvent::Type type = event->type();
    // Both changes can alter line breaks and heights, so the scroll bar is set after the layouts
    // have the new values.
    if (type == QEvent::FontChange) d_->layouts.setFont(font());
    if (type == QEvent::LayoutDirectionChange) d_->layouts.setDefaultDirection(layoutDirection());
    if (type == QEvent::FontChange || type == QEvent::LayoutDirectionChange) d_->syncScrollBar();
    // The painter keeps lines drawn in the old colours.
    if (type == QEvent::StyleChange || type == QEvent::PaletteChange) d_->painter.forget();
    if (type == QEvent::StyleChange) d_->restartBlink();
    // Activation needs only a repaint: the painter compares the colours each kept line was drawn
    // in and redraws those that differ.
    if (type == QEvent::FontChange || type == QEvent::LayoutDirectionChange ||
        type == QEvent::StyleChange || type == QEvent::PaletteChange ||
        type == QEvent::ActivationChange) {
        viewport()->update();
    }
}

}  // namespace textview
