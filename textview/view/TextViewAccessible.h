#pragma once

#include <QPoint>
#include <QRect>
#include <QStringView>

#include <cstddef>
#include <memory>

#include "textmodel/Selection.h"
#include "textmodel/TextModel.h"
#include "textview/edit/Boundaries.h"

class QAccessibleInterface;
class QWidget;

namespace textview {

// What the accessibility interface reads and asks of a text view. Positions
// are the model's units; points and rectangles are in the viewport's
// coordinates.
class AccessibleText {
public:
    virtual ~AccessibleText() = default;

    [[nodiscard]] virtual const textmodel::TextModel& model() const = 0;
    [[nodiscard]] virtual textmodel::Selection selection() const = 0;
    // Selects and shows the caret.
    virtual void select(textmodel::Selection selection) = 0;
    // As TextView::replaceRange() (textview/view/TextView.h).
    virtual void replaceRange(std::size_t start, std::size_t end, QStringView text) = 0;
    // The whole text, keeping the caret and the scroll position.
    virtual void setText(QStringView text) = 0;
    virtual QRect characterRect(std::size_t pos) = 0;
    virtual std::size_t positionAt(QPoint point) = 0;
    // The visual line holding a place, as laid out at the present width.
    virtual textedit::Span visualLine(std::size_t pos) = 0;
    [[nodiscard]] virtual QWidget* viewport() const = 0;
    // Scrolls by some pixels; false when the view could not move.
    virtual bool scrollBy(int dy) = 0;
};

// The accessibility interface of a text view `widget` (text, caret,
// selections, text at / before / after an offset, character rectangles,
// editing), reading it through `text`.
QAccessibleInterface* MakeTextViewAccessible(QWidget* widget, std::unique_ptr<AccessibleText> text);

}  // namespace textview
