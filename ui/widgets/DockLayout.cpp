/*
 * Places widgets along the edges of a parent and in the space left over, and separately limits
 * which parts of a container take the mouse. The layout goes through its entries in the order they
 * were added: each edge item cuts a strip off the remaining area, then Client items fill what is
 * left and Contents items the whole rect. ChildrenTakeTheMouse watches a container and its child
 * widgets through an event filter and rebuilds the container's mask from the visible children,
 * passing each change up to an enclosing container that has such an object too.
 */
#include "ui/widgets/DockLayout.h"

#include <QChildEvent>
#include <QEvent>
#include <QRegion>
#include <QWidget>
#include <QWidgetItem>

#include <algorithm>

DockLayout::DockLayout(QWidget* parent) : QLayout(parent) {
    setContentsMargins(0, 0, 0, 0);
    setSpacing(0);
}

// The layout owns its items but not the widgets in them, which belong to their parent widget. An
// item handed out by takeAt() has left the list and is the caller's to delete.
DockLayout::~DockLayout() {
    for (const Entry& entry : entries_) delete entry.item;
}

void DockLayout::addWidget(QWidget* widget, Dock dock, QMargins margins) {
    addChildWidget(widget);
    entries_.append({new QWidgetItem(widget), dock, margins});
    invalidate();
}

void DockLayout::addItem(QLayoutItem* item) { entries_.append({item, Dock::Client, {}}); }

int DockLayout::count() const { return static_cast<int>(entries_.size()); }

QLayoutItem* DockLayout::itemAt(int index) const {
    return index >= 0 && index < entries_.size() ? entries_[index].item : nullptr;
}

QLayoutItem* DockLayout::takeAt(int index) {
    if (index < 0 || index >= entries_.size()) return nullptr;
    return entries_.takeAt(index).item;
}

namespace {

// A rect shrunk by margins that never turns inside out when the parent gets
// smaller than the margins.
QRect Inset(const QRect& rect, const QMargins& m) {
    // A rect 10 wide with margins of 8 on both sides gets width 0, not -6.
    return {rect.left() + m.left(), rect.top() + m.top(),
            std::max(0, rect.width() - m.left() - m.right()),
            std::max(0, rect.height() - m.top() - m.bottom())};
}

}  // namespace

// The smallest parent that shows every edge item at its thickness and every
// other item at its own minimum (or preferred) size.
QSize DockLayout::requiredSize(bool minimum) const {
    int edgeWidth = 0;   // taken across by Left and Right items
    int edgeHeight = 0;  // taken down by Top and Bottom items
    QSize inner(0, 0);   // what the Client items need
    QSize whole(0, 0);   // what the Top/Bottom items need across, Left/Right down, Contents both
    for (const Entry& entry : entries_) {
        // The item of a hidden widget counts as empty, so it claims no room here and gets no strip
        // in setGeometry().
        if (entry.item->isEmpty()) continue;
        const QSize own = minimum ? entry.item->minimumSize() : entry.item->sizeHint();
        const int h = entry.margins.left() + entry.margins.right();
        const int v = entry.margins.top() + entry.margins.bottom();
        const QWidget* widget = entry.item->widget();
        switch (entry.dock) {
            case Dock::Top:
            case Dock::Bottom:
                // The thickness of an edge widget is its current height, not its hint, since
                // setGeometry() keeps that height too.
                edgeHeight += v + (widget ? widget->height() : own.height());
                whole.setWidth(std::max(whole.width(), own.width() + h));
                break;
            case Dock::Left:
            case Dock::Right:
                edgeWidth += h + (widget ? widget->width() : own.width());
                whole.setHeight(std::max(whole.height(), own.height() + v));
                break;
            case Dock::Client:
                // Client items all get the same area, so the largest counts rather than the sum.
                inner = inner.expandedTo(own + QSize(h, v));
                break;
            case Dock::Contents:
                whole = whole.expandedTo(own + QSize(h, v));
                break;
        }
    }
    // With a Top item 30 high that needs 300 across, a Left item 50 wide and a Client of 200 by
    // 100, the inner part comes to 250 by 130 and the result to 300 by 130.
    return whole.expandedTo(inner + QSize(edgeWidth, edgeHeight));
}

QSize DockLayout::sizeHint() const { return requiredSize(false); }

QSize DockLayout::minimumSize() const { return requiredSize(true); }

// The order of adding decides who gets the corners. In a rect of 200 by 100, a Top item 30 high
// added before a Left one spans all 200, and the Left one gets the 70 below it; added after a Left
// item 50 wide, it starts at x 50 instead.
void DockLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    QRect area = rect;
    // Edge items first, in the order they were added; then what is left.
    for (const Entry& entry : entries_) {
        QWidget* widget = entry.item->widget();
        if (entry.item->isEmpty() || !widget) continue;
        const QMargins& m = entry.margins;
        switch (entry.dock) {
            case Dock::Top: {
                const int height = widget->height();
                widget->setGeometry(area.left() + m.left(), area.top() + m.top(),
                                    std::max(0, area.width() - m.left() - m.right()), height);
                // Only the top edge moves, so the area shrinks. When the strips need more than the
                // parent has, its size goes negative, which is why the sizes taken from it are
                // held at 0 or more.
                area.setTop(area.top() + m.top() + height + m.bottom());
                break;
            }
            case Dock::Bottom: {
                const int height = widget->height();
                // QRect's bottom() is the last row inside, hence the 1: with bottom 99, height 20
                // and no margins the widget starts at 80 and the area then ends at 79. The Right
                // case does the same with right().
                widget->setGeometry(area.left() + m.left(), area.bottom() + 1 - m.bottom() - height,
                                    std::max(0, area.width() - m.left() - m.right()), height);
                area.setBottom(area.bottom() - m.bottom() - height - m.top());
                break;
            }
            case Dock::Left: {
                const int width = widget->width();
                widget->setGeometry(area.left() + m.left(), area.top() + m.top(), width,
                                    std::max(0, area.height() - m.top() - m.bottom()));
                area.setLeft(area.left() + m.left() + width + m.right());
                break;
            }
            case Dock::Right: {
                const int width = widget->width();
                widget->setGeometry(area.right() + 1 - m.right() - width, area.top() + m.top(),
                                    width, std::max(0, area.height() - m.top() - m.bottom()));
                area.setRight(area.right() - m.right() - width - m.left());
                break;
            }
            case Dock::Client:
            case Dock::Contents:
                break;
        }
    }
    for (const Entry& entry : entries_) {
        QWidget* widget = entry.item->widget();
        if (entry.item->isEmpty() || !widget) continue;
        if (entry.dock == Dock::Client) {
            widget->setGeometry(Inset(area, entry.margins));
        } else if (entry.dock == Dock::Contents) {
            widget->setGeometry(Inset(rect, entry.margins));
        }
    }
}

// Being a child of the container ties this object's lifetime to it and lets of() find it. Children
// already there are followed by hand, since ChildAdded comes only for later ones.
ChildrenTakeTheMouse::ChildrenTakeTheMouse(QWidget* container)
    : QObject(container), container_(container) {
    container_->installEventFilter(this);
    for (QObject* child : container_->children()) follow(child);
    updateMask();
}

void ChildrenTakeTheMouse::follow(QObject* child) {
    if (child->isWidgetType()) child->installEventFilter(this);
}

bool ChildrenTakeTheMouse::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::ChildAdded:
            // The new child may still be under construction, so it is only followed here; it
            // enters the mask on a later update, such as when it is shown.
            if (watched == container_) follow(static_cast<QChildEvent*>(event)->child());
            break;
        case QEvent::ChildRemoved:
            if (watched == container_) updateMask();
            break;
        case QEvent::Move:
        case QEvent::Resize:
        // These two arrive even while the container itself is hidden, matching the isVisibleTo()
        // test in updateMask(), so the mask is right before the container appears.
        case QEvent::ShowToParent:
        case QEvent::HideToParent:
            // A child that has moved to another parent keeps this filter, so its parent is
            // checked. The container's own moves do not matter, as the mask is in its own
            // coordinates.
            if (watched != container_ && watched->parent() == container_) updateMask();
            break;
        default:
            break;
    }
    return false;
}

// Null is accepted because updateMask() passes the container's parent, which a top-level container
// lacks.
ChildrenTakeTheMouse* ChildrenTakeTheMouse::of(const QWidget* widget) {
    if (widget == nullptr) return nullptr;
    return widget->findChild<ChildrenTakeTheMouse*>(QString(), Qt::FindDirectChildrenOnly);
}

void ChildrenTakeTheMouse::updateMask() {
    QRegion taken;
    for (const QObject* child : container_->children()) {
        if (!child->isWidgetType()) continue;
        const auto* widget = static_cast<const QWidget*>(child);
        if (!widget->isVisibleTo(container_)) continue;
        if (of(widget) != nullptr) {
            // A nested container counts only for what its own children take, moved into this one's
            // coordinates: a mask of 20 by 20 at its origin, in a child at (100, 50), adds that
            // square at (100, 50). With an empty mask it adds nothing, where its geometry would
            // block the whole area.
            taken += widget->mask().intersected(widget->rect()).translated(widget->pos());
        } else {
            taken += widget->geometry();
        }
    }
    const bool transparent = taken.isEmpty();
    // Both the attribute and the mask must already match. Returning here also spares the outer
    // containers, whose masks depend on this one only through its mask.
    if (transparent == container_->testAttribute(Qt::WA_TransparentForMouseEvents) &&
        taken == container_->mask()) {
        return;
    }
    // An empty mask is no mask at all, which would take every click.
    container_->setAttribute(Qt::WA_TransparentForMouseEvents, transparent);
    if (transparent) {
        container_->clearMask();
    } else {
        container_->setMask(taken);
    }
    // A container holding this one takes what this one takes.
    if (ChildrenTakeTheMouse* outer = of(container_->parentWidget())) outer->updateMask();
}
