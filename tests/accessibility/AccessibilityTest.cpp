#include <QAbstractButton>
#include <QAccessible>
#include <QLabel>
#include <QTest>

#include <memory>

#include "WindowFixture.h"
#include "engine/Engine.h"
#include "ui/Unit1.h"
#include "ui/widgets/FloatSlider.h"
#include "ui/widgets/ImageBox.h"

using namespace Qt::StringLiterals;

// What a screen reader learns of the window, asked in-process through the same
// interfaces the platform bridge asks: every control's name and description,
// the sliders' values, the pictures. The AT-SPI test drives the bridge itself.
class AccessibilityTest : public QObject, WindowFixture<engine::DefaultRandomSource> {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void everyControlIsNamedAndDescribedByItsHint();
    void ownRoles_data();
    void ownRoles();
    void slidersOfferTheirValue_data();
    void slidersOfferTheirValue();
    void disabledSliderRefusesTheScreenReader();
    void picturesHaveEnoughPixels_data();
    void picturesHaveEnoughPixels();
};

void AccessibilityTest::init() { MakeWindow(1); }

void AccessibilityTest::cleanup() { DropWindow(); }

// The controls are the widgets in the containers; the containers themselves
// and the text box's own scroll bars and viewport are not.
void AccessibilityTest::everyControlIsNamedAndDescribedByItsHint() {
    QStringList faults;
    int controls = 0;
    for (QWidget* widget : form_->findChildren<QWidget*>()) {
        const QString name = widget->objectName();
        const QWidget* parent = widget->parentWidget();
        if (name.startsWith(u"Layout_"_s) || !parent ||
            !parent->objectName().startsWith(u"Layout_"_s)) {
            continue;
        }
        ++controls;
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
        if (!face) {
            faults << name + u": no accessible interface"_s;
            continue;
        }
        const QString heard = face->text(QAccessible::Name);
        QString caption;
        if (const auto* button = qobject_cast<QAbstractButton*>(widget)) caption = button->text();
        if (const auto* label = qobject_cast<QLabel*>(widget)) caption = label->text();
        if (heard.isEmpty()) {
            faults << name + u": no name"_s;
        } else if (!caption.isEmpty() && heard != caption) {
            faults << u"%1: named \"%2\", captioned \"%3\""_s.arg(name, heard, caption);
        }
        if (face->text(QAccessible::Description) != widget->toolTip()) {
            faults << u"%1: described as \"%2\", hint \"%3\""_s.arg(
                name, face->text(QAccessible::Description), widget->toolTip());
        }
    }
    QVERIFY2(controls > 0, "no controls found in the containers");
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u"\n"_s)));
}

// The controls that are not what the toolkit can tell from their class, and
// have no caption to be named by.
void AccessibilityTest::ownRoles_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QAccessible::Role>("role");
    QTest::addColumn<QString>("name");

    QTest::newRow("bias slider") << u"TrackBar_Bias"_s << QAccessible::Slider << u"Random bias"_s;
    QTest::newRow("max same case slider")
        << u"TrackBar_MaxSameCase"_s << QAccessible::Slider << u"Max same case"_s;
    QTest::newRow("side logo") << u"Image_SideLogo"_s << QAccessible::Graphic << u"Logo"_s;
    QTest::newRow("faded logo") << u"Image_FadedLogo"_s << QAccessible::Graphic
                                << u"Logo watermark"_s;
    QTest::newRow("text box") << u"Memo_Text"_s << QAccessible::EditableText << u"Text"_s;
    QTest::newRow("the window itself")
        << u"Form1"_s << QAccessible::Window << u"Zude Zarevod - by Quillmarsh Software"_s;
}

void AccessibilityTest::ownRoles() {
    QFETCH(QString, control);
    QFETCH(QAccessible::Role, role);
    QFETCH(QString, name);

    QWidget* widget = control == form_->objectName() ? form_.get() : Child(control);
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    QVERIFY(face);
    QCOMPARE(face->role(), role);
    QCOMPARE(face->text(QAccessible::Name), name);
}

void AccessibilityTest::slidersOfferTheirValue_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<float>("minimum");
    QTest::addColumn<float>("maximum");
    QTest::addColumn<float>("step");
    QTest::addColumn<float>("start");
    QTest::addColumn<float>("given");
    QTest::addColumn<float>("held");
    QTest::addColumn<QString>("hint");

    const QString bias = u"TrackBar_Bias"_s;
    const QString biasHint = u"Change likelihood of uppercase or lowercase - %1%"_s;
    QTest::newRow("bias, any real value")
        << bias << 0.0F << 100.0F << 0.0F << 50.0F << 12.5F << 12.5F << biasHint.arg(12);
    QTest::newRow("bias, beyond the end")
        << bias << 0.0F << 100.0F << 0.0F << 50.0F << 250.0F << 100.0F << biasHint.arg(100);

    const QString max = u"TrackBar_MaxSameCase"_s;
    const QString maxHint = u"Maximum number of the same case in a row - %1 letters"_s;
    QTest::newRow("max same case, onto the nearest step")
        << max << 1.0F << 10.0F << 1.0F << 5.0F << 7.4F << 7.0F << maxHint.arg(7);
    QTest::newRow("max same case, below the range")
        << max << 1.0F << 10.0F << 1.0F << 5.0F << 0.0F << 1.0F << maxHint.arg(1);
}

// A screen reader reads the value, range and step, sets a value, and hears the
// hint with the new value in it. (That it is told of every change is seen
// through the real bridge, in the AT-SPI test.)
void AccessibilityTest::slidersOfferTheirValue() {
    QFETCH(QString, control);
    QFETCH(float, minimum);
    QFETCH(float, maximum);
    QFETCH(float, step);
    QFETCH(float, start);
    QFETCH(float, given);
    QFETCH(float, held);
    QFETCH(QString, hint);

    auto* slider = Child<FloatSlider>(control);
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(slider);
    QVERIFY(face);
    QAccessibleValueInterface* value = face->valueInterface();
    QVERIFY(value);
    QCOMPARE(value->currentValue().toFloat(), start);
    QCOMPARE(value->minimumValue().toFloat(), minimum);
    QCOMPARE(value->maximumValue().toFloat(), maximum);
    QCOMPARE(value->minimumStepSize().toFloat(), step);

    value->setCurrentValue(given);
    QCOMPARE(slider->value(), held);
    QCOMPARE(value->currentValue().toFloat(), held);
    QCOMPARE(face->text(QAccessible::Value), QString::number(held));
    QCOMPARE(slider->toolTip(), hint);
    QCOMPARE(face->text(QAccessible::Description), hint);
}

// In Alternating mode the sliders are disabled; a screen reader may not move
// them any more than the mouse may.
void AccessibilityTest::disabledSliderRefusesTheScreenReader() {
    auto* slider = Child<FloatSlider>(u"TrackBar_Bias"_s);
    slider->setEnabled(false);
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(slider);
    QVERIFY(face && face->valueInterface());
    QVERIFY(face->state().disabled);

    face->valueInterface()->setCurrentValue(10.0F);
    QCOMPARE(slider->value(), 50.0F);
}

// On a high-density screen each picture is drawn from one with at least as
// many pixels as the screen shows of it, so it stays sharp.
void AccessibilityTest::picturesHaveEnoughPixels_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QSize>("devicePixels");
    QTest::addColumn<QSize>("drawnFrom");

    const QString side = u"Image_SideLogo"_s;
    QTest::newRow("side logo at scale 1") << side << QSize(69, 101) << QSize(136, 200);
    QTest::newRow("side logo, exactly its pixels") << side << QSize(136, 200) << QSize(136, 200);
    QTest::newRow("side logo at scale 2") << side << QSize(137, 202) << QSize(272, 400);
    QTest::newRow("side logo larger than any picture")
        << side << QSize(700, 1010) << QSize(272, 400);
    QTest::newRow("faded logo at scale 2, no variant needed")
        << u"Image_FadedLogo"_s << QSize(712, 1046) << QSize(1825, 2683);
}

void AccessibilityTest::picturesHaveEnoughPixels() {
    QFETCH(QString, control);
    QFETCH(QSize, devicePixels);
    QFETCH(QSize, drawnFrom);

    const auto* box = Child<ImageBox>(control);
    QCOMPARE(box->pictureFor(devicePixels).size(), drawnFrom);
}

QTEST_MAIN(AccessibilityTest)
#include "AccessibilityTest.moc"
