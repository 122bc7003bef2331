#pragma once

#include <cstddef>
#include <cstdint>

#include "textmodel/TextModel.h"
#include "textview/layout/ParagraphState.h"

namespace textlayout {

// How the last checks of stretches went, which sets how far the next one
// starts before its place and how far its check goes.
struct StepHistory {
    // Stretches in a row whose check found no meeting, and the units the
    // last one that did took to come into step.
    int checksFailed = 0;
    std::size_t settleUnits = 0;
};

// What a paragraph's runs are laid out with, from the cache that holds
// them: its layouts (set up and counted as every other), the text and the
// measure of its lines.
class LayoutHost {
public:
    // The units [from, to) of a paragraph laid out.
    virtual LaidStretch layOut(std::size_t paragraph, const ParagraphState& state, std::size_t from,
                               std::size_t to) = 0;
    [[nodiscard]] virtual textmodel::Units paragraphUnits(std::size_t paragraph, std::size_t from,
                                                          std::size_t count) const = 0;
    // Where the character holding a paragraph offset starts, in the
    // paragraph.
    [[nodiscard]] virtual std::size_t characterStartIn(std::size_t paragraph,
                                                       std::size_t offset) const = 0;
    // The units a line and a screen of lines hold, judged from the lines
    // laid out last.
    [[nodiscard]] virtual std::size_t lineUnits() const = 0;
    [[nodiscard]] virtual std::size_t screenUnits() const = 0;
    [[nodiscard]] virtual int screenLines() const = 0;
    // The lines a stretch of so many units is estimated to hold.
    [[nodiscard]] virtual std::int32_t estimate(std::size_t units) const = 0;
    // What a run used now is marked with.
    [[nodiscard]] virtual std::uint64_t frame() const = 0;
    virtual StepHistory& stepHistory() = 0;

protected:
    LayoutHost() = default;
    LayoutHost(const LayoutHost&) = default;
    LayoutHost& operator=(const LayoutHost&) = default;
    ~LayoutHost() = default;
};

// The paragraph's lines: those of its runs, and an estimate for the rest.
[[nodiscard]] inline std::int64_t LineCount(const LayoutHost& host, const ParagraphState& state,
                                            std::size_t length) {
    if (state.runs.empty()) return host.estimate(length);
    const LineRun& last = state.runs.back();
    if (last.end == length) return last.endLine();
    return last.endLine() + host.estimate(length - last.end);
}

}  // namespace textlayout
