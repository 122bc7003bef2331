#include "ui/Unit1.h"

#include <QAction>
#include <QButtonGroup>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>

#include <algorithm>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "textview/view/KeyInput.h"
#include "ui/widgets/AccessibleFactory.h"
#include "ui/widgets/DockLayout.h"
#include "ui/widgets/FramePlacement.h"
#include "ui/widgets/TabOrder.h"

using textview::KeySequencesFor;
using textview::TextView;

namespace {

// From this many UTF-16 units on, a command shows the wait cursor while it
// runs; below it the command ends before anyone could see the cursor change.
constexpr qsizetype kLongText = 100'000;

// Shows the wait cursor for its lifetime when the text is long. The event loop
// is not run: the cursor changes when the window system next looks.
class WaitCursor {
public:
    explicit WaitCursor(qsizetype units) : shown_(units >= kLongText) {
        if (shown_) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~WaitCursor() {
        if (shown_) QGuiApplication::restoreOverrideCursor();
    }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    bool shown_;
};

// A buffer for a command's result, which the text box takes over.
textmodel::Units ResultBuffer(std::size_t units) {
    textmodel::Units buffer;
    buffer.reserve(textmodel::WithRoomToType(units));
    buffer.resize(units);
    return buffer;
}

// The designed hint, then the slider's value as the engine rounds it. A screen
// reader reads the hint as the description, and is told when it changes.
void ShowValueInHint(FloatSlider* slider, const QString& designed, const QString& unit) {
    const QString hint =
        QStringLiteral("%1 - %2%3")
            .arg(designed, QString::number(engine::RoundHalfEven(slider->value())), unit);
    slider->setToolTip(hint);
    slider->setAccessibleDescription(hint);
}

}  // namespace

// Outside any namespace: the macro declares the registration function in the
// namespace it stands in.
static void InitResources() { Q_INIT_RESOURCE(zudezarevod); }

TForm1::TForm1(engine::RandomSource& random, QWidget* parent) : QWidget(parent), random_(random) {
    // The pictures live in a static library, whose resource registration the
    // linker would otherwise drop.
    InitResources();
    // A window made of a plain QWidget is announced as a client area, which
    // screen readers list as a filler; this one is the application's window.
    InstallAccessibleFactory<TForm1, AccessibleInRole<TForm1, QAccessible::Window>>();
    setupUi(this);
    ApplyDesignedLook();
    DockContainers();
    // Connected only now, so that the designed slider values set while the
    // window was built raise no change events.
    ConnectHandlers();
    for (QButtonGroup* group : {WumbleOptions, ChangeType, ChangeStart}) {
        KeepCheckedButtonTheTabStop(group);
    }
    ShareTextBoxKeys();
    CentreOnScreen(this);
    FormCreate();
}

void TForm1::ApplyDesignedLook() {
    // A .ui font carries point sizes only; the designed sizes are pixels.
    for (QWidget* widget : findChildren<QWidget*>()) {
        const QVariant pixels = widget->property("fontPixelSize");
        if (!pixels.isValid()) continue;
        QFont font = widget->font();
        font.setPixelSize(pixels.toInt());
        widget->setFont(font);
    }
    CondenseTopBarTexts();
    designedHeadingPalette_ = Label_Start->palette();
    FitHeadingToPalette();
    // The headings fit their text, and let the mouse through to whatever is
    // beneath them.
    for (QLabel* heading : {Label_What, Label_How, Label_Start, Label_RandomOptions}) {
        heading->resize(heading->sizeHint().width(), heading->height());
        heading->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // A watermark over the text: every mouse action goes to the text box.
    Image_FadedLogo->setAttribute(Qt::WA_TransparentForMouseEvents);
}

// The top bar was drawn for a narrow face; with a wider one its texts would
// collide or be cut off, so they are narrowed as one, only as far as needed.
void TForm1::CondenseTopBarTexts() {
    struct Room {
        QWidget* control;
        QString text;
        int width;  // what the text may take up
    };
    constexpr int kGap = 6;  // between a heading and the next one to its right
    std::vector<Room> rooms;
    const auto room = [&](QWidget* control, const QString& text, int width) {
        rooms.push_back({control, text, width});
    };
    const auto textWidth = [](const QWidget* control, const QString& text) {
        return control->fontMetrics().horizontalAdvance(text);
    };
    for (QAbstractButton* option : std::initializer_list<QAbstractButton*>{
             RadioButton_Alpha, RadioButton_AlphaNumeric, RadioButton_Numeric, RadioButton_Random,
             RadioButton_Regular, RadioButton_StartUp, RadioButton_StartLow,
             RadioButton_StartRandom, CheckBox_PreventRepeats, CheckBox_RampChange,
             CheckBox_LimitCase}) {
        // Whatever the indicator and its spacing take is not the text's.
        const int indicator = option->sizeHint().width() - textWidth(option, option->text());
        room(option, option->text(), option->width() - indicator);
    }
    for (QPushButton* button : {Button_Wumble, Button_Unwumble, Button_Reverse, Button_Copy,
                                Button_ResetBias, Button_Exit}) {
        room(button, button->text(), button->width() - 8);
    }
    for (QLabel* label : std::initializer_list<QLabel*>{
             Label_MoreUC, Label_MoreLC, Label_Bias, Label_MaxCase, Label_MaxLess, Label_MaxMore}) {
        room(label, label->text(), label->contentsRect().width());
    }
    // A heading reaches as far as the next heading or the logo column.
    room(Label_What, Label_What->text(), Label_How->x() - Label_What->x() - kGap);
    room(Label_How, Label_How->text(), Label_RandomOptions->x() - Label_How->x() - kGap);
    room(Label_RandomOptions, Label_RandomOptions->text(),
         Label_Start->x() - Label_RandomOptions->x() - kGap);
    room(Label_Start, Label_Start->text(), Layout_Logo->x() - Label_Start->x() - kGap);

    const auto fits = [&](int stretch) {
        return std::all_of(rooms.cbegin(), rooms.cend(), [stretch](const Room& r) {
            QFont font = r.control->font();
            font.setStretch(stretch);
            return QFontMetrics(font).horizontalAdvance(r.text) <= r.width;
        });
    };
    constexpr int kNarrowest = 75;  // beyond this a face is no longer pleasant to read
    // Every stretch tried loads the faces anew, which is most of what building
    // the window costs; widths shrink in proportion to the stretch, so the
    // search starts just above the stretch the widest text asks for.
    double most = 1.0;
    for (const Room& r : rooms) {
        const int natural = textWidth(r.control, r.text);
        if (natural > r.width) most = std::min(most, double(std::max(r.width, 0)) / natural);
    }
    if (most >= 1.0) return;
    int stretch =
        std::clamp(int(most * int(QFont::Unstretched)) + 2, kNarrowest, int(QFont::Unstretched));
    while (stretch > kNarrowest && !fits(stretch)) --stretch;
    for (const Room& r : rooms) {
        QFont font = r.control->font();
        font.setStretch(stretch);
        r.control->setFont(font);
    }
}

void TForm1::DockContainers() {
    using Dock = DockLayout::Dock;
    auto* form = new DockLayout(this);
    // No minimum size: the window may be made as small as the user likes.
    form->setSizeConstraint(QLayout::SetNoConstraint);
    form->addWidget(Layout_Top, Dock::Top, QMargins(0, 5, 0, 0));
    form->addWidget(Layout_Text, Dock::Client);

    auto* top = new DockLayout(Layout_Top);
    top->addWidget(Layout_Logo, Dock::Right);

    auto* logo = new DockLayout(Layout_Logo);
    logo->addWidget(Layout_LogoBottom, Dock::Bottom, QMargins(0, 5, 0, 0));
    logo->addWidget(Image_SideLogo, Dock::Client);

    auto* text = new DockLayout(Layout_Text);
    text->addWidget(Memo_Text, Dock::Client, QMargins(5, 5, 5, 5));
    text->addWidget(Image_FadedLogo, Dock::Contents, QMargins(0, 20, 0, 20));

    // The containers only hold controls: where a narrowed window lays the logo
    // column over the options, the options beneath its empty parts stay usable.
    for (QWidget* container : {Layout_Top, Layout_Logo, Layout_LogoBottom, Layout_Text}) {
        new ChildrenTakeTheMouse(container);
    }
}

void TForm1::ConnectHandlers() {
    connect(Button_Exit, &QPushButton::clicked, this, &TForm1::Button_ExitClick);
    connect(Button_Copy, &QPushButton::clicked, this, &TForm1::Button_CopyClick);
    connect(Button_Wumble, &QPushButton::clicked, this, &TForm1::Button_WumbleClick);
    connect(Button_Unwumble, &QPushButton::clicked, this, &TForm1::Button_UnwumbleClick);
    connect(Button_Reverse, &QPushButton::clicked, this, &TForm1::Button_ReverseClick);
    connect(Button_ResetBias, &QPushButton::clicked, this, &TForm1::Button_ResetBiasClick);

    // Checking either button of the group toggles RadioButton_Regular, so this
    // one connection follows every switch of the type of change.
    connect(RadioButton_Regular, &QRadioButton::toggled, this, &TForm1::RadioButton_RegularClick);
    connect(RadioButton_Random, &DoubleClickRadioButton::doubleClicked, this,
            &TForm1::RadioButton_RegularClick);

    connect(CheckBox_LimitCase, &QCheckBox::toggled, this, &TForm1::CheckBox_LimitCaseChange);
    connect(CheckBox_LimitCase, &QCheckBox::clicked, this, &TForm1::CheckBox_LimitCaseChange);

    connect(TrackBar_Bias, &FloatSlider::valueChanged, this, &TForm1::TrackBar_BiasChange);
    connect(TrackBar_MaxSameCase, &FloatSlider::valueChanged, this,
            &TForm1::TrackBar_MaxSameCaseChange);

    // The end labels of both sliders move the bias slider.
    connect(Label_MoreUC, &DoubleClickLabel::doubleClicked, this, &TForm1::Label_MoreUCDblClick);
    connect(Label_MaxLess, &DoubleClickLabel::doubleClicked, this, &TForm1::Label_MoreUCDblClick);
    connect(Label_MoreLC, &DoubleClickLabel::doubleClicked, this, &TForm1::Label_MoreLCDblClick);
    connect(Label_MaxMore, &DoubleClickLabel::doubleClicked, this, &TForm1::Label_MoreLCDblClick);
}

bool TForm1::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate) FormActivate();
    if (event->type() == QEvent::PaletteChange) FitHeadingToPalette();
    return QWidget::event(event);
}

// Enter and Return press the focused button, as on Windows and GNOME; outside
// a dialog a push button passes them up to here. Held down, they press once.
void TForm1::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    auto* button = qobject_cast<QPushButton*>(focusWidget());
    if (enter && button != nullptr && button->isEnabled() &&
        (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        if (!event->isAutoRepeat()) button->click();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

// The heading's fixed black is its designed look, and stays on a light
// window; on a dark one it could not be read, and takes the window's text
// colour instead, faded as the designed black is when disabled.
void TForm1::FitHeadingToPalette() {
    const QPalette window = palette();
    const bool dark = window.color(QPalette::Window).lightnessF() < 0.5;
    QPalette heading = designedHeadingPalette_;
    if (dark) {
        const QColor text = window.color(QPalette::Active, QPalette::WindowText);
        QColor disabled = text;
        disabled.setAlpha(
            designedHeadingPalette_.color(QPalette::Disabled, QPalette::WindowText).alpha());
        heading.setColor(QPalette::Active, QPalette::WindowText, text);
        heading.setColor(QPalette::Inactive, QPalette::WindowText, text);
        heading.setColor(QPalette::Disabled, QPalette::WindowText, disabled);
    }
    Label_Start->setPalette(heading);
}

// Right after a command the focus is on its button, and undoing it is a likely
// next step; pasting is a new user's first. So those keys work window-wide.
void TForm1::ShareTextBoxKeys() {
    using textedit::Command;
    auto* undo = new QAction(this);
    undo->setShortcuts(KeySequencesFor(Command::Undo));
    connect(undo, &QAction::triggered, Memo_Text, &TextView::undo);
    auto* redo = new QAction(this);
    redo->setShortcuts(KeySequencesFor(Command::Redo));
    connect(redo, &QAction::triggered, Memo_Text, &TextView::redo);
    auto* paste = new QAction(this);
    paste->setShortcuts(KeySequencesFor(Command::Paste));
    connect(paste, &QAction::triggered, this, [this] {
        Memo_Text->setFocus(Qt::ShortcutFocusReason);
        Memo_Text->paste();
    });
    addActions({undo, redo, paste});
}

void TForm1::FormCreate() {
    BiasHintBase = TrackBar_Bias->toolTip();
    TrackBar_BiasChange();
    MaxSameCaseHintBase = TrackBar_MaxSameCase->toolTip();
    TrackBar_MaxSameCaseChange();
}

void TForm1::FormActivate() { UpdateControlStates(); }

void TForm1::UpdateControlStates() {
    // Each step may read a state that an earlier step has just set.
    Label_Start->setEnabled(RadioButton_Regular->isChecked());
    for (QWidget* control : {RadioButton_StartLow, RadioButton_StartUp, RadioButton_StartRandom}) {
        control->setEnabled(Label_Start->isEnabled());
    }
    Label_RandomOptions->setEnabled(!RadioButton_Regular->isChecked());
    for (QWidget* control : {CheckBox_LimitCase, CheckBox_PreventRepeats}) {
        control->setEnabled(Label_RandomOptions->isEnabled());
    }
    CheckBox_RampChange->setEnabled(CheckBox_LimitCase->isChecked() &&
                                    CheckBox_LimitCase->isEnabled());
    for (QWidget* control : std::initializer_list<QWidget*>{
             Label_MaxCase, Label_MaxLess, Label_MaxMore, TrackBar_MaxSameCase, Label_Bias,
             Label_MoreUC, Label_MoreLC, TrackBar_Bias, Button_ResetBias}) {
        control->setEnabled(Label_RandomOptions->isEnabled());
    }
}

void TForm1::RadioButton_RegularClick() { UpdateControlStates(); }

void TForm1::CheckBox_LimitCaseChange() {
    CheckBox_RampChange->setEnabled(CheckBox_LimitCase->isChecked());
}

void TForm1::TrackBar_BiasChange() {
    ShowValueInHint(TrackBar_Bias, BiasHintBase, QStringLiteral("%"));
}

void TForm1::TrackBar_MaxSameCaseChange() {
    ShowValueInHint(TrackBar_MaxSameCase, MaxSameCaseHintBase, QStringLiteral(" letters"));
}

void TForm1::Button_ResetBiasClick() {
    TrackBar_Bias->setValue((TrackBar_Bias->maximum() + TrackBar_Bias->minimum()) / 2.0F);
}

void TForm1::Label_MoreUCDblClick() { TrackBar_Bias->setValue(TrackBar_Bias->minimum()); }

void TForm1::Label_MoreLCDblClick() { TrackBar_Bias->setValue(TrackBar_Bias->maximum()); }

engine::CaseChangeOptions TForm1::ReadOptions() const {
    // Every option is read whether or not its control is enabled just now.
    using engine::CharScope;
    using engine::StartCase;
    return {
        .Scope = RadioButton_Alpha->isChecked()     ? CharScope::Letters
                 : RadioButton_Numeric->isChecked() ? CharScope::Numbers
                                                    : CharScope::Both,
        .Mode = RadioButton_Random->isChecked() ? engine::ChangeMode::Random
                                                : engine::ChangeMode::Alternating,
        .Start = RadioButton_StartLow->isChecked()      ? StartCase::Lower
                 : RadioButton_StartRandom->isChecked() ? StartCase::RandomCase
                                                        : StartCase::Upper,
        .PreventRepeats = CheckBox_PreventRepeats->isChecked(),
        .LimitSameCase = CheckBox_LimitCase->isChecked(),
        .ProbabilityIncreases = CheckBox_RampChange->isChecked(),
        .BiasValue = TrackBar_Bias->value(),
        .BiasMin = TrackBar_Bias->minimum(),
        .BiasMax = TrackBar_Bias->maximum(),
        .MaxSameCase = TrackBar_MaxSameCase->value(),
    };
}

// The commands read the text box's text where it lies, and hand it a new
// buffer that the engine wrote into, which the text box takes over as it is.
// The saved text and the history share the replaced buffer, so a big text is
// never copied on its way.

void TForm1::Button_WumbleClick() {
    std::shared_ptr<const textmodel::Units> present = Memo_Text->model().Snapshot();
    const WaitCursor wait(static_cast<qsizetype>(present->size()));
    savedText_.Save(present);
    const engine::CaseChangeOptions options = ReadOptions();
    textmodel::Units changed = ResultBuffer(present->size());
    engine::ChangeCaseInto(*present, changed.data(), options, random_);
    present.reset();
    Memo_Text->replaceText(std::move(changed));
}

void TForm1::Button_UnwumbleClick() {
    // Before the first Wumble there is nothing to bring back, and writing the
    // empty buffer would wipe out the user's text.
    if (!savedText_.HasSaved()) return;
    const WaitCursor wait(static_cast<qsizetype>(savedText_.Get().size()));
    Memo_Text->replaceText(savedText_.Share());
}

void TForm1::Button_ReverseClick() {
    const WaitCursor wait(static_cast<qsizetype>(Memo_Text->model().Size()));
    // Reverse is its own inverse, so the undo step keeps no copy of a big text.
    Memo_Text->applyInvolution(&engine::ReverseTextInto, &engine::ReverseWouldChange);
}

void TForm1::Button_CopyClick() { Memo_Text->copyAll(); }

void TForm1::Button_ExitClick() { close(); }
