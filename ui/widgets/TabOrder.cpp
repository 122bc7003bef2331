/*
 * Makes Tab stop at the checked button of a group. A helper sets the buttons' focus policies when
 * it is made, then again on each toggle or loss of focus; with nothing checked it leaves them
 * alone.
 */
#include "ui/widgets/TabOrder.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QEvent>
#include <QObject>

namespace {

// Lives as the group's child: the buttons' focus losses and the group's
// toggles move the stop back to the checked button.
class CheckedButtonIsTheTabStop final : public QObject {
public:
    explicit CheckedButtonIsTheTabStop(QButtonGroup* group) : QObject(group), group_(group) {
        // Buttons that join the group later get no filter, though apply reaches them at the next
        // toggle.
        for (QAbstractButton* button : group_->buttons()) button->installEventFilter(this);
        connect(group_, &QButtonGroup::buttonToggled, this, &CheckedButtonIsTheTabStop::apply);
        apply();
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::FocusOut) apply();
        return false;
    }

private:
    void apply() {
        const QAbstractButton* checked = group_->checkedButton();
        if (checked == nullptr) return;
        for (QAbstractButton* button : group_->buttons()) {
            const Qt::FocusPolicy policy = button->focusPolicy();
            // Only the Tab bit changes, so a button that also takes focus by click goes on doing
            // so.
            button->setFocusPolicy(button == checked ? Qt::FocusPolicy(policy | Qt::TabFocus)
                                                     : Qt::FocusPolicy(policy & ~Qt::TabFocus));
        }
    }

    QButtonGroup* group_;
};

}  // namespace

void KeepCheckedButtonTheTabStop(QButtonGroup* group) { new CheckedButtonIsTheTabStop(group); }
