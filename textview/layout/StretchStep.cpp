#include "textview/layout/StretchStep.h"

#include <QString>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace textlayout {

namespace {

// The lines a check lays out at a time, and how far it goes: near once far
// checks keep failing. See docs/text-layout.md, "Checking a stretch".
constexpr std::size_t kCheckLines = 4;
constexpr std::size_t kCheckFar = 24;
constexpr std::size_t kCheckNear = 4;
constexpr int kFailuresToCheckNear = 2;

}  // namespace

std::size_t LinesOutOfStep(LayoutHost& host, std::size_t paragraph, const ParagraphState& state,
                           const LaidStretch& stretch, std::size_t from, std::size_t limit,
                           bool* outOfRoom) {
    StepHistory& history = host.stepHistory();
    // Greedy wrapping keeps order, so layouts from a few of the places the
    // paragraph's line could end stand for all of them. See
    // docs/text-layout.md, "When a stretch comes into step".
    const std::vector<std::size_t>& a = stretch.starts;
    if (a.size() < 3) return kDroppedLines;
    const std::size_t firstEnd = a[1];
    std::vector<std::size_t> places;
    {
        const std::size_t to = std::min(limit, firstEnd + 2);
        const textmodel::Units units = host.paragraphUnits(paragraph, from, to - from);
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
    const std::size_t budgetLines =
        history.checksFailed < kFailuresToCheckNear ? kCheckFar : kCheckNear;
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
        std::size_t span = kCheckLines * host.lineUnits();
        for (;;) {
            const std::size_t to = std::min(limit, at + span);
            const LaidStretch other = host.layOut(paragraph, state, at, to);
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
                span = kCheckLines * host.lineUnits();
            } else {
                span *= 2;
            }
        }
    };
    const auto failed = [&] {
        history.checksFailed = std::min(history.checksFailed + 1, kFailuresToCheckNear);
        history.settleUnits /= 2;
        if (outOfRoom != nullptr && ranOut) *outOfRoom = true;
        return kDroppedLines;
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
    history.checksFailed = 0;
    history.settleUnits = a[last] - from + 2 * host.lineUnits();
    return last;
}

}  // namespace textlayout
