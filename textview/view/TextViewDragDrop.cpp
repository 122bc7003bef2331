/*
 * Runs both ends of a text drag: the view offers its selection as a source and takes text dropped
 * on it. The source waits inside exec() while the drag runs, so a drop on this same view is
 * handled before exec() returns, and droppedInside carries that fact back. While text hovers,
 * dropPosition holds the place where it would land, and a leave or a drop clears it. The resulting
 * text changes go through apply().
 */
#include "textview/view/TextViewImpl.h"

#include <QDrag>
#include <QDropEvent>
#include <QMimeData>

namespace textview {

using textedit::Transaction;

void TextView::Impl::startDrag() {
    dragPending = false;
    const std::size_t start = selection.start();
    const std::size_t end = selection.end();
    auto* drag = new QDrag(q);
    drag->setMimeData(q->createMimeData(start, end));
    // Cleared before exec(), because drop() may set it while exec() is still running.
    droppedInside = false;
    const std::size_t sizeBefore = model.Size();
    const Qt::DropAction action = drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
    // A drop in this view has already made its own edit. If the size changed during the drag,
    // start and end may no longer mark the dragged text, so nothing is deleted.
    if (action == Qt::MoveAction && !droppedInside && model.Size() == sizeBefore && start < end) {
        // Moved to another program: the text goes from here.
        setCaret({start, end});
        apply(textedit::DeleteSelection(state()), true);
    }
}

void TextView::Impl::dragEnter(QDragEnterEvent* event) {
    if (!event->mimeData()->hasText()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    dropPosition = hitTest(event->position().toPoint());
    q->viewport()->update();
}

void TextView::Impl::dragMove(QDragMoveEvent* event) {
    if (!event->mimeData()->hasText()) {
        event->ignore();
        return;
    }
    const QPoint point = event->position().toPoint();
    dropPosition = hitTest(point);
    // Near the edges the text scrolls, so that a drop can reach any place.
    const int height = q->viewport()->height();
    const int edge = lineHeight();
    if (point.y() < edge) {
        scrollBy(-edge / 2);
    } else if (point.y() > height - edge) {
        scrollBy(edge / 2);
    }
    const bool inside = event->source() == q || event->source() == q->viewport();
    // Both ends stay open to a drop: with 5 to 9 selected, 6 to 8 are refused while 5 and 9 are
    // accepted.
    if (inside && !selection.empty() && *dropPosition > selection.start() &&
        *dropPosition < selection.end()) {
        event->ignore(QRect());  // not into itself
    } else {
        event->acceptProposedAction();
    }
    q->viewport()->update();
}

void TextView::Impl::dragLeave(QDragLeaveEvent* event) {
    dropPosition.reset();
    q->viewport()->update();
    event->accept();
}

void TextView::Impl::drop(QDropEvent* event) {
    dropPosition.reset();
    const QMimeData* data = event->mimeData();
    if (data == nullptr || !data->hasText()) {
        event->ignore();
        return;
    }
    const std::size_t at = hitTest(event->position().toPoint());
    const bool inside = event->source() == q || event->source() == q->viewport();
    if (inside && event->dropAction() == Qt::MoveAction && !selection.empty()) {
        droppedInside = true;
        event->acceptProposedAction();
        // One edit over the stretch from the selection to the drop point, so
        // that one Ctrl+Z takes the move back.
        const Transaction moved = textedit::MoveSelectionTo(state(), at);
        // apply() would have asked for a repaint; without it, this one takes away the drop caret.
        if (textedit::Idle(state(), moved)) {
            q->viewport()->update();
            return;
        }
        apply(moved, true);
        return;
    }
    const QString text = data->text();
    event->acceptProposedAction();
    // A copy within the view sets this too, so startDrag() deletes nothing whatever action exec()
    // reports.
    if (inside) droppedInside = true;
    // Paste works on the selection in state(), so the caret has to be at the drop point first.
    setCaret(Selection::Caret(at));
    apply(textedit::Paste(state(), ToUnits(text)), true);
    q->activateWindow();
    q->setFocus(Qt::OtherFocusReason);
}

}  // namespace textview
