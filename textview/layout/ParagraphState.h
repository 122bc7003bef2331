#pragma once

#include <QTextLayout>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace textlayout {

// A stretch of a paragraph just laid out: its layout, and where each of its
// lines starts, counted from the paragraph's start.
struct LaidStretch {
    std::shared_ptr<QTextLayout> layout;
    std::vector<std::size_t> starts;
};

// Lines laid out together and kept: starts[i] is where line i starts,
// counted from layoutStart, where the layout's own text starts; the last
// line ends at end. The layout may hold lines before the first taken
// (layoutFirst) and after the last, and may have been made for text that
// has changed since outside the lines taken.
struct LineRun {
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

// What is known of one paragraph: runs in the order of the text, not
// overlapping, numbered in increasing order with at least one line between
// two that do not meet.
struct ParagraphState {
    std::vector<LineRun> runs;
    Qt::LayoutDirection direction = Qt::LeftToRight;
    std::size_t length = 0;  // kept up to date through edits
};

// A line of a paragraph's runs: the run, and the line's index in it.
struct RunLine {
    std::size_t run = 0;
    std::size_t line = 0;
};

// The line holding an offset, when a run holds it; the paragraph's end
// belongs to the last run that reaches it.
[[nodiscard]] std::optional<RunLine> FindLine(const ParagraphState& state, std::size_t offset,
                                              std::size_t length);
// The index of the first run that starts after an offset.
[[nodiscard]] std::size_t RunAfter(const ParagraphState& state, std::size_t offset);
void ShiftNumbers(ParagraphState& state, std::size_t from, std::int64_t delta);
// The runs from `from` on, as far as they meet, start where lines of the
// whole paragraph start.
void ConfirmFrom(ParagraphState& state, std::size_t from);

// Following an edit: where the lines that may wrap otherwise after an
// edit at `offset` start (the offset itself when no run holds it).
[[nodiscard]] std::size_t FirstLineTouched(const ParagraphState& state, std::size_t offset);
// The lines starting after `from`, moved by `shift` units, no longer known
// to be exact.
[[nodiscard]] std::vector<LineRun> LinesAfter(const ParagraphState& state, std::size_t from,
                                              std::int64_t shift);
// Drops the lines starting at `cut` or after.
void DropLinesFrom(ParagraphState& state, std::size_t cut);
// Keeps the lines an edit within the paragraph left as they were.
void FollowEdit(ParagraphState& state, std::size_t offset, std::size_t removed,
                std::size_t inserted);

}  // namespace textlayout
