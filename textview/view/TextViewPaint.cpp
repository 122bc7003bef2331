/*
 * Draws the viewport: the lines in view with base colour around them, then the carets on top. The
 * geometry first prepares the list of shown lines, and the drawing goes down that list within the
 * area to be repainted. While text is being composed, the caret's line comes from a separate
 * layout that holds the preedit text; it may take several rows and push the lines after it down.
 */
#include "textview/view/TextViewImpl.h"

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace textview {

void TextView::Impl::paint(QPaintEvent* event) {
    painter.nextFrame();
    layouts.nextFrame();
    const textlayout::TextGeometry::Screen screen = geometry().prepare();
    // Has to follow prepare(), which finds out whether the text's end is on screen.
    syncScrollBar(screen.endShown);
    const std::vector<textlayout::TextGeometry::Shown>& shown = screen.lines;
    QPainter p(q->viewport());
    const QPalette& palette = q->palette();
    p.setPen(palette.color(QPalette::Text));
    const int width = q->viewport()->width();
    const int height = lineHeight();
    const QRect area = event->rect();
    const bool composing = !preedit.isEmpty();
    // While composing, the caret's line is drawn with the preedit in it.
    const Line caretLine = composing ? geometry().lineOf(selection.position) : Line{};
    const auto isCaretLine = [&](const Line& line) {
        return composing && line.paragraph == caretLine.paragraph && line.start == caretLine.start;
    };
    const QBrush& base = palette.brush(QPalette::Base);
    // The margin above the first line.
    if (!shown.empty() && shown.front().y > 0) {
        p.fillRect(QRect(0, 0, width, shown.front().y), base);
    }
    const LinePainter::Target target{&p, width, height, q->viewport()->devicePixelRatio(),
                                     &palette};
    // Pixels by which extra preedit rows push later lines down: 3 rows of 20 pixels add 40.
    int extra = 0;
    int bottom = shown.empty() ? 0 : shown.front().y;
    for (const textlayout::TextGeometry::Shown& first : shown) {
        const int top = first.y + extra;
        // QRect::bottom() is the last row inside, so the + 1 gives the first row past the area.
        if (top >= area.bottom() + 1) break;
        bottom = top + height;
        if (isCaretLine(first.line)) {
            std::optional<int> cursor;
            if (preeditCursorShown && q->hasFocus()) {
                // A caret 7 units into the line with the preedit cursor at 2 gives 9.
                cursor = static_cast<int>(selection.position -
                                          geometry().absolute(first.line, first.line.start)) +
                         preeditCursor;
            }
            const int count = painter.drawPreedit(target, top, preeditLayout(first.line), cursor);
            bottom = top + count * height;
            extra += (count - 1) * height;
            continue;
        }
        // Lines above the area are not drawn, but the loop still passes them to keep bottom right.
        if (top + height > area.top()) {
            const textlayout::ParagraphLayouts::LaidOutLine laid = layouts.laidOut(first.line);
            if (laid.layout) {
                painter.draw(target, top, first.line, laid, selection);
            } else {
                p.fillRect(QRect(0, top, width, height), base);
            }
        }
    }
    // Below the text's end.
    if (bottom < area.bottom() + 1) {
        p.fillRect(QRect(0, bottom, width, area.bottom() + 1 - bottom), base);
    }
    painter.trim(q->viewport()->size() * q->viewport()->devicePixelRatio());
    // While composing, drawPreedit() has been given the cursor instead.
    if (!composing && caretShown && q->hasFocus()) {
        const QRect caret = geometry().caretRect(selection.position);
        if (caret.intersects(area)) p.fillRect(caret, palette.color(QPalette::Text));
    }
    // Drawn whatever the focus or the blinking, since the drag may come from another window.
    if (dropPosition) {
        const QRect caret = geometry().caretRect(*dropPosition);
        p.fillRect(caret, palette.color(QPalette::Text));
    }
}

}  // namespace textview
