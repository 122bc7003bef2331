#pragma once

#include <QPoint>
#include <QRect>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "textmodel/TextModel.h"
#include "textview/layout/ParagraphLayouts.h"

namespace textlayout {

// Which lines of the text are on screen, and where: the top of the view as a
// place in the text, scrolling by pixels, hit tests, caret rectangles and the
// moves by visual lines. Heights of what was never laid out are estimates;
// what is on screen is laid out and never jumps when they are corrected.
// Positions are unit offsets into the model's text; points and rectangles
// are in the viewport's coordinates.
class TextGeometry {
public:
    using Line = ParagraphLayouts::Line;
    // Space around the text, as QPlainTextEdit's document margin.
    static constexpr int kMargin = 4;
    static constexpr int kCaretWidth = 1;

    struct Shown {
        Line line;
        int y;
    };
    struct Screen {
        std::vector<Shown> lines;
        bool endShown = false;  // the text's end is on screen
    };

    TextGeometry(const textmodel::TextModel& model, ParagraphLayouts& layouts);

    void setHeight(int height) {
        height_ = height;
        layouts_.setScreenLines(visibleLines() + 1);
    }
    [[nodiscard]] int height() const { return height_; }
    [[nodiscard]] int lineHeight() const { return layouts_.lineHeight(); }
    [[nodiscard]] int visibleLines() const { return std::max(1, height_ / lineHeight()); }

    // The viewport's top: a place in the line shown at the top, and how far
    // below that line's top the viewport starts (negative before the first
    // line, in the margin above it).
    [[nodiscard]] std::size_t topPosition() const { return topPosition_; }
    [[nodiscard]] int topPixel() const { return topPixel_; }
    Line topLine() { return lineOf(topPosition_); }
    void setTop(const Line& line, std::int64_t pixel);

    // The line holding a place; `toward` says which lines around it are
    // shown next, for what a far place lays out around it.
    Line lineOf(std::size_t pos, ParagraphLayouts::Toward toward = ParagraphLayouts::Toward::End);
    [[nodiscard]] std::size_t absolute(const Line& line, std::size_t offset) const {
        return model_.LineStart(line.paragraph) + offset;
    }

    // Heights from the top of the whole text, margin included.
    [[nodiscard]] std::int64_t contentY(const Line& line) const;
    [[nodiscard]] std::int64_t contentHeight() const;
    std::int64_t scrollY() { return contentY(topLine()) + topPixel_; }
    std::int64_t viewportY(const Line& line) { return contentY(line) - scrollY(); }

    // Moves the top by a few screens at most, laying out only the lines
    // passed over.
    void walk(std::int64_t dy);
    // Puts the top at a height of the whole text, found through the heights
    // (estimated where nothing was laid out).
    void topFromY(std::int64_t y);
    void showEnd();
    // A walk when near, a jump through the heights when far.
    void scrollBy(std::int64_t dy);
    // The text changed: the top stays on the text it showed.
    void follow(const textmodel::Change& change);

    // Lays out the lines on screen, from the top down; moves the top up
    // when the text ends above the viewport's bottom and there is more
    // above.
    Screen prepare();

    QRect caretRect(std::size_t pos);
    // The caret's rectangle for input methods, which ask whenever the caret
    // moves: a caret far from the screen is said to be off the screen
    // without laying out its line.
    QRect roughCaretRect(std::size_t pos);
    // The box of the character [pos, next), within pos's line.
    QRect characterRect(std::size_t pos, std::size_t next);
    // The caret stop nearest a point (by the layouts' character starts),
    // through the lines on screen (the first or the last of them above or
    // below the viewport).
    std::size_t hitTest(QPoint point);
    // Scrolls as little as it takes to show the line holding a place.
    void reveal(std::size_t pos);

    // The place `lines` visual lines below (above when negative) a place,
    // as near as the text allows, aiming at x (set from `from` when
    // empty); a caret stop, by the layouts' character starts; nothing when
    // there is no line that way.
    std::optional<std::size_t> lineMove(std::size_t from, std::int64_t lines,
                                        std::optional<qreal>& x);
    // The start and the end of the visual line holding a place; the end is
    // before the space the line wrapped at, so that the caret stays on it.
    std::size_t visualLineStart(std::size_t pos);
    std::size_t visualLineEnd(std::size_t pos);

private:
    // Whether a place of a laid-out line's layout is a caret stop.
    std::function<bool(int)> isStop(const Line& line, const ParagraphLayouts::LaidOutLine& laid);
    // Where the line holding a place is on screen, found by walking the
    // lines from the top within a few screens; nothing when it is farther.
    std::optional<std::int64_t> nearY(std::size_t pos);

    const textmodel::TextModel& model_;
    ParagraphLayouts& layouts_;
    std::size_t topPosition_ = 0;
    int topPixel_ = -kMargin;
    int height_ = 1;
};

}  // namespace textlayout
