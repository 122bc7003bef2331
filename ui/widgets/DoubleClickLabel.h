#pragma once

#include <QLabel>

// A label that reports a double-click with the left mouse button. A disabled
// label gets no mouse events from Qt, so it reports nothing.
class DoubleClickLabel : public QLabel {
    Q_OBJECT
public:
    explicit DoubleClickLabel(QWidget* parent = nullptr);

signals:
    void doubleClicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};
