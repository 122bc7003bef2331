/*
 * Looks up and edits the kept lines of one paragraph, with offsets counted from the paragraph's
 * start. Lookups rest on a binary search over the run starts, so the runs must stay sorted and
 * none may be empty. An edit splits them in two: lines well before it stay, lines starting after
 * it are moved along, and what lies between becomes a gap to lay out again. Moved runs lose their
 * exact mark until ConfirmFrom gives it back.
 */
#include "textview/layout/ParagraphState.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace textlayout {

std::size_t RunAfter(const ParagraphState& state, std::size_t offset) {
    const auto after =
        std::upper_bound(state.runs.begin(), state.runs.end(), offset,
                         [](std::size_t value, const LineRun& run) { return value < run.start(); });
    return static_cast<std::size_t>(after - state.runs.begin());
}

std::optional<RunLine> FindLine(const ParagraphState& state, std::size_t offset,
                                std::size_t length) {
    const std::size_t after = RunAfter(state, offset);
    // Zero means the offset lies before every run; otherwise the run before may still end short of
    // it.
    if (after == 0) return std::nullopt;
    const LineRun& run = state.runs[after - 1];
    if (offset >= run.end && !(offset == length && run.end == length)) return std::nullopt;
    const auto relative = static_cast<std::int64_t>(offset) - run.layoutStart;
    // With layoutStart 100 and starts 0, 40, 80, offset 150 is 50 in the layout; the first start
    // above that is index 2, so the line is 1.
    const auto line = std::upper_bound(run.starts.begin(), run.starts.end(),
                                       static_cast<std::uint32_t>(relative));
    return RunLine{after - 1, static_cast<std::size_t>(line - run.starts.begin()) - 1};
}

void ShiftNumbers(ParagraphState& state, std::size_t from, std::int64_t delta) {
    if (delta == 0) return;
    for (std::size_t i = from; i < state.runs.size(); ++i) state.runs[i].firstLine += delta;
}

void ConfirmFrom(ParagraphState& state, std::size_t from) {
    for (std::size_t i = from; i < state.runs.size(); ++i) {
        state.runs[i].exact = true;
        // Past a gap nothing ties the next run to this one, so it keeps its own mark.
        if (i + 1 < state.runs.size() && state.runs[i].end != state.runs[i + 1].start()) break;
    }
}

std::size_t FirstLineTouched(const ParagraphState& state, std::size_t offset) {
    const std::size_t after = RunAfter(state, offset);
    if (after == 0) return offset;
    // The line holding the offset and the two before it may wrap otherwise
    // after the edit; the lines before them cannot.
    int needed = 3;
    std::size_t r = after - 1;
    std::size_t found = offset;
    // Text past the run's end counts as the first of the three lines, so only two are taken from
    // the run.
    if (state.runs[r].end <= offset) {
        found = state.runs[r].end;
        --needed;
    }
    for (;;) {
        const LineRun& run = state.runs[r];
        std::size_t i = run.count();
        while (i > 0) {
            --i;
            if (run.lineStart(i) > offset) continue;
            found = run.lineStart(i);
            if (--needed == 0) return found;
        }
        // Before a gap no line starts are known, so the earliest one found has to do.
        if (r == 0 || state.runs[r - 1].end != run.start()) return found;
        --r;
    }
}

std::vector<LineRun> LinesAfter(const ParagraphState& state, std::size_t from, std::int64_t shift) {
    std::vector<LineRun> kept;
    for (const LineRun& run : state.runs) {
        std::size_t first = 0;
        while (first < run.count() && run.lineStart(first) <= from) ++first;
        if (first == run.count()) continue;
        // These lines keep their text; whether they still start where they
        // did is known once the lines before them reach them.
        LineRun after = run;
        // Moving the layout's origin moves every line, as starts count from it; it may go below
        // zero after a deletion.
        after.layoutStart += shift;
        after.layoutFirst += static_cast<int>(first);
        after.starts.erase(after.starts.begin(),
                           after.starts.begin() + static_cast<std::ptrdiff_t>(first));
        after.end = static_cast<std::size_t>(static_cast<std::int64_t>(run.end) + shift);
        after.firstLine += static_cast<std::int64_t>(first);
        after.exact = false;
        kept.push_back(std::move(after));
    }
    return kept;
}

void DropLinesFrom(ParagraphState& state, std::size_t cut) {
    std::vector<LineRun> kept;
    for (LineRun& run : state.runs) {
        if (run.start() >= cut) break;
        std::size_t head = 0;
        while (head < run.count() && run.lineStart(head) < cut) ++head;
        if (head < run.count()) {
            // Read before the resize, which discards this start. A cut inside a line keeps that
            // line whole: starts 0, 40, 80 cut at 50 leave two lines ending at 80.
            run.end = run.lineStart(head);
            run.starts.resize(head);
        }
        kept.push_back(std::move(run));
    }
    state.runs = std::move(kept);
}

void FollowEdit(ParagraphState& state, std::size_t offset, std::size_t removed,
                std::size_t inserted) {
    const std::int64_t delta =
        static_cast<std::int64_t>(inserted) - static_cast<std::int64_t>(removed);
    // Copied first, in offsets from before the edit, since the drop below discards these lines.
    std::vector<LineRun> after = LinesAfter(state, offset + removed, delta);
    DropLinesFrom(state, FirstLineTouched(state, offset));
    state.runs.insert(state.runs.end(), std::make_move_iterator(after.begin()),
                      std::make_move_iterator(after.end()));
    state.length = static_cast<std::size_t>(static_cast<std::int64_t>(state.length) + delta);
}

}  // namespace textlayout
