#pragma once

#include <QWidget>

class QStyleOptionSlider;

// A horizontal slider of 32-bit floats, as the design's sliders are: with a step
// of 0 it holds any value of its range, else only minimum + k * step. It emits
// valueChanged on every change, from the user or code (docs/window.md).
class FloatSlider : public QWidget {
    Q_OBJECT
    Q_PROPERTY(float minimum READ minimum WRITE setMinimum)
    Q_PROPERTY(float maximum READ maximum WRITE setMaximum)
    Q_PROPERTY(float step READ step WRITE setStep)
    Q_PROPERTY(float value READ value WRITE setValue NOTIFY valueChanged USER true)
public:
    explicit FloatSlider(QWidget* parent = nullptr);

    [[nodiscard]] float minimum() const { return minimum_; }
    [[nodiscard]] float maximum() const { return maximum_; }
    [[nodiscard]] float step() const { return step_; }
    [[nodiscard]] float value() const { return value_; }

    // A maximum below the minimum is raised to it (and a minimum above the
    // maximum lowers nothing: the maximum follows it up). The value is pulled
    // back into the range and onto the step.
    void setMinimum(float minimum);
    void setMaximum(float maximum);
    void setStep(float step);  // 0 or less: no step
    void setValue(float value);

    // The amount one arrow key moves the value: the step, or a hundredth of
    // the range when there is none.
    [[nodiscard]] float singleStep() const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

signals:
    void valueChanged(float value);

protected:
    void paintEvent(QPaintEvent* event) override;
    // Dragging the handle, and its hover look.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    // Steps of the value.
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    [[nodiscard]] float constrain(float value) const;
    void reconstrain();
    // Tells the listeners, then assistive technology, of the new value.
    void announceValue();
    void initStyleOption(QStyleOptionSlider* option) const;
    [[nodiscard]] QRect handleRect() const;
    // The value whose handle would have its left edge at the x given.
    [[nodiscard]] float valueAtHandleLeft(int x) const;

    float minimum_ = 0.0F;
    float maximum_ = 100.0F;
    float step_ = 0.0F;
    float value_ = 0.0F;
    bool dragging_ = false;
    int dragOffset_ = 0;  // from the handle's left edge to the mouse
    bool hoverHandle_ = false;
};
