#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>

#include <cmath>
#include <limits>

#include "ui/widgets/FloatSlider.h"

// The bias slider must hold any real value (the hints and the engine see
// 12.5, not 12 or 13), the max-same-case slider only whole steps; both report
// every change, from code or user, and never a non-change.
class FloatSliderTest : public QObject {
    Q_OBJECT

private slots:
    void holdsValuesWithinItsRange_data();
    void holdsValuesWithinItsRange();
    void signalsEveryChangeAndNothingElse();
    void rangeChangesPullTheValueIn();
    void userSteps_data();
    void userSteps();
    void mouseMovesTheValue();
    void disabledSliderIgnoresTheUser();
};

void FloatSliderTest::holdsValuesWithinItsRange_data() {
    QTest::addColumn<float>("step");
    QTest::addColumn<float>("given");
    QTest::addColumn<float>("held");

    // The bias slider: 0 to 100, no step.
    QTest::newRow("half") << 0.0F << 12.5F << 12.5F;
    QTest::newRow("tenth") << 0.0F << 0.1F << 0.1F;
    QTest::newRow("just below the top") << 0.0F << 99.5F << 99.5F;
    QTest::newRow("below the range") << 0.0F << -3.0F << 0.0F;
    QTest::newRow("above the range") << 0.0F << 250.0F << 100.0F;
    QTest::newRow("infinite") << 0.0F << std::numeric_limits<float>::infinity() << 100.0F;
    // The same range with a step of 10.
    QTest::newRow("on a step") << 10.0F << 30.0F << 30.0F;
    QTest::newRow("nearer the lower step") << 10.0F << 34.9F << 30.0F;
    QTest::newRow("nearer the upper step") << 10.0F << 35.1F << 40.0F;
    QTest::newRow("stepped, above the range") << 10.0F << 104.0F << 100.0F;
}

void FloatSliderTest::holdsValuesWithinItsRange() {
    QFETCH(float, step);
    QFETCH(float, given);
    QFETCH(float, held);
    FloatSlider slider;
    slider.setMinimum(0.0F);
    slider.setMaximum(100.0F);
    slider.setStep(step);
    slider.setValue(given);
    QCOMPARE(slider.value(), held);
}

void FloatSliderTest::signalsEveryChangeAndNothingElse() {
    FloatSlider slider;
    slider.setMinimum(0.0F);
    slider.setMaximum(100.0F);
    slider.setValue(50.0F);
    QSignalSpy changes(&slider, &FloatSlider::valueChanged);

    slider.setValue(50.0F);  // equal
    slider.setValue(std::nanf(""));
    QCOMPARE(changes.count(), 0);

    slider.setValue(12.5F);
    slider.setValue(12.5F);
    slider.setValue(13.5F);
    QCOMPARE(changes.count(), 2);
    QCOMPARE(changes.at(0).at(0).toFloat(), 12.5F);
    QCOMPARE(changes.at(1).at(0).toFloat(), 13.5F);

    changes.clear();
    slider.setStep(1.0F);  // 13.5 is no longer a value it holds
    QCOMPARE(changes.count(), 1);
    QCOMPARE(slider.value(), 14.0F);
    slider.setValue(14.2F);  // rounds back to the present value
    QCOMPARE(changes.count(), 1);
}

void FloatSliderTest::rangeChangesPullTheValueIn() {
    FloatSlider slider;
    slider.setMinimum(0.0F);
    slider.setMaximum(100.0F);
    slider.setValue(80.0F);
    QSignalSpy changes(&slider, &FloatSlider::valueChanged);
    slider.setMaximum(60.0F);
    QCOMPARE(slider.value(), 60.0F);
    slider.setMinimum(70.0F);  // the maximum follows up
    QCOMPARE(slider.maximum(), 70.0F);
    QCOMPARE(slider.value(), 70.0F);
    QCOMPARE(changes.count(), 2);
    slider.setMaximum(90.0F);  // the value is inside already
    QCOMPARE(changes.count(), 2);
}

void FloatSliderTest::userSteps_data() {
    QTest::addColumn<float>("step");
    QTest::addColumn<float>("start");
    QTest::addColumn<int>("key");
    QTest::addColumn<float>("after");

    // The max-same-case slider: 1 to 10, step 1.
    QTest::newRow("right") << 1.0F << 5.0F << int(Qt::Key_Right) << 6.0F;
    QTest::newRow("left") << 1.0F << 5.0F << int(Qt::Key_Left) << 4.0F;
    QTest::newRow("up") << 1.0F << 5.0F << int(Qt::Key_Up) << 6.0F;
    QTest::newRow("left at the bottom") << 1.0F << 1.0F << int(Qt::Key_Left) << 1.0F;
    QTest::newRow("end") << 1.0F << 5.0F << int(Qt::Key_End) << 10.0F;
    QTest::newRow("home") << 1.0F << 5.0F << int(Qt::Key_Home) << 1.0F;
    QTest::newRow("page up") << 1.0F << 5.0F << int(Qt::Key_PageUp) << 6.0F;
    // Without a step the keys move a hundredth of the range, off whole numbers too.
    QTest::newRow("no step, right") << 0.0F << 5.5F << int(Qt::Key_Right) << 5.59F;
}

void FloatSliderTest::userSteps() {
    QFETCH(float, step);
    QFETCH(float, start);
    QFETCH(int, key);
    QFETCH(float, after);
    FloatSlider slider;
    slider.setMinimum(1.0F);
    slider.setMaximum(10.0F);
    slider.setStep(step);
    slider.setValue(start);
    QSignalSpy changes(&slider, &FloatSlider::valueChanged);

    QTest::keyClick(&slider, Qt::Key(key));

    QCOMPARE(slider.value(), after);
    QCOMPARE(changes.count(), after == start ? 0 : 1);
}

void FloatSliderTest::mouseMovesTheValue() {
    FloatSlider slider;
    slider.setMinimum(1.0F);
    slider.setMaximum(10.0F);
    slider.setStep(1.0F);
    slider.setValue(5.0F);
    slider.resize(100, 20);
    slider.show();
    QVERIFY(QTest::qWaitForWindowExposed(&slider));
    QSignalSpy changes(&slider, &FloatSlider::valueChanged);

    // A press beside the handle brings it there; each move while held counts.
    // The far end is where the slider ends: Windows keeps a framed window from
    // being as narrow as 100 px.
    QTest::mousePress(&slider, Qt::LeftButton, {}, QPoint(slider.width() - 1, 10));
    QCOMPARE(slider.value(), 10.0F);
    QTest::mouseMove(&slider, QPoint(0, 10));
    QCOMPARE(slider.value(), 1.0F);
    QTest::mouseRelease(&slider, Qt::LeftButton, {}, QPoint(0, 10));
    QCOMPARE(changes.count(), 2);
}

void FloatSliderTest::disabledSliderIgnoresTheUser() {
    FloatSlider slider;
    slider.setMinimum(0.0F);
    slider.setMaximum(100.0F);
    slider.setValue(50.0F);
    slider.resize(100, 20);
    slider.show();
    QVERIFY(QTest::qWaitForWindowExposed(&slider));
    slider.setEnabled(false);
    QTest::ignoreMessage(QtWarningMsg,
                         "Mouse event \"MousePress\" not accepted by receiving widget");
    QTest::ignoreMessage(QtWarningMsg,
                         "Mouse event \"MouseRelease\" not accepted by receiving widget");
    QTest::ignoreMessage(QtWarningMsg, "Keyboard event not accepted by receiving widget");
    QTest::ignoreMessage(QtWarningMsg, "Keyboard event not accepted by receiving widget");
    QTest::mouseClick(&slider, Qt::LeftButton, {}, QPoint(99, 10));
    QTest::keyClick(&slider, Qt::Key_End);
    QCOMPARE(slider.value(), 50.0F);
    slider.setValue(20.0F);  // code still sets it
    QCOMPARE(slider.value(), 20.0F);
}

QTEST_MAIN(FloatSliderTest)
#include "FloatSliderTest.moc"
