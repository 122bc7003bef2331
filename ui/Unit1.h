#pragma once

#include <QPalette>
#include <QString>
#include <QWidget>

#include "engine/Engine.h"
#include "ui_Unit1.h"

// The program's one window. The controls come from Unit1.ui and are members of
// this class under their designed names; the behaviour is in the handlers,
// each named after the control and the event that runs it.
class TForm1 : public QWidget, private Ui::TForm1 {
    Q_OBJECT
public:
    // random is the program's one generator; it must outlive the window.
    explicit TForm1(engine::RandomSource& random, QWidget* parent = nullptr);

    // Enables exactly the option controls that apply to the chosen type of
    // change. Runs on every activation of the window and every switch of type.
    void UpdateControlStates();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FormCreate();
    void FormActivate();
    void RadioButton_RegularClick();
    void CheckBox_LimitCaseChange();
    void TrackBar_BiasChange();
    void TrackBar_MaxSameCaseChange();
    void Button_ResetBiasClick();
    void Label_MoreUCDblClick();
    void Label_MoreLCDblClick();
    void Button_WumbleClick();
    void Button_UnwumbleClick();
    void Button_ReverseClick();
    void Button_CopyClick();
    void Button_ExitClick();

    void ApplyDesignedLook();
    void CondenseTopBarTexts();
    void DockContainers();
    void ConnectHandlers();
    void FitHeadingToPalette();
    void ShareTextBoxKeys();
    [[nodiscard]] engine::CaseChangeOptions ReadOptions() const;

    engine::RandomSource& random_;
    engine::SavedText savedText_;
    QPalette designedHeadingPalette_;
    // The slider hints as designed; the handlers append the slider's value.
    QString BiasHintBase;
    QString MaxSameCaseHintBase;
};
