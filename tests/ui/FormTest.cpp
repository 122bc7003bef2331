/*
 * Drives the whole main window with simulated mouse and key events and compares what a user would
 * see: text, enabled states, hints, geometry, colours and the path of the focus. Qt Test runs init
 * before and cleanup after every data row, so a row starts from the window that MakeWindow leaves.
 * A typical test activates the window, sets options from code with Choose and the text with
 * SetText, clicks one button and compares the result. Activation matters, because the enabled
 * states are worked out then and not while the window is built. Randomness comes from a scripted
 * source, whose log shows which draws a command made and in what order.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "WindowFixture.h"
#include "engine/Engine.h"
#include "textview/view/TextView.h"
#include "ui/Unit1.h"
#include "ui/widgets/DoubleClickRadioButton.h"
#include "ui/widgets/FloatSlider.h"

using textview::TextView;

using namespace Qt::StringLiterals;

namespace {

// Where a person clicks a control: a radio button or a check box on its
// indicator, which every style counts as the button (the blank space after a
// short text does not, and how much of the middle is text depends on the font).
QPoint ClickPoint(QWidget* control) {
    const bool radio = qobject_cast<QRadioButton*>(control) != nullptr;
    // Push buttons, labels and other controls have no blank part that ignores a click, so their
    // centre will do.
    if (!radio && qobject_cast<QCheckBox*>(control) == nullptr) return control->rect().center();
    // The style places the indicator from the control's rectangle and layout direction, which
    // initFrom copies into the option. The option's text stays empty; only the indicator's place
    // is asked for.
    QStyleOptionButton option;
    option.initFrom(control);
    return control->style()
        ->subElementRect(radio ? QStyle::SE_RadioButtonIndicator : QStyle::SE_CheckBoxIndicator,
                         &option, control)
        .center();
}

// Hands out scripted draws and writes every draw into a log: "I" for
// NextInt(100), "I<n>" for any other n, "R" for NextReal. From the log a test
// sees which options reached the engine. The last value of a script repeats.
class ScriptedRandom final : public engine::RandomSource {
public:
    // Values for NextInt, handed out from the front. With {12, 13} the first call gets 12, the
    // second 13 and later calls 13 again. They are returned without regard to n, so a script must
    // itself keep to the range from 0 to n - 1.
    QList<int> ints;
    QList<double> reals;
    // Grows with each draw and is not cleared by this class, so a test that compares it also sees
    // draws made before the click it is about.
    QString log;

    std::int32_t NextInt(std::int32_t n) override {
        log += n == 100 ? u"I"_s : u"I%1"_s.arg(n);
        return Next(ints, 0);
    }
    double NextReal() override {
        log += u'R';
        // With no script the real draws are 0.99 while the whole-number draws are 0. Rows that
        // leave a script empty still get a fixed outcome from this.
        return Next(reals, 0.99);
    }

private:
    template <class T>
    static T Next(QList<T>& script, T otherwise) {
        // Takes the list by reference because handing out a value shortens the script. The last
        // value is read but not removed, so after the first call a script is never empty again by
        // being used up, and the fallback serves just scripts that were empty from the start.
        if (script.isEmpty()) return otherwise;
        return script.size() == 1 ? script.first() : script.takeFirst();
    }
};

// The controls whose enabled state follows the type of change.
const QStringList kOptionControls = {u"Label_Start"_s,
                                     u"RadioButton_StartUp"_s,
                                     u"RadioButton_StartLow"_s,
                                     u"RadioButton_StartRandom"_s,
                                     u"Label_RandomOptions"_s,
                                     u"CheckBox_LimitCase"_s,
                                     u"CheckBox_PreventRepeats"_s,
                                     u"CheckBox_RampChange"_s,
                                     u"Label_MaxCase"_s,
                                     u"Label_MaxLess"_s,
                                     u"Label_MaxMore"_s,
                                     u"TrackBar_MaxSameCase"_s,
                                     u"Label_Bias"_s,
                                     u"Label_MoreUC"_s,
                                     u"Label_MoreLC"_s,
                                     u"TrackBar_Bias"_s,
                                     u"Button_ResetBias"_s};

// Enabled whatever happens.
const QStringList kAlwaysEnabled = {
    u"RadioButton_Alpha"_s,  u"RadioButton_Numeric"_s, u"RadioButton_AlphaNumeric"_s,
    u"RadioButton_Random"_s, u"RadioButton_Regular"_s, u"Label_What"_s,
    u"Label_How"_s,          u"Button_Wumble"_s,       u"Button_Unwumble"_s,
    u"Button_Reverse"_s,     u"Button_Copy"_s,         u"Button_Exit"_s,
    u"Memo_Text"_s,          u"Image_SideLogo"_s,      u"Image_FadedLogo"_s};

// What Alternating enables. With the twelve names of the next list and the ramp box these four
// make up the seventeen names of kOptionControls, so a control added there also belongs in one of
// the parts.
const QStringList kStartOptions = {u"Label_Start"_s, u"RadioButton_StartUp"_s,
                                   u"RadioButton_StartLow"_s, u"RadioButton_StartRandom"_s};

// What Random enables while the limit box is unticked. The ramp box is left out because it needs
// the limit box ticked as well; enableTable_data adds it for those rows.
const QStringList kRandomOptionsButRamp = {
    u"Label_RandomOptions"_s,  u"CheckBox_LimitCase"_s, u"CheckBox_PreventRepeats"_s,
    u"Label_MaxCase"_s,        u"Label_MaxLess"_s,      u"Label_MaxMore"_s,
    u"TrackBar_MaxSameCase"_s, u"Label_Bias"_s,         u"Label_MoreUC"_s,
    u"Label_MoreLC"_s,         u"TrackBar_Bias"_s,      u"Button_ResetBias"_s};

// Just %1 is a place marker. The percent sign after it is not followed by a digit, so arg leaves
// it alone and kBiasHint.arg(50) ends in "50%".
const QString kBiasHint = u"Change likelihood of uppercase or lowercase - %1%"_s;
const QString kMaxHint = u"Maximum number of the same case in a row - %1 letters"_s;

// The geometry of a widget in the window's client area.
QRect InClientArea(const QWidget* widget) {
    // Maps through however many containers lie between the widget and its window, so the expected
    // rectangles of nested controls such as Exit can be written in window coordinates.
    return {widget->mapTo(widget->window(), QPoint(0, 0)), widget->size()};
}

// Joins with CR LF, the break the text box holds, and puts none after the last line. With 400
// lines of a four-letter word that is 10 x 6 + 90 x 7 + 300 x 8 = 3090 units of text and 399 x 2 =
// 798 units of breaks, 3888 in all.
QString Lines(int count, const QString& word) {
    QStringList lines;
    for (int i = 0; i < count; ++i) lines << u"%1 %2"_s.arg(word).arg(i);
    return lines.join(u"\r\n"_s);
}

}  // namespace

// QObject has to be the first base, since moc demands it. The fixture is a private base that
// supplies Child, ShowAndActivate, form_ and random_, with ScriptedRandom as the random source.
// Each test method with a partner ending in _data is run once for every row the partner adds.
class FormTest : public QObject, WindowFixture<ScriptedRandom> {
    Q_OBJECT

private slots:
    // Qt Test finds these three by their names: initTestCase runs once before the first test, init
    // and cleanup around each test and each of its rows. Renaming one would turn it into an
    // ordinary test.
    void initTestCase();
    void init();
    void cleanup();

    void everythingEnabledBeforeActivation();
    void enableTable_data();
    void enableTable();
    void statesAreRecomputed_data();
    void statesAreRecomputed();
    void rampFollowsLimit();

    void sliderHints_data();
    void sliderHints();
    void hintFollowsTheUser();
    void biasShortcuts_data();
    void biasShortcuts();
    void endLabelsDeadInAlternating();

    void wumbleReadsEveryOption_data();
    void wumbleReadsEveryOption();
    void commandSequences_data();
    void commandSequences();
    void reverse_data();
    void reverse();
    void copy_data();
    void copy();
    void viewStaysAfterCommand_data();
    void viewStaysAfterCommand();
    void historyKeysFromAnywhere_data();
    void historyKeysFromAnywhere();
    void pasteFromAnywhere_data();
    void pasteFromAnywhere();
    void enterPressesTheFocusedButton_data();
    void enterPressesTheFocusedButton();
    void longTextShowsWaitCursor_data();
    void longTextShowsWaitCursor();

    void geometryAtDesignedSize_data();
    void geometryAtDesignedSize();
    void resizingMovesOnlyDockedParts();
    void fadedLogoLetsTheMouseThrough();
    void readableInLightAndDark_data();
    void readableInLightAndDark();
    void tabOrder();
    void tabStopsAtCheckedButtons_data();
    void tabStopsAtCheckedButtons();
    void hints_data();
    void hints();
    void defaults();
    void fonts_data();
    void fonts();
    void exitClosesTheWindow();
    void containersLetClicksThrough_data();
    void containersLetClicksThrough();
    void doubleClickAnywhereOnRandom_data();
    void doubleClickAnywhereOnRandom();

private:
    void Act(const QString& action);
    void Choose(const QString& options);
    // Breaks come back as CR LF whatever was set: "ab\ncd" is read back as "ab\r\ncd". Expected
    // texts have to be written that way.
    [[nodiscard]] QString Text() const { return Child<TextView>(u"Memo_Text"_s)->text(); }
    void SetText(const QString& text) const { Child<TextView>(u"Memo_Text"_s)->setText(text); }
    // The event is sent straight to the named control, without asking what lies on top of it.
    // Tests about overlapping parts click on the window's handle instead, which goes through
    // hit-testing.
    void Click(const QString& name) {
        QTest::mouseClick(Child(name), Qt::LeftButton, {}, ClickPoint(Child(name)));
    }
    QStringList TabStops(bool forward);
};

void FormTest::initTestCase() {
    // Exit closes the window; the test application itself stays.
    QApplication::setQuitOnLastWindowClosed(false);
}

void FormTest::init() { MakeWindow(); }

void FormTest::cleanup() { DropWindow(); }

// "click X", "dclick X", "key X <key name>", "check X", "uncheck X".
void FormTest::Act(const QString& action) {
    // Splits at single spaces, so neither a control's name nor a key's name may contain one. The
    // second word is read before the verb is looked at, so each action has to name a control.
    const QStringList words = action.split(u' ');
    QWidget* control = Child(words.at(1));
    if (words[0] == u"click") {
        QTest::mouseClick(control, Qt::LeftButton, {}, ClickPoint(control));
    } else if (words[0] == u"dclick") {
        // Without a point the double-click lands in the middle of the control, not on the
        // indicator as for a click. That suffices even for the Random button, which takes a
        // double-click anywhere on its area.
        QTest::mouseDClick(control, Qt::LeftButton);
    } else if (words[0] == u"key") {
        control->setFocus();
        // Turns a name such as "Down" or "Space" into a key. Modifiers in the name are dropped:
        // just the key itself goes on to keyClick.
        const QKeySequence key = QKeySequence::fromString(words.at(2));
        QTest::keyClick(control, Qt::Key(key[0].key()));
    } else if (words[0] == u"check" || words[0] == u"uncheck") {
        qobject_cast<QAbstractButton*>(control)->setChecked(words[0] == u"check");
    } else {
        // Ends the whole test program, so a mistyped verb in a row cannot pass as an action that
        // did nothing.
        qFatal("unknown action %s", qPrintable(action));
    }
}

// Words naming one radio button of each group (Alpha, Numeric, AlphaNumeric;
// Random, Regular; StartUp, StartLow, StartRandom), the ticked check boxes
// (prevent, limit, ramp; the others are unticked) and "bias=x", "max=x".
void FormTest::Choose(const QString& options) {
    // The three boxes start unticked because the options name just the ticked ones, and the window
    // itself starts with CheckBox_PreventRepeats ticked. Sliders and radio groups that are not
    // named keep their present state: without "bias=" a new window stays at 50.
    Child<QAbstractButton>(u"CheckBox_PreventRepeats"_s)->setChecked(false);
    Child<QAbstractButton>(u"CheckBox_LimitCase"_s)->setChecked(false);
    Child<QAbstractButton>(u"CheckBox_RampChange"_s)->setChecked(false);
    for (const QString& word : options.split(u' ', Qt::SkipEmptyParts)) {
        if (word == u"prevent") {
            Child<QAbstractButton>(u"CheckBox_PreventRepeats"_s)->setChecked(true);
        } else if (word == u"limit") {
            Child<QAbstractButton>(u"CheckBox_LimitCase"_s)->setChecked(true);
        } else if (word == u"ramp") {
            Child<QAbstractButton>(u"CheckBox_RampChange"_s)->setChecked(true);
        } else if (word.startsWith(u"bias=")) {
            // Drops the five characters of "bias=", so "bias=12.5" gives 12.5. A number that
            // cannot be read becomes 0 without any message.
            Child<FloatSlider>(u"TrackBar_Bias"_s)->setValue(word.mid(5).toFloat());
        } else if (word.startsWith(u"max=")) {
            Child<FloatSlider>(u"TrackBar_MaxSameCase"_s)->setValue(word.mid(4).toFloat());
        } else {
            // Any other word is taken as the rest of a radio button's name. Checking one button
            // unchecks the others of its exclusive group. This works on disabled buttons too,
            // which rows such as "Random StartUp" rely on, since the start buttons are disabled in
            // random mode.
            Child<QAbstractButton>(u"RadioButton_"_s + word)->setChecked(true);
        }
    }
}

// Deliberately does without ShowAndActivate: as built, the window has each control enabled, and
// the first activation disables what does not apply. The slider hints, by contrast, already hold
// the starting values 50 and 5.
void FormTest::everythingEnabledBeforeActivation() {
    for (const QString& name : kOptionControls + kAlwaysEnabled) {
        QVERIFY2(Child(name)->isEnabled(), qPrintable(name));
    }
    QCOMPARE(Child(u"TrackBar_Bias"_s)->toolTip(), kBiasHint.arg(50));
    QCOMPARE(Child(u"TrackBar_MaxSameCase"_s)->toolTip(), kMaxHint.arg(5));
}

void FormTest::enableTable_data() {
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<QStringList>("enabled");

    const QStringList random = kRandomOptionsButRamp;
    const QStringList randomAndRamp = random + QStringList{u"CheckBox_RampChange"_s};
    // No action at all: the activation inside ShowAndActivate has to bring about the random-mode
    // states by itself.
    QTest::newRow("first activation") << QStringList{} << random;
    QTest::newRow("Alternating clicked")
        << QStringList{u"click RadioButton_Regular"_s} << kStartOptions;
    QTest::newRow("Random clicked again")
        << QStringList{u"click RadioButton_Regular"_s, u"click RadioButton_Random"_s} << random;
    // In an exclusive group an arrow key moves the focus and checks the button it reaches, so Down
    // on Random selects Regular without a click.
    QTest::newRow("Alternating by arrow key")
        << QStringList{u"key RadioButton_Random Down"_s} << kStartOptions;
    QTest::newRow("limit ticked") << QStringList{u"click CheckBox_LimitCase"_s} << randomAndRamp;
    QTest::newRow("limit ticked by space")
        << QStringList{u"key CheckBox_LimitCase Space"_s} << randomAndRamp;
    QTest::newRow("limit ticked, then Alternating")
        << QStringList{u"click CheckBox_LimitCase"_s, u"click RadioButton_Regular"_s}
        << kStartOptions;
    // The tick survives the visit to Alternating, where the limit box is merely disabled. Going
    // back to Random must therefore enable the ramp box again as well.
    QTest::newRow("limit ticked, Alternating, Random")
        << QStringList{u"click CheckBox_LimitCase"_s, u"click RadioButton_Regular"_s,
                       u"click RadioButton_Random"_s}
        << randomAndRamp;
    QTest::newRow("limit ticked and unticked")
        << QStringList{u"click CheckBox_LimitCase"_s, u"click CheckBox_LimitCase"_s} << random;
}

void FormTest::enableTable() {
    QFETCH(QStringList, actions);
    QFETCH(QStringList, enabled);
    QVERIFY(ShowAndActivate());
    for (const QString& action : actions) Act(action);
    for (const QString& name : kOptionControls) {
        // Compares both ways: a control in the row's list must be enabled, and one missing from it
        // must be disabled.
        QVERIFY2(Child(name)->isEnabled() == enabled.contains(name), qPrintable(name));
    }
    for (const QString& name : kAlwaysEnabled) QVERIFY2(Child(name)->isEnabled(), qPrintable(name));
}

// Every activation and a double-click on Random put the states right again,
// whatever someone did to them in between.
void FormTest::statesAreRecomputed_data() {
    QTest::addColumn<QString>("trigger");
    QTest::newRow("activation") << u"activation"_s;
    QTest::newRow("double-click on Random") << u"dclick RadioButton_Random"_s;
}

void FormTest::statesAreRecomputed() {
    QFETCH(QString, trigger);
    QVERIFY(ShowAndActivate());
    // Puts the states wrong on purpose. In random mode the four start controls and the ramp box
    // should be disabled, so a trigger that does nothing fails on those five.
    for (const QString& name : kOptionControls) Child(name)->setEnabled(true);
    if (trigger == u"activation") {
        QEvent activation(QEvent::WindowActivate);
        // sendEvent delivers at once, so the states can be compared straight afterwards and the
        // test does not depend on the window system moving the activation.
        QApplication::sendEvent(form_.get(), &activation);
    } else {
        Act(trigger);
    }
    for (const QString& name : kOptionControls) {
        QVERIFY2(Child(name)->isEnabled() == kRandomOptionsButRamp.contains(name),
                 qPrintable(name));
    }
}

void FormTest::rampFollowsLimit() {
    QVERIFY(ShowAndActivate());
    auto* limit = Child<QAbstractButton>(u"CheckBox_LimitCase"_s);
    auto* ramp = Child<QAbstractButton>(u"CheckBox_RampChange"_s);
    QVERIFY(!ramp->isEnabled());

    Click(u"CheckBox_LimitCase"_s);
    QVERIFY(ramp->isEnabled());
    Click(u"CheckBox_RampChange"_s);
    QVERIFY(ramp->isChecked());

    Click(u"CheckBox_LimitCase"_s);
    QVERIFY(!ramp->isEnabled());
    QVERIFY(ramp->isChecked());  // disabled, not cleared

    Click(u"CheckBox_LimitCase"_s);
    QVERIFY(ramp->isEnabled());
    QVERIFY(ramp->isChecked());

    // The handler follows the limit box's state alone, even while that box
    // is disabled and only code can change it.
    Click(u"RadioButton_Regular"_s);
    // The limit box is still ticked here, after three clicks. It is the choice of Alternating that
    // disables the ramp box.
    QVERIFY(!ramp->isEnabled());
    // Setting a ticked box to true changes nothing and signals nothing. It is unticked first so
    // that the second call is a real change that the handler gets to see.
    limit->setChecked(false);
    limit->setChecked(true);
    QVERIFY(ramp->isEnabled());
}

void FormTest::sliderHints_data() {
    QTest::addColumn<QString>("slider");
    QTest::addColumn<float>("value");
    QTest::addColumn<QString>("hint");

    const QString bias = u"TrackBar_Bias"_s;
    const QString max = u"TrackBar_MaxSameCase"_s;
    // The halves go to the even neighbour: 12.5 to 12, 13.5 to 14, 99.5 to 100, 0.5 to 0. Rounding
    // halves up would give 13 and 1 for the first and the last, and cutting off the fraction would
    // give 13 for 13.5, so together the rows tell the three apart.
    QTest::newRow("bias 12.5 rounds to even 12") << bias << 12.5F << kBiasHint.arg(12);
    QTest::newRow("bias 13.5 rounds to even 14") << bias << 13.5F << kBiasHint.arg(14);
    QTest::newRow("bias 99.5 gives 100") << bias << 99.5F << kBiasHint.arg(100);
    QTest::newRow("bias 0.5 gives 0") << bias << 0.5F << kBiasHint.arg(0);
    QTest::newRow("bias 50.6 gives 51") << bias << 50.6F << kBiasHint.arg(51);
    QTest::newRow("bias 0") << bias << 0.0F << kBiasHint.arg(0);
    QTest::newRow("bias 100") << bias << 100.0F << kBiasHint.arg(100);
    QTest::newRow("max 1") << max << 1.0F << kMaxHint.arg(1);
    QTest::newRow("max 10") << max << 10.0F << kMaxHint.arg(10);
    // Here it is the slider that rounds: its step of 1 turns 7.4 into 7 before the hint is
    // written.
    QTest::newRow("max 7.4 steps to 7") << max << 7.4F << kMaxHint.arg(7);
}

void FormTest::sliderHints() {
    QFETCH(QString, slider);
    QFETCH(float, value);
    QFETCH(QString, hint);
    // The window is not shown here. The hint has to follow a value set from code even before the
    // first activation.
    Child<FloatSlider>(slider)->setValue(value);
    QCOMPARE(Child(slider)->toolTip(), hint);
}

void FormTest::hintFollowsTheUser() {
    QVERIFY(ShowAndActivate());
    // The slider starts at 5 and has a step of 1, so Left takes it to 4. End on the bias slider
    // goes to its maximum, 100.
    Act(u"key TrackBar_MaxSameCase Left"_s);
    QCOMPARE(Child(u"TrackBar_MaxSameCase"_s)->toolTip(), kMaxHint.arg(4));
    Act(u"key TrackBar_Bias End"_s);
    QCOMPARE(Child(u"TrackBar_Bias"_s)->toolTip(), kBiasHint.arg(100));
}

void FormTest::biasShortcuts_data() {
    QTest::addColumn<float>("start");
    QTest::addColumn<QString>("action");
    QTest::addColumn<float>("after");

    QTest::newRow("Reset from 12.5") << 12.5F << u"click Button_ResetBias"_s << 50.0F;
    QTest::newRow("Reset at 50") << 50.0F << u"click Button_ResetBias"_s << 50.0F;
    QTest::newRow("Uppercase") << 50.0F << u"dclick Label_MoreUC"_s << 0.0F;
    QTest::newRow("Lowercase") << 50.0F << u"dclick Label_MoreLC"_s << 100.0F;
    // The labels at the ends of the other slider also act on the bias slider. The test checks at
    // its end that the max-same-case slider has stayed at 5.
    QTest::newRow("1 moves the bias slider") << 50.0F << u"dclick Label_MaxLess"_s << 0.0F;
    QTest::newRow("10 moves the bias slider") << 50.0F << u"dclick Label_MaxMore"_s << 100.0F;
    QTest::newRow("a single click does nothing") << 50.0F << u"click Label_MoreLC"_s << 50.0F;
}

void FormTest::biasShortcuts() {
    QFETCH(float, start);
    QFETCH(QString, action);
    QFETCH(float, after);
    QVERIFY(ShowAndActivate());
    auto* bias = Child<FloatSlider>(u"TrackBar_Bias"_s);
    bias->setValue(start);
    // The spy is made after the start value is set, so it counts just what the action does. A
    // reset at 50 must give no signal at all, while any real move must give one and not pass
    // through values in between.
    QSignalSpy changes(bias, &FloatSlider::valueChanged);

    Act(action);

    QCOMPARE(bias->value(), after);
    QCOMPARE(changes.count(), after == start ? 0 : 1);
    QCOMPARE(bias->toolTip(), kBiasHint.arg(engine::RoundHalfEven(after)));
    QCOMPARE(Child<FloatSlider>(u"TrackBar_MaxSameCase"_s)->value(), 5.0F);
}

void FormTest::endLabelsDeadInAlternating() {
    QVERIFY(ShowAndActivate());
    Click(u"RadioButton_Regular"_s);
    for (const QString& label :
         {u"Label_MoreUC"_s, u"Label_MoreLC"_s, u"Label_MaxLess"_s, u"Label_MaxMore"_s}) {
        // The labels are disabled in Alternating. A handler that ran all the same would leave the
        // bias at 0 or 100 instead of 50.
        Act(u"dclick "_s + label);
    }
    QCOMPARE(Child<FloatSlider>(u"TrackBar_Bias"_s)->value(), 50.0F);
}

void FormTest::wumbleReadsEveryOption_data() {
    QTest::addColumn<QString>("options");
    QTest::addColumn<QList<int>>("ints");
    QTest::addColumn<QList<double>>("reals");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("draws");

    const QList<int> none;
    const QList<double> noReals;
    // Random mode at the ends of the bias range ignores the draws' values.
    QTest::newRow("bias 0, all upper")
        << u"Alpha Random StartRandom prevent bias=0"_s << none << noReals << u"Hello, World 42!"_s
        << u"HELLO, WORLD 42!"_s << u"IIIIIIIIIII"_s;
    QTest::newRow("bias 100, all lower")
        << u"Alpha Random StartRandom prevent bias=100"_s << none << noReals
        << u"Hello, World 42!"_s << u"hello, world 42!"_s << u"IIIIIIIIIII"_s;
    // As these rows have it, a digit and its symbol lie 15 apart in character code: "1" (49)
    // becomes the double quote (34) and "2" (50) becomes "#" (35). The two symbols at the end are
    // in the wanted form already but still cost a draw each, so there are four draws and one for
    // the start.
    QTest::newRow("numbers only, digits take their symbols")
        << u"Numeric Random StartRandom bias=0"_s << none << noReals << u"ab 12 !\""_s
        << u"ab \"# !\""_s << u"IIIII"_s;
    // The same step the other way: "#" (35) gives "2" (50) and "!" (33) gives "0" (48). The digit
    // "1" is already in the lower form and stays.
    QTest::newRow("both, symbols take their digits")
        << u"AlphaNumeric Random StartRandom bias=100"_s << none << noReals << u"Ab 1#!"_s
        << u"ab 120"_s << u"IIIIII"_s;
    // A disabled start button still decides whether the start is drawn.
    QTest::newRow("upper start in random mode: no start draw")
        << u"Alpha Random StartUp bias=0"_s << none << noReals << u"ab"_s << u"AB"_s << u"II"_s;
    QTest::newRow("empty text still draws the start")
        << u"Alpha Random StartRandom"_s << none << noReals << u""_s << u""_s << u"I"_s;
    QTest::newRow("nothing in scope: only the start draw")
        << u"Alpha Random StartRandom"_s << none << noReals << u"123 !?"_s << u"123 !?"_s << u"I"_s;
    // The bias goes to the engine unrounded: 12 < 12.5 draws lower case.
    QTest::newRow("bias 12.5") << u"Alpha Random StartUp bias=12.5"_s << QList<int>{12, 13}
                               << noReals << u"ab"_s << u"aB"_s << u"II"_s;
    // The first "a" draws 0, below 50, and is lower case. The second is the same letter again, so
    // it takes the other case without a draw and the log holds a single "I".
    QTest::newRow("repeat prevented without a draw")
        << u"Alpha Random StartUp prevent bias=50"_s << QList<int>{0} << noReals << u"aa"_s
        << u"aA"_s << u"I"_s;
    QTest::newRow("repeat allowed") << u"Alpha Random StartUp bias=50"_s << QList<int>{0} << noReals
                                    << u"aa"_s << u"aa"_s << u"II"_s;
    // Read the log letter by letter: each letter first draws a real, and one that the limit does
    // not switch then draws its case with "I". The pairs "RI" belong to lower case letters and the
    // lone "R" to the switched C, G and K. The first run has two letters and the later ones three.
    QTest::newRow("limit at 3") << u"Alpha Random StartUp limit max=3 bias=100"_s << none << noReals
                                << u"abcdefghijk"_s << u"abCdefGhijK"_s << u"RIRIRRIRIRIRRIRIRIR"_s;
    // Each letter is switched by the limit, so the case is never drawn and the log has nothing but
    // "R".
    QTest::newRow("limit at 1 alternates") << u"Alpha Random StartUp limit max=1 bias=50"_s << none
                                           << noReals << u"abcd"_s << u"AbCd"_s << u"RRRR"_s;
    // The single script value 0.6 serves each real draw. With the chance rising along the run it
    // switches each third letter, before the maximum of 4 is reached.
    QTest::newRow("rising chance")
        << u"Alpha Random StartUp limit ramp max=4 bias=100"_s << none << QList<double>{0.6}
        << u"abcdefghi"_s << u"abCdeFghI"_s << u"RIRIRRIRIRRIRIR"_s;
    // The ramp box stays ticked while it has no effect. The log proves that no real number was
    // drawn.
    QTest::newRow("rising chance without limit does nothing")
        << u"Alpha Random StartUp ramp max=4 bias=100"_s << none << QList<double>{0.6}
        << u"abcdefghi"_s << u"abcdefghi"_s << u"IIIIIIIII"_s;
    // Alternating mode draws nothing but a random start.
    QTest::newRow("alternating from upper") << u"Alpha Regular StartUp limit"_s << none << noReals
                                            << u"hello world"_s << u"HeLlO WoRlD"_s << u""_s;
    QTest::newRow("alternating from lower") << u"Alpha Regular StartLow"_s << none << noReals
                                            << u"hello world"_s << u"hElLo wOrLd"_s << u""_s;
    // This row and the next pin down the boundary of the drawn start: a draw below 50 starts
    // lower, 50 itself starts upper.
    QTest::newRow("alternating, start drawn 49: lower")
        << u"Alpha Regular StartRandom"_s << QList<int>{49} << noReals << u"abcd"_s << u"aBcD"_s
        << u"I"_s;
    QTest::newRow("alternating, start drawn 50: upper")
        << u"Alpha Regular StartRandom"_s << QList<int>{50} << noReals << u"abcd"_s << u"AbCd"_s
        << u"I"_s;
    // Here positions 0 and 2 keep their digits, while positions 1 and 3 turn into symbols.
    QTest::newRow("alternating numbers")
        << u"Numeric Regular StartUp"_s << none << noReals << u"1234"_s << u"1#3%"_s << u""_s;
    // The box turns the LF into CR LF before the engine sees the text. Counting from 0, c is then
    // at position 4 and upper case; with a break of one unit it would be at 3 and lower case.
    QTest::newRow("alternating over a line break")
        << u"Alpha Regular StartUp"_s << none << noReals << u"ab\ncd"_s << u"Ab\r\nCd"_s << u""_s;
}

void FormTest::wumbleReadsEveryOption() {
    QFETCH(QString, options);
    QFETCH(QList<int>, ints);
    QFETCH(QList<double>, reals);
    QFETCH(QString, input);
    QFETCH(QString, output);
    QFETCH(QString, draws);
    QVERIFY(ShowAndActivate());
    Choose(options);
    SetText(input);
    // The scripts go in after Choose and SetText and before the click, so the values are there for
    // the command under test.
    random_->ints = ints;
    random_->reals = reals;

    Click(u"Button_Wumble"_s);

    QCOMPARE(Text(), output);
    // The log is not cleared in this test, so an exact match also shows that showing the window
    // and setting the options drew nothing.
    QCOMPARE(random_->log, draws);
}

// Steps: "set <text>", "wumble", "unwumble", "reverse"; Wumble runs at bias 0,
// so it makes every letter upper case.
void FormTest::commandSequences_data() {
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("expected");

    // Units that are easily lost in a text box. Qt's own text documents turn a no-break space into
    // a space, and U+2028 and U+FDD0 into line breaks, when asked for plain text. The lone
    // surrogate belongs to no pair, and the joiner has no width.
    const QString exotic = u"a\u00A0b\u2028c\td"_s + QChar(0xD800) + u"e\u200Df\uFDD0"_s;
    const QString exoticUpper = u"A\u00A0B\u2028C\tD"_s + QChar(0xD800) + u"E\u200DF\uFDD0"_s;

    // Before the first Wumble nothing has been saved. This has to be told apart from a saved text
    // that is empty, which a row further down brings back.
    QTest::newRow("Unwumble before any Wumble keeps the text")
        << QStringList{u"set Hello"_s, u"unwumble"_s} << u"Hello"_s;
    QTest::newRow("Unwumble undoes Wumble")
        << QStringList{u"set Hello"_s, u"wumble"_s, u"unwumble"_s} << u"Hello"_s;
    QTest::newRow("Unwumble twice")
        << QStringList{u"set Hello"_s, u"wumble"_s, u"unwumble"_s, u"unwumble"_s} << u"Hello"_s;
    QTest::newRow("Reverse is undone with the Wumble")
        << QStringList{u"set Hello"_s, u"wumble"_s, u"reverse"_s, u"unwumble"_s} << u"Hello"_s;
    // Reverse saves nothing of its own, so Unwumble goes back past both the reversed and the newly
    // set text to what the box held before the last Wumble.
    QTest::newRow("Reverse then Unwumble brings back the last Wumble's text")
        << QStringList{u"set Hello"_s, u"wumble"_s, u"set world"_s, u"reverse"_s, u"unwumble"_s}
        << u"Hello"_s;
    QTest::newRow("second Wumble saves the changed text")
        << QStringList{u"set Hello"_s, u"wumble"_s, u"wumble"_s, u"unwumble"_s} << u"HELLO"_s;
    // Wumble on an empty box saves the empty text. Unwumble must restore it, although that wipes
    // out what was set later.
    QTest::newRow("an empty saved text is restored")
        << QStringList{u"wumble"_s, u"set typed later"_s, u"unwumble"_s} << u""_s;
    QTest::newRow("Wumble keeps every other unit")
        << QStringList{u"set "_s + exotic, u"wumble"_s} << exoticUpper;
    QTest::newRow("Unwumble gives back every unit")
        << QStringList{u"set "_s + exotic, u"wumble"_s, u"unwumble"_s} << exotic;
    QTest::newRow("Reverse twice restores a text without breaks")
        << QStringList{u"set "_s + exotic, u"reverse"_s, u"reverse"_s} << exotic;
}

void FormTest::commandSequences() {
    QFETCH(QStringList, steps);
    QFETCH(QString, expected);
    Choose(u"Alpha Random StartUp bias=0"_s);
    for (const QString& step : steps) {
        if (step.startsWith(u"set ")) {
            SetText(step.mid(4));
        } else {
            // Builds the button's name by raising the first letter: "unwumble" becomes
            // "Button_Unwumble". A new step needs no code here as long as a button with that name
            // exists.
            Click(u"Button_"_s + step.at(0).toUpper() + step.mid(1));
        }
    }
    QCOMPARE(Text(), expected);
}

void FormTest::reverse_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("output");

    QTest::newRow("empty") << u""_s << u""_s;
    QTest::newRow("one unit") << u"a"_s << u"a"_s;
    QTest::newRow("abc") << u"abc"_s << u"cba"_s;
    QTest::newRow("special spaces") << u"a\u00A0b\u2028c\t"_s << u"\tc\u2028b\u00A0a"_s;
    QTest::newRow("lone surrogate") << QChar(0xD800) + u"ab"_s << u"ba"_s + QChar(0xD800);
    // The engine keeps a pair of surrogates and a CR LF in their order.
    QTest::newRow("surrogate pair") << u"x\U0001F600y"_s << u"y\U0001F600x"_s;
    QTest::newRow("line break") << u"ab\r\ncd"_s << u"dc\r\nba"_s;
    QTest::newRow("break at the start moves to the end") << u"\r\nab"_s << u"ba\r\n"_s;
}

void FormTest::reverse() {
    QFETCH(QString, input);
    QFETCH(QString, output);
    SetText(input);
    Click(u"Button_Reverse"_s);
    QCOMPARE(Text(), output);
}

void FormTest::copy_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("wumble");  // options of a Wumble before Copy, or none
    QTest::addColumn<QString>("clipboard");

    QTest::newRow("empty box leaves the clipboard") << u""_s << u""_s << u"held before"_s;
    // The box holds CR LF; other programs on this platform expect LF alone.
    QTest::newRow("lines joined by LF") << u"ab\ncd\rx\r\n"_s << u""_s << u"ab\ncd\nx\n"_s;
    // The break still counts two positions: c is at position 5, upper case.
    QTest::newRow("alternating counts CR LF as two")
        << u"ab\r\ncd"_s << u"Alpha Regular StartUp"_s << u"Ab\nCd"_s;
    QTest::newRow("units untouched") << u"a\u00A0b\u2028\t\uFDD1\u200D"_s + QChar(0xDC00) << u""_s
                                     << u"a\u00A0b\u2028\t\uFDD1\u200D"_s + QChar(0xDC00);
}

void FormTest::copy() {
    QFETCH(QString, text);
    QFETCH(QString, wumble);
    QFETCH(QString, clipboard);
    // A known text for the row with an empty box, where Copy must leave the clipboard as it was.
    QApplication::clipboard()->setText(u"held before"_s);
    SetText(text);
    auto* memo = Child<TextView>(u"Memo_Text"_s);
    if (!wumble.isEmpty()) {
        Choose(wumble);
        Click(u"Button_Wumble"_s);
    }

    Click(u"Button_Copy"_s);

    QCOMPARE(QApplication::clipboard()->text(), clipboard);
    if (!text.isEmpty()) {
        // Plain text must be the one format on offer. The empty row is left out because there the
        // clipboard still holds what the test itself put in.
        QCOMPARE(QApplication::clipboard()->mimeData()->formats(), QStringList{u"text/plain"_s});
    }
    // Copy also selects the whole text. The end is compared with the size of the box's own text,
    // where a break counts two units, and not with the length of the clipboard's text.
    QCOMPARE(memo->selectionStart(), std::size_t(0));
    QCOMPARE(memo->selectionEnd(), memo->model().Size());
}

void FormTest::viewStaysAfterCommand_data() {
    QTest::addColumn<QString>("command");
    QTest::newRow("Wumble") << u"Button_Wumble"_s;
    QTest::newRow("Unwumble") << u"Button_Unwumble"_s;
    QTest::newRow("Reverse") << u"Button_Reverse"_s;
}

void FormTest::viewStaysAfterCommand() {
    QFETCH(QString, command);
    QVERIFY(ShowAndActivate());
    Choose(u"Alpha Random StartUp bias=0"_s);
    auto* memo = Child<TextView>(u"Memo_Text"_s);
    SetText(Lines(400, u"line"_s));
    Click(u"Button_Wumble"_s);
    // After the first Wumble the saved text is made of "line" and the box holds "word", so
    // Unwumble has something different to bring back. Both words have four letters, which keeps
    // the length at 3888 units.
    SetText(Lines(400, u"word"_s));  // so that every command changes the text
    // Well inside the 3888 units that the text has before and after each of the commands, so the
    // caret never needs to be moved for want of text.
    memo->setCursorPosition(3000);
    memo->verticalScrollBar()->setValue(2000);
    // The text at the top left of the view: the line shown there.
    const auto top = [memo] { return memo->positionAt(QPoint(0, 1)); };
    const std::size_t shown = top();
    const QString before = Text();

    Click(command);

    QVERIFY(Text() != before);
    // The unit that stood at the top stays in the top line (Reverse moves the
    // line starts around it).
    QCOMPARE(top(), memo->model().LineStart(memo->model().LineOf(shown)));
    QCOMPARE(memo->cursorPosition(), std::size_t(3000));
}

void FormTest::historyKeysFromAnywhere_data() {
    QTest::addColumn<QString>("focus");
    QTest::addColumn<QKeyCombination>("redo");
    QTest::newRow("Wumble's button, Ctrl+Shift+Z")
        << u"Button_Wumble"_s << (Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_Z);
    QTest::newRow("Wumble's button, Ctrl+Y")
        << u"Button_Wumble"_s << (Qt::ControlModifier | Qt::Key_Y);
    QTest::newRow("a start button")
        << u"RadioButton_StartUp"_s << (Qt::ControlModifier | Qt::Key_Y);
    QTest::newRow("a radio button")
        << u"RadioButton_Alpha"_s << (Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_Z);
    QTest::newRow("the text box itself") << u"Memo_Text"_s << (Qt::ControlModifier | Qt::Key_Y);
}

// Right after a command the focus is on its button; the history keys still
// take the command back, once, and bring it again.
void FormTest::historyKeysFromAnywhere() {
    QFETCH(QString, focus);
    QFETCH(QKeyCombination, redo);
    QVERIFY(ShowAndActivate());
    // Alternating is needed for the row that puts the focus on a start button: those are disabled
    // in random mode and could not take it. It also makes the result certain without a script.
    Choose(u"Alpha Regular StartUp"_s);
    SetText(u"some words"_s);
    Click(u"Button_Wumble"_s);
    QCOMPARE(Text(), u"SoMe wOrDs"_s);
    QWidget* focused = Child(focus);
    focused->setFocus();
    QTRY_VERIFY(focused->hasFocus());

    QTest::keyClick(focused, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(Text(), u"some words"_s);
    QTest::keyClick(focused, redo.key(), redo.keyboardModifiers());
    QCOMPARE(Text(), u"SoMe wOrDs"_s);
    // One undo allows one redo. A second redo must neither change the text nor run the command
    // again.
    QTest::keyClick(focused, redo.key(), redo.keyboardModifiers());  // nothing more to redo
    QCOMPARE(Text(), u"SoMe wOrDs"_s);
    QVERIFY(focused->hasFocus());
}

void FormTest::pasteFromAnywhere_data() {
    QTest::addColumn<QString>("focus");
    QTest::addColumn<QKeyCombination>("chord");
    // The caret is put at 3, between the space and c. An anchor of 3 means no selection, and the
    // paste gives "ab XYcd"; an anchor of 0 selects "ab ", which the paste replaces, giving
    // "XYcd".
    QTest::addColumn<int>("anchor");  // of the text box's selection before
    QTest::addColumn<QString>("pasted");

    const QKeyCombination ctrlV = Qt::ControlModifier | Qt::Key_V;
    const QKeyCombination shiftInsert = Qt::ShiftModifier | Qt::Key_Insert;
    QTest::newRow("Wumble's button, Ctrl+V") << u"Button_Wumble"_s << ctrlV << 3 << u"ab XYcd"_s;
    QTest::newRow("Wumble's button, Shift+Insert")
        << u"Button_Wumble"_s << shiftInsert << 3 << u"ab XYcd"_s;
    QTest::newRow("a radio button") << u"RadioButton_Numeric"_s << ctrlV << 3 << u"ab XYcd"_s;
    QTest::newRow("a check box") << u"CheckBox_PreventRepeats"_s << shiftInsert << 3
                                 << u"ab XYcd"_s;
    QTest::newRow("the bias slider") << u"TrackBar_Bias"_s << ctrlV << 3 << u"ab XYcd"_s;
    QTest::newRow("over the box's selection") << u"Button_Copy"_s << ctrlV << 0 << u"XYcd"_s;
    // Here the box could take the key itself as well as through the window. A paste done twice
    // would show as "XYXY".
    QTest::newRow("the text box itself, once") << u"Memo_Text"_s << ctrlV << 3 << u"ab XYcd"_s;
}

// A new user's first Ctrl+V comes with the focus on Wumble: the paste goes
// to the text box wherever the focus is, where the box's caret is, and the
// focus goes with it.
void FormTest::pasteFromAnywhere() {
    QFETCH(QString, focus);
    QFETCH(QKeyCombination, chord);
    QFETCH(int, anchor);
    QFETCH(QString, pasted);
    QVERIFY(ShowAndActivate());
    auto* memo = Child<TextView>(u"Memo_Text"_s);
    SetText(u"ab cd"_s);
    memo->setSelection(std::size_t(anchor), 3);
    QApplication::clipboard()->setText(u"XY"_s);
    // Runs on every way out, including the early return of a failed check, so the text does not
    // stay on the clipboard for later tests.
    const auto clear = qScopeGuard([] { QApplication::clipboard()->clear(); });
    QWidget* focused = Child(focus);
    focused->setFocus();
    QTRY_VERIFY(focused->hasFocus());

    QTest::keyClick(focused, chord.key(), chord.keyboardModifiers());

    QCOMPARE(Text(), pasted);
    QVERIFY(memo->hasFocus());
    // The caret must stand right after the pasted text, in front of "cd": at 5 without a
    // selection, at 2 when "ab " was replaced.
    QCOMPARE(memo->cursorPosition(), std::size_t(pasted.indexOf(u"cd"_s)));
    // A single undo has to take back the whole paste, together with the replaced selection.
    QTest::keyClick(memo, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(Text(), u"ab cd"_s);
}

void FormTest::enterPressesTheFocusedButton_data() {
    QTest::addColumn<QString>("focus");
    QTest::addColumn<QKeyCombination>("key");
    QTest::addColumn<QString>("pressed");  // the one button clicked, or none

    const QKeyCombination returnKey(Qt::Key_Return);
    // The Enter key of the number pad, which Qt reports as a key of its own with the keypad
    // modifier. Return on the main block is a different key, so each button gets a row for both.
    const QKeyCombination enterKey = Qt::KeypadModifier | Qt::Key_Enter;
    for (const QString& button : {u"Button_Wumble"_s, u"Button_Unwumble"_s, u"Button_Reverse"_s,
                                  u"Button_Copy"_s, u"Button_ResetBias"_s, u"Button_Exit"_s}) {
        QTest::addRow("%s, Return", qPrintable(button)) << button << returnKey << button;
        QTest::addRow("%s, Enter", qPrintable(button)) << button << enterKey << button;
    }
    QTest::newRow("with Ctrl") << u"Button_Wumble"_s << (Qt::ControlModifier | Qt::Key_Return)
                               << u""_s;
    QTest::newRow("a radio button") << u"RadioButton_Regular"_s << returnKey << u""_s;
    QTest::newRow("a check box") << u"CheckBox_LimitCase"_s << enterKey << u""_s;
    QTest::newRow("the text box") << u"Memo_Text"_s << returnKey << u""_s;
}

// Enter and Return press the focused push button, as Space does, once
// however long the key is held; on any other control they press no button:
// the window has no default button.
void FormTest::enterPressesTheFocusedButton() {
    QFETCH(QString, focus);
    QFETCH(QKeyCombination, key);
    QFETCH(QString, pressed);
    QVERIFY(ShowAndActivate());
    // Button_ResetBias can take the focus just in random mode, where it is enabled.
    Choose(u"Alpha Random"_s);
    const QStringList buttons = {u"Button_Wumble"_s, u"Button_Unwumble"_s,  u"Button_Reverse"_s,
                                 u"Button_Copy"_s,   u"Button_ResetBias"_s, u"Button_Exit"_s};
    // QSignalSpy can be neither copied nor moved, so the vector holds pointers. The spies are in
    // the order of the names in buttons, which the loop below relies on to match them up by index.
    std::vector<std::unique_ptr<QSignalSpy>> clicks;
    for (const QString& name : buttons) {
        clicks.push_back(
            std::make_unique<QSignalSpy>(Child<QPushButton>(name), &QPushButton::clicked));
    }
    QWidget* focused = Child(focus);
    focused->setFocus();
    QTRY_VERIFY(focused->hasFocus());

    QTest::keyClick(focused, key.key(), key.keyboardModifiers());
    // The key held down: the system repeats the press.
    QKeyEvent repeated(QEvent::KeyPress, key.key(), key.keyboardModifiers(), QString(), true);
    // Left out where no button should be pressed, because in the text box a repeat would rightly
    // add a second line break, and the last check expects exactly one.
    if (!pressed.isEmpty()) QApplication::sendEvent(focused, &repeated);

    QStringList clicked;
    for (qsizetype i = 0; i < buttons.size(); ++i) {
        // Adds a name once per click, so a button pressed twice appears twice and the comparison
        // fails.
        for (int n = 0; n < clicks[std::size_t(i)]->count(); ++n) clicked << buttons[i];
    }
    QCOMPARE(clicked, pressed.isEmpty() ? QStringList() : QStringList{pressed});
    // Return and Enter must not act like Space on the other controls either: with the focus on
    // Regular the choice stays Random, and the limit box stays unticked.
    QVERIFY(Child<QAbstractButton>(u"RadioButton_Random"_s)->isChecked());
    QVERIFY(!Child<QAbstractButton>(u"CheckBox_LimitCase"_s)->isChecked());
    if (focus == u"Memo_Text"_s) QCOMPARE(Text(), u"\r\n"_s);
}

void FormTest::longTextShowsWaitCursor_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("waitCursor");

    // The two lengths lie far apart, so the rows do not fix where a text begins to count as long,
    // just that 1,001 units are short and 300,001 are long.
    for (const QString& command : {u"Button_Wumble"_s, u"Button_Unwumble"_s, u"Button_Reverse"_s}) {
        QTest::addRow("%s, long", qPrintable(command)) << command << 300'000 << true;
        QTest::addRow("%s, short", qPrintable(command)) << command << 1'000 << false;
    }
}

namespace {

// The text "a...ab" after each command of the test below: with a bias of 0
// Wumble makes every letter upper case, Unwumble brings back the a's alone.
QString AfterCommand(const QString& command, int length) {
    const QString as(length, u'a');
    if (command == u"Button_Wumble"_s) return QString(length, u'A') + u'B';
    if (command == u"Button_Unwumble"_s) return as;
    return u'b' + as;
}

}  // namespace

void FormTest::longTextShowsWaitCursor() {
    QFETCH(QString, command);
    QFETCH(int, length);
    QFETCH(bool, waitCursor);
    Choose(u"Alpha Random StartUp bias=0"_s);
    auto* memo = Child<TextView>(u"Memo_Text"_s);
    const QString text = QString(length, u'a');
    SetText(text);
    Click(u"Button_Wumble"_s);  // gives Unwumble something to bring back
    // The extra "b" makes the three commands visible in the text. A row of a's alone reads the
    // same backwards, so a Reverse that did nothing would go unnoticed.
    SetText(text + u'b');
    // The text box changes while the command runs: look at the cursor then.
    bool seen = false;
    // The slot runs while the signal is being emitted, in the middle of the command. After the
    // click returns the override cursor is gone again, which the last check demands, so there
    // would be nothing left to look at.
    connect(memo, &TextView::textChanged, this, [&seen] {
        const QCursor* cursor = QGuiApplication::overrideCursor();
        seen = cursor && cursor->shape() == Qt::WaitCursor;
    });

    Click(command);

    // A command that never ran would show no wait cursor either.
    QVERIFY(Text() == AfterCommand(command, length));
    QCOMPARE(seen, waitCursor);
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
}

void FormTest::geometryAtDesignedSize_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("rect");

    // The heights add up to the window: the bar starts at 5 and is 128 high, so the text area
    // begins at 133 and its 563 reach the bottom at 696.
    QTest::newRow("top bar") << u"Layout_Top"_s << QRect(0, 5, 721, 128);
    QTest::newRow("text area") << u"Layout_Text"_s << QRect(0, 133, 721, 563);
    // The column is 100 wide at the right edge, 721 - 100 = 621. Its bottom part is 22 high and
    // ends with the bar, 133 - 22 = 111, and Exit leaves 10 free on either side of its 80.
    QTest::newRow("logo column") << u"Layout_Logo"_s << QRect(621, 5, 100, 128);
    QTest::newRow("logo bottom") << u"Layout_LogoBottom"_s << QRect(621, 111, 100, 22);
    QTest::newRow("Exit") << u"Button_Exit"_s << QRect(631, 111, 80, 22);
    QTest::newRow("side logo") << u"Image_SideLogo"_s << QRect(621, 5, 100, 101);
    // The text box keeps 5 from each edge of the text area: 133 + 5 = 138, 721 - 10 = 711, 563 -
    // 10 = 553. The faded logo keeps 20 above and below and none at the sides, 563 - 40 = 523.
    QTest::newRow("text box") << u"Memo_Text"_s << QRect(5, 138, 711, 553);
    QTest::newRow("faded logo") << u"Image_FadedLogo"_s << QRect(0, 153, 721, 523);
    QTest::newRow("Wumble") << u"Button_Wumble"_s << QRect(8, 5, 80, 22);
    QTest::newRow("Letters Only") << u"RadioButton_Alpha"_s << QRect(104, 25, 105, 19);
    QTest::newRow("bias slider") << u"TrackBar_Bias"_s << QRect(160, 110, 100, 20);
    QTest::newRow("Random Case") << u"RadioButton_StartRandom"_s << QRect(500, 65, 97, 19);
}

void FormTest::geometryAtDesignedSize() {
    QFETCH(QString, name);
    QFETCH(QRect, rect);
    QVERIFY(ShowAndActivate());
    QCOMPARE(form_->size(), QSize(721, 696));
    QCOMPARE(InClientArea(Child(name)), rect);
}

void FormTest::resizingMovesOnlyDockedParts() {
    QVERIFY(ShowAndActivate());
    QWidget* top = Child(u"Layout_Top"_s);
    QHash<QString, QRect> placed;
    for (QWidget* control : top->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // The logo column is docked to the right edge and is meant to move, so it is not among the
        // parts that must stay. The places are taken before the resize.
        if (control->objectName() != u"Layout_Logo")
            placed.insert(control->objectName(), InClientArea(control));
    }
    // Makes sure the loop below has something to compare; with no children found it would pass
    // without a check.
    QVERIFY(placed.size() > 25);

    form_->resize(1000, 800);

    for (auto it = placed.cbegin(); it != placed.cend(); ++it) {
        QVERIFY2(InClientArea(Child(it.key())) == it.value(), qPrintable(it.key()));
    }
    // The window grows by 279 x 104. Parts docked at the right move by 279, from 621 to 900 and
    // from 631 to 910; the text box widens from 711 to 990 and grows from 553 to 657 in height,
    // and the bar keeps its 128.
    QCOMPARE(InClientArea(Child(u"Layout_Top"_s)), QRect(0, 5, 1000, 128));
    QCOMPARE(InClientArea(Child(u"Layout_Logo"_s)), QRect(900, 5, 100, 128));
    QCOMPARE(InClientArea(Child(u"Button_Exit"_s)), QRect(910, 111, 80, 22));
    QCOMPARE(InClientArea(Child(u"Image_SideLogo"_s)), QRect(900, 5, 100, 101));
    QCOMPARE(InClientArea(Child(u"Memo_Text"_s)), QRect(5, 138, 990, 657));
    QCOMPARE(InClientArea(Child(u"Image_FadedLogo"_s)), QRect(0, 153, 1000, 627));
}

void FormTest::fadedLogoLetsTheMouseThrough() {
    QVERIFY(ShowAndActivate());
    auto* memo = Child<TextView>(u"Memo_Text"_s);
    auto* logo = Child(u"Image_FadedLogo"_s);
    QCOMPARE(logo->property("opacity").toDouble(), 0.03);
    // Drawn, and faint: its darkest part barely tints the empty text box.
    // The big picture is decoded just after the window's first frame.
    const auto darkest = [this] {
        const QImage window = form_->grab().toImage();
        int least = 255;
        // Samples each tenth pixel both ways, 30 rows of 28, and keeps the darkest value of any
        // colour channel. Bare white gives 255.
        for (int y = 250; y < 550; y += 10) {
            for (int x = 220; x < 500; x += 10) {
                const QColor pixel = window.pixelColor(x, y);
                least = std::min({least, pixel.red(), pixel.green(), pixel.blue()});
            }
        }
        return least;
    };
    // Grabs the window anew at each try until something other than white appears, since the
    // picture may arrive late.
    QTRY_VERIFY2(darkest() < 255, "the faded logo is not drawn");
    // Black at an opacity of 0.03 over white gives about 255 x 0.97 = 247, so 235 leaves some room
    // while a logo drawn in full would fail.
    QVERIFY2(darkest() >= 235, qPrintable(QString::number(darkest())));
    // The logo lies above the text box...
    QVERIFY(logo->parentWidget() == memo->parentWidget());
    const QWidgetList siblings =
        memo->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    // Qt keeps child widgets in stacking order with the topmost last, so the later index lies on
    // top.
    QVERIFY(siblings.indexOf(logo) > siblings.indexOf(memo));
    // ...yet a click in the middle of both reaches the text box.
    SetText(u"some words to click into"_s);
    // The focus is moved away first. Otherwise the box might have had it all along and the check
    // after the click would prove nothing.
    Child(u"Button_Wumble"_s)->setFocus();
    const QPoint middle(360, 400);
    // isAncestorOf is false for the box itself, so this expects the hit on a widget inside the
    // text box.
    QVERIFY(memo->isAncestorOf(form_->childAt(middle)));
    QTest::mouseClick(form_->windowHandle(), Qt::LeftButton, {}, middle);
    QVERIFY(memo->hasFocus());
}

namespace {

// WCAG's relative luminance and contrast ratio.
double Luminance(const QColor& colour) {
    const auto channel = [](double c) {
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
           0.0722 * channel(colour.blueF());
}

// A text colour with alpha is seen blended over its background.
double Contrast(QColor text, const QColor& background) {
    const double a = text.alphaF();
    text = QColor::fromRgbF(float(text.redF() * a + background.redF() * (1 - a)),
                            float(text.greenF() * a + background.greenF() * (1 - a)),
                            float(text.blueF() * a + background.blueF() * (1 - a)));
    const double l1 = Luminance(text);
    const double l2 = Luminance(background);
    return (std::max(l1, l2) + 0.05) / (std::min(l1, l2) + 0.05);
}

// A dark desktop theme's colours, as Fusion's dark scheme has them.
QPalette DarkPalette() {
    QPalette dark;
    const QColor window(0x32, 0x32, 0x32);
    const QColor text(0xF0, 0xF0, 0xF0);
    dark.setColor(QPalette::Window, window);
    dark.setColor(QPalette::WindowText, text);
    dark.setColor(QPalette::Base, QColor(0x1E, 0x1E, 0x1E));
    dark.setColor(QPalette::AlternateBase, window);
    dark.setColor(QPalette::Text, text);
    dark.setColor(QPalette::Button, window);
    dark.setColor(QPalette::ButtonText, text);
    // setColor without a group sets the colour for all groups, so these three have to come after
    // the general ones or they would be overwritten.
    dark.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x80, 0x80, 0x80));
    dark.setColor(QPalette::Disabled, QPalette::Text, QColor(0x80, 0x80, 0x80));
    dark.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x80, 0x80, 0x80));
    return dark;
}

}  // namespace

void FormTest::readableInLightAndDark_data() {
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QString>("mode");
    QTest::newRow("light, alternating") << false << u"Regular"_s;
    QTest::newRow("light, random") << false << u"Random"_s;
    QTest::newRow("dark, alternating") << true << u"Regular"_s;
    QTest::newRow("dark, random") << true << u"Random"_s;
}

// Every text a user can act on stands out from what lies behind it, in a
// light and in a dark theme.
void FormTest::readableInLightAndDark() {
    QFETCH(bool, dark);
    QFETCH(QString, mode);
    const QPalette before = QApplication::palette();
    // Puts the palette back even when a check fails and returns early; it belongs to the
    // application and would otherwise colour the windows of later tests.
    const auto restore = qScopeGuard([&] { QApplication::setPalette(before); });
    // The window already exists at this point, made by init, so the dark rows also show that it
    // follows a change of theme while it lives.
    if (dark) QApplication::setPalette(DarkPalette());
    QVERIFY(ShowAndActivate());
    Child<QAbstractButton>(u"RadioButton_"_s + mode)->setChecked(true);

    QStringList checked;
    for (const QWidget* control : form_->findChildren<QWidget*>()) {
        // Controls that are disabled or hidden cannot be acted on and are not measured. The greyed
        // colours of the palette therefore never count.
        if (!control->isEnabled() || !control->isVisible()) continue;
        const QPalette colours = control->palette();
        double contrast = 0;
        if (qobject_cast<const TextView*>(control) != nullptr) {
            contrast = Contrast(colours.color(QPalette::Text), colours.color(QPalette::Base));
        } else if (qobject_cast<const QLabel*>(control) != nullptr ||
                   qobject_cast<const QCheckBox*>(control) != nullptr ||
                   qobject_cast<const QRadioButton*>(control) != nullptr) {
            contrast =
                Contrast(colours.color(QPalette::WindowText), colours.color(QPalette::Window));
        } else {
            // Push buttons, sliders and containers are passed over; the roles compared above would
            // not describe how they are painted.
            continue;
        }
        checked << control->objectName();
        // 4.5 to 1 is the least contrast WCAG asks for normal text at level AA.
        QVERIFY2(contrast >= 4.5,
                 qPrintable(u"%1: %2 to 1"_s.arg(control->objectName()).arg(contrast)));
    }
    // Guards against a loop that measured nothing. Label_Start is enabled in Alternating alone, so
    // its presence in the list shows that the mode was really in force.
    QVERIFY(checked.contains(u"Memo_Text"_s));
    QCOMPARE(checked.contains(u"Label_Start"_s), mode == u"Regular");
    // The heading keeps its designed fixed black where the window is light.
    if (!dark) {
        QCOMPARE(Child(u"Label_Start"_s)->palette().color(QPalette::Active, QPalette::WindowText),
                 QColor(Qt::black));
    }
}

void FormTest::tabOrder() {
    const QStringList expected = {u"Button_Wumble"_s,
                                  u"Button_Copy"_s,
                                  u"RadioButton_Alpha"_s,
                                  u"RadioButton_Numeric"_s,
                                  u"RadioButton_AlphaNumeric"_s,
                                  u"RadioButton_Random"_s,
                                  u"RadioButton_Regular"_s,
                                  u"RadioButton_StartUp"_s,
                                  u"RadioButton_StartLow"_s,
                                  u"Button_Exit"_s,
                                  u"Button_Unwumble"_s,
                                  u"TrackBar_Bias"_s,
                                  u"Button_ResetBias"_s,
                                  u"Button_Reverse"_s,
                                  u"CheckBox_PreventRepeats"_s,
                                  u"CheckBox_RampChange"_s,
                                  u"CheckBox_LimitCase"_s,
                                  u"TrackBar_MaxSameCase"_s,
                                  u"RadioButton_StartRandom"_s,
                                  u"Memo_Text"_s};
    QStringList chain;
    QWidget* widget = Child(expected.first());
    do {
        // Follows the focus chain itself, which takes no notice of disabled controls or of which
        // radio button is checked; hence the list has each button of each group. Where Tab really
        // stops is tested by tabStopsAtCheckedButtons. Labels and containers are in the chain too
        // but take no focus.
        if (widget->focusPolicy() != Qt::NoFocus) chain << widget->objectName();
        widget = widget->nextInFocusChain();
    } while (widget != Child(expected.first()) && chain.size() < 100);
    QCOMPARE(chain, expected);
}

// Tab from Wumble to the text box, and Shift+Tab back, stop at the checked
// button of each group of radio buttons, whichever it is and however it came
// to be checked, and at no other button of the group. The script's lines:
// "choose ..." sets options from code, as assistive technology may; "click
// X" clicks a control, which also gives it the focus; any other line names
// the stops of Tab in order, without the kind of control.
void FormTest::tabStopsAtCheckedButtons_data() {
    QTest::addColumn<QStringList>("script");

    // The stops with the window's own defaults. StartRandom is checked but disabled in random
    // mode, so it is no stop, and neither is RampChange while the limit box is unticked.
    const QString randomStops =
        u"Wumble Copy Alpha Random Exit Unwumble Bias ResetBias Reverse "
        u"PreventRepeats LimitCase MaxSameCase Text"_s;
    QTest::newRow("at the start") << QStringList{randomStops};
    // StartRandom comes after Reverse, away from the other start buttons, because it has that
    // place in the focus chain. The slider and the boxes for random mode are disabled and drop
    // out.
    QTest::newRow("Alternating, Random Case")
        << QStringList{u"choose Alpha Regular StartRandom"_s,
                       u"Wumble Copy Alpha Regular Exit Unwumble Reverse StartRandom Text"_s};
    QTest::newRow("Alternating, Lower Case, Numbers Only")
        << QStringList{u"choose Numeric Regular StartLow"_s,
                       u"Wumble Copy Numeric Regular StartLow Exit Unwumble Reverse Text"_s};
    QTest::newRow("checked with the mouse")
        << QStringList{u"click RadioButton_AlphaNumeric"_s,
                       u"click RadioButton_Regular"_s,
                       u"click RadioButton_StartUp"_s,
                       u"Wumble Copy AlphaNumeric Regular StartUp Exit Unwumble Reverse Text"_s,
                       u"click RadioButton_Random"_s,
                       u"Wumble Copy AlphaNumeric Random Exit Unwumble Bias ResetBias Reverse "
                       u"PreventRepeats LimitCase MaxSameCase Text"_s};
    // Another button of the group had the stop and the focus before.
    QTest::newRow("checked from code after a visit")
        << QStringList{u"choose Alpha Regular StartUp"_s,
                       u"Wumble Copy Alpha Regular StartUp Exit Unwumble Reverse Text"_s,
                       u"choose Numeric Regular StartRandom"_s,
                       u"Wumble Copy Numeric Regular Exit Unwumble Reverse StartRandom Text"_s,
                       u"choose Numeric Random StartRandom limit"_s,
                       u"Wumble Copy Numeric Random Exit Unwumble Bias ResetBias Reverse "
                       u"PreventRepeats RampChange LimitCase MaxSameCase Text"_s};
}

void FormTest::tabStopsAtCheckedButtons() {
    QFETCH(QStringList, script);
    QVERIFY(ShowAndActivate());
    for (const QString& line : script) {
        if (line.startsWith(u"choose "_s)) {
            Choose(line.mid(7));
        } else if (line.startsWith(u"click "_s)) {
            Click(line.mid(6));
        } else {
            const QStringList stops = line.split(u' ');
            QCOMPARE(TabStops(true), stops);
            QStringList back = stops;
            std::reverse(back.begin(), back.end());
            // The way back is the exact reverse, both ends included, so each list of stops is
            // tested in both directions.
            QCOMPARE(TabStops(false), back);
        }
    }
}

// The focus's stops from Wumble to the text box with Tab, or back with
// Shift+Tab, by the controls' names without their kind.
QStringList FormTest::TabStops(bool forward) {
    QWidget* from = Child(forward ? u"Button_Wumble"_s : u"Memo_Text"_s);
    QWidget* to = Child(forward ? u"Memo_Text"_s : u"Button_Wumble"_s);
    from->setFocus();
    QStringList stops;
    // Asks the application for the focus after each key instead of working out the next control.
    // The limit of 40 ends the loop if the focus gets stuck or goes round without reaching the
    // target, and the comparison then fails.
    for (QWidget* at = QApplication::focusWidget(); at != nullptr && stops.size() < 40;
         at = QApplication::focusWidget()) {
        // Drops the kind of control: "RadioButton_StartUp" becomes "StartUp". The name is added
        // before the test for the target, so the list holds both ends.
        stops << at->objectName().section(u'_', 1);
        if (at == to) break;
        if (forward) {
            QTest::keyClick(at, Qt::Key_Tab);
        } else {
            // Qt reports Shift+Tab as a key of its own, Backtab, with the Shift modifier still
            // set.
            QTest::keyClick(at, Qt::Key_Backtab, Qt::ShiftModifier);
        }
    }
    return stops;
}

void FormTest::hints_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("hint");

    const auto row = [](const QString& name, const QString& hint) {
        QTest::newRow(qPrintable(name)) << name << hint;
    };
    row(u"RadioButton_Alpha"_s, u"Wumble only alphabetic characters"_s);
    row(u"RadioButton_AlphaNumeric"_s, u"Wumble both alphabetic and numeric characters"_s);
    row(u"RadioButton_Numeric"_s, u"Wumble only numeric and shift-numeric characters"_s);
    row(u"RadioButton_Random"_s, u"Set uppercase and lowercase randomly"_s);
    row(u"RadioButton_Regular"_s, u"Alternate uppercase and lowercase"_s);
    row(u"RadioButton_StartUp"_s, u"First character of results will be uppercase"_s);
    row(u"RadioButton_StartLow"_s, u"First character of results will be lowercase"_s);
    // Rows with an empty hint are there to show that the control has none.
    row(u"RadioButton_StartRandom"_s, u""_s);
    row(u"Button_Wumble"_s, u"Change case of letters"_s);
    row(u"Button_Copy"_s, u"Select all and copy to clipboard"_s);
    row(u"Button_Exit"_s, u"Close ZudeZarevod (don't forget to save your text)"_s);
    row(u"Button_Unwumble"_s, u"Undo"_s);
    row(u"Button_ResetBias"_s, u"Reset case bias slider to 50%"_s);
    row(u"Button_Reverse"_s, u""_s);
    row(u"Image_SideLogo"_s, u"Created by Quillmarsh Software - https://quillmarsh.example"_s);
    row(u"Label_MoreUC"_s, u"Resulting letters are more likely to be uppercase"_s);
    row(u"Label_MoreLC"_s, u"Resulting letters are more likely to be lowercase"_s);
    // These two carry the same hints as Label_MoreUC and Label_MoreLC, in line with biasShortcuts,
    // where a double-click on them moves the bias slider.
    row(u"Label_MaxLess"_s, u"Resulting letters are more likely to be uppercase"_s);
    row(u"Label_MaxMore"_s, u"Resulting letters are more likely to be lowercase"_s);
    row(u"Label_Bias"_s, u"What case is more likely from random choice"_s);
    row(u"Label_MaxCase"_s, u"What case is more likely from random choice"_s);
    row(u"Label_What"_s, u""_s);
    row(u"CheckBox_PreventRepeats"_s, u""_s);
    row(u"CheckBox_RampChange"_s, u""_s);
    row(u"CheckBox_LimitCase"_s, u""_s);
    row(u"Memo_Text"_s, u"Enter or paste text to be wumbled here"_s);
}

void FormTest::hints() {
    QFETCH(QString, name);
    QFETCH(QString, hint);
    QCOMPARE(Child(name)->toolTip(), hint);
}

void FormTest::defaults() {
    QCOMPARE(form_->windowTitle(), u"Zude Zarevod - by Quillmarsh Software"_s);
    QVERIFY(!form_->windowIcon().isNull());
    QCOMPARE(Text(), u""_s);

    const QHash<QString, bool> checked = {
        {u"RadioButton_Alpha"_s, true},         {u"RadioButton_Numeric"_s, false},
        {u"RadioButton_AlphaNumeric"_s, false}, {u"RadioButton_Random"_s, true},
        {u"RadioButton_Regular"_s, false},      {u"RadioButton_StartUp"_s, false},
        {u"RadioButton_StartLow"_s, false},     {u"RadioButton_StartRandom"_s, true},
        {u"CheckBox_PreventRepeats"_s, true},   {u"CheckBox_LimitCase"_s, false},
        {u"CheckBox_RampChange"_s, false}};
    for (auto it = checked.cbegin(); it != checked.cend(); ++it) {
        QVERIFY2(Child<QAbstractButton>(it.key())->isChecked() == it.value(), qPrintable(it.key()));
    }

    const QHash<QString, QStringList> groups = {
        {u"WumbleOptions"_s,
         {u"RadioButton_Alpha"_s, u"RadioButton_Numeric"_s, u"RadioButton_AlphaNumeric"_s}},
        {u"ChangeType"_s, {u"RadioButton_Random"_s, u"RadioButton_Regular"_s}},
        {u"ChangeStart"_s,
         {u"RadioButton_StartUp"_s, u"RadioButton_StartLow"_s, u"RadioButton_StartRandom"_s}}};
    for (auto it = groups.cbegin(); it != groups.cend(); ++it) {
        auto* group = form_->findChild<QButtonGroup*>(it.key());
        QVERIFY2(group && group->exclusive(), qPrintable(it.key()));
        QStringList members;
        for (const QAbstractButton* button : group->buttons()) members << button->objectName();
        // Both lists are sorted, so a group may hold its buttons in any order; a button missing or
        // in the wrong group still shows.
        members.sort();
        QStringList expected = it.value();
        expected.sort();
        QCOMPARE(members, expected);
    }

    auto* bias = Child<FloatSlider>(u"TrackBar_Bias"_s);
    QCOMPARE(bias->minimum(), 0.0F);
    QCOMPARE(bias->maximum(), 100.0F);
    // A step of 0 means no steps: the slider holds fractions such as 12.5. The other slider has a
    // step of 1 and holds whole numbers.
    QCOMPARE(bias->step(), 0.0F);
    QCOMPARE(bias->value(), 50.0F);
    auto* max = Child<FloatSlider>(u"TrackBar_MaxSameCase"_s);
    QCOMPARE(max->minimum(), 1.0F);
    QCOMPARE(max->maximum(), 10.0F);
    QCOMPARE(max->step(), 1.0F);
    QCOMPARE(max->value(), 5.0F);
}

void FormTest::fonts_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("pixelSize");  // 0: the style's default size
    QTest::addColumn<bool>("bold");

    for (const QString& heading : {u"Label_What"_s, u"Label_How"_s, u"Label_Start"_s,
                                   u"Label_RandomOptions"_s, u"Label_Bias"_s, u"Label_MaxCase"_s}) {
        QTest::newRow(qPrintable(heading)) << heading << 14 << true;
    }
    QTest::newRow("Label_MaxLess") << u"Label_MaxLess"_s << 0 << true;
    QTest::newRow("Label_MaxMore") << u"Label_MaxMore"_s << 0 << true;
    QTest::newRow("Label_MoreUC") << u"Label_MoreUC"_s << 0 << false;
    QTest::newRow("Memo_Text") << u"Memo_Text"_s << 18 << false;
}

void FormTest::fonts() {
    QFETCH(QString, name);
    QFETCH(int, pixelSize);
    QFETCH(bool, bold);
    const QFont font = Child(name)->font();
    if (pixelSize > 0) {
        QCOMPARE(font.pixelSize(), pixelSize);
    } else {
        // A font whose size was given in points reports -1 as its pixel size. QFontInfo gives the
        // size really used, so the two can be compared however the default was set.
        QCOMPARE(QFontInfo(font).pixelSize(), QFontInfo(QApplication::font()).pixelSize());
    }
    QCOMPARE(font.bold(), bold);
}

void FormTest::exitClosesTheWindow() {
    QVERIFY(ShowAndActivate());
    Click(u"Button_Exit"_s);
    // The window object still exists after Exit and can be asked; cleanup drops it later.
    QVERIFY(!form_->isVisible());
}

namespace {

// Notes the widget that a mouse press reaches first: the one under the mouse
// that the toolkit's hit-testing chose.
class FirstToBePressed final : public QObject {
public:
    FirstToBePressed() { qApp->installEventFilter(this); }
    ~FirstToBePressed() override { qApp->removeEventFilter(this); }
    FirstToBePressed(const FirstToBePressed&) = delete;
    FirstToBePressed& operator=(const FirstToBePressed&) = delete;

    QString name;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // A press first goes to the native window object, which is no widget and is skipped. A
        // widget that does not accept it passes it on to its parent, and the filter sees it again;
        // keeping the first name stops the parent from replacing it.
        if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType() &&
            name.isEmpty()) {
            name = watched->objectName();
        }
        // Lets the event go on, so the click works as it would without the filter.
        return false;
    }
};

}  // namespace

// In a narrowed window the logo column lies over the options. Its containers
// take no clicks: what lies beneath their empty parts gets them, while the
// controls inside the containers keep theirs.
void FormTest::containersLetClicksThrough_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<QPoint>("point");  // in the client area
    QTest::addColumn<QString>("pressed");

    // Copy and Wumble were made before the logo column and lie beneath it.
    QTest::newRow("between the side logo and Exit, over Copy")
        << 150 << QPoint(70, 108) << u"Button_Copy"_s;
    // At 170 the column starts at 70 and Exit at 80, so x 75 is in the free strip on the left. At
    // 90 the column starts at -10 and Exit covers 0 to 79, so x 84 is in the strip on the right.
    QTest::newRow("left of Exit, over Copy") << 170 << QPoint(75, 112) << u"Button_Copy"_s;
    QTest::newRow("right of Exit, over Copy") << 90 << QPoint(84, 112) << u"Button_Copy"_s;
    // The same width as in the first row, four pixels lower: Exit covers x from 60 to 139 and y
    // from 111, so the press is its own and does not fall through to Copy.
    QTest::newRow("Exit, over Copy") << 150 << QPoint(70, 112) << u"Button_Exit"_s;
    QTest::newRow("the side logo, over Wumble") << 150 << QPoint(70, 15) << u"Image_SideLogo"_s;
    // At full width nothing lies beneath the gap, so the press ends up at the form itself.
    QTest::newRow("between the side logo and Exit, over nothing")
        << 721 << QPoint(625, 108) << u"Form1"_s;
}

void FormTest::containersLetClicksThrough() {
    QFETCH(int, width);
    QFETCH(QPoint, point);
    QFETCH(QString, pressed);
    QVERIFY(ShowAndActivate());
    form_->resize(width, form_->height());
    // Waits for the resize to reach the layout; a click before that would meet the column at its
    // old place.
    QTRY_COMPARE(Child(u"Layout_Logo"_s)->x(), width - 100);

    FirstToBePressed first;
    QTest::mouseClick(form_->windowHandle(), Qt::LeftButton, {}, point);
    QCOMPARE(first.name, pressed);
}

// The double-click belongs to the whole 120 x 19 of the control, not only to
// the indicator and the text that a single click must hit.
void FormTest::doubleClickAnywhereOnRandom_data() {
    QTest::addColumn<QPoint>("point");  // in the client area; the control is at 217, 25
    QTest::addColumn<bool>("handled");

    QTest::newRow("on the indicator") << QPoint(222, 34) << true;
    QTest::newRow("on the text") << QPoint(250, 34) << true;
    QTest::newRow("blank space after the text") << QPoint(330, 34) << true;
    // The control starts at 217, 25, so its last pixel is at 217 + 119 = 336 and 25 + 18 = 43. The
    // two rows after it step one pixel past that edge, to x 337 and to y 44.
    QTest::newRow("its last pixel, bottom right") << QPoint(336, 43) << true;
    QTest::newRow("just right of it") << QPoint(337, 34) << false;
    QTest::newRow("just below it") << QPoint(250, 44) << false;
}

void FormTest::doubleClickAnywhereOnRandom() {
    QFETCH(QPoint, point);
    QFETCH(bool, handled);
    QVERIFY(ShowAndActivate());
    QSignalSpy doubleClicks(Child<DoubleClickRadioButton>(u"RadioButton_Random"_s),
                            &DoubleClickRadioButton::doubleClicked);
    // The handler puts the states right; set them wrong to see it run.
    for (const QString& name : kOptionControls) Child(name)->setEnabled(true);

    // Sent to the window's handle, so hit-testing decides which control gets it. Sent to the
    // button directly, points outside its area would prove nothing.
    QTest::mouseDClick(form_->windowHandle(), Qt::LeftButton, {}, point);

    QCOMPARE(doubleClicks.count(), handled ? 1 : 0);
    // Label_Start is disabled in random mode. It was enabled by force above, so it is disabled
    // again just when the handler has run.
    QCOMPARE(Child(u"Label_Start"_s)->isEnabled(), !handled);
}

// Supplies main with an application object and runs the tests. The moc output is included below it
// because the class with Q_OBJECT is declared in a source file and not in a header.
QTEST_MAIN(FormTest)
#include "FormTest.moc"
