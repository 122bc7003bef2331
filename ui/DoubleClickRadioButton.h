#pragma once

#include <QRadioButton>

// A radio button that also reports a double-click with the left mouse button,
// after the ordinary press that the second click of the pair makes.
class DoubleClickRadioButton : public QRadioButton {
    Q_OBJECT
public:
    explicit DoubleClickRadioButton(QWidget* parent = nullptr);

signals:
    void doubleClicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};
