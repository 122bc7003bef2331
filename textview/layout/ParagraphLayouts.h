#pragma once

#include <QFont>
#include <QTextLayout>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "textmodel/TextModel.h"
#include "textview/layout/HeightMap.h"
#include "textview/layout/LayoutHost.h"
#include "textview/layout/ParagraphState.h"
#include "textview/layout/TextLayoutSetup.h"

namespace textlayout {

class LongParagraph;

// What the text view has laid out, and every paragraph's height in visual
// lines: exact where laid out, estimated elsewhere, so a million units cost
// only what is on screen. See docs/text-layout.md.
class ParagraphLayouts : private LayoutHost {
public:
    // Paragraphs of up to this many units are laid out from their start.
    static constexpr std::size_t kWhole = 6144;
    // The most a run of a long paragraph is laid out from at once.
    static constexpr std::size_t kChunk = 4096;

    // Which lines next to the one asked for the caller shows next: those
    // after it (reading on) or those before it (a place shown at the
    // bottom of the screen).
    enum class Toward { End, Start };

    // A visual line. Offsets are in units from the paragraph's start.
    struct Line {
        std::size_t paragraph = 0;
        std::size_t start = 0;
        std::size_t end = 0;      // where the next line starts, or the paragraph's end
        std::int64_t number = 0;  // within the paragraph
        bool last = false;        // the paragraph's last line
    };
    // A line as laid out: the layout holding it, its index there, and where
    // the layout's text starts in the paragraph (before the paragraph's
    // start when the text before the line has changed since).
    struct LaidOutLine {
        std::shared_ptr<const QTextLayout> layout;
        int index = 0;
        std::int64_t layoutStart = 0;
        [[nodiscard]] QTextLine line() const { return layout->lineAt(index); }
        // A paragraph offset in the layout's own positions.
        [[nodiscard]] int toLayout(std::size_t offset) const {
            return static_cast<int>(static_cast<std::int64_t>(offset) - layoutStart);
        }
    };

    // Where the character holding a text offset starts. The layouts start a
    // stretch there when they find no space to start at; the view gives
    // them its own boundaries. By default, where the code point starts.
    using CharacterStart = std::function<std::size_t(const textmodel::TextModel&, std::size_t)>;

    explicit ParagraphLayouts(const textmodel::TextModel& model);
    void setCharacterStart(CharacterStart characterStart) {
        characterStart_ = std::move(characterStart);
    }
    // Where the character holding a text offset starts, by the view's
    // boundaries: an offset where one starts is a caret stop.
    [[nodiscard]] std::size_t characterStart(std::size_t pos) const {
        return characterStart_(model_, pos);
    }
    ~ParagraphLayouts();
    ParagraphLayouts(const ParagraphLayouts&) = delete;
    ParagraphLayouts& operator=(const ParagraphLayouts&) = delete;

    // Each of these drops every layout and estimates every height afresh.
    void setFont(const QFont& font);
    void setWidth(qreal width);
    // The same, except that heights not laid out again are estimated only
    // when refreshEstimates() is called: a window being resized gives many
    // widths in a row, and each would cost a pass over the paragraphs.
    void setWidthEstimatingLater(qreal width);
    void refreshEstimates();
    void setTabStopDistance(qreal distance);
    // How many lines a screen shows: what a far jump lays out around the
    // place it reaches.
    void setScreenLines(int lines);
    [[nodiscard]] const LayoutStyle& style() const { return style_; }
    [[nodiscard]] const QFont& font() const { return style_.font; }
    [[nodiscard]] qreal width() const { return style_.width; }
    [[nodiscard]] int lineHeight() const { return style_.lineHeight; }

    [[nodiscard]] const HeightMap& heights() const { return heights_; }
    // The model's text was replaced or the geometry changed: drop every
    // layout and estimate every height, in one pass over the paragraphs.
    void reset();
    // The model changed as `change` says; drops the layouts of what it
    // touched, keeping the untouched stretches of a long paragraph.
    void applyChange(const textmodel::Change& change);

    // The line showing an offset: a wrap point belongs to the line after
    // it, the paragraph's end to its last line.
    Line lineAt(std::size_t para, std::size_t offset, Toward toward = Toward::End);
    // The line with a number within the paragraph, clamped to its lines.
    Line lineNumbered(std::size_t para, std::int64_t number);
    std::optional<Line> next(const Line& line);
    std::optional<Line> previous(const Line& line);
    LaidOutLine laidOut(const Line& line);

    // A line laid out again, alone, with an input method's preedit text put
    // in at `at` (an offset in the line) in the preedit's formats; set up as
    // every other layout, tab stops and all.
    std::unique_ptr<QTextLayout> withPreedit(const Line& line, int at, const QString& preedit,
                                             const QList<QTextLayout::FormatRange>& formats);

    // The paragraph's direction, from its first strong character within a
    // bounded distance of its start; the default when it has none there.
    Qt::LayoutDirection direction(std::size_t para);
    void setDefaultDirection(Qt::LayoutDirection direction);

    // Layouts not used for a while are let go of once there are many; this
    // is also checked on every call that may lay out.
    void nextFrame();

    // Units given to QTextLayout so far (for tests and benchmarks).
    [[nodiscard]] std::uint64_t unitsLaidOut() const { return unitsLaidOut_; }
    [[nodiscard]] std::int32_t estimate(std::size_t units) const override;
    // The same for paragraphs by their index, a block at a time.
    [[nodiscard]] HeightMap::Fill estimates() const;

private:
    // How far into a paragraph its direction is looked for.
    static constexpr std::size_t kDirectionScan = 4096;

    [[nodiscard]] std::size_t paragraphLength(std::size_t para) const;
    [[nodiscard]] std::size_t paragraphStart(std::size_t para) const;
    ParagraphState& ensure(std::size_t para);
    // The units [from, to) of a paragraph as its layouts get them.
    [[nodiscard]] QString layoutText(std::size_t para, std::size_t from, std::size_t to) const;
    [[nodiscard]] Line lineOf(std::size_t para, const ParagraphState& state, RunLine at,
                              std::size_t length) const;
    LongParagraph runs(std::size_t para, ParagraphState& state, std::size_t length);

    // What the runs of a paragraph are laid out with.
    LaidStretch layOut(std::size_t paragraph, const ParagraphState& state, std::size_t from,
                       std::size_t to) override;
    [[nodiscard]] textmodel::Units paragraphUnits(std::size_t paragraph, std::size_t from,
                                                  std::size_t count) const override;
    [[nodiscard]] std::size_t characterStartIn(std::size_t paragraph,
                                               std::size_t offset) const override;
    [[nodiscard]] std::size_t lineUnits() const override;
    [[nodiscard]] std::size_t screenUnits() const override;
    [[nodiscard]] int screenLines() const override { return screenLines_; }
    [[nodiscard]] std::uint64_t frame() const override { return frame_; }
    StepHistory& stepHistory() override { return steps_; }

    void storeHeight(std::size_t para, const ParagraphState& state, std::size_t length);
    // Flags pair up from the start of their run, so a change in a run of
    // them may pair every flag after it otherwise: where that run ends, from
    // a paragraph offset; the offset itself when no run of flags meets it.
    [[nodiscard]] std::size_t flagsRunEnd(std::size_t para, std::size_t offset) const;
    // Whether an even number of flags' letters lies between a paragraph
    // offset and the start of their run, so that the flags after it pair up
    // from it.
    [[nodiscard]] bool pairsFrom(std::size_t para, std::size_t offset) const;
    [[nodiscard]] Qt::LayoutDirection scanDirection(std::size_t para) const;
    void estimateMetrics();
    void takeWidth(qreal width);
    // Lets go of the layouts not used for longest when there are many; only
    // where no reference into the paragraphs is held.
    void maybeTrim();
    void trim();

    const textmodel::TextModel& model_;
    CharacterStart characterStart_ = [](const textmodel::TextModel& text, std::size_t pos) {
        const bool insidePair = pos > 0 && pos < text.Size() &&
                                QChar::isLowSurrogate(text.At(pos)) &&
                                QChar::isHighSurrogate(text.At(pos - 1));
        return insidePair ? pos - 1 : pos;
    };
    LayoutStyle style_;
    Qt::LayoutDirection defaultDirection_ = Qt::LeftToRight;
    std::size_t unitsPerLine_ = 1;
    // Units per line in the last layout of several lines; 0 when none has
    // been made since the text, the font or the width changed.
    std::size_t unitsPerLineSeen_ = 0;
    int screenLines_ = 40;
    StepHistory steps_;
    HeightMap heights_;
    std::map<std::size_t, ParagraphState> paragraphs_;
    std::uint64_t frame_ = 0;
    std::size_t liveLayouts_ = 0;
    std::size_t liveUnits_ = 0;
    std::uint64_t unitsLaidOut_ = 0;
    bool estimatesOutdated_ = false;
};

}  // namespace textlayout
