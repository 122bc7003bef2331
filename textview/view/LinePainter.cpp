/*
 * Paints visual lines of text with their selection and emoji, reusing earlier drawings through two
 * caches. draw() works out which part of the line is selected, copies the line's image if one
 * still matches, and otherwise paints through drawLine(), which draws the layout and then the
 * emoji over it. A first drawing leaves only a record in images_; a second under the same
 * conditions adds the image. A repaint needs nextFrame() before its draws and trim() after them,
 * as trim() spares lines stamped with the current frame.
 */
#include "textview/view/LinePainter.h"

#include <QPainter>
#include <QTextCharFormat>

#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

#include "textview/layout/EmojiStandIns.h"
#include "textview/layout/TextGeometry.h"
#include "unicode/Emoji.h"
#include "unicode/Grapheme.h"

namespace textview {

namespace {

using Line = textlayout::ParagraphLayouts::Line;
constexpr int kMargin = textlayout::TextGeometry::kMargin;

// The colours a line is drawn in, as one number that changes when any of
// them does (the window going inactive may change them).
QRgb Colours(const QPalette& palette, bool selected) {
    // The factor keeps the two colours apart: a plain XOR would give the same number with base and
    // text swapped, and a line drawn before the swap would pass as current.
    QRgb mixed =
        palette.color(QPalette::Base).rgba() ^ (palette.color(QPalette::Text).rgba() * 31u);
    // The highlight colours count only for a selected line, so a change in them leaves the images
    // of unselected lines in use.
    if (selected) {
        mixed ^= palette.color(QPalette::Highlight).rgba() * 961u;
        mixed ^= palette.color(QPalette::HighlightedText).rgba() * 29791u;
    }
    return mixed;
}

}  // namespace

// Only a reference is kept, so the model must outlive the painter.
LinePainter::LinePainter(const textmodel::TextModel& model) : model_(model) {}

// Works in offsets from the layout's first unit, which may lie part way into the paragraph. With a
// paragraph at 10 holding 3 units, laid out from its start, a selection from 11 to 20 gives {1,
// 4}: units 1 and 2, and the break counted as unit 3. In an empty paragraph a covered break gives
// {0, 1}.
std::pair<int, int> LinePainter::selectedRange(
    const Line& line, const textlayout::ParagraphLayouts::LaidOutLine& laid,
    textmodel::Selection selection) const {
    if (selection.empty()) return {-1, -1};
    const auto paragraphStart = static_cast<std::int64_t>(model_.LineStart(line.paragraph));
    const std::int64_t paraEnd =
        paragraphStart + static_cast<std::int64_t>(model_.LineLength(line.paragraph));
    const std::int64_t base = paragraphStart + laid.layoutStart;
    const auto textLength = static_cast<std::int64_t>(laid.layout->text().size());
    const auto selStart = static_cast<std::int64_t>(selection.start());
    const auto selEnd = static_cast<std::int64_t>(selection.end());
    // The paragraph's break, when the selection covers it, is shown
    // selected past the last line's end.
    const bool layoutReachesEnd = base + textLength == paraEnd;
    const bool breakSelected = selStart <= paraEnd && selEnd > paraEnd;
    // Only the layout that ends the paragraph may count one past its text; in an earlier one the
    // extra unit would show a break where the text goes on.
    const std::int64_t limit = textLength + (layoutReachesEnd && breakSelected ? 1 : 0);
    // The differences are signed because a selection may start before this layout: a start of 5
    // with a base of 10 gives -5, held to 0. Unsigned, it would wrap to a huge offset.
    const std::int64_t from = std::clamp<std::int64_t>(selStart - base, 0, textLength);
    const std::int64_t to = std::clamp<std::int64_t>(selEnd - base, 0, limit);
    if (from >= to) return {-1, -1};
    return {static_cast<int>(from), static_cast<int>(to)};
}

namespace {

// The selection's formats over [from, to): highlighted, and over an emoji's
// stand-in the highlight alone, so that the stand-in stays undrawn.
QList<QTextLayout::FormatRange> SelectionFormats(const QTextLayout& layout, int from, int to,
                                                 const QPalette& palette) {
    QTextCharFormat format;
    format.setBackground(palette.brush(QPalette::Highlight));
    format.setForeground(palette.brush(QPalette::HighlightedText));
    QTextCharFormat underEmoji;
    underEmoji.setBackground(palette.brush(QPalette::Highlight));
    QList<QTextLayout::FormatRange> formats;
    int at = from;
    for (const textlayout::EmojiStandIn& standIn : textlayout::EmojiStandIns(layout, from, to)) {
        const int start = std::max(at, standIn.start);
        const int end = std::min(to, standIn.end());
        if (start >= end) continue;
        if (at < start) formats.append({at, start - at, format});
        formats.append({start, end - start, underEmoji});
        at = end;
    }
    if (at < to) formats.append({at, to - at, format});
    return formats;
}

}  // namespace

// Takes a view, so that picture() can look a cluster up without building a string for it.
std::size_t LinePainter::UnitsHash::operator()(std::u16string_view units) const noexcept {
    // FNV-1a: clusters are a few units long.
    std::size_t hash = 14695981039346656037ULL;
    for (const char16_t unit : units) {
        hash = (hash ^ unit) * 1099511628211ULL;
    }
    return hash;
}

// Empties the cache when the font or ratio differs or it has grown full. This invalidates every
// Picture reference handed out, so drawEmoji() calls it once a line, before it takes the first
// picture; a single line may therefore push the count past the limit.
void LinePainter::usePictures(const QFont& font, qreal ratio) {
    constexpr std::size_t kMostPictures = 1024;
    if (picturesRatio_ != ratio || picturesFont_ != font || pictures_.size() >= kMostPictures) {
        pictures_.clear();
        picturesFont_ = font;
        picturesRatio_ = ratio;
    }
}

// Returns the cluster's picture, drawing it on first use in the font and ratio that usePictures()
// set last. The reference holds until the cache is next cleared, as adding to an unordered_map
// does not move its elements.
const LinePainter::Picture& LinePainter::picture(std::u16string_view cluster) {
    const auto found = pictures_.find(cluster);
    if (found != pictures_.end()) return found->second;
    QTextLayout layout(QString::fromUtf16(cluster.data(), static_cast<qsizetype>(cluster.size())),
                       picturesFont_);
    textlayout::LayOutInEmojiFace(layout);
    const QTextLine line = layout.lineAt(0);
    // A glyph may reach past its advance.
    const qreal pad = std::ceil(line.height() / 4);
    const QSizeF size(line.horizontalAdvance() + 2 * pad, line.height());
    Picture made;
    made.image = QImage((size * picturesRatio_).toSize().expandedTo(QSize(1, 1)),
                        QImage::Format_ARGB32_Premultiplied);
    made.image.setDevicePixelRatio(picturesRatio_);
    made.image.fill(Qt::transparent);
    {
        QPainter painter(&made.image);
        layout.draw(&painter, QPointF(pad, 0));
    }
    // Undoes the padding and moves from the baseline up to the picture's top, so that a caller
    // adds this to the pen position and gets the top left corner.
    made.offset = QPointF(-pad, -line.ascent());
    made.advance = line.horizontalAdvance();
    return pictures_.emplace(std::u16string(cluster), std::move(made)).first->second;
}

void LinePainter::drawEmoji(QPainter& painter, QPointF origin,
                            const textlayout::ParagraphLayouts::LaidOutLine& laid, qreal ratio) {
    const QTextLayout& layout = *laid.layout;
    const QTextLine line = laid.line();
    const int lineStart = line.textStart();
    const int lineEnd = lineStart + line.textLength();
    const QPointF baseline = origin + QPointF(0, line.y() + line.ascent());
    bool picturesSet = false;
    struct Shown {
        const Picture* picture;
        int start;
        qreal leading;
    };
    std::vector<Shown> run;
    for (const textlayout::EmojiStandIn& standIn :
         textlayout::EmojiStandIns(layout, lineStart, lineEnd)) {
        if (!picturesSet) {
            usePictures(layout.font(), ratio);
            picturesSet = true;
        }
        const std::u16string_view units(
            reinterpret_cast<const char16_t*>(standIn.standsFor.utf16()),
            static_cast<std::size_t>(standIn.standsFor.size()));
        const bool sideBySide = standIn.leftToRight;
        run.clear();
        // Side by side, one edge is asked of Qt, which finds it by walking
        // the line.
        bool placed = false;
        qreal x = 0;
        for (const unicode::UnitSpan& cluster : unicode::EmojiClusters(units)) {
            const int start = standIn.start + static_cast<int>(cluster.start);
            if (start < lineStart || start >= lineEnd) continue;
            const int length = static_cast<int>(cluster.end - cluster.start);
            const Picture& shown =
                picture(units.substr(cluster.start, static_cast<std::size_t>(length)));
            if (sideBySide) {
                // Asked for the first cluster on this line only; each later one starts where the
                // advance of the one before ends.
                if (!placed) x = line.cursorToX(start, QTextLine::Leading);
                placed = true;
                painter.drawImage(baseline + QPointF(x, 0) + shown.offset, shown.image);
                x += shown.advance;
                continue;
            }
            run.push_back({&shown, start, line.cursorToX(start, QTextLine::Leading)});
        }
        if (sideBySide) continue;
        // Where a cluster's direction is known, its trailing edge lies its
        // advance from its leading one; else Qt is asked. The next cluster
        // goes the same way where its leading edge meets this one's trailing
        // edge, as two clusters cannot overlap.
        int direction = 0;
        // Right to left, with leading edges at 60, 40 and 20 and advances of 20: Qt gives the
        // first trailing edge as 40, which meets the next leading edge, so direction becomes -1.
        // The next trailing edges are then 40 - 20 = 20 and 20 - 20 = 0, without asking Qt again.
        for (std::size_t i = 0; i < run.size(); ++i) {
            const Picture& shown = *run[i].picture;
            const qreal leading = run[i].leading;
            const qreal trailing = direction != 0
                                       ? leading + direction * shown.advance
                                       : line.cursorToX(run[i].start, QTextLine::Trailing);
            direction = 0;
            if (trailing != leading && i + 1 < run.size() &&
                qAbs(run[i + 1].leading - trailing) < 1.0 / 64) {
                direction = trailing > leading ? 1 : -1;
            }
            // A picture is drawn from its left edge, which is the trailing one where the text runs
            // right to left.
            const QPointF pen(std::min(leading, trailing), 0);
            painter.drawImage(baseline + pen + shown.offset, shown.image);
        }
    }
}

void LinePainter::draw(const Target& target, int top, const Line& line,
                       const textlayout::ParagraphLayouts::LaidOutLine& laid,
                       textmodel::Selection selection) {
    const QPalette& palette = *target.palette;
    const auto [from, to] = selectedRange(line, laid, selection);
    const QList<QTextLayout::FormatRange> formats =
        from < to ? SelectionFormats(*laid.layout, from, to, palette)
                  : QList<QTextLayout::FormatRange>{};
    // The selected part of this line, as the layout counts, the line's
    // break included.
    std::pair<int, int> selected{-1, -1};
    if (from < to) {
        const QTextLine textLine = laid.line();
        const int lineFrom = textLine.textStart();
        // The one extra unit keeps a selected break in the range. For a line of units 0 to 3, {1,
        // 4} and {1, 3} differ, so an image without the break shown is not reused once the break
        // is selected. Clipping to the line lets its image survive selection changes elsewhere in
        // the layout.
        const int lineTo = lineFrom + textLine.textLength() + 1;
        const int start = std::max(lineFrom, from);
        const int end = std::min(lineTo, to);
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
        // The key is an address, which a new layout may get after an old one is freed. The weak
        // pointer tells them apart, as it locks to null once its own layout is gone.
        const bool same = kept.layout.lock() == laid.layout && kept.selection == selected &&
                          kept.colours == drawnIn;
        if (same && kept.image.size() == size) {
            kept.used = frame_;
            painter.drawImage(QPoint(0, top), kept.image);
            return;
        }
        // Only a matching record without an image counts as seen. An image of the wrong size, as
        // after a change of width or ratio, is dropped and the line drawn straight again, so no
        // image is made for each step of a resize.
        seen = same && kept.image.isNull();
        // imageBytes_ must follow every image added or erased, as trim() measures its budget by
        // it; a record without an image counts 0.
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
        drawLine(painter, box.translated(0, top), laid, formats, target.ratio);
    } else {
        // Opaque, so that drawing it is a copy rather than a blend.
        made.image = QImage(size, QImage::Format_RGB32);
        made.image.setDevicePixelRatio(target.ratio);
        made.image.fill(palette.color(QPalette::Base));
        {
            QPainter linePainter(&made.image);
            // A new painter does not have the target painter's pen, so the text colour is set
            // here.
            linePainter.setPen(palette.color(QPalette::Text));
            drawLine(linePainter, box, laid, formats, target.ratio);
        }
        imageBytes_ += static_cast<std::size_t>(made.image.sizeInBytes());
        painter.drawImage(QPoint(0, top), made.image);
    }
    images_.insert_or_assign(key, std::move(made));
}

void LinePainter::drawLine(QPainter& painter, QRect box,
                           const textlayout::ParagraphLayouts::LaidOutLine& laid,
                           const QList<QTextLayout::FormatRange>& formats, qreal ratio) {
    painter.save();
    painter.setClipRect(box);
    // The layout is placed so that the wanted line falls on the box: for index 2, a height of 20
    // and a box top of 100, the origin is 60 and the line, 40 further down, lands at 100. This
    // relies on the layout's lines being one box height apart; the clip hides the others.
    const QPointF origin(kMargin, box.top() - laid.index * box.height());
    laid.layout->draw(&painter, origin, formats, QRectF(box));
    // Comes after the layout, as the selection's background would otherwise cover the pictures.
    drawEmoji(painter, origin, laid, ratio);
    painter.restore();
}

int LinePainter::drawPreedit(const Target& target, int top,
                             std::shared_ptr<const QTextLayout> layout, std::optional<int> cursor) {
    QPainter& painter = *target.painter;
    const int height = target.lineHeight;
    // A layout without lines still clears and takes up one row. The count is read before the
    // layout is moved from below.
    const int count = std::max(1, layout->lineCount());
    const QRect block(0, top, target.width, count * height);
    painter.fillRect(block, target.palette->brush(QPalette::Base));
    textlayout::ParagraphLayouts::LaidOutLine laid{std::move(layout), 0, 0};
    // The index inside `laid` is the loop's counter because drawLine() reads it to place the
    // layout and find the line.
    for (; laid.index < laid.layout->lineCount(); ++laid.index) {
        drawLine(painter, QRect(0, top + laid.index * height, target.width, height), laid, {},
                 target.ratio);
    }
    if (cursor) {
        painter.save();
        painter.setClipRect(block);
        laid.layout->drawCursor(&painter, QPointF(kMargin, top), *cursor,
                                textlayout::TextGeometry::kCaretWidth);
        painter.restore();
    }
    return count;
}

void LinePainter::trim(QSize screen) {
    // Three screens at 4 bytes a pixel, but no less than 4 MiB: a screen of 1000 by 800 gives
    // 9,600,000 bytes, one of 200 by 100 the minimum.
    const auto budget = std::max<std::size_t>(std::size_t{4} << 20,
                                              3 * static_cast<std::size_t>(screen.width()) *
                                                  static_cast<std::size_t>(screen.height()) * 4);
    constexpr std::size_t kMaxLines = 4096;
    if (imageBytes_ <= budget && images_.size() <= kMaxLines) return;
    std::vector<std::pair<std::uint64_t, std::pair<const QTextLayout*, int>>> order;
    for (auto& [key, line] : images_) {
        // Lines whose layout is gone can never match again, so they sort first, ahead of the least
        // recently drawn.
        order.push_back({line.layout.expired() ? 0 : line.used, key});
    }
    std::sort(order.begin(), order.end());
    for (const auto& [used, key] : order) {
        // Trimming goes down to half of both limits, so that the next few lines drawn do not bring
        // on another sort. It stops at the first line of the current frame, as all after it in the
        // order are on screen too, even if that leaves the cache over its limits.
        if ((imageBytes_ <= budget / 2 && images_.size() <= kMaxLines / 2) || used == frame_) break;
        const auto it = images_.find(key);
        imageBytes_ -= static_cast<std::size_t>(it->second.image.sizeInBytes());
        images_.erase(it);
    }
}

// Drops the line images only; the emoji pictures depend on font and ratio, not on the palette.
void LinePainter::forget() {
    images_.clear();
    imageBytes_ = 0;
}

}  // namespace textview
