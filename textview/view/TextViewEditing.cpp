/*
 * Changes the model and brings everything that depends on the text back in step. A command's edit
 * comes through apply(), undo and redo through stepHistory(), and a replacement of the whole text
 * through replaceWhole(). After a real change each path has followChange() update layouts,
 * geometry, assistive technology and the scroll bar, then settles the selection, and only then
 * emits textChanged. Text about to be removed has to be read before the model changes, because the
 * accessibility events that report it are sent afterwards.
 */
#include "textview/view/TextViewImpl.h"

#include <QAccessible>

#include <utility>

namespace textview {

using textedit::Transaction;
using textmodel::Change;
using textmodel::EditKind;

// Call this after the model has changed: the inserted text and the offsets are read from the new
// text. The removed text is gone by then, so it has to come from the caller; without it the events
// report an empty string.
void TextView::Impl::followChange(const Change& change, const std::optional<QString>& removedText) {
    layouts.applyChange(change);
    geometry().follow(change);
    if (QAccessible::isActive()) {
        if (change.whole) {
            QAccessibleTextUpdateEvent event(q, 0, removedText.value_or(QString()),
                                             WithLfLineBreaks(model.Text()));
            QAccessible::updateAccessibility(&event);
        } else {
            // The text before the change is the same before and after
            // it, and so is the change's offset.
            const int at = offset(change.position);
            const QString inserted =
                accessibleSlice(change.position, change.position + change.inserted);
            const QString removed = removedText.value_or(QString());
            // A replacement is told as one update, not as a removal and an insertion: two units
            // replaced by one at offset 4 give a single event at 4.
            if (change.removed > 0 && change.inserted > 0) {
                QAccessibleTextUpdateEvent event(q, at, removed, inserted);
                QAccessible::updateAccessibility(&event);
            } else if (change.removed > 0) {
                QAccessibleTextRemoveEvent event(q, at, removed);
                QAccessible::updateAccessibility(&event);
            } else {
                QAccessibleTextInsertEvent event(q, at, inserted);
                QAccessible::updateAccessibility(&event);
            }
        }
    }
    syncScrollBar();
    q->viewport()->update();
}

void TextView::Impl::apply(Transaction done, bool reveal) {
    Selection after = done.selection;
    bool typing = false;
    bool changed = false;
    if (done.edit) {
        textedit::Edit& e = *done.edit;
        const std::size_t count = e.end - e.start;
        // Taken before e.text is moved from, for the comparison with what the model did.
        const std::size_t inserted = e.text.size();
        typing = e.kind != EditKind::Other;
        std::optional<QString> removedText;
        // Read while e.start and e.end still mark the text that is about to go.
        if (QAccessible::isActive()) removedText = accessibleSlice(e.start, e.end);
        const Change change =
            model.ReplaceTakingOver(e.start, count, std::move(e.text), e.kind, clock.elapsed());
        changed = change.removed != 0 || change.inserted != 0;
        if (changed) {
            // If a two-unit line break sits at 4 and 5, and a request to delete 5 to 6 comes back
            // as position 4 with 2 removed, the caret goes to 4 + 0 = 4 and not where the command
            // put it.
            const bool asAsked = change.position == e.start && change.removed == count &&
                                 change.inserted == inserted;
            // The model took a whole line break the range split: say
            // nothing wrong, and put the caret after what went in.
            if (!asAsked) {
                removedText.reset();
                after = Selection::Caret(change.position + change.inserted);
            }
            followChange(change, removedText);
        }
    }
    // Reached without an edit too, so commands that only move the caret end here. The goal is set
    // after setCaret(), so that the command's own value is the one that stays.
    setCaret(after, typing);
    goal = done.goal;
    if (changed) emit q->textChanged();
    if (reveal) q->ensureCursorVisible();
}

void TextView::Impl::afterWholeChange(const Change& change, std::optional<QString> oldText) {
    followChange(change, oldText);
    const Selection old = selection;
    // The selection is set directly and not through setCaret(), so the cursor event and the
    // signals below are sent by hand, and only for what really moved.
    selection = {stop(selection.anchor), stop(selection.position)};
    const bool moved = selection.position != old.position;
    const bool selectionMoved = selection.anchor != old.anchor || moved;
    syncScrollBar();
    emit q->textChanged();
    if (moved) {
        if (QAccessible::isActive()) {
            QAccessibleTextCursorEvent event(q, offset(selection.position));
            QAccessible::updateAccessibility(&event);
        }
        emit q->cursorPositionChanged();
    }
    if (selectionMoved) emit q->selectionChanged();
    if (q->hasFocus()) q->updateMicroFocus();
}

std::optional<QString> TextView::Impl::textForAccessibility() const {
    if (!QAccessible::isActive()) return std::nullopt;
    return WithLfLineBreaks(model.Text());
}

void TextView::Impl::replaceWhole(const std::function<Change()>& change) {
    // Copied before change() runs, as the model no longer has the old text afterwards.
    std::optional<QString> oldText = textForAccessibility();
    const Change done = change();
    if (done.removed == 0 && done.inserted == 0) return;
    afterWholeChange(done, std::move(oldText));
}

void TextView::Impl::stepHistory(bool back) {
    if (back ? !model.CanUndo() : !model.CanRedo()) return;
    // What the step will take out is read before it goes, without a
    // snapshot: one would make the step copy the whole text.
    std::optional<QString> removed;
    if (QAccessible::isActive()) {
        const Change next = back ? model.NextUndo() : model.NextRedo();
        // A whole-text step takes out everything, so the range is 0 to Size() whatever its own
        // numbers say.
        const std::size_t start = next.whole ? 0 : next.position;
        const std::size_t count = next.whole ? model.Size() : next.removed;
        removed = accessibleSlice(start, start + count);
    }
    const Change change = back ? model.Undo() : model.Redo();
    if (change.removed == 0 && change.inserted == 0 && !change.whole) return;
    if (change.whole) {
        afterWholeChange(change, std::move(removed));
    } else {
        followChange(change, removed);
        // An undo that puts 3 units back at 10 leaves the caret at 13; a step that only removes
        // leaves it where the text was.
        setCaret(Selection::Caret(change.position + change.inserted));
        emit q->textChanged();
        // What was put back is shown; a whole-text step keeps the view
        // instead, like the change it takes back.
        q->ensureCursorVisible();
    }
    goal.reset();
}

}  // namespace textview
