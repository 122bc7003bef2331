#pragma once

#include <QFont>
#include <QImage>
#include <QList>
#include <QPalette>
#include <QTextLayout>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "textmodel/Selection.h"
#include "textmodel/TextModel.h"
#include "textview/layout/ParagraphLayouts.h"

class QPainter;

namespace textview {

// Draws the visual lines of the text, with the selection, and keeps lines
// as drawn while their layout lives: a repaint after a key or a scroll draws
// again only the lines that changed, and copies the rest.
class LinePainter {
public:
    explicit LinePainter(const textmodel::TextModel& model);

    // Where a line is drawn: its top in the viewport, the viewport's width
    // and pixel ratio, the colours.
    struct Target {
        QPainter* painter;
        int width;
        int lineHeight;
        qreal ratio;
        const QPalette* palette;
    };

    // Draws a line: from its image when it has one as it should look now;
    // else straight from its layout, the first time it is drawn so (a screen
    // scrolled to once need not pay for images), and into an image the
    // second.
    void draw(const Target& target, int top, const textlayout::ParagraphLayouts::Line& line,
              const textlayout::ParagraphLayouts::LaidOutLine& laid,
              textmodel::Selection selection);
    // Draws the caret's line laid out again with an input method's preedit
    // in it (ParagraphLayouts::withPreedit), every line it wraps into, and
    // the preedit's cursor at `cursor` when given. Never kept as an image:
    // the preedit changes with each key. Returns how many lines it took.
    int drawPreedit(const Target& target, int top, std::shared_ptr<const QTextLayout> layout,
                    std::optional<int> cursor);

    // A repaint starts; after it, a few screens of lines are kept, those
    // not drawn for longest going first.
    void nextFrame() { ++frame_; }
    void trim(QSize screen);
    void forget();

private:
    struct LineImage {
        std::weak_ptr<const QTextLayout> layout;
        std::pair<int, int> selection;
        QRgb colours = 0;  // of what was drawn, mixed
        QImage image;
        std::uint64_t used = 0;
    };

    // Draws a line straight from its layout into `box`, with the formats
    // given over the layout's own.
    void drawLine(QPainter& painter, QRect box,
                  const textlayout::ParagraphLayouts::LaidOutLine& laid,
                  const QList<QTextLayout::FormatRange>& formats, qreal ratio);

    // The part of the layout the selection covers, the paragraph's break
    // counted past its end; none where it covers nothing of it.
    std::pair<int, int> selectedRange(const textlayout::ParagraphLayouts::Line& line,
                                      const textlayout::ParagraphLayouts::LaidOutLine& laid,
                                      textmodel::Selection selection) const;

    // A cluster shown as emoji as the emoji face draws it, and where its
    // top left lies from the pen at the baseline.
    struct Picture {
        QImage image;
        QPointF offset;
        qreal advance = 0;
    };
    // The pictures kept are of one font at one pixel ratio.
    void usePictures(const QFont& font, qreal ratio);
    const Picture& picture(std::u16string_view cluster);
    void drawEmoji(QPainter& painter, QPointF origin,
                   const textlayout::ParagraphLayouts::LaidOutLine& laid, qreal ratio);

    const textmodel::TextModel& model_;
    std::map<std::pair<const QTextLayout*, int>, LineImage> images_;
    std::size_t imageBytes_ = 0;
    std::uint64_t frame_ = 0;
    // By the cluster's units; a picture stays where it is while others
    // come, so that a line can hold on to the ones it draws.
    struct UnitsHash {
        using is_transparent = void;
        std::size_t operator()(std::u16string_view units) const noexcept;
    };
    std::unordered_map<std::u16string, Picture, UnitsHash, std::equal_to<>> pictures_;
    QFont picturesFont_;
    qreal picturesRatio_ = 0;
};

}  // namespace textview
