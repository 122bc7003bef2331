#include "TextViewAccessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFont>
#include <QFontInfo>
#include <QPalette>
#include <QScrollBar>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <utility>

#include "TextView.h"

namespace {

// Characters, words and sentences are found in this many units either side
// of the offset asked about: the text may be 50 million units long, and an
// item longer than this (a "word" of thousands of letters) is cut at the
// window's edge rather than making every question cost the whole text.
constexpr std::size_t kWindow = 2048;

int ToInt(std::size_t n) {
    return n > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(n);
}

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// A unit range [start, end) of the text.
struct Span {
    std::size_t start = 0;
    std::size_t end = 0;
};

class TextViewAccessible : public QAccessibleWidget,
                           public QAccessibleTextInterface,
                           public QAccessibleEditableTextInterface {
public:
    explicit TextViewAccessible(TextView* view)
        : QAccessibleWidget(view, QAccessible::EditableText) {}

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
        if (kind == QAccessible::Value) return view()->text();
        return QAccessibleWidget::text(kind);
    }

    void setText(QAccessible::Text kind, const QString& text) override {
        if (kind == QAccessible::Value) {
            view()->setText(text);
            return;
        }
        QAccessibleWidget::setText(kind, text);
    }

    // --- Selection ----------------------------------------------------------
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override {
        *startOffset = 0;
        *endOffset = 0;
        const TextView* v = view();
        if (selectionIndex != 0 || !v->hasSelection()) return;
        *startOffset = ToInt(v->selectionStart());
        *endOffset = ToInt(v->selectionEnd());
    }

    int selectionCount() const override { return view()->hasSelection() ? 1 : 0; }

    // The box has one selection; a new one takes the place of the old.
    void addSelection(int startOffset, int endOffset) override {
        setSelection(0, startOffset, endOffset);
    }

    void removeSelection(int selectionIndex) override {
        TextView* v = view();
        if (selectionIndex != 0 || !v->hasSelection()) return;
        const std::size_t caret = v->cursorPosition();
        v->setSelection(caret, caret);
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
        TextView* v = view();
        v->setSelection(anchor, position);
        v->ensureCursorVisible();
    }

    // --- Caret --------------------------------------------------------------
    int cursorPosition() const override { return ToInt(view()->cursorPosition()); }

    void setCursorPosition(int position) override {
        TextView* v = view();
        v->setCursorPosition(Before(Clamp(position)));
        v->ensureCursorVisible();
    }

    // --- Text ---------------------------------------------------------------
    QString text(int startOffset, int endOffset) const override {
        const std::size_t start = Clamp(startOffset);
        const std::size_t end = Clamp(endOffset);
        if (start >= end) return {};
        return Slice(start, end);
    }

    int characterCount() const override { return ToInt(model().size()); }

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
        TextView* v = view();
        const QRect local = v->characterRect(position);
        return {v->viewport()->mapToGlobal(local.topLeft()), local.size()};
    }

    int offsetAtPoint(const QPoint& point) const override {
        TextView* v = view();
        const QPoint local = v->viewport()->mapFromGlobal(point);
        if (!v->viewport()->rect().contains(local)) return -1;
        const std::size_t position = v->positionAt(local);
        // The view answers with the nearest caret position, which is the
        // character's end when the point is on its far half.
        if (position > 0 && !v->characterRect(position).contains(local)) {
            const std::size_t previous = Before(position - 1);
            if (v->characterRect(previous).contains(local)) return ToInt(previous);
        }
        return ToInt(position);
    }

    void scrollToSubstring(int startIndex, int endIndex) override {
        std::size_t start = Clamp(startIndex);
        std::size_t end = Clamp(endIndex);
        if (start > end) std::swap(start, end);
        TextView* v = view();
        QScrollBar* bar = v->verticalScrollBar();
        // Heights of what was never laid out are estimates, corrected as the
        // view lays it out: look again after each move.
        for (int attempt = 0; attempt < 3; ++attempt) {
            const QRect first = v->characterRect(start);
            const QRect last = v->characterRect(end);
            const int height = v->viewport()->height();
            const int top = first.top();
            const int bottom = std::max(first.bottom(), last.bottom());
            int delta = 0;
            if (top < 0 || bottom - top >= height) {
                delta = top;  // the start at the top when the range does not fit
            } else if (bottom >= height) {
                delta = bottom - height + 1;
            }
            if (delta == 0) return;
            const int before = bar->value();
            bar->setValue(before + delta);
            if (bar->value() == before) return;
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
        const TextView* v = view();
        const QFontInfo font(v->font());
        const QPalette& palette = v->palette();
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
    TextView* view() const { return static_cast<TextView*>(widget()); }
    const textmodel::TextModel& model() const { return view()->model(); }

    // Units [start, end), which the caller has clamped to the text, copied
    // once, straight into the string.
    QString Slice(std::size_t start, std::size_t end) const {
        QString slice(static_cast<qsizetype>(end - start), Qt::Uninitialized);
        model().CopyOut(start, end - start, reinterpret_cast<char16_t*>(slice.data()));
        return slice;
    }

    // A position as asked for: -1 is the end of the text and -2 the caret, as
    // assistive technology writes them; anything else outside the text is
    // no position at all.
    bool Resolve(int offset, std::size_t* position) const {
        const std::size_t size = model().size();
        if (offset == -1) {
            *position = size;
        } else if (offset == -2) {
            *position = view()->cursorPosition();
        } else if (offset < 0 || static_cast<std::size_t>(offset) > size) {
            return false;
        } else {
            *position = static_cast<std::size_t>(offset);
        }
        return true;
    }

    // A position to act on: -1 is the end, and anything outside the text is
    // brought to its nearer end.
    std::size_t Clamp(int offset) const {
        const std::size_t size = model().size();
        if (offset == -1) return size;
        if (offset < 0) return 0;
        return std::min(static_cast<std::size_t>(offset), size);
    }

    // A position between the two units of a line break or of a surrogate
    // pair is no place for the caret: Before() takes the one before the pair,
    // After() the one after it.
    bool InsidePair(std::size_t position) const {
        const textmodel::TextModel& m = model();
        if (position == 0 || position >= m.size()) return false;
        const char16_t previous = m.at(position - 1);
        const char16_t next = m.at(position);
        return (previous == u'\r' && next == u'\n') ||
               (IsHighSurrogate(previous) && IsLowSurrogate(next));
    }
    std::size_t Before(std::size_t position) const {
        return InsidePair(position) ? position - 1 : position;
    }
    std::size_t After(std::size_t position) const {
        return InsidePair(position) ? position + 1 : position;
    }

    // Whether the line holding `line` is followed by a line break.
    bool HasBreak(std::size_t line) const { return line + 1 < model().LineCount(); }

    // The item of a kind around a position, found in a window of the text.
    Span Segment(std::size_t position, QTextBoundaryFinder::BoundaryType type) const {
        const textmodel::TextModel& m = model();
        const std::size_t size = m.size();
        std::size_t from = position > kWindow ? Before(position - kWindow) : 0;
        std::size_t to = After(std::min(size, position + kWindow));
        const QString window = Slice(from, to);
        const auto length = window.size();
        const auto at = static_cast<qsizetype>(position - from);

        QTextBoundaryFinder finder(type, window);
        // A word item is a word, or what lies between two words (spaces,
        // punctuation, a line break): the finder's boundaries inside a run
        // of punctuation and spaces do not count.
        const auto counts = [&finder, length] {
            const qsizetype here = finder.position();
            return here <= 0 || here >= length ||
                   (finder.boundaryReasons() &
                    (QTextBoundaryFinder::StartOfItem | QTextBoundaryFinder::EndOfItem));
        };
        finder.setPosition(at);
        qsizetype start = at;
        if (at >= length || !finder.isAtBoundary() || !counts()) {
            do {
                start = finder.toPreviousBoundary();
            } while (start > 0 && !counts());
            start = std::max<qsizetype>(start, 0);
        }
        finder.setPosition(start);
        qsizetype end = start;
        do {
            end = finder.toNextBoundary();
        } while (end > 0 && end < length && !counts());
        if (end < 0) end = length;
        return {from + static_cast<std::size_t>(start), from + static_cast<std::size_t>(end)};
    }

    // The visual line around a position as the view lays it out; the last
    // line of a paragraph takes the paragraph's line break, so that lines
    // follow one another without a gap.
    Span VisualLine(std::size_t position) const {
        const textmodel::TextModel& m = model();
        TextView* v = view();
        position = m.Valid(position);
        const std::size_t line = m.LineOf(position);
        const std::size_t lineStart = m.LineStart(line);
        const std::size_t lineEnd = m.LineEnd(line);
        Span span;
        v->visualLineBounds(position, &span.start, &span.end);
        // Where a line wraps, the position is the start of the next line.
        if (span.end <= position && position < lineEnd) {
            v->visualLineBounds(After(position + 1), &span.start, &span.end);
        }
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
        const std::size_t size = model().size();
        switch (type) {
            case QAccessible::CharBoundary:
                if (position >= size) return {size, size};
                return Segment(position, QTextBoundaryFinder::Grapheme);
            case QAccessible::WordBoundary:
                return Segment(position, QTextBoundaryFinder::Word);
            case QAccessible::SentenceBoundary:
                return Segment(position, QTextBoundaryFinder::Sentence);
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
        const std::size_t size = model().size();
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
        *startOffset = ToInt(found.span.start);
        *endOffset = ToInt(found.span.end);
        if (found.span.start >= found.span.end) return {};
        return Slice(found.span.start, found.span.end);
    }

    // Every edit is one step of the history, made as the keys make one:
    // select the range and type over it. The user's own caret and selection
    // then go back to where they were in the text, as they stay when anyone
    // else edits it.
    void Edit(int startOffset, int endOffset, QStringView text) {
        TextView* v = view();
        const textmodel::TextModel& m = v->model();
        std::size_t start = Clamp(startOffset);
        std::size_t end = Clamp(endOffset);
        if (start > end) std::swap(start, end);
        // An insertion goes before a pair it would split; a range takes it whole.
        end = start == end ? Before(end) : After(end);
        start = Before(start);
        if (start == end && text.isEmpty()) return;
        if (start == 0 && end == m.size() && start != end) {
            v->setText(text);  // keeps the caret and the scroll position itself
            return;
        }
        const std::size_t anchor = v->anchorPosition();
        const std::size_t caret = v->cursorPosition();
        const std::size_t sizeBefore = m.size();
        v->setSelection(start, end);
        if (text.isEmpty()) {
            v->deleteSelection();
        } else {
            v->insertText(text);
        }
        const std::size_t inserted = m.size() + (end - start) - sizeBefore;
        const auto moved = [&](std::size_t position) {
            if (position < start) return position;
            if (position >= end) return position - (end - start) + inserted;
            return start + inserted;
        };
        const std::size_t newAnchor = moved(anchor);
        const std::size_t newCaret = moved(caret);
        if (v->anchorPosition() != newAnchor || v->cursorPosition() != newCaret) {
            v->setSelection(newAnchor, newCaret);
        }
    }
};

}  // namespace

QAccessibleInterface* TextViewAccessibleFactory(const QString& className, QObject* object) {
    if (className != QLatin1String("TextView")) return nullptr;
    if (auto* view = qobject_cast<TextView*>(object)) return new TextViewAccessible(view);
    return nullptr;
}

void InstallTextViewAccessibility() {
    static const bool installed = [] {
        QAccessible::installFactory(TextViewAccessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
}
