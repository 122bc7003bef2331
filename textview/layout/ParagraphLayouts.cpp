/*
 * Finds the visual line that shows an offset or has a line number, laying text out on demand, and
 * records a height in lines for every paragraph, estimated from its length until it is laid out. A
 * query first goes through maybeTrim(), then ensure() finds or makes the paragraph's state, and
 * its runs are searched. When no run holds the place, a LongParagraph made for that one call adds
 * lines, storeHeight() records the new count and the search repeats. Trimming can erase map
 * entries, so it has to come before any reference to a ParagraphState is taken.
 */
#include "textview/layout/ParagraphLayouts.h"

#include "textview/layout/LongParagraph.h"

#include <QFontMetricsF>

#include "textmodel/ClusterSlices.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>

namespace textlayout {

namespace {

// Layouts kept: past either limit, those not used for longest go until half
// as many are left. A layout holds about 50 bytes for each unit of its text.
constexpr std::size_t kMaxLayouts = 384;
constexpr std::size_t kKeptLayouts = 192;
// 262144 units, so at about 50 bytes each some 13 MB of layouts before trimming starts.
constexpr std::size_t kMaxUnits = std::size_t{1} << 18;
// Layouts used by this many of the latest calls are kept whatever the
// limits: they are what is on screen, or what a walk is passing through.
constexpr std::uint64_t kRecentCalls = 1024;

}  // namespace

// The metrics come first because reset() fills the height map from unitsPerLine_.
ParagraphLayouts::ParagraphLayouts(const textmodel::TextModel& model) : model_(model) {
    estimateMetrics();
    reset();
}

ParagraphLayouts::~ParagraphLayouts() = default;

// The measured units per line belong to the old font; zero makes lineUnits() fall back to the
// estimate until a layout of several lines is made.
void ParagraphLayouts::setFont(const QFont& font) {
    style_.font = font;
    unitsPerLineSeen_ = 0;
    estimateMetrics();
    reset();
}

// What was seen of units per line scales with the width.
void ParagraphLayouts::takeWidth(qreal width) {
    // Has to run before style_.width is overwritten, since it needs the old width. With 80 units
    // seen at width 400, a change to 600 gives 120. The lower bound of 1 avoids dividing by a zero
    // width.
    unitsPerLineSeen_ = static_cast<std::size_t>(static_cast<double>(unitsPerLineSeen_) * width /
                                                 std::max<qreal>(1, style_.width));
    style_.width = width;
    estimateMetrics();
}

void ParagraphLayouts::setWidth(qreal width) {
    if (width == style_.width) return;
    takeWidth(width);
    reset();
}

// Layouts wrapped to the old width go at once, but heights_ keeps its old numbers until
// refreshEstimates(). Paragraphs laid out in between store their new heights over them.
void ParagraphLayouts::setWidthEstimatingLater(qreal width) {
    if (width == style_.width) return;
    takeWidth(width);
    paragraphs_.clear();
    liveLayouts_ = 0;
    liveUnits_ = 0;
    estimatesOutdated_ = true;
}

void ParagraphLayouts::refreshEstimates() {
    if (!estimatesOutdated_) return;
    // What was laid out since the width changed keeps its height.
    std::vector<std::size_t> kept;
    // An entry in paragraphs_ is what marks a height as worth keeping, which is why trim() erases
    // none while the estimates are outdated.
    kept.reserve(paragraphs_.size());
    for (const auto& entry : paragraphs_) kept.push_back(entry.first);
    heights_.reestimate(estimates(), kept);
    estimatesOutdated_ = false;
}

void ParagraphLayouts::setTabStopDistance(qreal distance) {
    if (distance == style_.tabStop) return;
    style_.tabStop = distance;
    reset();
}

// Drops no layout, because the count plays no part in wrapping; it sets how much screenUnits()
// asks for.
void ParagraphLayouts::setScreenLines(int lines) { screenLines_ = std::max(1, lines); }

std::size_t ParagraphLayouts::lineUnits() const {
    return unitsPerLineSeen_ > 0 ? unitsPerLineSeen_ : unitsPerLine_;
}

// With 40 lines of 80 units this gives 43 * 80 = 3440. The result stays between 512 and 16384, so
// very short lines still get a useful stretch and very long ones don't make a jump costly.
std::size_t ParagraphLayouts::screenUnits() const {
    // A few lines more than the screen: a stretch's last line is not taken
    // (its end may have cut it), nor its first few when they settle.
    return std::clamp<std::size_t>(static_cast<std::size_t>(screenLines_ + 3) * lineUnits(),
                                   2 * kLookPast, 4 * kChunk);
}

void ParagraphLayouts::estimateMetrics() {
    const QFontMetricsF metrics(style_.font);
    style_.lineHeight = std::max(1, static_cast<int>(std::ceil(metrics.height())));
    style_.ascent = metrics.ascent();
    // Prose is what a user pastes most; greedy wrapping leaves about half a
    // word free at the end of a line.
    const QString sample = QStringLiteral("The quick brown fox jumps over the lazy dog. ");
    const qreal advance = std::max<qreal>(1, metrics.horizontalAdvance(sample) / sample.size());
    // Worked out signed so that a narrow width can fall below zero and be raised to 1 instead of
    // wrapping to a huge count. Width 600 with an advance of 7 gives 85 - 3 = 82; width 14 gives 2
    // - 3 = -1, hence 1.
    const auto perLine = static_cast<std::int64_t>(style_.width / advance) - 3;
    unitsPerLine_ = static_cast<std::size_t>(std::max<std::int64_t>(1, perLine));
}

// Rounds up: at 82 units per line, 164 units make 2 lines and 165 make 3. An empty paragraph comes
// to 0 and is raised to 1, as it still takes up a line.
std::int32_t ParagraphLayouts::estimate(std::size_t units) const {
    const std::size_t lines = (units + unitsPerLine_ - 1) / unitsPerLine_;
    return static_cast<std::int32_t>(std::clamp<std::size_t>(lines, 1, INT_MAX / 2));
}

HeightMap::Fill ParagraphLayouts::estimates() const {
    // A multiplication rather than a division for each of a million
    // paragraphs; the product is made exact by checking it.
    const double perUnit = 1.0 / static_cast<double>(unitsPerLine_);
    const std::size_t perLine = unitsPerLine_;
    // The function holds copies of the units per line but also `this`, so it must not be called
    // once this object is gone.
    return [this, perUnit, perLine](std::size_t first, std::size_t count, std::int32_t* out) {
        // The lengths a stretch at a time, the height map's blocks being
        // about a thousand paragraphs.
        std::size_t lengths[256];
        for (std::size_t i = 0; i < count; ++i) {
            // Refills the buffer at each multiple of 256, the last time with only what is left:
            // for 1000 paragraphs it reads 256, 256, 256 and 232 lengths.
            if (i % std::size(lengths) == 0) {
                model_.LineLengths(first + i, std::min(std::size(lengths), count - i), lengths);
            }
            const std::size_t units = lengths[i % std::size(lengths)];
            auto lines = static_cast<std::size_t>(static_cast<double>(units) * perUnit);
            // The cast cut off the fraction, so a partly filled last line is added here: 165 units
            // at 82 per line give 2, and 2 * 82 = 164 is less than 165, so 3.
            if (lines * perLine < units) ++lines;
            if (lines > perLine && (lines - 1) * perLine >= units) --lines;
            out[i] = static_cast<std::int32_t>(std::clamp<std::size_t>(lines, 1, INT_MAX / 2));
        }
    };
}

// The live counters describe layouts held in paragraphs_, so they are zeroed with it. Every height
// is estimated anew here, which also settles a pending refreshEstimates().
void ParagraphLayouts::reset() {
    paragraphs_.clear();
    liveLayouts_ = 0;
    liveUnits_ = 0;
    estimatesOutdated_ = false;
    heights_.assign(model_.LineCount(), estimates());
}

std::size_t ParagraphLayouts::paragraphLength(std::size_t para) const {
    return model_.LineLength(para);
}

std::size_t ParagraphLayouts::paragraphStart(std::size_t para) const {
    return model_.LineStart(para);
}

// Digits, spaces and punctuation have no strong direction and are passed over, so a paragraph of
// "12 " followed by Hebrew letters runs right to left. Only the first kDirectionScan units are
// read, however long the paragraph.
Qt::LayoutDirection ParagraphLayouts::scanDirection(std::size_t para) const {
    const textmodel::Units units =
        model_.Substr(paragraphStart(para), std::min(paragraphLength(para), kDirectionScan));
    for (std::size_t i = 0; i < units.size(); ++i) {
        char32_t c = units[i];
        // A letter outside the basic plane has its direction as a whole code point, so both halves
        // are joined before asking.
        if (QChar::isHighSurrogate(c) && i + 1 < units.size() &&
            QChar::isLowSurrogate(units[i + 1])) {
            c = QChar::surrogateToUcs4(units[i], units[i + 1]);
            ++i;
        }
        switch (QChar::direction(c)) {
            case QChar::DirL:
                return Qt::LeftToRight;
            case QChar::DirR:
            case QChar::DirAL:
                return Qt::RightToLeft;
            default:
                break;
        }
    }
    return defaultDirection_;
}

// Paragraphs without a strong character were laid out with the old default, so the layouts can't
// be kept.
void ParagraphLayouts::setDefaultDirection(Qt::LayoutDirection direction) {
    if (direction == defaultDirection_) return;
    defaultDirection_ = direction;
    reset();
}

// Uses the stored answer when there is one and otherwise scans, without making a state for the
// paragraph.
Qt::LayoutDirection ParagraphLayouts::direction(std::size_t para) {
    const auto it = paragraphs_.find(para);
    return it != paragraphs_.end() ? it->second.direction : scanDirection(para);
}

// The reference stays good while other paragraphs are added, as std::map doesn't move its
// elements, but not once trim() or reset() erases the entry.
ParagraphState& ParagraphLayouts::ensure(std::size_t para) {
    auto it = paragraphs_.find(para);
    if (it == paragraphs_.end()) {
        it = paragraphs_.emplace(para, ParagraphState{}).first;
        it->second.direction = scanDirection(para);
        it->second.length = paragraphLength(para);
    }
    ParagraphState& state = it->second;
    if (state.runs.empty()) {
        const std::size_t length = paragraphLength(para);
        // A longer paragraph is returned without runs; the caller then lays out only around the
        // place it wants.
        if (length <= kWhole) {
            runs(para, state, length).layOutFromPrevious(0);
            storeHeight(para, state, length);
        }
    }
    return state;
}

// LayoutHost is a private base, so `*this` converts to it only within this class. The result
// refers to `state` and must not outlive it.
LongParagraph ParagraphLayouts::runs(std::size_t para, ParagraphState& state, std::size_t length) {
    return LongParagraph(*this, para, state, length);
}

QString ParagraphLayouts::layoutText(std::size_t para, std::size_t from, std::size_t to) const {
    // With what the cuts of overlong clusters are judged by.
    const std::size_t before = std::min(from, textmodel::kSliceContext);
    // `to` must not be past the paragraph's end, or the unsigned difference wraps round.
    const std::size_t after = std::min<std::size_t>(paragraphLength(para) - to, 2);
    const textmodel::Units context =
        model_.Substr(paragraphStart(para) + from - before, before + (to - from) + after);
    return LayoutText(context, before, to - from, from);
}

LaidStretch ParagraphLayouts::layOut(std::size_t paragraph, const ParagraphState& state,
                                     std::size_t from, std::size_t to) {
    const std::size_t count = to - from;
    QString text = layoutText(paragraph, from, to);
    LaidStretch stretch;
    stretch.layout = std::make_shared<QTextLayout>(text);
    // QTextLayout otherwise discards most of its shaping results when layout ends and has to work
    // them out again to draw.
    stretch.layout->setCacheEnabled(true);
    // Positions in the layout count from `from`; adding it turns them into paragraph offsets.
    LayOutText(*stretch.layout, style_, state.direction, [&stretch, from](const QTextLine& line) {
        stretch.starts.push_back(from + static_cast<std::size_t>(line.textStart()));
    });
    // Keeps at least one line in every stretch, even when the layout made none.
    if (stretch.starts.empty()) stretch.starts.push_back(from);
    // Line starts at 0, 80, 165 and 240 give 240 / 3 = 80 units per line.
    if (stretch.starts.size() >= 4) {
        // The whole lines' units; the last line may have been cut short.
        unitsPerLineSeen_ = std::max<std::size_t>(
            1, (stretch.starts.back() - stretch.starts.front()) / (stretch.starts.size() - 1));
    }
    unitsLaidOut_ += count;
    ++liveLayouts_;
    liveUnits_ += count;
    return stretch;
}

textmodel::Units ParagraphLayouts::paragraphUnits(std::size_t paragraph, std::size_t from,
                                                  std::size_t count) const {
    return model_.Substr(paragraphStart(paragraph) + from, count);
}

// The callback works in offsets of the whole text, so the paragraph's start is added and taken off
// again. It must not answer with a place before the paragraph, as the subtraction is unsigned.
std::size_t ParagraphLayouts::characterStartIn(std::size_t paragraph, std::size_t offset) const {
    const std::size_t start = paragraphStart(paragraph);
    return characterStart_(model_, start + offset) - start;
}

// The caller owns this layout; it is not entered in paragraphs_ and doesn't count toward the
// limits. The direction comes from the whole paragraph, since the line alone could suggest another
// one.
std::unique_ptr<QTextLayout> ParagraphLayouts::withPreedit(
    const Line& line, int at, const QString& preedit,
    const QList<QTextLayout::FormatRange>& formats) {
    auto layout = std::make_unique<QTextLayout>(layoutText(line.paragraph, line.start, line.end));
    layout->setPreeditArea(at, preedit);
    layout->setFormats(formats);
    LayOutText(*layout, style_, direction(line.paragraph));
    return layout;
}

ParagraphLayouts::Line ParagraphLayouts::lineOf(std::size_t para, const ParagraphState& state,
                                                RunLine at, std::size_t length) const {
    const LineRun& run = state.runs[at.run];
    Line line;
    line.paragraph = para;
    line.start = run.lineStart(at.line);
    line.end = run.lineEnd(at.line);
    line.number = run.firstLine + static_cast<std::int64_t>(at.line);
    // Both tests are needed: a run that stops short of the paragraph's end also has a last line,
    // but more lines follow it.
    line.last = run.end == length && at.line + 1 == run.count();
    return line;
}

ParagraphLayouts::Line ParagraphLayouts::lineAt(std::size_t para, std::size_t offset,
                                                Toward toward) {
    // Before ensure(), since trimming could erase the very state it returns.
    maybeTrim();
    ParagraphState& state = ensure(para);
    const std::size_t length = paragraphLength(para);
    offset = std::min(offset, length);
    // One pass may not reach the offset, so it searches again after each stretch; the bound keeps
    // this from going on forever.
    for (int attempt = 0; attempt < 64; ++attempt) {
        if (const auto found = FindLine(state, offset, length)) {
            state.runs[found->run].used = frame_;
            return lineOf(para, state, *found, length);
        }
        runs(para, state, length).reachOffset(offset, toward);
        storeHeight(para, state, length);
    }
    // Not reached unless the stretches never meet: lay out the paragraph
    // whole rather than fail.
    runs(para, state, length).layOutWhole();
    storeHeight(para, state, length);
    const auto found = FindLine(state, offset, length);
    return lineOf(para, state, RunLine{0, found ? found->line : 0}, length);
}

ParagraphLayouts::Line ParagraphLayouts::lineNumbered(std::size_t para, std::int64_t number) {
    maybeTrim();
    ParagraphState& state = ensure(para);
    const std::size_t length = paragraphLength(para);
    for (int attempt = 0; attempt < 64; ++attempt) {
        // Clamped on each pass, because laying lines out replaces estimates and can change the
        // paragraph's line count.
        number = std::clamp<std::int64_t>(number, 0, LineCount(*this, state, length) - 1);
        const auto after = std::upper_bound(
            state.runs.begin(), state.runs.end(), number,
            [](std::int64_t value, const LineRun& run) { return value < run.firstLine; });
        const auto at = static_cast<std::size_t>(after - state.runs.begin());
        if (at > 0) {
            LineRun& run = state.runs[at - 1];
            // A run reaching the paragraph's end has no lines after it, so a number past its lines
            // is taken as its last line.
            if (number < run.endLine() || run.end == length) {
                const auto index = std::min<std::int64_t>(
                    number - run.firstLine, static_cast<std::int64_t>(run.count()) - 1);
                run.used = frame_;
                return lineOf(para, state, RunLine{at - 1, static_cast<std::size_t>(index)},
                              length);
            }
        }
        runs(para, state, length).reachNumber(number, at);
        storeHeight(para, state, length);
    }
    return lineAt(para, 0);
}

std::optional<ParagraphLayouts::Line> ParagraphLayouts::next(const Line& line) {
    // The caller's line may date from before a change of layout, so it is looked up again by its
    // start.
    const Line current = lineAt(line.paragraph, line.start);
    if (!current.last) return lineAt(current.paragraph, current.end);
    if (current.paragraph + 1 < heights_.size()) return lineAt(current.paragraph + 1, 0);
    return std::nullopt;
}

std::optional<ParagraphLayouts::Line> ParagraphLayouts::previous(const Line& line) {
    const Line current = lineAt(line.paragraph, line.start);
    // The unit just before this line's start belongs to the line above.
    if (current.start > 0) return lineAt(current.paragraph, current.start - 1, Toward::Start);
    if (current.paragraph == 0) return std::nullopt;
    return lineAt(current.paragraph - 1, paragraphLength(current.paragraph - 1), Toward::Start);
}

ParagraphLayouts::LaidOutLine ParagraphLayouts::laidOut(const Line& line) {
    maybeTrim();
    const std::size_t length = paragraphLength(line.paragraph);
    auto found = FindLine(ensure(line.paragraph), line.start, length);
    if (!found) {
        lineAt(line.paragraph, line.start);
        found = FindLine(ensure(line.paragraph), line.start, length);
        // An empty result has a null layout, so callers must check it before calling line().
        if (!found) return {};
    }
    // Only now: lineAt() may have let go of what the paragraph held.
    ParagraphState& state = ensure(line.paragraph);
    // The run can still know its line starts after trim() has released its layout. Making the
    // layout again may change those lines, hence the second search.
    if (!state.runs[found->run].layout) {
        if (runs(line.paragraph, state, length).layOutAgain(found->run)) {
            storeHeight(line.paragraph, state, length);
        }
        found = FindLine(state, line.start, length);
        if (!found) return {};
    }
    LineRun& run = state.runs[found->run];
    run.used = frame_;
    LaidOutLine laid;
    laid.layout = run.layout;
    laid.index = run.layoutFirst + static_cast<int>(found->line);
    laid.layoutStart = run.layoutStart;
    return laid;
}

void ParagraphLayouts::storeHeight(std::size_t para, const ParagraphState& state,
                                   std::size_t length) {
    bool exact =
        !state.runs.empty() && state.runs.front().start() == 0 && state.runs.back().end == length;
    // The height is exact only when exact runs cover the paragraph without a gap. Runs over 0 to
    // 4000 and 5000 to 9000 of 9000 units leave it an estimate.
    for (std::size_t i = 0; exact && i < state.runs.size(); ++i) {
        exact = state.runs[i].exact &&
                (i + 1 == state.runs.size() || state.runs[i].end == state.runs[i + 1].start());
    }
    const std::int64_t lines =
        std::clamp<std::int64_t>(LineCount(*this, state, length), 1, INT_MAX / 2);
    heights_.set(para, static_cast<std::int32_t>(lines), exact);
}

void ParagraphLayouts::nextFrame() { maybeTrim(); }

void ParagraphLayouts::maybeTrim() {
    // Counts calls rather than screens drawn; runs are stamped with it, and trim() judges their
    // age by it.
    ++frame_;
    if (liveLayouts_ > kMaxLayouts || liveUnits_ > kMaxUnits) trim();
}

void ParagraphLayouts::trim() {
    struct Use {
        std::uint64_t used;
        std::size_t para;
        std::size_t run;
        std::size_t units;
    };
    std::vector<Use> uses;
    std::size_t units = 0;
    for (const auto& [para, p] : paragraphs_) {
        for (std::size_t i = 0; i < p.runs.size(); ++i) {
            const LineRun& c = p.runs[i];
            if (!c.layout) continue;
            const auto size = static_cast<std::size_t>(c.layout->text().size());
            uses.push_back({c.used, para, i, size});
            units += size;
        }
    }
    // The running totals are only raised by layOut(), so they are replaced by a count of what the
    // runs really hold, which may turn out to be within the limits.
    liveLayouts_ = uses.size();
    liveUnits_ = units;
    if (uses.size() <= kMaxLayouts && units <= kMaxUnits) return;
    std::sort(uses.begin(), uses.end(), [](const Use& a, const Use& b) { return a.used < b.used; });
    std::vector<std::size_t> forgotten;
    for (const Use& use : uses) {
        // Both totals must be down before it stops, well below where trimming starts, so that the
        // next few layouts don't set off another sort.
        if (liveLayouts_ <= kKeptLayouts && liveUnits_ <= kMaxUnits / 2) break;
        // The uses are sorted oldest first, so all after this one are recent too. At frame 5000,
        // runs used at 3976 or later stay, even if that leaves the totals over the limits.
        if (use.used + kRecentCalls >= frame_) break;
        ParagraphState& p = paragraphs_.at(use.para);
        const std::size_t length = paragraphLength(use.para);
        if (length <= kWhole && !estimatesOutdated_) {
            // Laid out whole: its height is known, and laying it out again
            // gives the same lines.
            forgotten.push_back(use.para);
        } else {
            // Only the layout goes; the run keeps its line starts and numbers, and laidOut() makes
            // the layout again when needed.
            p.runs[use.run].layout.reset();
        }
        --liveLayouts_;
        liveUnits_ -= use.units;
    }
    // Erased after the loop, since a later use of the same paragraph would make at() throw.
    // Erasing a key twice does no harm.
    for (const std::size_t para : forgotten) paragraphs_.erase(para);
}

}  // namespace textlayout
