/*
 * Draws one laid-out line of text at a time and keeps pictures of lines that come back unchanged.
 * A line new to draw(), or changed since, is painted straight onto the target and only noted; if
 * it comes again in the same state it is rendered into an image, and from then on that image is
 * copied. Each entry is stamped with the current frame_, which trim() uses to drop the longest
 * unused ones when images or entries grow too many. imageBytes_ must change with every image added
 * or removed, or trim() would work from a wrong total.
 */
#include "LinePainter.h"

#include <QPainter>
#include <QTextCharFormat>

#include <algorithm>
#include <vector>

#include "layout/Viewport.h"

namespace {

using Line = ParagraphLayouts::Line;
constexpr int kMargin = Viewport::kMargin;

// The colours a line is drawn in, as one number that changes when any of
// them does (the window going inactive may change them).
QRgb Colours(const QPalette& palette, bool selected) {
    // Multiplying by an odd number, wrapped to 32 bits, maps different colours to different
    // values, so a change in one colour alone always changes the result. The highlight colours
    // count only for a selected line, so other lines keep their images when those change.
    QRgb mixed =
        palette.color(QPalette::Base).rgba() ^ (palette.color(QPalette::Text).rgba() * 31u);
    if (selected) {
        mixed ^= palette.color(QPalette::Highlight).rgba() * 961u;
        mixed ^= palette.color(QPalette::HighlightedText).rgba() * 29791u;
    }
    return mixed;
}

}  // namespace

LinePainter::LinePainter(const textmodel::TextModel& model) : model_(model) {}

QList<QTextLayout::FormatRange> LinePainter::selectionFormats(const Line& line,
                                                              const ParagraphLayouts::Laid& laid,
                                                              textmodel::Selection selection,
                                                              const QPalette& palette) const {
    if (selection.empty()) return {};
    QTextCharFormat format;
    format.setBackground(palette.brush(QPalette::Highlight));
    format.setForeground(palette.brush(QPalette::HighlightedText));
    const auto paraStart = static_cast<std::int64_t>(model_.LineStart(line.para));
    const std::int64_t paraEnd =
        paraStart + static_cast<std::int64_t>(model_.LineLength(line.para));
    // A layout may begin partway into its paragraph, so positions are taken relative to its first
    // unit. They are signed because a selection starting earlier gives a negative value, which the
    // clamp below brings to 0.
    const std::int64_t base = paraStart + laid.layoutStart;
    const auto textLength = static_cast<std::int64_t>(laid.layout->text().size());
    const auto selStart = static_cast<std::int64_t>(selection.start());
    const auto selEnd = static_cast<std::int64_t>(selection.end());
    std::int64_t from = selStart - base;
    std::int64_t to = selEnd - base;
    // The paragraph's break, when the selection covers it, is shown
    // selected past the last line's end.
    const bool layoutReachesEnd = base + textLength == paraEnd;
    // With a paragraph from 100 to 120 laid out whole and a selection from 110 to 125, the break
    // is selected, the limit is 21, and the format starts at 10 with length 11. A selection ending
    // at 120 stops short of the break.
    const bool breakSelected = selStart <= paraEnd && selEnd > paraEnd;
    const std::int64_t limit = textLength + (layoutReachesEnd && breakSelected ? 1 : 0);
    from = std::clamp<std::int64_t>(from, 0, textLength);
    to = std::clamp<std::int64_t>(to, 0, limit);
    if (from >= to) return {};
    return {{static_cast<int>(from), static_cast<int>(to - from), format}};
}

void LinePainter::draw(const Target& target, int top, const Line& line,
                       const ParagraphLayouts::Laid& laid, textmodel::Selection selection) {
    const QPalette& palette = *target.palette;
    const QList<QTextLayout::FormatRange> formats =
        selectionFormats(line, laid, selection, palette);
    // The selected part of this line, as the layout counts, the line's
    // break included.
    std::pair<int, int> selected{-1, -1};
    if (!formats.isEmpty()) {
        const QTextLine textLine = laid.line();
        const int from = textLine.textStart();
        const int to = from + textLine.textLength() + 1;
        const int start = std::max(from, formats[0].start);
        const int end = std::min(to, formats[0].start + formats[0].length);
        if (start < end) selected = {start, end};
    }
    const int height = target.lineHeight;
    const QSize size = QSize(target.width, height) * target.ratio;
    const QRgb drawnIn = Colours(palette, selected.first >= 0);
    const std::pair<const QTextLayout*, int> key{laid.layout.get(), laid.index};
    const auto found = images_.find(key);
    bool seen = false;
    QPainter& painter = *target.painter;
    if (found != images_.end()) {
        LineImage& kept = found->second;
        // The key holds a bare address, which a new layout can reuse once the old one is gone.
        // Locking the weak pointer tells them apart: an expired one gives null and does not match.
        const bool same = kept.layout.lock() == laid.layout && kept.selection == selected &&
                          kept.colours == drawnIn;
        if (same && kept.image.size() == size) {
            kept.used = frame_;
            painter.drawImage(QPoint(0, top), kept.image);
            return;
        }
        // An unchanged entry with a null image was painted directly last time, so this time an
        // image is worth making. An entry that has changed, or whose image has the wrong size,
        // goes back to direct painting.
        seen = same && kept.image.isNull();
        imageBytes_ -= static_cast<std::size_t>(kept.image.sizeInBytes());
        images_.erase(found);
    }
    LineImage made;
    made.layout = laid.layout;
    made.selection = selected;
    made.colours = drawnIn;
    made.used = frame_;
    const QRect box(0, 0, target.width, height);
    if (!seen) {
        painter.fillRect(box.translated(0, top), palette.brush(QPalette::Base));
        painter.save();
        painter.setClipRect(box.translated(0, top));
        // The whole layout is shifted so that this line lands at top: for index 2, height 20 and
        // top 100 its origin is at 60. The clip keeps its other lines off the target.
        laid.layout->draw(&painter, QPointF(kMargin, top - laid.index * height), formats,
                          QRectF(box.translated(0, top)));
        painter.restore();
    } else {
        // Opaque, so that drawing it is a copy rather than a blend.
        made.image = QImage(size, QImage::Format_RGB32);
        // The image is sized in device pixels but painted in logical ones: at ratio 2, a line of
        // 400 by 20 gets 800 by 40 pixels.
        made.image.setDevicePixelRatio(target.ratio);
        made.image.fill(palette.color(QPalette::Base));
        {
            // The inner scope ends this painter before the image is drawn and moved into the map.
            QPainter linePainter(&made.image);
            linePainter.setPen(palette.color(QPalette::Text));
            linePainter.setClipRect(box);
            laid.layout->draw(&linePainter, QPointF(kMargin, -laid.index * height), formats,
                              QRectF(box));
        }
        imageBytes_ += static_cast<std::size_t>(made.image.sizeInBytes());
        painter.drawImage(QPoint(0, top), made.image);
    }
    images_.insert_or_assign(key, std::move(made));
}

void LinePainter::trim(QSize screen) {
    const auto budget = std::max<std::size_t>(std::size_t{4} << 20,
                                              3 * static_cast<std::size_t>(screen.width()) *
                                                  static_cast<std::size_t>(screen.height()) * 4);
    // Entries without an image take no bytes, so the byte budget alone would not bound them.
    constexpr std::size_t kMaxLines = 4096;
    if (imageBytes_ <= budget && images_.size() <= kMaxLines) return;
    std::vector<std::pair<std::uint64_t, std::pair<const QTextLayout*, int>>> order;
    for (auto& [key, line] : images_) {
        // Lines whose layout is gone sort first, whatever their last use.
        order.push_back({line.layout.expired() ? 0 : line.used, key});
    }
    std::sort(order.begin(), order.end());
    for (const auto& [used, key] : order) {
        // Going down to half of both limits leaves room, so that trimming is not needed again at
        // once. The order is by last use, so the first line of the current frame ends the loop and
        // the lines just drawn stay.
        if ((imageBytes_ <= budget / 2 && images_.size() <= kMaxLines / 2) || used == frame_) break;
        const auto it = images_.find(key);
        imageBytes_ -= static_cast<std::size_t>(it->second.image.sizeInBytes());
        images_.erase(it);
    }
}

void LinePainter::forget() {
    images_.clear();
    imageBytes_ = 0;
}
