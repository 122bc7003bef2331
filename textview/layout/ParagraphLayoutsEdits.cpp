#include "textview/layout/ParagraphLayouts.h"

#include "unicode/Flags.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <utility>
#include <vector>

namespace textlayout {

// How the layouts follow the model's changes: what an edit left as it was
// is kept, the rest is laid out again when shown.

std::size_t ParagraphLayouts::flagsRunEnd(std::size_t para, std::size_t offset) const {
    const std::size_t start = paragraphStart(para);
    const std::size_t length = paragraphLength(para);
    const auto regionalAt = [&](std::size_t at) {
        return at + 2 <= length &&
               unicode::IsRegionalIndicator(model_.At(start + at), model_.At(start + at + 1));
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
    const std::size_t start = paragraphStart(para);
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
        paragraphs_.clear();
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
    const std::size_t offset = change.position - paragraphStart(first);
    const std::size_t length = paragraphLength(first);
    if (change.linesRemoved == 1 && change.linesInserted == 1) {
        const auto it = paragraphs_.find(first);
        if (it == paragraphs_.end()) {
            heights_.set(first, heights_.height(first), false);
            return;
        }
        ParagraphState& p = it->second;
        const std::size_t before = length + change.removed - change.inserted;
        bool whole = before <= kWhole || length <= kWhole;
        if (!whole && offset < kDirectionScan) whole = scanDirection(first) != p.direction;
        if (whole) {
            // Laid out again when next shown; until then its old height is
            // the best guess.
            paragraphs_.erase(it);
            heights_.set(first, heights_.height(first), false);
            return;
        }
        FollowEdit(p, offset, change.removed, change.inserted);
        // In a run of flags the lines kept after the change still hold when
        // the flags there pair up as before, which the first of them tells.
        const std::size_t changedEnd = offset + change.inserted;
        const std::size_t runEnd = flagsRunEnd(first, changedEnd);
        const auto kept = std::find_if(p.runs.begin(), p.runs.end(), [&](const LineRun& run) {
            return run.start() >= changedEnd;
        });
        if (kept != p.runs.end() && kept->start() < runEnd && !pairsFrom(first, kept->start())) {
            p.runs.erase(kept, std::find_if(kept, p.runs.end(), [&](const LineRun& run) {
                             return run.start() >= runEnd;
                         }));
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
    std::optional<ParagraphState> head;
    std::optional<ParagraphState> tail;
    if (const auto it = paragraphs_.find(first + removedLines - 1); it != paragraphs_.end()) {
        const ParagraphState& old = it->second;
        const std::size_t lastLength = paragraphLength(last);
        // Where the text after the change now starts in the last paragraph,
        // and where it started in the old one.
        std::size_t after = change.position + change.inserted - paragraphStart(last);
        // What follows the change in a run of flags pairs up anew.
        after = flagsRunEnd(last, after);
        const std::size_t tailLength = lastLength - after;
        if (lastLength > kWhole && old.length >= tailLength && !old.runs.empty() &&
            scanDirection(last) == old.direction) {
            const std::size_t oldAfter = old.length - tailLength;
            ParagraphState p;
            p.direction = old.direction;
            p.length = lastLength;
            p.runs =
                LinesAfter(old, oldAfter,
                           static_cast<std::int64_t>(after) - static_cast<std::int64_t>(oldAfter));
            if (!p.runs.empty()) {
                // Numbered as if the new start were laid out up to them.
                ShiftNumbers(p, 0,
                             std::max<std::int64_t>(1, estimate(p.runs.front().start())) -
                                 p.runs.front().firstLine);
                tail = std::move(p);
            }
        }
    }
    if (const auto it = paragraphs_.find(first); it != paragraphs_.end()) {
        ParagraphState& p = it->second;
        if (length > kWhole && offset >= kDirectionScan && !p.runs.empty()) {
            DropLinesFrom(p, FirstLineTouched(p, offset));
            p.length = length;
            if (!p.runs.empty()) head = std::move(p);
        }
    }
    if (head && tail && last == first) {
        // Both ends of the change in one paragraph now.
        const std::int64_t lowest = head->runs.back().endLine() + 1;
        if (tail->runs.front().firstLine < lowest) {
            ShiftNumbers(*tail, 0, lowest - tail->runs.front().firstLine);
        }
        head->runs.insert(head->runs.end(), std::make_move_iterator(tail->runs.begin()),
                          std::make_move_iterator(tail->runs.end()));
        tail.reset();
    }
    paragraphs_.erase(paragraphs_.lower_bound(first),
                      paragraphs_.lower_bound(first + removedLines));
    if (removedLines != insertedLines) {
        std::vector<decltype(paragraphs_)::node_type> moved;
        for (auto it = paragraphs_.lower_bound(first + removedLines); it != paragraphs_.end();) {
            moved.push_back(paragraphs_.extract(it++));
        }
        for (auto& node : moved) {
            node.key() = node.key() - removedLines + insertedLines;
            paragraphs_.insert(std::move(node));
        }
    }
    heights_.erase(first + 1, removedLines - 1);
    heights_.insert(first + 1, insertedLines - 1, estimates());
    if (head) {
        storeHeight(first, *head, length);
        paragraphs_.emplace(first, std::move(*head));
    } else {
        heights_.set(first, estimate(length), false);
    }
    if (tail) {
        storeHeight(last, *tail, paragraphLength(last));
        paragraphs_.insert_or_assign(last, std::move(*tail));
    }
}

}  // namespace textlayout
