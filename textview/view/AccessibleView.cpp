/*
 * Connects TextView to Qt's accessibility. The installed factory is handed objects by Qt and, for
 * a TextView, returns an interface built on an adapter. The adapter forwards to the view and keeps
 * no text or selection of its own, so its answers are the view's current ones.
 */
#include "textview/view/AccessibleView.h"

#include <QAccessible>
#include <QScrollBar>

#include <memory>

#include "textview/view/TextView.h"
#include "textview/view/TextViewAccessible.h"

namespace textview {

namespace {

using textmodel::Selection;

// What the accessibility interface asks of a view, through its public face.
class AccessibleView final : public AccessibleText {
public:
    // The view is borrowed, not owned.
    explicit AccessibleView(TextView* view) : view_(view) {}

    const textmodel::TextModel& model() const override { return view_->model(); }
    Selection selection() const override {
        return {view_->anchorPosition(), view_->cursorPosition()};
    }
    void select(Selection selection) override {
        view_->setSelection(selection.anchor, selection.position);
        view_->ensureCursorVisible();
    }
    void replaceRange(std::size_t start, std::size_t end, QStringView text) override {
        view_->replaceRange(start, end, text);
    }
    void setText(QStringView text) override { view_->setText(text); }
    QRect characterRect(std::size_t pos) override { return view_->characterRect(pos); }
    std::size_t positionAt(QPoint point) override { return view_->positionAt(point); }
    textedit::Span visualLine(std::size_t pos) override {
        textedit::Span span;
        view_->visualLineBounds(pos, &span.start, &span.end);
        return span;
    }
    QWidget* viewport() const override { return view_->viewport(); }
    // The scroll bar clamps the value, so the result tells whether anything moved: from 95 with a
    // maximum of 100, a dy of 10 stops at 100 and gives true, and the same call again gives false.
    bool scrollBy(int dy) override {
        QScrollBar* bar = view_->verticalScrollBar();
        const int before = bar->value();
        bar->setValue(before + dy);
        return bar->value() != before;
    }

private:
    TextView* view_;
};

// Qt asks with the object's class name and then those of its base classes, so a subclass is
// matched when TextView's turn comes. Null leaves the object to other factories.
QAccessibleInterface* AccessibleFactory(const QString& className, QObject* object) {
    if (className != QLatin1String(TextView::staticMetaObject.className())) return nullptr;
    auto* view = qobject_cast<TextView*>(object);
    if (view == nullptr) return nullptr;
    return MakeTextViewAccessible(view, std::make_unique<AccessibleView>(view));
}

}  // namespace

void InstallAccessibility() {
    static const bool installed = [] {
        QAccessible::installFactory(AccessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

}  // namespace textview
