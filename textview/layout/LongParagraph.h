#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "textview/layout/LayoutHost.h"
#include "textview/layout/ParagraphLayouts.h"
#include "textview/layout/ParagraphState.h"

namespace textlayout {

// What is laid out past a place to see whether a line starts there.
inline constexpr std::size_t kLookPast = 256;

// Lays out a paragraph's lines a run at a time, where they are asked for,
// so that a long paragraph costs only what is shown. Made for one call on
// one paragraph. See docs/text-layout.md.
class LongParagraph {
public:
    using Toward = ParagraphLayouts::Toward;

    LongParagraph(LayoutHost& host, std::size_t paragraph, ParagraphState& state,
                  std::size_t length);

    // Lays out lines toward an offset no run holds.
    void reachOffset(std::size_t offset, Toward toward);
    // Lays out lines toward a line number between the run before `at` and
    // the run at `at`, which holds none of them.
    void reachNumber(std::int64_t number, std::size_t at);
    // Lays out lines from where the run before `at` ends (the paragraph's
    // start when `at` is 0), meeting the run at `at` when they reach it.
    void layOutFromPrevious(std::size_t at);
    // Lays the paragraph out whole, as one run.
    void layOutWhole();
    // Makes again the layout a run let go of; whether its lines changed in
    // number (those after it are numbered anew).
    bool layOutAgain(std::size_t index);

private:
    // Where a stretch laid out from a place may start: whether that is
    // where a line of the whole paragraph starts, and whether it follows a
    // space (else it was found by no more than where a character starts).
    struct StretchStart {
        std::size_t at = 0;
        bool exact = false;
        bool atSpace = false;
    };

    // Lays out lines before the run at `at`, at least `needed` units of them.
    void layOutBefore(std::size_t at, std::size_t needed);
    // Lays out a stretch starting a few lines before an offset, between the
    // runs around `at`; its line holding the offset is numbered `wanted`
    // when given.
    void layOutStretch(std::size_t offset, std::size_t at, std::optional<std::int64_t> wanted,
                       Toward toward);
    [[nodiscard]] StretchStart stretchStartBefore(std::size_t from, std::size_t floor) const;
    // How far before a place a stretch starts, for the lines it drops.
    [[nodiscard]] std::size_t settleMargin();
    LaidStretch layOut(std::size_t from, std::size_t to);

    LayoutHost& host_;
    std::size_t paragraph_;
    ParagraphState& state_;
    std::size_t length_;
};

}  // namespace textlayout
