/*
 * Keeps a float in a range and on a step, and borrows the style's integer slider for its looks and
 * geometry. Mouse, keys, wheel and screen readers change the value through setValue, which
 * constrains it and announces it if it changed; the range and step setters go through reconstrain
 * instead. Painting, hit-testing and dragging start from the option that initStyleOption fills, so
 * the handle is grabbed where it is drawn.
 */
#include "ui/widgets/FloatSlider.h"

#include <QAccessibleValueChangeEvent>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <utility>

#include "ui/widgets/AccessibleFactory.h"

namespace {

// The styles draw an integer slider; the float value is shown on a scale fine
// enough that the handle lands on the nearest pixel for any sensible width.
constexpr int kScale = 100000;

// Qt describes its own sliders to assistive technology; a FloatSlider is no
// QSlider, so it describes itself.
class AccessibleFloatSlider : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit AccessibleFloatSlider(FloatSlider* slider)
        : QAccessibleWidget(slider, QAccessible::Slider) {}

    // The cast matters: the caller gets a bare void pointer and reads it as the value interface,
    // which is the second base and need not lie at the start of the object.
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface) {
            return static_cast<QAccessibleValueInterface*>(this);
        }
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Value) return QString::number(slider()->value());
        return QAccessibleWidget::text(kind);
    }

    QVariant currentValue() const override { return slider()->value(); }
    // A screen reader is one more way for the user to move the slider, and
    // the user cannot move a disabled one.
    void setCurrentValue(const QVariant& value) override {
        // toFloat gives 0 for a variant it cannot convert, so the flag keeps such a request from
        // sending the slider to 0.
        bool number = false;
        const float v = value.toFloat(&number);
        if (number && slider()->isEnabled()) slider()->setValue(v);
    }
    QVariant maximumValue() const override { return slider()->maximum(); }
    QVariant minimumValue() const override { return slider()->minimum(); }
    // 0 when there is no step: any value between the ends may be set.
    QVariant minimumStepSize() const override { return slider()->step(); }

private:
    FloatSlider* slider() const { return static_cast<FloatSlider*>(widget()); }
};

QAccessibleInterface* MakeAccessible(FloatSlider* slider) {
    return new AccessibleFloatSlider(slider);
}

}  // namespace

FloatSlider::FloatSlider(QWidget* parent) : QWidget(parent) {
    InstallAccessibleFactory<FloatSlider, MakeAccessible>();
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_Hover);
    // Without tracking, Qt sends moves only while a button is held, and mouseMoveEvent could not
    // notice the mouse passing over the handle.
    setMouseTracking(true);
}

void FloatSlider::setMinimum(float minimum) {
    if (std::isnan(minimum)) return;
    minimum_ = minimum;
    // The other end gives way before the value is constrained, since std::clamp needs its bounds
    // in order. With a range of 0 to 100, a minimum of 150 makes both ends 150 and takes the value
    // there.
    maximum_ = std::max(maximum_, minimum_);
    reconstrain();
}

void FloatSlider::setMaximum(float maximum) {
    if (std::isnan(maximum)) return;
    maximum_ = maximum;
    // The end set last wins here too: with 0 to 100, a maximum of -20 takes the minimum down to
    // -20 as well.
    minimum_ = std::min(minimum_, maximum_);
    reconstrain();
}

void FloatSlider::setStep(float step) {
    // NaN and negative steps are stored as 0, so the rest of the code need only test for a step
    // above 0.
    step_ = std::isnan(step) || step <= 0.0F ? 0.0F : step;
    reconstrain();
}

void FloatSlider::setValue(float value) {
    if (std::isnan(value)) return;
    const float constrained = constrain(value);
    // Compared after constraining: with a step of 10 and a value of 50, a request for 52 comes
    // back as 50 and emits nothing. This also stops two widgets that set each other's value from
    // going round forever once the value settles.
    if (constrained == value_) return;
    value_ = constrained;
    update();
    announceValue();
}

void FloatSlider::announceValue() {
    emit valueChanged(value_);
    // After the listeners, so that a screen reader asking at once finds the
    // hint that goes with the new value.
    QAccessibleValueChangeEvent event(this, value_);
    QAccessible::updateAccessibility(&event);
}

void FloatSlider::reconstrain() {
    const float constrained = constrain(value_);
    if (constrained != value_) {
        value_ = constrained;
        announceValue();
    }
    // Needed even when the value stands, since its place depends on the range: 50 is halfway along
    // 0 to 100 but a quarter of the way along 0 to 200.
    update();
}

float FloatSlider::constrain(float value) const {
    float v = std::clamp(value, minimum_, maximum_);
    if (step_ > 0.0F) {
        // Steps count from the minimum, not from zero, and in double to keep rounding errors
        // small. With minimum 1, maximum 11 and step 4, 8 is 1.75 steps, rounds to 2 and gives 9;
        // 11 is 2.5 steps, rounds to 3 and gives 13, which the loop below takes back to 9. So the
        // maximum itself may be out of reach.
        const double steps = std::round((double{v} - minimum_) / step_);
        v = static_cast<float>(minimum_ + steps * step_);
        // A last step that overshoots the maximum is taken back.
        while (v > maximum_) v = static_cast<float>(double{v} - step_);
        v = std::max(v, minimum_);
    }
    return v;
}

float FloatSlider::singleStep() const {
    return step_ > 0.0F ? step_ : (maximum_ - minimum_) / 100.0F;
}

void FloatSlider::initStyleOption(QStyleOptionSlider* option) const {
    option->initFrom(this);
    option->subControls = QStyle::SC_SliderGroove | QStyle::SC_SliderHandle;
    option->orientation = Qt::Horizontal;
    option->minimum = 0;
    option->maximum = kScale;
    const double span = double{maximum_} - minimum_;
    // The style sees a place on 0 to kScale, never the float: 25 in a range of 0 to 100 becomes
    // 25000. An empty range would divide by zero, so its handle rests at the start.
    const int position =
        span > 0.0 ? static_cast<int>(std::lround((value_ - minimum_) / span * kScale)) : 0;
    option->sliderPosition = position;
    option->sliderValue = position;
    option->singleStep = 1;
    option->pageStep = kScale / 10;
    option->tickPosition = QSlider::NoTicks;
    // Right to left, the minimum is at the right end; valueAtHandleLeft reads this same flag to
    // turn its fraction round.
    option->upsideDown = layoutDirection() == Qt::RightToLeft;
    option->direction = layoutDirection();
    if (dragging_) {
        option->activeSubControls = QStyle::SC_SliderHandle;
        option->state |= QStyle::State_Sunken;
    } else if (hoverHandle_) {
        option->activeSubControls = QStyle::SC_SliderHandle;
    } else {
        option->activeSubControls = QStyle::SC_None;
    }
}

QRect FloatSlider::handleRect() const {
    QStyleOptionSlider option;
    initStyleOption(&option);
    return style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
}

float FloatSlider::valueAtHandleLeft(int x) const {
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect groove =
        style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
    const QRect handle =
        style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    // The handle's left edge can travel the groove's width less its own. With a groove of 100
    // starting at 0 and a handle of 20, travel is 80, so x 40 is half the range. The clamp holds a
    // drag past either end at that end. The result is not on the step yet; setValue sees to that.
    const int travel = groove.width() - handle.width();
    if (travel <= 0) return minimum_;
    double fraction = std::clamp(double(x - groove.x()) / travel, 0.0, 1.0);
    if (option.upsideDown) fraction = 1.0 - fraction;
    return static_cast<float>(minimum_ + fraction * (double{maximum_} - minimum_));
}

QSize FloatSlider::sizeHint() const {
    QStyleOptionSlider option;
    initStyleOption(&option);
    const int thickness = style()->pixelMetric(QStyle::PM_SliderThickness, &option, this);
    return style()->sizeFromContents(QStyle::CT_Slider, &option, QSize(84, thickness), this);
}

QSize FloatSlider::minimumSizeHint() const {
    QSize size = sizeHint();
    QStyleOptionSlider option;
    initStyleOption(&option);
    // Only the width gives way, down to the length of the handle; the height stays that of
    // sizeHint.
    size.setWidth(style()->pixelMetric(QStyle::PM_SliderLength, &option, this));
    return size;
}

void FloatSlider::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    QStyleOptionSlider option;
    initStyleOption(&option);
    style()->drawComplexControl(QStyle::CC_Slider, &option, &painter, this);
}

void FloatSlider::mousePressEvent(QMouseEvent* event) {
    // With an empty range there is nothing to drag, so the press is left to the parent.
    if (event->button() != Qt::LeftButton || maximum_ <= minimum_) {
        event->ignore();
        return;
    }
    event->accept();
    const int x = event->position().toPoint().x();
    QRect handle = handleRect();
    if (!handle.contains(event->position().toPoint())) {
        // A press beside the handle moves the handle's middle under the mouse,
        // then drags it from there.
        setValue(valueAtHandleLeft(x - handle.width() / 2));
        // Read again because setValue has moved the handle. A step or the end of the groove may
        // keep its middle from the mouse, and an offset taken from the old place would make the
        // first move jump.
        handle = handleRect();
    }
    dragOffset_ = x - handle.x();
    dragging_ = true;
    update();
}

void FloatSlider::mouseMoveEvent(QMouseEvent* event) {
    if (dragging_) {
        // Keeps the grabbed point under the mouse: grabbed 6 pixels in, a mouse at 150 asks for a
        // left edge at 144.
        setValue(valueAtHandleLeft(event->position().toPoint().x() - dragOffset_));
        return;
    }
    const bool over = handleRect().contains(event->position().toPoint());
    if (over != hoverHandle_) {
        hoverHandle_ = over;
        update();
    }
}

void FloatSlider::mouseReleaseEvent(QMouseEvent* event) {
    // Letting go of another button during a drag does not end it.
    if (!dragging_ || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    dragging_ = false;
    update();
}

void FloatSlider::leaveEvent(QEvent* event) {
    hoverHandle_ = false;
    update();
    QWidget::leaveEvent(event);
}

void FloatSlider::keyPressEvent(QKeyEvent* event) {
    // Page keys move a tenth of the range, in whole steps when there is a step.
    const float single = singleStep();
    const float range = maximum_ - minimum_;
    // With a range of 100 and a step of 3, a tenth is 3.3 steps, rounded to 3, so a page is 9.
    // With a step of 30 it rounds to 0, and the floor of one step keeps the page keys working.
    const float page =
        step_ > 0.0F ? step_ * std::max(1.0F, std::round(range / step_ / 10.0F)) : range / 10.0F;
    const bool reversed = layoutDirection() == Qt::RightToLeft;
    // Where each key takes the value; Left and Right follow the reading direction.
    const std::pair<int, float> moves[] = {
        {Qt::Key_Left, value_ + (reversed ? single : -single)},
        {Qt::Key_Right, value_ + (reversed ? -single : single)},
        {Qt::Key_Down, value_ - single},
        {Qt::Key_Up, value_ + single},
        {Qt::Key_PageDown, value_ - page},
        {Qt::Key_PageUp, value_ + page},
        {Qt::Key_Home, minimum_},
        {Qt::Key_End, maximum_},
    };
    for (const auto& [key, value] : moves) {
        if (event->key() == key) {
            // Targets beyond the ends are left to setValue to pull back. The key is accepted even
            // if the value stays put, so that an arrow pressed at the end does not go on to the
            // parent.
            setValue(value);
            event->accept();
            return;
        }
    }
    event->ignore();
}

void FloatSlider::wheelEvent(QWheelEvent* event) {
    const QPoint delta = event->angleDelta();
    // The axis that moved further decides, and a notch is 120 units: a vertical delta of 240 moves
    // the value up two single steps.
    const int notches = (std::abs(delta.y()) >= std::abs(delta.x()) ? delta.y() : -delta.x()) / 120;
    if (notches == 0) {
        event->ignore();
        return;
    }
    setValue(value_ + static_cast<float>(notches) * singleStep());
    event->accept();
}
