#include "ui/widgets/DoubleClickRadioButton.h"

#include <QMouseEvent>

DoubleClickRadioButton::DoubleClickRadioButton(QWidget* parent) : QRadioButton(parent) {}

void DoubleClickRadioButton::mouseDoubleClickEvent(QMouseEvent* event) {
    // The base class turns the second click into a press, so the button still
    // checks itself as on a single click.
    QRadioButton::mouseDoubleClickEvent(event);
    // The toolkit's hit area is the indicator and the text; the double-click
    // belongs to the whole control, blank space after the text included.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        // Outside the hit area the base class passed the press on to the
        // container; the double-click is this control's all the same.
        event->accept();
        emit doubleClicked();
    }
}
