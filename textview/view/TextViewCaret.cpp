/*
 * Stores a new caret and selection and passes the change on to whatever follows them. setCaret()
 * settles the positions, restarts the blink and asks for a repaint, then tells accessibility, the
 * primary selection, the input method and finally the signals' listeners. All of them find the new
 * selection already stored.
 */
#include "textview/view/TextViewImpl.h"

#include <QAccessible>
#include <QClipboard>
#include <QGuiApplication>
#include <QStyleHints>

namespace textview {

void TextView::Impl::setCaret(Selection wanted, bool typing) {
    wanted = {stop(wanted.anchor), stop(wanted.position)};
    const Selection old = selection;
    const bool moved = wanted.position != old.position;
    selection = wanted;
    // Only the ends count, not the direction: going from anchor 2, position 5 to anchor 5,
    // position 2 moves the caret but leaves the selection unchanged.
    const bool selectionChanged =
        (!old.empty() || !selection.empty()) &&
        (old.start() != selection.start() || old.end() != selection.end());
    if (!typing) model.BreakTypingGroup();
    restartBlink();
    q->viewport()->update();
    // The caret first, as Qt's own text boxes tell it: a screen reader
    // reads what the caret moved over by the selection it then hears of.
    if (moved && QAccessible::isActive()) {
        QAccessibleTextCursorEvent event(q, offset(selection.position));
        QAccessible::updateAccessibility(&event);
    }
    if (selectionChanged) {
        updatePrimarySelection();
        if (QAccessible::isActive()) {
            QAccessibleTextSelectionEvent event(q, offset(selection.start()),
                                                offset(selection.end()));
            event.setCursorPosition(offset(selection.position));
            QAccessible::updateAccessibility(&event);
        }
    }
    if (moved || selectionChanged) {
        if (q->hasFocus()) q->updateMicroFocus();
    }
    if (moved) emit q->cursorPositionChanged();
    if (selectionChanged) emit q->selectionChanged();
}

void TextView::Impl::updatePrimarySelection() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    // A selection that becomes empty leaves the primary selection as it was.
    if (selection.empty() || !clipboard->supportsSelection()) return;
    clipboard->setMimeData(q->createMimeData(selection.start(), selection.end()),
                           QClipboard::Selection);
}

void TextView::Impl::restartBlink() {
    caretShown = true;
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    if (q->hasFocus() && flash > 0) {
        // The flash time covers a whole cycle, shown and hidden, so 1000 ms gives a tick every 500
        // ms.
        blinkTimer.start(flash / 2, q);
    } else {
        blinkTimer.stop();
    }
}

}  // namespace textview
