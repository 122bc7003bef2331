#include "textview/layout/LongParagraph.h"

#include "textview/layout/StretchStep.h"
#include "textview/layout/TextLayoutSetup.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace textlayout {

namespace {

// How far back from a place a stretch looks for a space to start at.
constexpr std::size_t kScan = 1024;
// Lines a stretch starts early by, for those it drops while it comes into
// step. See docs/text-layout.md, "Checking a stretch".
constexpr std::size_t kSettleLines = 5;

bool IsForcedBreak(char16_t c) { return c == kLineSeparator || c == kParagraphSeparator; }

// A place after which a line may start: after a space or a tab. A no-break
// space is none.
bool IsBreakAfter(char16_t c) {
    return c == u' ' || c == u'\t' || (c != 0x00A0 && c != 0x202F && QChar::isSpace(c));
}

// The run of a stretch's lines first to last (not included), laid out from `from`.
LineRun RunOf(LaidStretch& stretch, std::size_t from, std::size_t first, std::size_t last) {
    LineRun run;
    run.layoutStart = static_cast<std::int64_t>(from);
    run.layout = std::move(stretch.layout);
    run.layoutFirst = static_cast<int>(first);
    run.starts.reserve(last - first);
    for (std::size_t i = first; i < last; ++i) {
        run.starts.push_back(static_cast<std::uint32_t>(stretch.starts[i] - from));
    }
    return run;
}

}  // namespace

LongParagraph::LongParagraph(LayoutHost& host, std::size_t paragraph, ParagraphState& state,
                             std::size_t length)
    : host_(host), paragraph_(paragraph), state_(state), length_(length) {}

std::size_t LongParagraph::settleMargin() {
    return std::max(kSettleLines * host_.lineUnits(), host_.stepHistory().settleUnits);
}

LaidStretch LongParagraph::layOut(std::size_t from, std::size_t to) {
    return host_.layOut(paragraph_, state_, from, to);
}

void LongParagraph::reachOffset(std::size_t offset, Toward toward) {
    const std::size_t at = RunAfter(state_, offset);
    const std::size_t lo = at > 0 ? state_.runs[at - 1].end : 0;
    const std::size_t fromBefore = offset - lo;
    const bool hasNext = at < state_.runs.size();
    const std::size_t toNext = hasNext ? state_.runs[at].start() - offset : SIZE_MAX;
    // A place this close to what is laid out is reached by laying out what
    // lies between; farther, by a stretch laid out around it.
    const std::size_t near = host_.screenUnits() / 2;
    if (fromBefore <= near && fromBefore <= toNext) {
        layOutFromPrevious(at);
        return;
    }
    if (toNext <= near) {
        layOutBefore(at, toNext + (toward == Toward::Start ? host_.screenUnits() : 0));
        return;
    }
    layOutStretch(offset, at, std::nullopt, toward);
}

void LongParagraph::layOutFromPrevious(std::size_t at) {
    std::size_t from = 0;
    bool exact = true;
    std::int64_t firstLine = 0;
    if (at > 0) {
        const LineRun& previous = state_.runs[at - 1];
        from = previous.end;
        exact = previous.exact;
        firstLine = previous.endLine();
    }
    const std::size_t screen = host_.screenUnits();
    std::size_t span = length_ - from <= screen + screen / 2 ? length_ - from : screen;
    // Lines already known a little further on (those after an edit): only
    // what lies between is laid out, and a little past to see them meet.
    if (at < state_.runs.size() && state_.runs[at].start() > from) {
        span = std::min(span, std::max(2 * kLookPast, state_.runs[at].start() - from + kLookPast));
    }
    for (;;) {
        const std::size_t to = std::min(length_, from + span);
        LaidStretch stretch = layOut(from, to);
        const bool reachesEnd = to == length_;
        std::size_t taken = reachesEnd ? stretch.starts.size() : stretch.starts.size() - 1;
        if (taken == 0) {
            // One line longer than the stretch: a longer stretch.
            span *= 2;
            continue;
        }
        std::size_t takenEnd = taken < stretch.starts.size() ? stretch.starts[taken] : length_;
        bool meets = false;
        while (at < state_.runs.size()) {
            const std::size_t next = state_.runs[at].start();
            if (takenEnd < next) break;
            const auto same = std::lower_bound(stretch.starts.begin(), stretch.starts.end(), next);
            const auto index = static_cast<std::size_t>(same - stretch.starts.begin());
            if (same != stretch.starts.end() && *same == next && index <= taken) {
                taken = index;
                takenEnd = next;
                meets = true;
                break;
            }
            if (!exact && state_.runs[at].exact) {
                // What follows is known to be right: these lines end where it
                // starts.
                stretch = layOut(from, next);
                taken = static_cast<std::size_t>(
                    std::lower_bound(stretch.starts.begin(), stretch.starts.end(), next) -
                    stretch.starts.begin());
                takenEnd = next;
                meets = true;
                break;
            }
            // The lines found disagree with those laid out here: theirs were
            // estimated, or followed text that has changed since.
            state_.runs.erase(state_.runs.begin() + static_cast<std::ptrdiff_t>(at));
        }
        LineRun run = RunOf(stretch, from, 0, taken);
        run.end = takenEnd;
        run.firstLine = firstLine;
        run.exact = exact;
        run.used = host_.frame();
        const std::int64_t endLine = run.endLine();
        state_.runs.insert(state_.runs.begin() + static_cast<std::ptrdiff_t>(at), std::move(run));
        if (at + 1 < state_.runs.size()) {
            if (meets) {
                ShiftNumbers(state_, at + 1, endLine - state_.runs[at + 1].firstLine);
                if (exact) ConfirmFrom(state_, at + 1);
            } else if (state_.runs[at + 1].firstLine <= endLine) {
                ShiftNumbers(state_, at + 1, endLine + 1 - state_.runs[at + 1].firstLine);
            }
        }
        return;
    }
}

void LongParagraph::layOutBefore(std::size_t at, std::size_t needed) {
    const std::size_t next = state_.runs[at].start();
    const std::size_t lo = at > 0 ? state_.runs[at - 1].end : 0;
    std::size_t back = std::max(needed, 2 * host_.lineUnits()) + settleMargin();
    for (;;) {
        if (next - lo <= back + kScan) {
            layOutFromPrevious(at);
            return;
        }
        const auto [from, exactStart, atSpace] = stretchStartBefore(next - back, lo);
        // Lines started anywhere but after a space seldom fall into step with
        // those after: they are laid out to end where those start. So are
        // lines before a stretch whose own lines are estimates, as its
        // lines and these meet by chance alone.
        const bool mayMeet = atSpace && (exactStart || state_.runs[at].exact);
        LaidStretch stretch = layOut(from, mayMeet ? std::min(length_, next + kLookPast) : next);
        bool outOfRoom = false;
        const std::size_t dropped = exactStart
                                        ? 0
                                        : (atSpace ? LinesOutOfStep(host_, paragraph_, state_,
                                                                    stretch, from, next, &outOfRoom)
                                                   : kDroppedLines);
        if (outOfRoom && back < ParagraphLayouts::kChunk * 4) {
            // No agreement before the lines after, which are this stretch's
            // to come into step with: from farther back.
            back *= 2;
            continue;
        }
        auto same = std::lower_bound(stretch.starts.begin(), stretch.starts.end(), next);
        std::size_t before = static_cast<std::size_t>(same - stretch.starts.begin());
        const bool meets = same != stretch.starts.end() && *same == next;
        if (mayMeet && !meets) {
            // The lines here do not come back in step by the time they reach
            // the stretch after: they end where it starts.
            stretch = layOut(from, next);
        }
        // A stretch ending in a line separator has an empty line at its end,
        // which is the first line of the stretch after.
        before = static_cast<std::size_t>(
            std::lower_bound(stretch.starts.begin(), stretch.starts.end(), next) -
            stretch.starts.begin());
        if (before <= dropped) {
            back *= 2;
            continue;
        }
        LineRun run = RunOf(stretch, from, dropped, before);
        run.end = next;
        run.exact = exactStart && meets;
        run.used = host_.frame();
        std::int64_t firstLine =
            state_.runs[at].firstLine - static_cast<std::int64_t>(run.starts.size());
        const std::int64_t lowest = at > 0 ? state_.runs[at - 1].endLine() + 1 : 1;
        if (firstLine < lowest) {
            ShiftNumbers(state_, at, lowest - firstLine);
            firstLine = lowest;
        }
        run.firstLine = firstLine;
        const bool exact = run.exact;
        state_.runs.insert(state_.runs.begin() + static_cast<std::ptrdiff_t>(at), std::move(run));
        if (exact) ConfirmFrom(state_, at + 1);
        return;
    }
}

void LongParagraph::layOutStretch(std::size_t offset, std::size_t at,
                                  std::optional<std::int64_t> wanted, Toward toward) {
    const bool hasNext = at < state_.runs.size();
    const std::size_t lo = at > 0 ? state_.runs[at - 1].end : 0;
    const std::int64_t loLine = at > 0 ? state_.runs[at - 1].endLine() : 0;
    const std::size_t hi = hasNext ? state_.runs[at].start() : length_;
    const std::int64_t hiLine =
        hasNext ? state_.runs[at].firstLine : LineCount(host_, state_, length_);
    // A screen of lines on the side the caller goes on to, and a few lines
    // before the place for those dropped while the stretch settles.
    const std::size_t line = host_.lineUnits();
    const std::size_t screen = host_.screenUnits();
    // Near the paragraph's end the screen lies before the place whichever
    // way the caller goes.
    const std::size_t room = length_ - offset;
    const std::size_t shortAfter = screen + line > room ? screen + line - room : 0;
    const std::size_t margin = settleMargin();
    const std::size_t wantedBefore =
        toward == Toward::Start ? screen : std::min(screen, shortAfter);
    // Lines hold more units in one place than another: two lines to spare,
    // so that a screen judged a little short is not laid out again.
    const std::size_t back = margin + wantedBefore + (wantedBefore > 0 ? 2 * line : 0);
    const std::size_t wantedFrom = offset > back ? offset - back : 0;
    if (wantedFrom < lo + kScan) {
        layOutFromPrevious(at);
        return;
    }
    const StretchStart first = stretchStartBefore(wantedFrom, lo);
    std::size_t from = first.at;
    bool exactStart = first.exact;
    bool atSpace = first.atSpace;
    const std::size_t after = toward == Toward::End ? screen + line : 2 * line;
    std::size_t span = (offset - from) + after;
    // Starts the stretch again `farther` units before the place, when a
    // stretch may start there before today's start.
    const auto startFartherBack = [&](std::size_t farther) {
        const StretchStart earlier =
            stretchStartBefore(offset > farther ? offset - farther : 0, lo);
        if (earlier.at >= from) return false;
        from = earlier.at;
        exactStart = earlier.exact;
        atSpace = earlier.atSpace;
        span = (offset - from) + after;
        return true;
    };
    bool startedEarlier = false;
    bool measured = false;
    for (;;) {
        const std::size_t to = std::min(length_, from + span);
        if (hasNext && to >= hi) {
            layOutBefore(at, hi - offset + (toward == Toward::Start ? screen : 0));
            return;
        }
        LaidStretch stretch = layOut(from, to);
        const bool reachesEnd = to == length_;
        const std::size_t taken = reachesEnd ? stretch.starts.size() : stretch.starts.size() - 1;
        if (!measured && wantedBefore > 0 && !exactStart) {
            // The screen before the place was judged by lines of another
            // text (this text's lines hold more units): once more, judged by
            // these lines, before the second layout checks them.
            measured = true;
            const auto linesBefore = static_cast<std::size_t>(
                std::upper_bound(stretch.starts.begin(), stretch.starts.end(), offset) -
                stretch.starts.begin());
            const std::size_t wantedLines = back / std::max<std::size_t>(1, line);
            if (linesBefore + 2 < wantedLines) {
                if (startFartherBack(settleMargin() + wantedLines * host_.lineUnits())) continue;
            }
        }
        // Lines started anywhere but after a space seldom fall into step
        // with a second layout's: only the first few are dropped.
        std::size_t dropped =
            exactStart
                ? 0
                : (atSpace ? LinesOutOfStep(host_, paragraph_, state_, stretch, from, length_)
                           : kDroppedLines);
        if (!wanted && !startedEarlier && dropped < stretch.starts.size() &&
            stretch.starts[dropped] > offset) {
            // Into step only past the place: once more from as far before it
            // as this stretch took to come into step.
            if (startFartherBack(stretch.starts[dropped] - from + 2 * line)) {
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
        LineRun run = RunOf(stretch, from, dropped, taken);
        run.end = taken < stretch.starts.size() ? stretch.starts[taken] : length_;
        run.exact = exactStart;
        run.used = host_.frame();
        const std::size_t first = run.start();
        std::int64_t firstLine = 0;
        if (wanted) {
            // The line holding the offset gets the number asked for, so that
            // the place scrolled to is where it was asked to be.
            const auto holding = std::upper_bound(run.starts.begin(), run.starts.end(),
                                                  static_cast<std::uint32_t>(offset - from));
            const auto index = std::max<std::ptrdiff_t>(0, holding - run.starts.begin() - 1);
            firstLine = *wanted - index;
        } else {
            const double share = static_cast<double>(first - lo) /
                                 static_cast<double>(std::max<std::size_t>(1, hi - lo));
            firstLine =
                loLine + static_cast<std::int64_t>(share * static_cast<double>(hiLine - loLine));
        }
        run.firstLine = std::max(firstLine, loLine + 1);
        const std::int64_t endLine = run.endLine();
        state_.runs.insert(state_.runs.begin() + static_cast<std::ptrdiff_t>(at), std::move(run));
        if (at + 1 < state_.runs.size() && state_.runs[at + 1].firstLine <= endLine) {
            ShiftNumbers(state_, at + 1, endLine + 1 - state_.runs[at + 1].firstLine);
        }
        return;
    }
}

LongParagraph::StretchStart LongParagraph::stretchStartBefore(std::size_t from,
                                                              std::size_t floor) const {
    const std::size_t lowest = std::max(floor, from > kScan ? from - kScan : 0);
    if (from <= lowest) return {from, from == 0, from == 0};
    const textmodel::Units units = host_.paragraphUnits(paragraph_, lowest, from - lowest);
    for (std::size_t i = units.size(); i-- > 0;) {
        const char16_t c = units[i];
        // After a forced break a line starts whatever came before.
        if (IsForcedBreak(c)) return {lowest + i + 1, true, true};
        if (IsBreakAfter(c)) return {lowest + i + 1, false, true};
    }
    if (lowest == 0) return {0, true, true};
    // No space: start where a character starts. A layout starting inside one
    // would show it cut, or pair the flags after it wrongly.
    const std::size_t character = host_.characterStartIn(paragraph_, from);
    return {std::max(character, floor), false, false};
}

void LongParagraph::reachNumber(std::int64_t number, std::size_t at) {
    std::size_t lo = 0;
    std::int64_t loLine = 0;
    if (at > 0) {
        lo = state_.runs[at - 1].end;
        loLine = state_.runs[at - 1].endLine();
    }
    const std::int64_t nearLines = host_.screenLines() / 2;
    if (number - loLine <= nearLines) {
        layOutFromPrevious(at);
    } else if (at < state_.runs.size() && state_.runs[at].firstLine - number <= nearLines) {
        layOutBefore(at, host_.screenUnits());
    } else {
        const bool hasNext = at < state_.runs.size();
        const std::size_t hi = hasNext ? state_.runs[at].start() : length_;
        const std::int64_t hiLine =
            hasNext ? state_.runs[at].firstLine : LineCount(host_, state_, length_);
        const double share = static_cast<double>(number - loLine) /
                             static_cast<double>(std::max<std::int64_t>(1, hiLine - loLine));
        const auto offset = lo + static_cast<std::size_t>(share * static_cast<double>(hi - lo));
        layOutStretch(std::min(offset, length_), at, number, Toward::End);
    }
}

void LongParagraph::layOutWhole() {
    state_.runs.clear();
    LaidStretch stretch = layOut(0, length_);
    LineRun run;
    run.layout = std::move(stretch.layout);
    for (const std::size_t start : stretch.starts) {
        run.starts.push_back(static_cast<std::uint32_t>(start));
    }
    run.end = length_;
    run.exact = true;
    state_.runs.push_back(std::move(run));
}

bool LongParagraph::layOutAgain(std::size_t index) {
    LineRun& run = state_.runs[index];
    // Made again from the first line taken, which is where a line starts in
    // the text as it is now.
    const std::size_t from = run.start();
    const std::size_t to = run.end == length_ ? length_ : std::min(length_, run.end + kLookPast);
    // The lines end where the run ends, except for the empty line a
    // paragraph ending in a line separator ends with.
    const bool emptyLast = run.end == length_ && run.lineStart(run.count() - 1) == length_;
    const auto taken = [&](std::size_t start) {
        return start < run.end || (emptyLast && start == length_);
    };
    LaidStretch stretch = layOut(from, to);
    std::vector<std::uint32_t> starts;
    bool endsThere = run.end == length_;
    for (const std::size_t start : stretch.starts) {
        if (taken(start)) starts.push_back(static_cast<std::uint32_t>(start - from));
        if (start == run.end) endsThere = true;
    }
    if (!endsThere) {
        stretch = layOut(from, run.end);
        starts.clear();
        for (const std::size_t start : stretch.starts) {
            if (taken(start)) starts.push_back(static_cast<std::uint32_t>(start - from));
        }
    }
    if (starts.empty()) starts.push_back(0);
    const auto delta =
        static_cast<std::int64_t>(starts.size()) - static_cast<std::int64_t>(run.starts.size());
    run.layout = std::move(stretch.layout);
    run.layoutStart = static_cast<std::int64_t>(from);
    run.layoutFirst = 0;
    run.starts = std::move(starts);
    ShiftNumbers(state_, index + 1, delta);
    return delta != 0;
}

}  // namespace textlayout
