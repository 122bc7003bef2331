#include "DoubleClickRadioButton.h"

#include <QMouseEvent>

DoubleClickRadioButton::DoubleClickRadioButton(QWidget* parent) : QRadioButton(parent) {}

void DoubleClickRadioButton::mouseDoubleClickEvent(QMouseEvent* event) {
    // The base class turns the second click into a press, so the button still
    // checks itself as on a single click.
    QRadioButton::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton && hitButton(event->position().toPoint())) {
        emit doubleClicked();
    }
}
