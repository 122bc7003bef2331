#include "textview/layout/TextGeometry.h"

#include "textview/layout/ToInt.h"

#include <QChar>

#include <algorithm>
#include <cmath>
#include <functional>

namespace textlayout {

namespace {

using textlayout::ToInt;
using textmodel::Change;

// Qt's own answer for the place of a laid-out line at x, as its text boxes
// move Up and Down with it, made a caret stop: a place inside a cluster goes
// back to the cluster's start. A wrapped line's end is where the next line
// starts, and Qt gives it for an x over the right half of the line's last
// character when that is no space; the caret then takes the place before
// that character, on the line it moved to.
struct QtCursor {
    int first = 0;
    int last = 0;  // the last place the line may give
    int at = 0;
};
QtCursor FindQtCursor(const QTextLine& line, qreal x, bool lastLine,
                      const std::function<bool(int)>& isStop) {
    QtCursor found;
    found.first = line.textStart();
    const int end = found.first + line.textLength();
    const auto stopAtOrBefore = [&](int place) {
        while (place > found.first && !isStop(place)) --place;
        return place;
    };
    found.last = lastLine || end == found.first ? end : stopAtOrBefore(end - 1);
    found.at =
        stopAtOrBefore(std::min(line.xToCursor(x, QTextLine::CursorBetweenCharacters), found.last));
    return found;
}

// The caret stop of a laid-out line nearest to x, for a click. Qt's own
// search can land far off when a line mixes faces, as combining marks that
// fell back to another face do with Windows' fonts (a click on the "t" of
// "e\u0301te\u0301 x" went to the end of the line): in a line whose places
// lie left to right, its answer is kept when no neighbouring stop lies nearer
// to x, and otherwise the nearest stop of the line is looked for. Only stops
// count, as places inside a cluster have x of their own between its edges.
// In a line that turns right to left, places near in the text lie far apart
// on screen, and Qt's answer stands.
int NearestCursor(const QTextLayout& layout, const QTextLine& line, qreal x, bool lastLine,
                  const std::function<bool(int)>& isStop) {
    const auto [first, last, at] = FindQtCursor(line, x, lastLine, isStop);
    const QStringView text = QStringView(layout.text()).mid(first, line.textLength());
    if (!AllLeftToRight(text, layout.textOption().textDirection())) return at;
    const auto off = [&line, x](int place) { return std::abs(line.cursorToX(place) - x); };
    const qreal distance = off(at);
    int before = at - 1;
    while (before >= first && !isStop(before)) --before;
    int after = at + 1;
    while (after <= last && !isStop(after)) ++after;
    if ((before < first || off(before) >= distance) && (after > last || off(after) >= distance)) {
        return at;
    }
    int best = at;
    qreal bestDistance = distance;
    for (int place = first; place <= last; ++place) {
        if (!isStop(place)) continue;
        const qreal d = off(place);
        if (d < bestDistance) {
            best = place;
            bestDistance = d;
        }
    }
    return best;
}

}  // namespace

TextGeometry::TextGeometry(const textmodel::TextModel& model, ParagraphLayouts& layouts)
    : model_(model), layouts_(layouts) {}

ParagraphLayouts::Line TextGeometry::lineOf(std::size_t pos, ParagraphLayouts::Toward toward) {
    const std::size_t para = model_.LineOf(pos);
    return layouts_.lineAt(para, pos - model_.LineStart(para), toward);
}

void TextGeometry::setTop(const Line& line, std::int64_t pixel) {
    topPosition_ = absolute(line, line.start);
    const bool first = line.paragraph == 0 && line.start == 0;
    topPixel_ =
        static_cast<int>(std::clamp<std::int64_t>(pixel, first ? -kMargin : 0, lineHeight() - 1));
}

std::int64_t TextGeometry::contentY(const Line& line) const {
    return kMargin + (layouts_.heights().prefix(line.paragraph) + line.number) * lineHeight();
}

std::int64_t TextGeometry::contentHeight() const {
    return 2 * kMargin + layouts_.heights().total() * lineHeight();
}

void TextGeometry::walk(std::int64_t dy) {
    Line line = topLine();
    std::int64_t pixel = topPixel_ + dy;
    const int height = lineHeight();
    while (pixel >= height) {
        const auto next = layouts_.next(line);
        if (!next) {
            // Past the text's end: its last line at the viewport's bottom,
            // as far as the text reaches.
            setTop(line, 0);
            walk(kMargin + height - height_);
            return;
        }
        line = *next;
        pixel -= height;
    }
    while (pixel < 0) {
        if (line.paragraph == 0 && line.start == 0) break;
        const auto previous = layouts_.previous(line);
        if (!previous) break;
        line = *previous;
        pixel += height;
    }
    setTop(line, pixel);
}

void TextGeometry::topFromY(std::int64_t y) {
    const std::int64_t inText = y - kMargin;
    if (inText < 0) {
        setTop(layouts_.lineAt(0, 0), inText);
        return;
    }
    const int height = lineHeight();
    const std::int64_t index = inText / height;
    const std::size_t para = layouts_.heights().find(index);
    const Line line = layouts_.lineNumbered(para, index - layouts_.heights().prefix(para));
    setTop(line, inText % height);
}

void TextGeometry::showEnd() {
    const std::size_t last = model_.LineCount() - 1;
    setTop(layouts_.lineAt(last, model_.LineLength(last), ParagraphLayouts::Toward::Start), 0);
    walk(kMargin + lineHeight() - height_);
}

void TextGeometry::scrollBy(std::int64_t dy) {
    if (dy == 0) return;
    if (std::abs(dy) <= 3 * std::max(1, height_)) {
        walk(dy);
    } else {
        topFromY(scrollY() + dy);
    }
}

void TextGeometry::follow(const Change& change) {
    if (change.whole) {
        topPosition_ = model_.Valid(std::min(topPosition_, model_.Size()));
        return;
    }
    std::size_t pos = topPosition_;
    if (pos >= change.position + change.removed) {
        pos = pos - change.removed + change.inserted;
    } else if (pos > change.position) {
        pos = change.position;
    }
    topPosition_ = model_.Valid(std::min(pos, model_.Size()));
}

TextGeometry::Screen TextGeometry::prepare() {
    const int height = lineHeight();
    Screen screen;
    for (int attempt = 0; attempt < 4; ++attempt) {
        screen.lines.clear();
        Line line = topLine();
        int y = -topPixel_;
        bool ended = false;
        for (;;) {
            screen.lines.push_back({line, y});
            y += height;
            if (y >= height_) break;
            const auto next = layouts_.next(line);
            if (!next) {
                ended = true;
                break;
            }
            line = *next;
        }
        const int room = height_ - (y + kMargin);
        const Line top = topLine();
        const bool atTop = top.paragraph == 0 && top.start == 0 && topPixel_ <= -kMargin;
        screen.endShown = ended && room >= 0;
        if (!ended || room <= 0 || atTop) break;
        walk(-room);
    }
    return screen;
}

QRect TextGeometry::caretRect(std::size_t pos) {
    const Line line = lineOf(pos);
    const ParagraphLayouts::LaidOutLine laid = layouts_.laidOut(line);
    if (!laid.layout) return {};
    const std::size_t offset = pos - model_.LineStart(line.paragraph);
    const qreal x = laid.line().cursorToX(laid.toLayout(offset));
    return {kMargin + static_cast<int>(std::floor(x)), ToInt(viewportY(line)), kCaretWidth,
            lineHeight()};
}

QRect TextGeometry::roughCaretRect(std::size_t pos) {
    constexpr std::size_t kFarUnits = 16384;
    constexpr std::size_t kFarParagraphs = 128;
    const std::size_t distance = pos > topPosition_ ? pos - topPosition_ : topPosition_ - pos;
    const std::size_t para = model_.LineOf(pos);
    const std::size_t topPara = model_.LineOf(topPosition_);
    const std::size_t paragraphs = para > topPara ? para - topPara : topPara - para;
    if (distance <= kFarUnits && paragraphs <= kFarParagraphs) return caretRect(pos);
    const int y = pos > topPosition_ ? height_ + lineHeight() : -2 * lineHeight();
    return {kMargin, y, kCaretWidth, lineHeight()};
}

QRect TextGeometry::characterRect(std::size_t pos, std::size_t next) {
    const Line line = lineOf(pos);
    const ParagraphLayouts::LaidOutLine laid = layouts_.laidOut(line);
    const int top = ToInt(viewportY(line));
    if (!laid.layout) return {kMargin, top, kCaretWidth, lineHeight()};
    const std::size_t paragraphStart = model_.LineStart(line.paragraph);
    const std::size_t offset = pos - paragraphStart;
    const QTextLine textLine = laid.line();
    const qreal x1 = textLine.cursorToX(laid.toLayout(offset));
    qreal x2 = x1;
    if (offset < line.end) {
        const std::size_t end = std::min(std::max(next, pos) - paragraphStart, line.end);
        x2 = textLine.cursorToX(laid.toLayout(end));
    }
    const int left = kMargin + static_cast<int>(std::floor(std::min(x1, x2)));
    const int right = kMargin + static_cast<int>(std::ceil(std::max(x1, x2)));
    return {left, top, std::max(kCaretWidth, right - left), lineHeight()};
}

std::size_t TextGeometry::hitTest(QPoint point) {
    Line line = topLine();
    int y = -topPixel_;
    const int height = lineHeight();
    const int limit = height_ + 4 * height;
    while (y + height <= point.y() && y < limit) {
        const auto next = layouts_.next(line);
        if (!next) break;
        line = *next;
        y += height;
    }
    const ParagraphLayouts::LaidOutLine laid = layouts_.laidOut(line);
    if (!laid.layout) return absolute(line, line.start);
    const int at = NearestCursor(*laid.layout, laid.line(), point.x() - kMargin, line.last,
                                 isStop(line, laid));
    const std::int64_t offset =
        std::clamp<std::int64_t>(at + laid.layoutStart, static_cast<std::int64_t>(line.start),
                                 static_cast<std::int64_t>(line.end));
    return absolute(line, static_cast<std::size_t>(offset));
}

std::function<bool(int)> TextGeometry::isStop(const Line& line,
                                              const ParagraphLayouts::LaidOutLine& laid) {
    const std::size_t start = model_.LineStart(line.paragraph);
    return [this, start, &laid](int place) {
        const QTextLayout& layout = *laid.layout;
        if (!layout.isValidCursorPosition(place)) return false;
        const auto pos =
            static_cast<std::size_t>(static_cast<std::int64_t>(start) + laid.layoutStart + place);
        return layouts_.characterStart(pos) == pos;
    };
}

std::optional<std::int64_t> TextGeometry::nearY(std::size_t pos) {
    const std::size_t para = model_.LineOf(pos);
    const std::size_t offset = pos - model_.LineStart(para);
    const auto holds = [para, offset](const Line& line) {
        return line.paragraph == para && line.start <= offset &&
               (offset < line.end || (line.last && offset <= line.end));
    };
    const int height = lineHeight();
    const std::int64_t reach = 3 * std::max(height_, height);
    const Line top = topLine();
    // Only the way the place lies: a walk the other way would lay out
    // screens of lines that do not hold it.
    if (pos >= absolute(top, top.start)) {
        Line line = top;
        for (std::int64_t y = -topPixel_; y <= reach; y += height) {
            if (holds(line)) return y;
            const auto next = layouts_.next(line);
            if (!next) break;
            line = *next;
        }
        return std::nullopt;
    }
    Line line = top;
    for (std::int64_t y = -topPixel_; y >= -reach;) {
        const auto previous = layouts_.previous(line);
        if (!previous) break;
        line = *previous;
        y -= height;
        if (holds(line)) return y;
    }
    return std::nullopt;
}

void TextGeometry::reveal(std::size_t pos) {
    const int height = lineHeight();
    // A place below the screen ends up at its bottom, under the lines
    // before it.
    const bool below = pos > topPosition_;
    const auto toward = below ? ParagraphLayouts::Toward::Start : ParagraphLayouts::Toward::End;
    // Walked to only when the heights say it is near: a jump to the text's
    // end need not lay out the screens below the top first.
    const std::int64_t guess = viewportY(lineOf(pos, toward));
    const std::int64_t screens = std::max(height_, height);
    const std::optional<std::int64_t> near =
        guess > -5 * screens && guess < 6 * screens ? nearY(pos) : std::nullopt;
    if (near) {
        if (*near >= 0 && *near + height <= height_) return;
        if (*near < 0 || height >= height_) {
            walk(*near);
        } else {
            walk(*near + height - height_);
        }
    } else {
        // Far away: the line at the top when it lies above, at the bottom
        // when below, laying out only the lines on screen.
        const Line line = lineOf(pos, toward);
        setTop(line, line.paragraph == 0 && line.start == 0 ? -kMargin : 0);
        if (below && height < height_) walk(height - height_);
    }
}

std::optional<std::size_t> TextGeometry::lineMove(std::size_t from, std::int64_t lines,
                                                  std::optional<qreal>& x) {
    Line line = lineOf(from);
    if (!x) {
        const ParagraphLayouts::LaidOutLine laid = layouts_.laidOut(line);
        x = laid.layout
                ? laid.line().cursorToX(laid.toLayout(from - model_.LineStart(line.paragraph)))
                : 0.0;
    }
    std::int64_t moved = 0;
    while (moved < std::abs(lines)) {
        const auto next = lines > 0 ? layouts_.next(line) : layouts_.previous(line);
        if (!next) break;
        line = *next;
        ++moved;
    }
    if (moved == 0) return std::nullopt;
    const ParagraphLayouts::LaidOutLine laid = layouts_.laidOut(line);
    if (!laid.layout) return absolute(line, line.start);
    const int at = FindQtCursor(laid.line(), *x, line.last, isStop(line, laid)).at;
    const std::int64_t offset =
        std::clamp<std::int64_t>(at + laid.layoutStart, static_cast<std::int64_t>(line.start),
                                 static_cast<std::int64_t>(line.end));
    return absolute(line, static_cast<std::size_t>(offset));
}

std::size_t TextGeometry::visualLineStart(std::size_t pos) {
    const Line line = lineOf(pos);
    return absolute(line, line.start);
}

std::size_t TextGeometry::visualLineEnd(std::size_t pos) {
    const Line line = lineOf(pos);
    std::size_t end = line.end;
    if (!line.last && end > line.start) {
        // Before the space the line wrapped at (or its U+2028).
        if (QChar::isSpace(model_.At(absolute(line, end - 1)))) --end;
    }
    return absolute(line, end);
}

}  // namespace textlayout
