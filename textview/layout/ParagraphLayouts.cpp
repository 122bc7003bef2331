#include "textview/layout/ParagraphLayouts.h"

#include <QFontMetricsF>
#include <QTextBoundaryFinder>

#include "textmodel/ClusterSlices.h"
#include "unicode/Flags.h"
#include "unicode/Grapheme.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>

namespace textlayout {

namespace {

// How far back from a place a stretch looks for a space to start at.
constexpr std::size_t kScan = 1024;
// A stretch that does not start where a line starts is out of step with
// the paragraph's lines for its first few lines: greedy wrapping from two
// places comes together after some lines, and then stays together. Where
// that is not found, the lines are taken from this far into the stretch.
constexpr std::size_t kDropped = 2;
// Lines a stretch starts early by, the lines a check lays out at a time, and
// how far the check goes: near once far checks keep failing. See
// docs/text-layout.md, "Checking a stretch".
constexpr std::size_t kSettleLines = 5;
constexpr std::size_t kCheckLines = 4;
constexpr std::size_t kCheckFar = 24;
constexpr std::size_t kCheckNear = 4;
constexpr int kFailuresToCheckNear = 2;
// What is laid out past a place to see whether a line starts there.
constexpr std::size_t kLookPast = 256;
constexpr std::size_t kDirectionScan = 4096;
// Layouts kept: past either limit, those not used for longest go until half
// as many are left. A layout holds about 50 bytes for each unit of its text.
constexpr std::size_t kMaxLayouts = 384;
constexpr std::size_t kKeptLayouts = 192;
constexpr std::size_t kMaxUnits = std::size_t{1} << 18;
// Layouts used by this many of the latest calls are kept whatever the
// limits: they are what is on screen, or what a walk is passing through.
constexpr std::uint64_t kRecentCalls = 1024;

bool IsForcedBreak(char16_t c) { return c == kLineSeparator || c == kParagraphSeparator; }

// A place after which a line may start: after a space or a tab. A no-break
// space is none.
bool IsBreakAfter(char16_t c) {
    return c == u' ' || c == u'\t' || (c != 0x00A0 && c != 0x202F && QChar::isSpace(c));
}

}  // namespace

// Lines laid out together: starts[i] is where line i starts, counted from
// layoutStart, where the layout's own text starts; the last line ends at end.
// The layout may hold lines before the first taken (layoutFirst) and after
// the last, and may have been made for text that has changed since outside
// the lines taken.
struct ParagraphLayouts::Chunk {
    std::int64_t layoutStart = 0;
    std::shared_ptr<QTextLayout> layout;
    int layoutFirst = 0;
    std::vector<std::uint32_t> starts;
    std::size_t end = 0;
    std::int64_t firstLine = 0;
    bool exact = false;  // its line starts are those of a layout of the whole paragraph
    std::uint64_t used = 0;

    [[nodiscard]] std::size_t count() const { return starts.size(); }
    [[nodiscard]] std::size_t lineStart(std::size_t i) const {
        return static_cast<std::size_t>(layoutStart + starts[i]);
    }
    [[nodiscard]] std::size_t start() const { return lineStart(0); }
    [[nodiscard]] std::size_t lineEnd(std::size_t i) const {
        return i + 1 < starts.size() ? lineStart(i + 1) : end;
    }
    [[nodiscard]] std::int64_t endLine() const {
        return firstLine + static_cast<std::int64_t>(starts.size());
    }
};

// What is known of one paragraph: chunks in the order of the text, not
// overlapping, numbered in increasing order with at least one line between
// two that do not meet.
struct ParagraphLayouts::Para {
    std::vector<Chunk> chunks;
    Qt::LayoutDirection direction = Qt::LeftToRight;
    std::size_t length = 0;  // kept up to date through edits
};

struct ParagraphLayouts::Piece {
    std::shared_ptr<QTextLayout> layout;
    std::vector<std::size_t> starts;  // from the paragraph's start
};

ParagraphLayouts::ParagraphLayouts(const textmodel::TextModel& model) : model_(model) {
    estimateMetrics();
    reset();
}

ParagraphLayouts::~ParagraphLayouts() = default;

void ParagraphLayouts::setFont(const QFont& font) {
    style_.font = font;
    unitsPerLineSeen_ = 0;
    estimateMetrics();
    reset();
}

void ParagraphLayouts::setWidth(qreal width) {
    if (width == style_.width) return;
    unitsPerLineSeen_ = static_cast<std::size_t>(static_cast<double>(unitsPerLineSeen_) * width /
                                                 std::max<qreal>(1, style_.width));
    style_.width = width;
    estimateMetrics();
    reset();
}

void ParagraphLayouts::setWidthEstimatingLater(qreal width) {
    if (width == style_.width) return;
    unitsPerLineSeen_ = static_cast<std::size_t>(static_cast<double>(unitsPerLineSeen_) * width /
                                                 std::max<qreal>(1, style_.width));
    style_.width = width;
    estimateMetrics();
    paras_.clear();
    liveLayouts_ = 0;
    liveUnits_ = 0;
    estimatesOutdated_ = true;
}

void ParagraphLayouts::refreshEstimates() {
    if (!estimatesOutdated_) return;
    // What was laid out since the width changed keeps its height.
    std::vector<std::size_t> kept;
    kept.reserve(paras_.size());
    for (const auto& entry : paras_) kept.push_back(entry.first);
    heights_.reestimate(estimates(), kept);
    estimatesOutdated_ = false;
}

void ParagraphLayouts::setTabStopDistance(qreal distance) {
    if (distance == style_.tabStop) return;
    style_.tabStop = distance;
    reset();
}

void ParagraphLayouts::setScreenLines(int lines) { screenLines_ = std::max(1, lines); }

std::size_t ParagraphLayouts::lineUnits() const {
    return unitsPerLineSeen_ > 0 ? unitsPerLineSeen_ : unitsPerLine_;
}

std::size_t ParagraphLayouts::settleMargin() const {
    return std::max(kSettleLines * lineUnits(), settleUnits_);
}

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
    const auto perLine = static_cast<std::int64_t>(style_.width / advance) - 3;
    unitsPerLine_ = static_cast<std::size_t>(std::max<std::int64_t>(1, perLine));
}

std::int32_t ParagraphLayouts::estimate(std::size_t units) const {
    const std::size_t lines = (units + unitsPerLine_ - 1) / unitsPerLine_;
    return static_cast<std::int32_t>(std::clamp<std::size_t>(lines, 1, INT_MAX / 2));
}

HeightMap::Fill ParagraphLayouts::estimates() const {
    // A multiplication rather than a division for each of a million
    // paragraphs; the product is made exact by checking it.
    const double perUnit = 1.0 / static_cast<double>(unitsPerLine_);
    const std::size_t perLine = unitsPerLine_;
    return [this, perUnit, perLine](std::size_t first, std::size_t count, std::int32_t* out) {
        // The lengths a stretch at a time, the height map's blocks being
        // about a thousand paragraphs.
        std::size_t lengths[256];
        for (std::size_t i = 0; i < count; ++i) {
            if (i % std::size(lengths) == 0) {
                model_.LineLengths(first + i, std::min(std::size(lengths), count - i), lengths);
            }
            const std::size_t units = lengths[i % std::size(lengths)];
            auto lines = static_cast<std::size_t>(static_cast<double>(units) * perUnit);
            if (lines * perLine < units) ++lines;
            if (lines > perLine && (lines - 1) * perLine >= units) --lines;
            out[i] = static_cast<std::int32_t>(std::clamp<std::size_t>(lines, 1, INT_MAX / 2));
        }
    };
}

void ParagraphLayouts::reset() {
    paras_.clear();
    liveLayouts_ = 0;
    liveUnits_ = 0;
    estimatesOutdated_ = false;
    heights_.assign(model_.LineCount(), estimates());
}

std::size_t ParagraphLayouts::paraLength(std::size_t para) const { return model_.LineLength(para); }

std::size_t ParagraphLayouts::paraStart(std::size_t para) const { return model_.LineStart(para); }

Qt::LayoutDirection ParagraphLayouts::scanDirection(std::size_t para) const {
    const textmodel::Units units =
        model_.Substr(paraStart(para), std::min(paraLength(para), kDirectionScan));
    for (std::size_t i = 0; i < units.size(); ++i) {
        char32_t c = units[i];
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

void ParagraphLayouts::setDefaultDirection(Qt::LayoutDirection direction) {
    if (direction == defaultDirection_) return;
    defaultDirection_ = direction;
    reset();
}

Qt::LayoutDirection ParagraphLayouts::direction(std::size_t para) {
    const auto it = paras_.find(para);
    return it != paras_.end() ? it->second.direction : scanDirection(para);
}

ParagraphLayouts::Para& ParagraphLayouts::ensure(std::size_t para) {
    auto it = paras_.find(para);
    if (it == paras_.end()) {
        it = paras_.emplace(para, Para{}).first;
        it->second.direction = scanDirection(para);
        it->second.length = paraLength(para);
    }
    Para& p = it->second;
    if (p.chunks.empty()) {
        const std::size_t length = paraLength(para);
        if (length <= kWhole) {
            grow(para, p, 0, 0, true, 0, length);
            storeHeight(para, p, length);
        }
    }
    return p;
}

QString ParagraphLayouts::layoutText(std::size_t para, std::size_t from, std::size_t to) const {
    // With what the cuts of overlong clusters are judged by.
    const std::size_t before = std::min(from, textmodel::kSliceContext);
    const std::size_t after = std::min<std::size_t>(paraLength(para) - to, 2);
    const textmodel::Units context =
        model_.Substr(paraStart(para) + from - before, before + (to - from) + after);
    return LayoutText(context, before, to - from, from);
}

ParagraphLayouts::Piece ParagraphLayouts::layOut(std::size_t para, const Para& p, std::size_t from,
                                                 std::size_t to) {
    const std::size_t count = to - from;
    QString text = layoutText(para, from, to);
    Piece piece;
    piece.layout = std::make_shared<QTextLayout>(text);
    piece.layout->setCacheEnabled(true);
    LayOutText(*piece.layout, style_, p.direction, [&piece, from](const QTextLine& line) {
        piece.starts.push_back(from + static_cast<std::size_t>(line.textStart()));
    });
    if (piece.starts.empty()) piece.starts.push_back(from);
    if (piece.starts.size() >= 4) {
        // The whole lines' units; the last line may have been cut short.
        unitsPerLineSeen_ = std::max<std::size_t>(
            1, (piece.starts.back() - piece.starts.front()) / (piece.starts.size() - 1));
    }
    unitsLaidOut_ += count;
    ++liveLayouts_;
    liveUnits_ += count;
    return piece;
}

std::unique_ptr<QTextLayout> ParagraphLayouts::withPreedit(
    const Line& line, int at, const QString& preedit,
    const QList<QTextLayout::FormatRange>& formats) {
    auto layout = std::make_unique<QTextLayout>(layoutText(line.para, line.start, line.end));
    layout->setPreeditArea(at, preedit);
    layout->setFormats(formats);
    LayOutText(*layout, style_, direction(line.para));
    return layout;
}

std::optional<std::pair<std::size_t, std::size_t>> ParagraphLayouts::find(
    const Para& p, std::size_t offset, std::size_t length) const {
    const auto after = std::upper_bound(
        p.chunks.begin(), p.chunks.end(), offset,
        [](std::size_t value, const Chunk& chunk) { return value < chunk.start(); });
    if (after == p.chunks.begin()) return std::nullopt;
    const Chunk& chunk = *(after - 1);
    if (offset >= chunk.end && !(offset == length && chunk.end == length)) return std::nullopt;
    const auto relative = static_cast<std::int64_t>(offset) - chunk.layoutStart;
    const auto line = std::upper_bound(chunk.starts.begin(), chunk.starts.end(),
                                       static_cast<std::uint32_t>(relative));
    return std::pair{static_cast<std::size_t>(after - 1 - p.chunks.begin()),
                     static_cast<std::size_t>(line - chunk.starts.begin()) - 1};
}

ParagraphLayouts::Line ParagraphLayouts::make(std::size_t para, const Para& p, std::size_t chunk,
                                              std::size_t index, std::size_t length) const {
    const Chunk& c = p.chunks[chunk];
    Line line;
    line.para = para;
    line.start = c.lineStart(index);
    line.end = c.lineEnd(index);
    line.number = c.firstLine + static_cast<std::int64_t>(index);
    line.last = c.end == length && index + 1 == c.count();
    return line;
}

ParagraphLayouts::Line ParagraphLayouts::lineAt(std::size_t para, std::size_t offset,
                                                Toward toward) {
    maybeTrim();
    Para& p = ensure(para);
    const std::size_t length = paraLength(para);
    offset = std::min(offset, length);
    for (int attempt = 0; attempt < 64; ++attempt) {
        if (const auto found = find(p, offset, length)) {
            p.chunks[found->first].used = frame_;
            return make(para, p, found->first, found->second, length);
        }
        cover(para, p, offset, length, std::nullopt, toward);
        storeHeight(para, p, length);
    }
    // Not reached unless the stretches never meet: lay out the paragraph
    // whole rather than fail.
    p.chunks.clear();
    Piece piece = layOut(para, p, 0, length);
    Chunk chunk;
    chunk.layout = std::move(piece.layout);
    for (const std::size_t start : piece.starts) {
        chunk.starts.push_back(static_cast<std::uint32_t>(start));
    }
    chunk.end = length;
    chunk.exact = true;
    p.chunks.push_back(std::move(chunk));
    storeHeight(para, p, length);
    const auto found = find(p, offset, length);
    return make(para, p, 0, found ? found->second : 0, length);
}

ParagraphLayouts::Line ParagraphLayouts::lineNumbered(std::size_t para, std::int64_t number) {
    maybeTrim();
    Para& p = ensure(para);
    const std::size_t length = paraLength(para);
    for (int attempt = 0; attempt < 64; ++attempt) {
        number = std::clamp<std::int64_t>(number, 0, lineCount(p, length) - 1);
        const auto after = std::upper_bound(
            p.chunks.begin(), p.chunks.end(), number,
            [](std::int64_t value, const Chunk& chunk) { return value < chunk.firstLine; });
        const auto at = static_cast<std::size_t>(after - p.chunks.begin());
        std::size_t lo = 0;
        std::int64_t loLine = 0;
        if (at > 0) {
            const Chunk& c = p.chunks[at - 1];
            if (number < c.endLine() || c.end == length) {
                const auto index = std::min<std::int64_t>(number - c.firstLine,
                                                          static_cast<std::int64_t>(c.count()) - 1);
                p.chunks[at - 1].used = frame_;
                return make(para, p, at - 1, static_cast<std::size_t>(index), length);
            }
            lo = c.end;
            loLine = c.endLine();
        }
        const std::int64_t nearLines = screenLines_ / 2;
        if (number - loLine <= nearLines) {
            if (at > 0) {
                const Chunk& c = p.chunks[at - 1];
                grow(para, p, at, c.end, c.exact, c.endLine(), length);
            } else {
                grow(para, p, 0, 0, true, 0, length);
            }
        } else if (at < p.chunks.size() && p.chunks[at].firstLine - number <= nearLines) {
            prepend(para, p, at, length, screenUnits());
        } else {
            const std::size_t hi = at < p.chunks.size() ? p.chunks[at].start() : length;
            const std::int64_t hiLine =
                at < p.chunks.size() ? p.chunks[at].firstLine : lineCount(p, length);
            const double share = static_cast<double>(number - loLine) /
                                 static_cast<double>(std::max<std::int64_t>(1, hiLine - loLine));
            const auto offset = lo + static_cast<std::size_t>(share * static_cast<double>(hi - lo));
            probe(para, p, std::min(offset, length), at, length, number, Toward::End);
        }
        storeHeight(para, p, length);
    }
    return lineAt(para, 0);
}

std::optional<ParagraphLayouts::Line> ParagraphLayouts::next(const Line& line) {
    const Line current = lineAt(line.para, line.start);
    if (!current.last) return lineAt(current.para, current.end);
    if (current.para + 1 < heights_.size()) return lineAt(current.para + 1, 0);
    return std::nullopt;
}

std::optional<ParagraphLayouts::Line> ParagraphLayouts::previous(const Line& line) {
    const Line current = lineAt(line.para, line.start);
    if (current.start > 0) return lineAt(current.para, current.start - 1, Toward::Start);
    if (current.para == 0) return std::nullopt;
    return lineAt(current.para - 1, paraLength(current.para - 1), Toward::Start);
}

ParagraphLayouts::LaidOutLine ParagraphLayouts::laidOut(const Line& line) {
    maybeTrim();
    const std::size_t length = paraLength(line.para);
    auto found = find(ensure(line.para), line.start, length);
    if (!found) {
        lineAt(line.para, line.start);
        found = find(ensure(line.para), line.start, length);
        if (!found) return {};
    }
    // Only now: lineAt() may have let go of what the paragraph held.
    Para& p = ensure(line.para);
    Chunk* c = &p.chunks[found->first];
    if (!c->layout) {
        // Made again from the first line taken, which is where a line starts
        // in the text as it is now.
        const std::size_t from = c->start();
        const std::size_t to = c->end == length ? length : std::min(length, c->end + kLookPast);
        // The lines end where the chunk ends, except for the empty line a
        // paragraph ending in a line separator ends with.
        const bool emptyLast = c->end == length && c->lineStart(c->count() - 1) == length;
        const auto taken = [&](std::size_t start) {
            return start < c->end || (emptyLast && start == length);
        };
        Piece piece = layOut(line.para, p, from, to);
        std::vector<std::uint32_t> starts;
        bool endsThere = c->end == length;
        for (const std::size_t start : piece.starts) {
            if (taken(start)) starts.push_back(static_cast<std::uint32_t>(start - from));
            if (start == c->end) endsThere = true;
        }
        if (!endsThere) {
            piece = layOut(line.para, p, from, c->end);
            starts.clear();
            for (const std::size_t start : piece.starts) {
                if (taken(start)) starts.push_back(static_cast<std::uint32_t>(start - from));
            }
        }
        if (starts.empty()) starts.push_back(0);
        const auto delta =
            static_cast<std::int64_t>(starts.size()) - static_cast<std::int64_t>(c->starts.size());
        c->layout = std::move(piece.layout);
        c->layoutStart = static_cast<std::int64_t>(from);
        c->layoutFirst = 0;
        c->starts = std::move(starts);
        if (delta != 0) {
            renumber(p, found->first + 1, delta);
            storeHeight(line.para, p, length);
        }
        found = find(p, line.start, length);
        if (!found) return {};
        c = &p.chunks[found->first];
    }
    c->used = frame_;
    LaidOutLine laid;
    laid.layout = c->layout;
    laid.index = c->layoutFirst + static_cast<int>(found->second);
    laid.layoutStart = c->layoutStart;
    return laid;
}

void ParagraphLayouts::cover(std::size_t para, Para& p, std::size_t offset, std::size_t length,
                             std::optional<std::int64_t> wanted, Toward toward) {
    const auto after = std::upper_bound(
        p.chunks.begin(), p.chunks.end(), offset,
        [](std::size_t value, const Chunk& chunk) { return value < chunk.start(); });
    const auto at = static_cast<std::size_t>(after - p.chunks.begin());
    const std::size_t lo = at > 0 ? p.chunks[at - 1].end : 0;
    const std::size_t fromBefore = offset - lo;
    const bool hasNext = at < p.chunks.size();
    const std::size_t toNext = hasNext ? p.chunks[at].start() - offset : SIZE_MAX;
    // A place this close to what is laid out is reached by laying out what
    // lies between; farther, by a stretch laid out around it.
    const std::size_t near = screenUnits() / 2;
    if (fromBefore <= near && fromBefore <= toNext) {
        if (at > 0) {
            const Chunk& c = p.chunks[at - 1];
            grow(para, p, at, c.end, c.exact, c.endLine(), length);
        } else {
            grow(para, p, 0, 0, true, 0, length);
        }
        return;
    }
    if (toNext <= near) {
        prepend(para, p, at, length, toNext + (toward == Toward::Start ? screenUnits() : 0));
        return;
    }
    probe(para, p, offset, at, length, wanted, toward);
}

void ParagraphLayouts::grow(std::size_t para, Para& p, std::size_t at, std::size_t from, bool exact,
                            std::int64_t firstLine, std::size_t length) {
    const std::size_t screen = screenUnits();
    std::size_t span = length - from <= screen + screen / 2 ? length - from : screen;
    // Lines already known a little further on (those after an edit): only
    // what lies between is laid out, and a little past to see them meet.
    if (at < p.chunks.size() && p.chunks[at].start() > from) {
        span = std::min(span, std::max(2 * kLookPast, p.chunks[at].start() - from + kLookPast));
    }
    for (;;) {
        const std::size_t to = std::min(length, from + span);
        Piece piece = layOut(para, p, from, to);
        const bool reachesEnd = to == length;
        std::size_t taken = reachesEnd ? piece.starts.size() : piece.starts.size() - 1;
        if (taken == 0) {
            // One line longer than the stretch: a longer stretch.
            span *= 2;
            continue;
        }
        std::size_t takenEnd = taken < piece.starts.size() ? piece.starts[taken] : length;
        bool meets = false;
        while (at < p.chunks.size()) {
            const std::size_t next = p.chunks[at].start();
            if (takenEnd < next) break;
            const auto same = std::lower_bound(piece.starts.begin(), piece.starts.end(), next);
            const auto index = static_cast<std::size_t>(same - piece.starts.begin());
            if (same != piece.starts.end() && *same == next && index <= taken) {
                taken = index;
                takenEnd = next;
                meets = true;
                break;
            }
            if (!exact && p.chunks[at].exact) {
                // What follows is known to be right: these lines end where it
                // starts.
                piece = layOut(para, p, from, next);
                taken = static_cast<std::size_t>(
                    std::lower_bound(piece.starts.begin(), piece.starts.end(), next) -
                    piece.starts.begin());
                takenEnd = next;
                meets = true;
                break;
            }
            // The lines found disagree with those laid out here: theirs were
            // estimated, or followed text that has changed since.
            p.chunks.erase(p.chunks.begin() + static_cast<std::ptrdiff_t>(at));
        }
        Chunk chunk;
        chunk.layoutStart = static_cast<std::int64_t>(from);
        chunk.layout = std::move(piece.layout);
        chunk.starts.reserve(taken);
        for (std::size_t i = 0; i < taken; ++i) {
            chunk.starts.push_back(static_cast<std::uint32_t>(piece.starts[i] - from));
        }
        chunk.end = takenEnd;
        chunk.firstLine = firstLine;
        chunk.exact = exact;
        chunk.used = frame_;
        const std::int64_t endLine = chunk.endLine();
        p.chunks.insert(p.chunks.begin() + static_cast<std::ptrdiff_t>(at), std::move(chunk));
        if (at + 1 < p.chunks.size()) {
            if (meets) {
                renumber(p, at + 1, endLine - p.chunks[at + 1].firstLine);
                if (exact) confirm(p, at + 1);
            } else if (p.chunks[at + 1].firstLine <= endLine) {
                renumber(p, at + 1, endLine + 1 - p.chunks[at + 1].firstLine);
            }
        }
        return;
    }
}

void ParagraphLayouts::prepend(std::size_t para, Para& p, std::size_t at, std::size_t length,
                               std::size_t needed) {
    const std::size_t next = p.chunks[at].start();
    const std::size_t lo = at > 0 ? p.chunks[at - 1].end : 0;
    const auto growFromBefore = [&] {
        if (at > 0) {
            const Chunk& c = p.chunks[at - 1];
            grow(para, p, at, c.end, c.exact, c.endLine(), length);
        } else {
            grow(para, p, 0, 0, true, 0, length);
        }
    };
    std::size_t back = std::max(needed, 2 * lineUnits()) + settleMargin();
    for (;;) {
        if (next - lo <= back + kScan) {
            growFromBefore();
            return;
        }
        const auto [from, exactStart, atSpace] = breakBefore(para, next - back, lo);
        // Lines started anywhere but after a space seldom fall into step with
        // those after: they are laid out to end where those start. So are
        // lines before a stretch whose own lines are estimates, as its
        // lines and these meet by chance alone.
        const bool mayMeet = atSpace && (exactStart || p.chunks[at].exact);
        Piece piece = layOut(para, p, from, mayMeet ? std::min(length, next + kLookPast) : next);
        bool outOfRoom = false;
        const std::size_t dropped =
            exactStart ? 0 : (atSpace ? settled(para, p, piece, from, next, &outOfRoom) : kDropped);
        if (outOfRoom && back < kChunk * 4) {
            // No agreement before the lines after, which are this stretch's
            // to come into step with: from farther back.
            back *= 2;
            continue;
        }
        auto same = std::lower_bound(piece.starts.begin(), piece.starts.end(), next);
        std::size_t before = static_cast<std::size_t>(same - piece.starts.begin());
        const bool meets = same != piece.starts.end() && *same == next;
        if (mayMeet && !meets) {
            // The lines here do not come back in step by the time they reach
            // the stretch after: they end where it starts.
            piece = layOut(para, p, from, next);
        }
        // A stretch ending in a line separator has an empty line at its end,
        // which is the first line of the stretch after.
        before = static_cast<std::size_t>(
            std::lower_bound(piece.starts.begin(), piece.starts.end(), next) -
            piece.starts.begin());
        if (before <= dropped) {
            back *= 2;
            continue;
        }
        Chunk chunk;
        chunk.layoutStart = static_cast<std::int64_t>(from);
        chunk.layout = std::move(piece.layout);
        chunk.layoutFirst = static_cast<int>(dropped);
        for (std::size_t i = dropped; i < before; ++i) {
            chunk.starts.push_back(static_cast<std::uint32_t>(piece.starts[i] - from));
        }
        chunk.end = next;
        chunk.exact = exactStart && meets;
        chunk.used = frame_;
        std::int64_t firstLine =
            p.chunks[at].firstLine - static_cast<std::int64_t>(chunk.starts.size());
        const std::int64_t lowest = at > 0 ? p.chunks[at - 1].endLine() + 1 : 1;
        if (firstLine < lowest) {
            renumber(p, at, lowest - firstLine);
            firstLine = lowest;
        }
        chunk.firstLine = firstLine;
        const bool exact = chunk.exact;
        p.chunks.insert(p.chunks.begin() + static_cast<std::ptrdiff_t>(at), std::move(chunk));
        if (exact) confirm(p, at + 1);
        return;
    }
}

void ParagraphLayouts::probe(std::size_t para, Para& p, std::size_t offset, std::size_t at,
                             std::size_t length, std::optional<std::int64_t> wanted,
                             Toward toward) {
    const bool hasNext = at < p.chunks.size();
    const std::size_t lo = at > 0 ? p.chunks[at - 1].end : 0;
    const std::int64_t loLine = at > 0 ? p.chunks[at - 1].endLine() : 0;
    const std::size_t hi = hasNext ? p.chunks[at].start() : length;
    const std::int64_t hiLine = hasNext ? p.chunks[at].firstLine : lineCount(p, length);
    // A screen of lines on the side the caller goes on to, and a few lines
    // before the place for those dropped while the stretch settles.
    const std::size_t line = lineUnits();
    const std::size_t screen = screenUnits();
    // Near the paragraph's end the screen lies before the place whichever
    // way the caller goes.
    const std::size_t room = length - offset;
    const std::size_t shortAfter = screen + line > room ? screen + line - room : 0;
    const std::size_t margin = settleMargin();
    const std::size_t wantedBefore =
        toward == Toward::Start ? screen : std::min(screen, shortAfter);
    // Lines hold more units in one place than another: two lines to spare,
    // so that a screen judged a little short is not laid out again.
    const std::size_t back = margin + wantedBefore + (wantedBefore > 0 ? 2 * line : 0);
    const std::size_t wantedFrom = offset > back ? offset - back : 0;
    if (wantedFrom < lo + kScan) {
        if (at > 0) {
            const Chunk& c = p.chunks[at - 1];
            grow(para, p, at, c.end, c.exact, c.endLine(), length);
        } else {
            grow(para, p, 0, 0, true, 0, length);
        }
        return;
    }
    auto [from, exactStart, atSpace] = breakBefore(para, wantedFrom, lo);
    const std::size_t after = toward == Toward::End ? screen + line : 2 * line;
    std::size_t span = (offset - from) + after;
    bool startedEarlier = false;
    bool measured = false;
    for (;;) {
        const std::size_t to = std::min(length, from + span);
        if (hasNext && to >= hi) {
            prepend(para, p, at, length, hi - offset + (toward == Toward::Start ? screen : 0));
            return;
        }
        Piece piece = layOut(para, p, from, to);
        const bool reachesEnd = to == length;
        const std::size_t taken = reachesEnd ? piece.starts.size() : piece.starts.size() - 1;
        if (!measured && wantedBefore > 0 && !exactStart) {
            // The screen before the place was judged by lines of another
            // text (this text's lines hold more units): once more, judged by
            // these lines, before the second layout checks them.
            measured = true;
            const auto linesBefore = static_cast<std::size_t>(
                std::upper_bound(piece.starts.begin(), piece.starts.end(), offset) -
                piece.starts.begin());
            const std::size_t wantedLines = back / std::max<std::size_t>(1, line);
            if (linesBefore + 2 < wantedLines) {
                const std::size_t farther = settleMargin() + wantedLines * lineUnits();
                const Start earlier =
                    breakBefore(para, offset > farther ? offset - farther : 0, lo);
                if (earlier.at < from) {
                    from = earlier.at;
                    exactStart = earlier.exact;
                    atSpace = earlier.atSpace;
                    span = (offset - from) + after;
                    continue;
                }
            }
        }
        // Lines started anywhere but after a space seldom fall into step
        // with a second layout's: only the first few are dropped.
        std::size_t dropped =
            exactStart ? 0 : (atSpace ? settled(para, p, piece, from, length) : kDropped);
        if (!wanted && !startedEarlier && dropped < piece.starts.size() &&
            piece.starts[dropped] > offset) {
            // Into step only past the place: once more from as far before it
            // as this stretch took to come into step.
            const std::size_t farther = piece.starts[dropped] - from + 2 * line;
            const Start earlier = breakBefore(para, offset > farther ? offset - farther : 0, lo);
            if (earlier.at < from) {
                from = earlier.at;
                exactStart = earlier.exact;
                atSpace = earlier.atSpace;
                span = (offset - from) + after;
                startedEarlier = true;
                continue;
            }
        }
        if (taken <= dropped) {
            if (!reachesEnd) {
                span *= 2;
                continue;
            }
            dropped = taken - 1;
        }
        Chunk chunk;
        chunk.layoutStart = static_cast<std::int64_t>(from);
        chunk.layout = std::move(piece.layout);
        chunk.layoutFirst = static_cast<int>(dropped);
        for (std::size_t i = dropped; i < taken; ++i) {
            chunk.starts.push_back(static_cast<std::uint32_t>(piece.starts[i] - from));
        }
        chunk.end = taken < piece.starts.size() ? piece.starts[taken] : length;
        chunk.exact = exactStart;
        chunk.used = frame_;
        const std::size_t first = chunk.start();
        std::int64_t firstLine = 0;
        if (wanted) {
            // The line holding the offset gets the number asked for, so that
            // the place scrolled to is where it was asked to be.
            const auto holding = std::upper_bound(chunk.starts.begin(), chunk.starts.end(),
                                                  static_cast<std::uint32_t>(offset - from));
            const auto index = std::max<std::ptrdiff_t>(0, holding - chunk.starts.begin() - 1);
            firstLine = *wanted - index;
        } else {
            const double share = static_cast<double>(first - lo) /
                                 static_cast<double>(std::max<std::size_t>(1, hi - lo));
            firstLine =
                loLine + static_cast<std::int64_t>(share * static_cast<double>(hiLine - loLine));
        }
        chunk.firstLine = std::max(firstLine, loLine + 1);
        const std::int64_t endLine = chunk.endLine();
        p.chunks.insert(p.chunks.begin() + static_cast<std::ptrdiff_t>(at), std::move(chunk));
        if (at + 1 < p.chunks.size() && p.chunks[at + 1].firstLine <= endLine) {
            renumber(p, at + 1, endLine + 1 - p.chunks[at + 1].firstLine);
        }
        return;
    }
}

std::size_t ParagraphLayouts::settled(std::size_t para, const Para& p, const Piece& piece,
                                      std::size_t from, std::size_t limit, bool* outOfRoom) {
    // Greedy wrapping keeps order, so layouts from a few of the places the
    // paragraph's line could end stand for all of them. See
    // docs/text-layout.md, "When a stretch comes into step".
    const std::vector<std::size_t>& a = piece.starts;
    if (a.size() < 3) return kDropped;
    const std::size_t firstEnd = a[1];
    std::vector<std::size_t> places;
    {
        const std::size_t to = std::min(limit, firstEnd + 2);
        const textmodel::Units units = model_.Substr(paraStart(para) + from, to - from);
        const QString text = QString::fromUtf16(units.data(), static_cast<qsizetype>(units.size()));
        QTextBoundaryFinder finder(QTextBoundaryFinder::Line, text);
        for (qsizetype at = finder.toNextBoundary(); at > 0; at = finder.toNextBoundary()) {
            const std::size_t place = from + static_cast<std::size_t>(at);
            if (place >= firstEnd) break;
            places.push_back(place);
        }
    }
    // The line of the stretch met, and how many lines after its own line of
    // the same number: 0 when it fell back into the stretch's own step, 1
    // when it moved up into the step of the stretch's next line.
    struct Meet {
        std::size_t line = 0;
        std::ptrdiff_t shift = 0;
    };
    const std::size_t budgetLines = checksFailed_ < kFailuresToCheckNear ? kCheckFar : kCheckNear;
    bool ranOut = false;
    // The line starts of the layouts followed so far, with their number in
    // their own layout and what that layout met: a layout that reaches one
    // of them goes on as that one did, and is followed no farther.
    struct Seen {
        std::ptrdiff_t number = 0;
        Meet meet;
    };
    std::map<std::size_t, Seen> seen;
    const auto follow = [&](std::size_t place) -> std::optional<Meet> {
        std::vector<std::pair<std::size_t, std::ptrdiff_t>> starts{{place, 0}};
        const auto found = [&](Meet meet) {
            for (const auto& [start, number] : starts) seen[start] = Seen{number, meet};
            return meet;
        };
        std::size_t at = place;
        std::ptrdiff_t number = 0;
        std::size_t span = kCheckLines * lineUnits();
        for (;;) {
            const std::size_t to = std::min(limit, at + span);
            const Piece other = layOut(para, p, at, to);
            for (std::size_t i = 1; i < other.starts.size(); ++i) {
                ++number;
                const std::size_t start = other.starts[i];
                const auto same = std::lower_bound(a.begin(), a.end(), start);
                if (same != a.end() && *same == start) {
                    const auto line = static_cast<std::ptrdiff_t>(same - a.begin());
                    return found(Meet{static_cast<std::size_t>(line), line - number});
                }
                if (const auto known = seen.find(start); known != seen.end()) {
                    const Seen& s = known->second;
                    return found(Meet{s.meet.line, s.meet.shift + s.number - number});
                }
                if (start >= a.back()) {
                    ranOut = true;
                    return std::nullopt;
                }
                starts.emplace_back(start, number);
            }
            if (to == limit) {
                ranOut = true;
                return std::nullopt;
            }
            if (static_cast<std::size_t>(number) >= budgetLines) return std::nullopt;
            if (other.starts.size() > 1) {
                at = other.starts.back();
                span = kCheckLines * lineUnits();
            } else {
                span *= 2;
            }
        }
    };
    const auto failed = [&] {
        checksFailed_ = std::min(checksFailed_ + 1, kFailuresToCheckNear);
        settleUnits_ /= 2;
        if (outOfRoom != nullptr && ranOut) *outOfRoom = true;
        return kDropped;
    };
    // The places, then the stretch's second line itself, whose layout is
    // the stretch's own a line on.
    std::vector<std::optional<Meet>> meets(places.size() + 1);
    std::vector<bool> known(places.size() + 1, false);
    meets.back() = Meet{1, 1};
    known.back() = true;
    const auto meetOf = [&](std::size_t i) -> const std::optional<Meet>& {
        if (!known[i]) {
            meets[i] = follow(places[i]);
            known[i] = true;
        }
        return meets[i];
    };
    std::size_t last = 1;
    std::vector<std::pair<std::size_t, std::size_t>> between{{0, places.size()}};
    if (places.empty()) between.clear();
    while (!between.empty()) {
        const auto [lo, hi] = between.back();
        between.pop_back();
        const std::optional<Meet>& low = meetOf(lo);
        if (!low) return failed();
        const std::optional<Meet>& high = meetOf(hi);
        if (!high) return failed();
        last = std::max({last, low->line, high->line});
        if (low->shift == high->shift || hi == lo + 1) continue;
        const std::size_t mid = lo + (hi - lo) / 2;
        between.emplace_back(mid, hi);
        between.emplace_back(lo, mid);
    }
    checksFailed_ = 0;
    settleUnits_ = a[last] - from + 2 * lineUnits();
    return last;
}

ParagraphLayouts::Start ParagraphLayouts::breakBefore(std::size_t para, std::size_t from,
                                                      std::size_t floor) const {
    const std::size_t lowest = std::max(floor, from > kScan ? from - kScan : 0);
    if (from <= lowest) return {from, from == 0, from == 0};
    const textmodel::Units units = model_.Substr(paraStart(para) + lowest, from - lowest);
    for (std::size_t i = units.size(); i-- > 0;) {
        const char16_t c = units[i];
        // After a forced break a line starts whatever came before.
        if (IsForcedBreak(c)) return {lowest + i + 1, true, true};
        if (IsBreakAfter(c)) return {lowest + i + 1, false, true};
    }
    if (lowest == 0) return {0, true, true};
    // No space: start where a character starts. A layout starting inside one
    // would show it cut, or pair the flags after it wrongly.
    const std::size_t start = paraStart(para);
    const std::size_t character = characterStart_(model_, start + from) - start;
    return {std::max(character, floor), false, false};
}

void ParagraphLayouts::renumber(Para& p, std::size_t from, std::int64_t delta) {
    if (delta == 0) return;
    for (std::size_t i = from; i < p.chunks.size(); ++i) p.chunks[i].firstLine += delta;
}

void ParagraphLayouts::confirm(Para& p, std::size_t from) {
    for (std::size_t i = from; i < p.chunks.size(); ++i) {
        p.chunks[i].exact = true;
        if (i + 1 < p.chunks.size() && p.chunks[i].end != p.chunks[i + 1].start()) break;
    }
}

std::int64_t ParagraphLayouts::lineCount(const Para& p, std::size_t length) const {
    if (p.chunks.empty()) return estimate(length);
    const Chunk& last = p.chunks.back();
    if (last.end == length) return last.endLine();
    return last.endLine() + estimate(length - last.end);
}

void ParagraphLayouts::storeHeight(std::size_t para, const Para& p, std::size_t length) {
    bool exact =
        !p.chunks.empty() && p.chunks.front().start() == 0 && p.chunks.back().end == length;
    for (std::size_t i = 0; exact && i < p.chunks.size(); ++i) {
        exact = p.chunks[i].exact &&
                (i + 1 == p.chunks.size() || p.chunks[i].end == p.chunks[i + 1].start());
    }
    const std::int64_t lines = std::clamp<std::int64_t>(lineCount(p, length), 1, INT_MAX / 2);
    heights_.set(para, static_cast<std::int32_t>(lines), exact);
}

std::size_t ParagraphLayouts::cutoff(const Para& p, std::size_t offset) {
    const auto after = std::upper_bound(
        p.chunks.begin(), p.chunks.end(), offset,
        [](std::size_t value, const Chunk& chunk) { return value < chunk.start(); });
    if (after == p.chunks.begin()) return offset;
    // The line holding the offset and the two before it may wrap otherwise
    // after the edit; the lines before them cannot.
    int needed = 3;
    auto c = static_cast<std::size_t>(after - p.chunks.begin()) - 1;
    std::size_t found = offset;
    if (p.chunks[c].end <= offset) {
        found = p.chunks[c].end;
        --needed;
    }
    for (;;) {
        const Chunk& chunk = p.chunks[c];
        std::size_t i = chunk.count();
        while (i > 0) {
            --i;
            if (chunk.lineStart(i) > offset) continue;
            found = chunk.lineStart(i);
            if (--needed == 0) return found;
        }
        if (c == 0 || p.chunks[c - 1].end != chunk.start()) return found;
        --c;
    }
}

std::vector<ParagraphLayouts::Chunk> ParagraphLayouts::linesAfter(const Para& p, std::size_t from,
                                                                  std::int64_t shift) {
    std::vector<Chunk> kept;
    for (const Chunk& c : p.chunks) {
        std::size_t first = 0;
        while (first < c.count() && c.lineStart(first) <= from) ++first;
        if (first == c.count()) continue;
        // These lines keep their text; whether they still start where they
        // did is known once the lines before them reach them.
        Chunk after = c;
        after.layoutStart += shift;
        after.layoutFirst += static_cast<int>(first);
        after.starts.erase(after.starts.begin(),
                           after.starts.begin() + static_cast<std::ptrdiff_t>(first));
        after.end = static_cast<std::size_t>(static_cast<std::int64_t>(c.end) + shift);
        after.firstLine += static_cast<std::int64_t>(first);
        after.exact = false;
        kept.push_back(std::move(after));
    }
    return kept;
}

void ParagraphLayouts::patch(Para& p, std::size_t offset, std::size_t removed,
                             std::size_t inserted) {
    const std::int64_t delta =
        static_cast<std::int64_t>(inserted) - static_cast<std::int64_t>(removed);
    std::vector<Chunk> after = linesAfter(p, offset + removed, delta);
    truncate(p, cutoff(p, offset));
    p.chunks.insert(p.chunks.end(), std::make_move_iterator(after.begin()),
                    std::make_move_iterator(after.end()));
    p.length = static_cast<std::size_t>(static_cast<std::int64_t>(p.length) + delta);
}

void ParagraphLayouts::truncate(Para& p, std::size_t cut) {
    std::vector<Chunk> kept;
    for (Chunk& c : p.chunks) {
        if (c.start() >= cut) break;
        std::size_t head = 0;
        while (head < c.count() && c.lineStart(head) < cut) ++head;
        if (head < c.count()) {
            c.end = c.lineStart(head);
            c.starts.resize(head);
        }
        kept.push_back(std::move(c));
    }
    p.chunks = std::move(kept);
}

std::size_t ParagraphLayouts::flagsRunEnd(std::size_t para, std::size_t offset) const {
    const std::size_t start = paraStart(para);
    const std::size_t length = paraLength(para);
    const auto regionalAt = [&](std::size_t at) {
        return at + 2 <= length &&
               unicode::IsRegionalIndicator(model_.at(start + at), model_.at(start + at + 1));
    };
    if (!regionalAt(offset) && !(offset >= 2 && regionalAt(offset - 2))) return offset;
    std::size_t end = offset;
    constexpr std::size_t kBlock = 4096;
    while (end < length) {
        const textmodel::Units block = model_.Substr(start + end, std::min(kBlock, length - end));
        const std::size_t i = 2 * unicode::RegionalIndicatorsAtStart(block);
        end += i;
        if (i < block.size()) break;
    }
    return end;
}

bool ParagraphLayouts::pairsFrom(std::size_t para, std::size_t offset) const {
    const std::size_t start = paraStart(para);
    std::size_t count = 0;
    std::size_t at = offset;
    constexpr std::size_t kBlock = 4096;
    while (at >= 2) {
        const std::size_t from = at > kBlock ? at - kBlock : at % 2;
        const textmodel::Units block = model_.Substr(start + from, at - from);
        const std::size_t run = unicode::RegionalIndicatorsAtEnd(block);
        count += run;
        if (2 * run < block.size() || from == 0 || from == at) break;
        at = from;
    }
    return count % 2 == 0;
}

void ParagraphLayouts::applyChange(const textmodel::Change& change) {
    if (change.whole && change.sameLines) {
        // Every paragraph kept its length: its old height is a better guess
        // than one from its length, and costs no pass over the paragraphs.
        paras_.clear();
        liveLayouts_ = 0;
        liveUnits_ = 0;
        heights_.forgetExact();
        return;
    }
    if (change.whole) {
        reset();
        return;
    }
    if (change.removed == 0 && change.inserted == 0) return;
    const std::size_t first = change.firstLine;
    const std::size_t offset = change.position - paraStart(first);
    const std::size_t length = paraLength(first);
    if (change.linesRemoved == 1 && change.linesInserted == 1) {
        const auto it = paras_.find(first);
        if (it == paras_.end()) {
            heights_.set(first, heights_.height(first), false);
            return;
        }
        Para& p = it->second;
        const std::size_t before = length + change.removed - change.inserted;
        bool whole = before <= kWhole || length <= kWhole;
        if (!whole && offset < kDirectionScan) whole = scanDirection(first) != p.direction;
        if (whole) {
            // LaidOutLine out again when next shown; until then its old height is
            // the best guess.
            paras_.erase(it);
            heights_.set(first, heights_.height(first), false);
            return;
        }
        patch(p, offset, change.removed, change.inserted);
        // In a run of flags the lines kept after the change still hold when
        // the flags there pair up as before, which the first of them tells.
        const std::size_t changedEnd = offset + change.inserted;
        const std::size_t runEnd = flagsRunEnd(first, changedEnd);
        const auto kept = std::find_if(p.chunks.begin(), p.chunks.end(),
                                       [&](const Chunk& c) { return c.start() >= changedEnd; });
        if (kept != p.chunks.end() && kept->start() < runEnd && !pairsFrom(first, kept->start())) {
            p.chunks.erase(kept, std::find_if(kept, p.chunks.end(),
                                              [&](const Chunk& c) { return c.start() >= runEnd; }));
        }
        storeHeight(first, p, length);
        return;
    }

    // Lines were added or taken away. A long first paragraph keeps what lies
    // well before the change; a long last one what lies after it, which
    // the lines laid out from its new start meet again after a line or two.
    const std::size_t removedLines = change.linesRemoved;
    const std::size_t insertedLines = change.linesInserted;
    const std::size_t last = first + insertedLines - 1;
    std::optional<Para> head;
    std::optional<Para> tail;
    if (const auto it = paras_.find(first + removedLines - 1); it != paras_.end()) {
        const Para& old = it->second;
        const std::size_t lastLength = paraLength(last);
        // Where the text after the change now starts in the last paragraph,
        // and where it started in the old one.
        std::size_t after = change.position + change.inserted - paraStart(last);
        // What follows the change in a run of flags pairs up anew.
        after = flagsRunEnd(last, after);
        const std::size_t tailLength = lastLength - after;
        if (lastLength > kWhole && old.length >= tailLength && !old.chunks.empty() &&
            scanDirection(last) == old.direction) {
            const std::size_t oldAfter = old.length - tailLength;
            Para p;
            p.direction = old.direction;
            p.length = lastLength;
            p.chunks =
                linesAfter(old, oldAfter,
                           static_cast<std::int64_t>(after) - static_cast<std::int64_t>(oldAfter));
            if (!p.chunks.empty()) {
                // Numbered as if the new start were laid out up to them.
                renumber(p, 0,
                         std::max<std::int64_t>(1, estimate(p.chunks.front().start())) -
                             p.chunks.front().firstLine);
                tail = std::move(p);
            }
        }
    }
    if (const auto it = paras_.find(first); it != paras_.end()) {
        Para& p = it->second;
        if (length > kWhole && offset >= kDirectionScan && !p.chunks.empty()) {
            truncate(p, cutoff(p, offset));
            p.length = length;
            if (!p.chunks.empty()) head = std::move(p);
        }
    }
    if (head && tail && last == first) {
        // Both ends of the change in one paragraph now.
        const std::int64_t lowest = head->chunks.back().endLine() + 1;
        if (tail->chunks.front().firstLine < lowest) {
            renumber(*tail, 0, lowest - tail->chunks.front().firstLine);
        }
        head->chunks.insert(head->chunks.end(), std::make_move_iterator(tail->chunks.begin()),
                            std::make_move_iterator(tail->chunks.end()));
        tail.reset();
    }
    paras_.erase(paras_.lower_bound(first), paras_.lower_bound(first + removedLines));
    if (removedLines != insertedLines) {
        std::vector<decltype(paras_)::node_type> moved;
        for (auto it = paras_.lower_bound(first + removedLines); it != paras_.end();) {
            moved.push_back(paras_.extract(it++));
        }
        for (auto& node : moved) {
            node.key() = node.key() - removedLines + insertedLines;
            paras_.insert(std::move(node));
        }
    }
    heights_.erase(first + 1, removedLines - 1);
    heights_.insert(first + 1, insertedLines - 1, estimates());
    if (head) {
        storeHeight(first, *head, length);
        paras_.emplace(first, std::move(*head));
    } else {
        heights_.set(first, estimate(length), false);
    }
    if (tail) {
        storeHeight(last, *tail, paraLength(last));
        paras_.insert_or_assign(last, std::move(*tail));
    }
}

void ParagraphLayouts::nextFrame() { maybeTrim(); }

void ParagraphLayouts::maybeTrim() {
    ++frame_;
    if (liveLayouts_ > kMaxLayouts || liveUnits_ > kMaxUnits) trim();
}

void ParagraphLayouts::trim() {
    struct Use {
        std::uint64_t used;
        std::size_t para;
        std::size_t chunk;
        std::size_t units;
    };
    std::vector<Use> uses;
    std::size_t units = 0;
    for (const auto& [para, p] : paras_) {
        for (std::size_t i = 0; i < p.chunks.size(); ++i) {
            const Chunk& c = p.chunks[i];
            if (!c.layout) continue;
            const auto size = static_cast<std::size_t>(c.layout->text().size());
            uses.push_back({c.used, para, i, size});
            units += size;
        }
    }
    liveLayouts_ = uses.size();
    liveUnits_ = units;
    if (uses.size() <= kMaxLayouts && units <= kMaxUnits) return;
    std::sort(uses.begin(), uses.end(), [](const Use& a, const Use& b) { return a.used < b.used; });
    std::vector<std::size_t> forgotten;
    for (const Use& use : uses) {
        if (liveLayouts_ <= kKeptLayouts && liveUnits_ <= kMaxUnits / 2) break;
        if (use.used + kRecentCalls >= frame_) break;
        Para& p = paras_.at(use.para);
        const std::size_t length = paraLength(use.para);
        if (length <= kWhole && !estimatesOutdated_) {
            // LaidOutLine out whole: its height is known, and laying it out again
            // gives the same lines.
            forgotten.push_back(use.para);
        } else {
            p.chunks[use.chunk].layout.reset();
        }
        --liveLayouts_;
        liveUnits_ -= use.units;
    }
    for (const std::size_t para : forgotten) paras_.erase(para);
}

}  // namespace textlayout
