/*
 * Connects the view to input methods: it takes in committed and preedit text and answers queries
 * about the caret and its surroundings. Committed text becomes an ordinary edit, while preedit
 * text stays out of the model and is laid into the caret's line only for display. Text positions
 * pass between the two sides as offsets from the start of a window around the caret, which
 * inputWindow() works out for events and queries alike.
 */
#include "textview/view/TextViewImpl.h"

#include <QFontMetrics>
#include <QInputMethodEvent>
#include <QTextCharFormat>

#include <algorithm>
#include <cstdint>

namespace textview {

namespace {

// Text given to input methods around the caret: never a whole paragraph,
// which may be millions of units long.
constexpr std::size_t kInputWindow = 512;

}  // namespace

std::pair<std::size_t, std::size_t> TextView::Impl::inputWindow() const {
    const std::size_t position = selection.position;
    const std::size_t para = model.LineOf(position);
    const std::size_t lineStart = model.LineStart(para);
    const std::size_t lineEnd = model.LineEnd(para);
    // The window reaches 512 units each way but stays in the caret's paragraph: with the caret at
    // 2000 in a paragraph from 1800 to 9000 it is 1800 to 2512. The comparison comes before the
    // subtraction because the unsigned result would wrap for a caret nearer than 512 to the text's
    // start.
    const std::size_t from =
        std::max(lineStart, position > kInputWindow ? position - kInputWindow : 0);
    return {stop(from), stop(std::min(lineEnd, position + kInputWindow))};
}

std::unique_ptr<QTextLayout> TextView::Impl::preeditLayout(const Line& line) {
    const int at = static_cast<int>(selection.position - geometry().absolute(line, line.start));
    QList<QTextLayout::FormatRange> formats;
    for (const QInputMethodEvent::Attribute& a : preeditAttributes) {
        if (a.type != QInputMethodEvent::TextFormat) continue;
        const QTextCharFormat format = qvariant_cast<QTextFormat>(a.value).toCharFormat();
        // A value that holds no character format ends up invalid here and is dropped.
        if (!format.isValid()) continue;
        // Attribute offsets count from the start of the preedit text, so they are shifted by its
        // place in the line: with the caret 7 units in, a format at 2 starts at 9.
        formats.append({at + a.start, a.length, format});
    }
    return layouts.withPreedit(line, at, preedit, formats);
}

void TextView::Impl::inputMethod(QInputMethodEvent* event) {
    // Taken before the commit, which can move the caret and the window with it; Selection
    // attributes below count from this start.
    const auto [windowStart, windowEnd] = inputWindow();
    Q_UNUSED(windowEnd);
    // An empty commit string still makes an edit when it replaces something, which deletes that
    // text.
    const bool commits = !event->commitString().isEmpty() || event->replacementLength() > 0;
    if (commits) {
        Selection over = selection;
        // The replacement range is relative to the caret and is used only when nothing is
        // selected; otherwise the commit goes over the selection. With the caret at 20, a start of
        // -3 and a length of 3 replace 17 to 20.
        if (over.empty() && (event->replacementStart() != 0 || event->replacementLength() > 0)) {
            // Signed, because a negative start may reach back past the text's beginning; it is
            // then held at 0.
            const auto from = static_cast<std::int64_t>(over.position) + event->replacementStart();
            const std::size_t start =
                stop(static_cast<std::size_t>(std::max<std::int64_t>(0, from)));
            const std::size_t end = stop(std::max(
                start, start + static_cast<std::size_t>(std::max(0, event->replacementLength()))));
            over = {start, end};
        }
        const textedit::State state{model, over, std::nullopt};
        // Not revealed here, since the view is scrolled below once the preedit text and the
        // selection are settled.
        apply(textedit::Type(state, ToUnits(event->commitString())), false);
    }
    preedit = event->preeditString();
    preeditAttributes = event->attributes();
    // The cursor stands after the whole preedit text unless a Cursor attribute places it; one of
    // length 0 hides it.
    preeditCursor = static_cast<int>(preedit.size());
    preeditCursorShown = true;
    for (const QInputMethodEvent::Attribute& a : event->attributes()) {
        if (a.type == QInputMethodEvent::Cursor) {
            preeditCursor = a.start;
            preeditCursorShown = a.length != 0;
        } else if (a.type == QInputMethodEvent::Selection && preedit.isEmpty()) {
            // A negative length puts the caret before the anchor: start 8 and length -3 give an
            // anchor at 8 and a caret at 5, counted from the window's start.
            const std::size_t from = windowStart + static_cast<std::size_t>(std::max(0, a.start));
            const std::size_t to =
                windowStart + static_cast<std::size_t>(std::max(0, a.start + a.length));
            setCaret({from, to});
        }
    }
    goal.reset();
    restartBlink();
    q->ensureCursorVisible();
    q->viewport()->update();
    q->updateMicroFocus();
    event->accept();
}

std::optional<QVariant> TextView::Impl::inputMethodQuery(Qt::InputMethodQuery query) {
    // Caret rectangles are in viewport coordinates, and this shift turns them into the widget's.
    const QPoint offset = q->viewport()->pos();
    switch (query) {
        case Qt::ImEnabled:
            return true;
        case Qt::ImHints:
            return static_cast<int>(q->inputMethodHints() | Qt::ImhMultiLine);
        case Qt::ImFont:
            return q->font();
        case Qt::ImCursorRectangle: {
            QRect rect = geometry().roughCaretRect(selection.position);
            if (!preedit.isEmpty()) {
                const QFontMetrics metrics(q->font());
                // The model's caret stays where composing began, so the width of the preedit text
                // before its cursor is added.
                rect.translate(metrics.horizontalAdvance(preedit.left(preeditCursor)), 0);
            }
            return rect.translated(offset);
        }
        case Qt::ImAnchorRectangle:
            return geometry().roughCaretRect(selection.anchor).translated(offset);
        case Qt::ImCursorPosition:
        case Qt::ImAnchorPosition:
        case Qt::ImSurroundingText:
        case Qt::ImCurrentSelection:
        case Qt::ImTextBeforeCursor:
        case Qt::ImTextAfterCursor: {
            const auto [from, to] = inputWindow();
            // Positions outside the window are told as its nearest edge: for a window from 1800 to
            // 2512, an anchor at 100 gives 0 and one at 5000 gives 712.
            const auto local = [from = from, to = to](std::size_t pos) {
                return static_cast<int>(std::clamp(pos, from, to) - from);
            };
            switch (query) {
                case Qt::ImCursorPosition:
                    return local(selection.position);
                case Qt::ImAnchorPosition:
                    return local(selection.anchor);
                case Qt::ImSurroundingText:
                    return slice(from, to);
                case Qt::ImCurrentSelection:
                    return slice(std::clamp(selection.start(), from, to),
                                 std::clamp(selection.end(), from, to));
                case Qt::ImTextBeforeCursor:
                    return slice(from, selection.position);
                default:
                    return slice(selection.position, to);
            }
        }
        case Qt::ImMaximumTextLength:
            // An empty QVariant is itself an answer, that there is no limit; nullopt would pass
            // the query to the base class.
            return QVariant();
        default:
            return std::nullopt;
    }
}

}  // namespace textview
