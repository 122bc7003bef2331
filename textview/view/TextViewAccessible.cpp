#include "textview/view/TextViewAccessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFont>
#include <QFontInfo>
#include <QPalette>
#include <QWidget>

#include <algorithm>
#include <cstddef>
#include <utility>

#include "textview/edit/Boundaries.h"
#include "textview/layout/ToInt.h"
#include "textview/view/LfText.h"

namespace textview {

namespace {

using textlayout::ToInt;

using textedit::Span;
using textmodel::Selection;

class TextViewAccessible : public QAccessibleWidget,
                           public QAccessibleTextInterface,
                           public QAccessibleEditableTextInterface {
public:
    TextViewAccessible(QWidget* widget, std::unique_ptr<AccessibleText> text)
        : QAccessibleWidget(widget, QAccessible::EditableText), text_(std::move(text)) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        if (type == QAccessible::EditableTextInterface) {
            return static_cast<QAccessibleEditableTextInterface*>(this);
        }
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.editable = true;
        state.multiLine = true;
        state.selectableText = true;
        state.focusable = true;
        return state;
    }

    // The value of a text box is its text, as Qt's own text boxes give it;
    // the text interface reads it in pieces.
    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Value) return Slice(0, model().Size());
        return QAccessibleWidget::text(kind);
    }

    void setText(QAccessible::Text kind, const QString& text) override {
        if (kind == QAccessible::Value) {
            text_->setText(text);
            return;
        }
        QAccessibleWidget::setText(kind, text);
    }

    // --- Selection ----------------------------------------------------------
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override {
        *startOffset = 0;
        *endOffset = 0;
        const Selection selection = text_->selection();
        if (selectionIndex != 0 || selection.empty()) return;
        *startOffset = Offset(selection.start());
        *endOffset = Offset(selection.end());
    }

    int selectionCount() const override { return text_->selection().empty() ? 0 : 1; }

    // The box has one selection; a new one takes the place of the old.
    void addSelection(int startOffset, int endOffset) override {
        setSelection(0, startOffset, endOffset);
    }

    void removeSelection(int selectionIndex) override {
        const Selection selection = text_->selection();
        if (selectionIndex != 0 || selection.empty()) return;
        text_->select(Selection::Caret(selection.position));
    }

    // The caret goes to the end offset, as a selection made with Shift and
    // the arrows from the start offset would leave it.
    void setSelection(int selectionIndex, int startOffset, int endOffset) override {
        if (selectionIndex != 0) return;
        std::size_t anchor = Clamp(startOffset);
        std::size_t position = Clamp(endOffset);
        if (anchor <= position) {
            anchor = Before(anchor);
            position = After(position);
        } else {
            anchor = After(anchor);
            position = Before(position);
        }
        text_->select({anchor, position});
    }

    // --- Caret --------------------------------------------------------------
    int cursorPosition() const override { return Offset(text_->selection().position); }

    void setCursorPosition(int position) override {
        text_->select(Selection::Caret(Before(Clamp(position))));
    }

    // --- Text ---------------------------------------------------------------
    QString text(int startOffset, int endOffset) const override {
        const std::size_t start = Clamp(startOffset);
        const std::size_t end = Clamp(endOffset);
        if (start >= end) return {};
        return Slice(start, end);
    }

    int characterCount() const override { return ToInt(LfLength(model())); }

    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                             int* startOffset, int* endOffset) const override {
        return Answer(Find(offset, boundaryType, -1), startOffset, endOffset);
    }

    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                            int* startOffset, int* endOffset) const override {
        return Answer(Find(offset, boundaryType, 1), startOffset, endOffset);
    }

    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                         int* endOffset) const override {
        return Answer(Find(offset, boundaryType, 0), startOffset, endOffset);
    }

    // --- Geometry -----------------------------------------------------------
    QRect characterRect(int offset) const override {
        std::size_t position = 0;
        if (!Resolve(offset, &position)) return {};
        const QRect local = text_->characterRect(position);
        return {text_->viewport()->mapToGlobal(local.topLeft()), local.size()};
    }

    int offsetAtPoint(const QPoint& point) const override {
        QWidget* viewport = text_->viewport();
        const QPoint local = viewport->mapFromGlobal(point);
        if (!viewport->rect().contains(local)) return -1;
        const std::size_t position = text_->positionAt(local);
        // The view answers with the nearest caret position, which is the
        // character's end when the point is on its far half.
        if (position > 0 && !text_->characterRect(position).contains(local)) {
            const std::size_t previous = Before(position - 1);
            if (text_->characterRect(previous).contains(local)) return Offset(previous);
        }
        return Offset(position);
    }

    void scrollToSubstring(int startIndex, int endIndex) override {
        std::size_t start = Clamp(startIndex);
        std::size_t end = Clamp(endIndex);
        if (start > end) std::swap(start, end);
        // Heights of what was never laid out are estimates, corrected as the
        // view lays it out: look again after each move.
        for (int attempt = 0; attempt < 3; ++attempt) {
            const QRect first = text_->characterRect(start);
            const QRect last = text_->characterRect(end);
            const int height = text_->viewport()->height();
            const int top = first.top();
            const int bottom = std::max(first.bottom(), last.bottom());
            int delta = 0;
            if (top < 0 || bottom - top >= height) {
                delta = top;  // the start at the top when the range does not fit
            } else if (bottom >= height) {
                delta = bottom - height + 1;
            }
            if (delta == 0 || !text_->scrollBy(delta)) return;
        }
    }

    // The box has one font and one set of colours for the whole text.
    QString attributes(int offset, int* startOffset, int* endOffset) const override {
        std::size_t position = 0;
        if (!Resolve(offset, &position)) {
            *startOffset = -1;
            *endOffset = -1;
            return {};
        }
        *startOffset = 0;
        *endOffset = characterCount();
        const QWidget* w = widget();
        const QFontInfo font(w->font());
        const QPalette& palette = w->palette();
        const auto rgb = [](const QColor& c) {
            return QStringLiteral("rgb(%1,%2,%3)").arg(c.red()).arg(c.green()).arg(c.blue());
        };
        QString weight;
        if (font.weight() == QFont::Normal) {
            weight = QStringLiteral("normal");
        } else if (font.weight() == QFont::Bold) {
            weight = QStringLiteral("bold");
        } else {
            weight = QString::number(font.weight());
        }
        return QStringLiteral(
                   "font-family:\"%1\";font-size:%2pt;font-weight:%3;font-style:%4;color:%5;"
                   "background-color:%6;")
            .arg(font.family(), QString::number(font.pointSizeF()), weight,
                 font.italic() ? QStringLiteral("italic") : QStringLiteral("normal"),
                 rgb(palette.color(QPalette::Text)), rgb(palette.color(QPalette::Base)));
    }

    // --- Editing ------------------------------------------------------------
    void deleteText(int startOffset, int endOffset) override {
        Edit(startOffset, endOffset, QString());
    }

    void insertText(int offset, const QString& text) override { Edit(offset, offset, text); }

    void replaceText(int startOffset, int endOffset, const QString& text) override {
        Edit(startOffset, endOffset, text);
    }

private:
    const textmodel::TextModel& model() const { return text_->model(); }

    // Assistive technology is given each line break as one LF, as Qt's and
    // GTK's own text boxes give it; inside, positions are the model's units.
    QString Slice(std::size_t start, std::size_t end) const { return LfSlice(model(), start, end); }
    int Offset(std::size_t position) const { return ToInt(ToLfOffset(model(), position)); }

    // A position as asked for: -1 is the end of the text and -2 the caret, as
    // assistive technology writes them; anything else outside the text is
    // no position at all.
    bool Resolve(int offset, std::size_t* position) const {
        if (offset == -1) {
            *position = model().Size();
        } else if (offset == -2) {
            *position = text_->selection().position;
        } else if (offset < 0 || static_cast<std::size_t>(offset) > LfLength(model())) {
            return false;
        } else {
            *position = FromLfOffset(model(), static_cast<std::size_t>(offset));
        }
        return true;
    }

    // A position to act on: -1 is the end, and anything outside the text is
    // brought to its nearer end.
    std::size_t Clamp(int offset) const {
        if (offset == -1) return model().Size();
        if (offset < 0) return 0;
        return FromLfOffset(model(), static_cast<std::size_t>(offset));
    }

    // A position between the two units of a line break or of a surrogate
    // pair is no place for the caret: Before() takes the one before the pair,
    // After() the one after it.
    std::size_t Before(std::size_t position) const {
        return textedit::CaretStop(model(), position);
    }
    std::size_t After(std::size_t position) const {
        return Before(position) == position ? position : position + 1;
    }

    // Whether the line holding `line` is followed by a line break.
    bool HasBreak(std::size_t line) const { return line + 1 < model().LineCount(); }

    // The visual line around a position as the view lays it out; the last
    // line of a paragraph takes the paragraph's line break, so that lines
    // follow one another without a gap.
    Span VisualLine(std::size_t position) const {
        const textmodel::TextModel& m = model();
        position = m.Valid(position);
        const std::size_t line = m.LineOf(position);
        const std::size_t lineStart = m.LineStart(line);
        const std::size_t lineEnd = m.LineEnd(line);
        Span span = text_->visualLine(position);
        // Where a line wraps, the position is the start of the next line.
        if (span.end <= position && position < lineEnd)
            span = text_->visualLine(After(position + 1));
        span.start = std::clamp(span.start, lineStart, position);
        span.end = std::clamp(span.end, position, lineEnd);
        if (span.end == lineEnd && HasBreak(line)) span.end += 2;
        return span;
    }

    Span Paragraph(std::size_t position) const {
        const textmodel::TextModel& m = model();
        const std::size_t line = m.LineOf(m.Valid(position));
        return {m.LineStart(line), m.LineEnd(line) + (HasBreak(line) ? 2 : 0)};
    }

    // The item holding a position. At the end of the text that is the last
    // item, except for characters: there is no character at the end.
    Span ItemAt(std::size_t position, QAccessible::TextBoundaryType type) const {
        const std::size_t size = model().Size();
        switch (type) {
            case QAccessible::CharBoundary:
                return textedit::ClusterAt(model(), position);
            case QAccessible::WordBoundary:
                return textedit::WordItemAt(model(), position);
            case QAccessible::SentenceBoundary:
                return textedit::SentenceAt(model(), position);
            case QAccessible::LineBoundary:
                return VisualLine(position);
            case QAccessible::ParagraphBoundary:
                return Paragraph(position);
            case QAccessible::NoBoundary:
                break;
        }
        return {0, size};
    }

    // The item at (0), before (-1) or after (1) the one holding a position;
    // nothing is an empty optional-like span with ok == false.
    struct Found {
        bool ok = false;
        Span span;
    };
    Found Find(int offset, QAccessible::TextBoundaryType type, int which) const {
        std::size_t position = 0;
        if (!Resolve(offset, &position)) return {};
        const std::size_t size = model().Size();
        const Span at = ItemAt(position, type);
        if (which == 0) return {true, at};
        if (type == QAccessible::NoBoundary) return {};
        if (which < 0) {
            if (at.start == 0) return {};
            return {true, ItemAt(at.start - 1, type)};
        }
        if (at.end >= size) {
            // A text that ends with a line break ends with an empty line.
            const bool lines =
                type == QAccessible::LineBoundary || type == QAccessible::ParagraphBoundary;
            if (lines && at.start < size && HasBreak(model().LineOf(at.start))) {
                return {true, {size, size}};
            }
            return {};
        }
        return {true, ItemAt(at.end, type)};
    }

    QString Answer(const Found& found, int* startOffset, int* endOffset) const {
        if (!found.ok) {
            *startOffset = -1;
            *endOffset = -1;
            return {};
        }
        *startOffset = Offset(found.span.start);
        *endOffset = Offset(found.span.end);
        if (found.span.start >= found.span.end) return {};
        return Slice(found.span.start, found.span.end);
    }

    // Every edit is one step of the history. The user's own caret and
    // selection move with the text around them, as they do when anyone else
    // edits it.
    void Edit(int startOffset, int endOffset, QStringView text) {
        const textmodel::TextModel& m = model();
        std::size_t start = Clamp(startOffset);
        std::size_t end = Clamp(endOffset);
        if (start > end) std::swap(start, end);
        if (start == end && text.isEmpty()) return;
        if (start == 0 && end == m.Size() && start != end) {
            text_->setText(text);  // keeps the caret and the scroll position itself
            return;
        }
        text_->replaceRange(start, end, text);
    }

    std::unique_ptr<AccessibleText> text_;
};

}  // namespace

QAccessibleInterface* MakeTextViewAccessible(QWidget* widget,
                                             std::unique_ptr<AccessibleText> text) {
    return new TextViewAccessible(widget, std::move(text));
}

}  // namespace textview
