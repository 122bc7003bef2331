#pragma once

#include <QRadioButton>

// A radio button that also reports a double-click with the left mouse button
// anywhere on the control, after the ordinary press that the second click of
// the pair makes. Single clicks keep the toolkit's own hit area.
class DoubleClickRadioButton : public QRadioButton {
    Q_OBJECT
public:
    explicit DoubleClickRadioButton(QWidget* parent = nullptr);

signals:
    void doubleClicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};
