/*
 * Lets QLabel handle the double-click first, then emits doubleClicked for the left button alone.
 */
#include "ui/widgets/DoubleClickLabel.h"

#include <QMouseEvent>

DoubleClickLabel::DoubleClickLabel(QWidget* parent) : QLabel(parent) {}

void DoubleClickLabel::mouseDoubleClickEvent(QMouseEvent* event) {
    QLabel::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton) emit doubleClicked();
}
