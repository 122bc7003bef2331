#include "textmodel/TextModel.h"

#include "textmodel/LineIndex.h"
#include "textmodel/UnitStore.h"
#include "textmodel/WhiteSpace.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <deque>
#include <optional>
#include <utility>

namespace textmodel {

namespace {

using detail::LineIndex;
using detail::UnitStore;

constexpr char16_t kCR = u'\r';

std::size_t CountBreaks(std::u16string_view text) noexcept {
    std::size_t count = 0;
    for (const char16_t c : text) count += c == kCR;
    return count;
}

// --- The history -------------------------------------------------------------

// One undo step. An edit step says that `length` units at `position` stand
// where `kept` stood: taking it back or doing it again is the same exchange,
// after which `kept` holds what was taken out. A whole step holds the other
// whole text and its line index, so that undo needs no pass over the text;
// an involution step holds only the line index, and makes its change again.
struct Step {
    bool whole = false;
    Involution involution = nullptr;
    std::size_t position = 0;
    std::size_t length = 0;
    Units kept;
    std::shared_ptr<const Units> text;
    bool mine = false;  // whether `text` was made here, so may be written to
    std::unique_ptr<LineIndex> lines;
    // A whole step whose text breaks its lines where the other does: it keeps
    // no index, as the one in use serves both.
    bool sameLines = false;
    // A whole text replaced by an edit (a paste over everything): kept by
    // move like any whole text, and reported as the edit it was.
    bool edit = false;
};

}  // namespace

// --- The model -----------------------------------------------------------------

struct TextModel::Impl {
    explicit Impl(std::size_t historyBudget) : budget(historyBudget) {}

    UnitStore units;
    LineIndex lines;
    std::deque<Step> undo;
    std::vector<Step> redo;
    // The units of text the steps but the newest may keep.
    std::size_t budget;
    // The newest undo step is a typing group that typing may still join: the
    // caret after its last edit, the time of that edit, and whether it typed
    // or deleted (a group does only one of them).
    bool groupOpen = false;
    EditKind groupKind = EditKind::Typing;
    std::size_t groupCaret = 0;
    std::int64_t groupMillis = 0;
    // The units the undo steps held at the last trim, and the text shown
    // then: a typing group may grow without a new trim while they add up to
    // no more than the budget.
    std::size_t held = 0;
    const Units* heldShown = nullptr;

    std::size_t LineOf(std::size_t position) const noexcept {
        return lines.Of(std::min(position, units.size()));
    }

    // The one place the text changes by an edit; `text` is in the box's form
    // and the range does not split a break.
    Change Apply(std::size_t position, std::size_t count, std::u16string_view text,
                 Units* removed) {
        Change change;
        change.position = position;
        change.removed = count;
        change.inserted = text.size();
        change.firstLine = lines.Of(position);
        const std::size_t last = lines.Of(position + count);
        change.linesRemoved = last - change.firstLine + 1;
        change.linesInserted = 1 + CountBreaks(text);
        units.Replace(position, count, text, removed);
        lines.Edit(position, count, text, change.firstLine, last, units.size());
        return change;
    }

    // The whole text becomes `text`, whose line index comes along when it
    // is known; the old text and index go to `step`, all by move. A text that
    // breaks its lines where the old one did keeps the index in use, and
    // the step keeps none: a change of case costs no index, nor its undo.
    Change Exchange(std::shared_ptr<const Units> text, bool mine, std::unique_ptr<LineIndex> index,
                    Step& step) {
        Change change;
        change.whole = true;
        change.removed = units.size();
        change.inserted = text->size();
        change.linesRemoved = lines.Count();
        const bool sameLines =
            step.sameLines || (!index && text->size() == units.size() && lines.Matches(*text));
        step.text = units.Exchange(std::move(text), mine, &step.mine);
        step.sameLines = sameLines;
        change.sameLines = sameLines;
        if (sameLines) {
            step.lines.reset();
        } else {
            auto old = std::make_unique<LineIndex>(std::move(lines));
            if (index) {
                lines = std::move(*index);
            } else {
                lines.Rebuild(units.View());
            }
            step.lines = std::move(old);
        }
        change.linesInserted = lines.Count();
        return change;
    }

    // Makes `involution` of the whole text, in place when the buffer is ours
    // alone. The line index before it goes to `step`, and the one after it
    // comes from the step when the step holds one. When the result is the
    // same text, or not in the box's form (then handed to `outOfForm`), the
    // text stays as it was and the Change is empty.
    Change Involve(Involution involution, Step& step, std::optional<Units>* outOfForm,
                   SurelyChanges surelyChanges = nullptr) {
        const std::size_t n = units.size();
        if (char16_t* own = units.Exclusive(); own != nullptr && n > 0) {
            // Its ends tell at once that the text changed, in all but the rare
            // text whose ends the change leaves as they were; that one is
            // changed back and compared in full below.
            const std::size_t k = std::min<std::size_t>(n, 64);
            const Units head(own, k);
            const Units tail(own + n - k, k);
            involution(std::u16string_view(own, n), own);
            const bool endsSame = std::equal(head.begin(), head.end(), own) &&
                                  std::equal(tail.begin(), tail.end(), own + n - k);
            if (!endsSame && IsNormal(std::u16string_view(own, n))) {
                return Involved(involution, step);
            }
            if (endsSame) {
                // Changing the result again gives the old text, which tells
                // whether anything changed without a third pass to put the
                // old text back first (a text of empty lines reverses into
                // itself, and would pay for all three).
                Units before(n, u'\0');
                involution(std::u16string_view(own, n), before.data());
                if (std::u16string_view(own, n) == std::u16string_view(before)) return {};
                if (IsNormal(std::u16string_view(own, n))) return Involved(involution, step);
            }
            involution(std::u16string_view(own, n), own);
        }
        if (surelyChanges != nullptr && surelyChanges(units.View())) MakeRoom();
        // Into a buffer of its own, with room for typing after it.
        Units result;
        result.reserve(WithRoomToType(n));
        result.resize(n);
        const std::u16string_view text = units.View();
        involution(text, result.data());
        if (text == std::u16string_view(result)) return {};
        if (!IsNormal(result)) {
            if (outOfForm != nullptr) *outOfForm = std::move(result);
            return {};
        }
        bool oldMine = false;
        units.Exchange(std::make_shared<Units>(std::move(result)), true, &oldMine);
        return Involved(involution, step);
    }

    // The whole text has been changed by `involution`: the line indexes
    // change places, and `step` is the step that makes the change again.
    Change Involved(Involution involution, Step& step) {
        Change change;
        change.whole = true;
        change.removed = units.size();
        change.inserted = units.size();
        change.linesRemoved = lines.Count();
        auto old = std::make_unique<LineIndex>(std::move(lines));
        if (step.lines) {
            lines = std::move(*step.lines);
        } else {
            lines.Rebuild(units.View());
        }
        step.lines = std::move(old);
        step.whole = true;
        step.involution = involution;
        change.linesInserted = lines.Count();
        return change;
    }

    // Undo and redo are the same exchange.
    Change Swap(Step& step) {
        if (step.involution != nullptr) return Involve(step.involution, step, nullptr);
        if (step.whole) {
            std::shared_ptr<const Units> text = std::move(step.text);
            std::unique_ptr<LineIndex> index = std::move(step.lines);
            Change change = Exchange(std::move(text), step.mine, std::move(index), step);
            change.whole = !step.edit;
            return change;
        }
        Units out;
        Change change = Apply(step.position, step.length, step.kept, &out);
        step.length = step.kept.size();
        step.kept = std::move(out);
        return change;
    }

    // The newest step of one history is made again and joins the other.
    template <class From, class To>
    Change Replay(From& from, To& to) {
        if (from.empty()) return {};
        groupOpen = false;
        Step step = std::move(from.back());
        from.pop_back();
        Change change = Swap(step);
        to.push_back(std::move(step));
        return change;
    }

    // What Swap(step) will report.
    Change Preview(const Step& step) const noexcept {
        Change change;
        if (step.whole) {
            change.whole = !step.edit;
            change.removed = units.size();
            change.inserted = step.involution != nullptr ? units.size() : step.text->size();
            change.linesRemoved = lines.Count();
            change.linesInserted = step.sameLines ? lines.Count() : step.lines->Count();
            change.sameLines = step.sameLines;
            return change;
        }
        change.position = step.position;
        change.removed = step.length;
        change.inserted = step.kept.size();
        change.firstLine = lines.Of(step.position);
        change.linesRemoved = lines.Of(step.position + step.length) - change.firstLine + 1;
        change.linesInserted = 1 + CountBreaks(step.kept);
        return change;
    }

    // The units the step `index` (counted from the newest, undo steps first,
    // then redo steps) keeps; a whole text counts once, at its newest holder,
    // and not at all while it is the text shown.
    const Step& StepAt(std::size_t index) const noexcept {
        return index < undo.size() ? undo[undo.size() - 1 - index] : redo[index - undo.size()];
    }
    std::size_t Held(std::size_t index) const noexcept {
        const Step& step = StepAt(index);
        if (!step.whole) return step.kept.size();
        if (step.involution != nullptr) return 0;
        const Units* text = step.text.get();
        if (text == units.Identity()) return 0;
        for (std::size_t i = 0; i < index; ++i) {
            if (StepAt(i).whole && StepAt(i).text.get() == text) return 0;
        }
        return text->size();
    }

    void Push(Step step) {
        redo.clear();
        undo.push_back(std::move(step));
        Trim();
    }

    void Trim() {
        // Called with nothing to redo, so the newest steps come first.
        std::size_t keep = 0;
        held = 0;
        for (; keep < undo.size() && keep < kHistorySteps; ++keep) {
            const std::size_t kept = Held(keep);
            if (keep > 0 && held + kept > budget) break;
            held += kept;
        }
        undo.erase(undo.begin(), undo.end() - static_cast<std::ptrdiff_t>(keep));
        heldShown = units.Identity();
    }

    // Drops now what Trim() would drop once a new step that keeps no text is
    // pushed: everything to redo, and the older steps past the budget.
    void MakeRoom() {
        redo.clear();
        std::size_t keep = 0;
        std::size_t units = 0;
        for (; keep < undo.size() && keep + 1 < kHistorySteps; ++keep) {
            const std::size_t kept = Held(keep);
            if (units + kept > budget) break;
            units += kept;
        }
        undo.erase(undo.begin(), undo.end() - static_cast<std::ptrdiff_t>(keep));
    }

    // The newest step, an open typing group, took `more` units to keep.
    void Grew(std::size_t more) {
        held += more;
        if (held > budget || heldShown != units.Identity()) Trim();
    }

    Change ReplaceAll(std::shared_ptr<const Units> text, bool mine) {
        Step step;
        step.whole = true;
        Change change = Exchange(std::move(text), mine, nullptr, step);
        groupOpen = false;
        Push(std::move(step));
        return change;
    }
};

TextModel::TextModel() : TextModel(DefaultHistoryBudget()) {}
TextModel::TextModel(std::size_t historyBudget) : impl_(std::make_unique<Impl>(historyBudget)) {}
TextModel::~TextModel() = default;

std::size_t TextModel::Size() const noexcept { return impl_->units.size(); }

char16_t TextModel::At(std::size_t position) const noexcept {
    assert(position < Size());
    return impl_->units.at(position);
}

Units TextModel::Substr(std::size_t position, std::size_t count) const {
    const std::size_t n = Size();
    position = std::min(position, n);
    count = std::min(count, n - position);
    Units out(count, u'\0');
    impl_->units.CopyOut(position, count, out.data());
    return out;
}

void TextModel::CopyOut(std::size_t position, std::size_t count, char16_t* out) const {
    const std::size_t n = Size();
    position = std::min(position, n);
    count = std::min(count, n - position);
    impl_->units.CopyOut(position, count, out);
}

std::u16string_view TextModel::Text() const { return impl_->units.View(); }

std::shared_ptr<const Units> TextModel::Snapshot() const { return impl_->units.Share(); }

std::size_t TextModel::LineCount() const noexcept { return impl_->lines.Count(); }

std::size_t TextModel::LineStart(std::size_t line) const noexcept {
    if (line >= LineCount()) return Size();
    return impl_->lines.Start(line);
}

std::size_t TextModel::LineLength(std::size_t line) const noexcept {
    const std::size_t count = LineCount();
    if (line >= count) return 0;
    if (line + 1 == count) return Size() - impl_->lines.Start(line);
    return impl_->lines.Start(line + 1) - 2 - impl_->lines.Start(line);
}

void TextModel::LineLengths(std::size_t first, std::size_t count, std::size_t* out) const noexcept {
    if (count == 0) return;
    const std::size_t lines = LineCount();
    assert(first + count <= lines);
    impl_->lines.CopyStarts(first, count, out);
    // Each start becomes its line's length, from the start after it, which
    // is still a start when it is read.
    for (std::size_t i = 0; i + 1 < count; ++i) out[i] = out[i + 1] - 2 - out[i];
    const std::size_t last = first + count - 1;
    const std::size_t end = last + 1 < lines ? impl_->lines.Start(last + 1) - 2 : Size();
    out[count - 1] = end - out[count - 1];
}

std::size_t TextModel::LineOf(std::size_t position) const noexcept {
    return impl_->LineOf(position);
}

std::size_t TextModel::Valid(std::size_t position) const noexcept {
    const std::size_t n = Size();
    if (position >= n) return n;
    if (position > 0 && impl_->units.at(position - 1) == kCR) return position - 1;
    return position;
}

Change TextModel::Replace(std::size_t position, std::size_t count, std::u16string_view text,
                          EditKind kind, std::int64_t millis) {
    return Replace(position, count, text, nullptr, kind, millis);
}

Change TextModel::ReplaceTakingOver(std::size_t position, std::size_t count, Units&& text,
                                    EditKind kind, std::int64_t millis) {
    return Replace(position, count, text, &text, kind, millis);
}

Change TextModel::Replace(std::size_t position, std::size_t count, std::u16string_view text,
                          Units* owned, EditKind kind, std::int64_t millis) {
    Impl& m = *impl_;
    const std::size_t n = Size();
    position = std::min(position, n);
    const std::size_t start = Valid(position);
    std::size_t end = count == 0 ? start : position + std::min(count, n - position);
    if (end > start && end < n && m.units.at(end - 1) == kCR) ++end;

    Units normalised;
    if (!IsNormal(text)) {
        normalised = NormalisedInsert(text);
        text = normalised;
        owned = &normalised;
    }
    const std::size_t removed = end - start;
    bool same = removed == text.size();
    for (std::size_t i = 0; same && i < removed; ++i) same = m.units.at(start + i) == text[i];
    if (same) {
        Change nothing;
        nothing.position = start;
        nothing.firstLine = m.lines.Of(start);
        return nothing;
    }

    const bool typing = kind != EditKind::Other;
    // Typing and deleting each make a group of their own, so that undo can
    // take back the deleting and stop at what was typed.
    bool join = typing && m.groupOpen && kind == m.groupKind && !m.undo.empty() &&
                millis >= m.groupMillis && millis - m.groupMillis < kTypingPauseMs;
    if (join && kind == EditKind::Typing) {
        // A space after a word starts the next group, so undo takes back a
        // word at a time.
        const bool wordEnds =
            !text.empty() && IsSpace(text.front()) && start > 0 && !IsSpace(m.units.at(start - 1));
        join = removed == 0 && start == m.groupCaret && !wordEnds;
    } else if (join) {
        join = end == m.groupCaret || start == m.groupCaret;
    }

    if (start == 0 && end == n && !typing) {
        // Everything is replaced (a paste over all of it): the old buffer
        // goes to the undo step as it is, where copying it out would cost
        // the time to copy it and, for a moment, a second big text. Typing
        // over everything stays an edit, which the next key can join.
        Units fresh;
        if (owned != nullptr) {
            // A big paste's buffer is taken over: a second copy of it would
            // cost as much again, in memory touched for the first time.
            fresh = std::move(*owned);
        } else {
            fresh.reserve(WithRoomToType(text.size()));
            fresh.assign(text);
        }
        Step step;
        step.whole = true;
        step.edit = true;
        Change change = m.Exchange(std::make_shared<Units>(std::move(fresh)), true, nullptr, step);
        change.whole = false;
        m.Push(std::move(step));
        m.groupOpen = false;
        return change;
    }

    Units taken;
    Change change = m.Apply(start, removed, text, &taken);
    m.redo.clear();
    if (join) {
        // One exchange covers the group: the edit touches the units the group
        // put in, so what it took from outside them joins the group's kept
        // units on either side.
        Step& group = m.undo.back();
        const std::size_t groupEnd = group.position + group.length;
        const std::size_t before = group.position > start ? group.position - start : 0;
        const std::size_t afterFrom = std::min(groupEnd > start ? groupEnd - start : 0, removed);
        const std::size_t grew = before + (removed - afterFrom);
        group.kept.insert(0, taken, 0, before);
        group.kept.append(taken, afterFrom, removed - afterFrom);
        const std::size_t from = std::min(start, group.position);
        const std::size_t to = std::max(end, groupEnd);
        group.position = from;
        group.length = to - from - removed + text.size();
        if (group.length == 0 && group.kept.empty()) {
            m.undo.pop_back();
            m.groupOpen = false;
            return change;
        }
        if (grew > 0) m.Grew(grew);
    } else {
        Step step;
        step.position = start;
        step.length = text.size();
        step.kept = std::move(taken);
        m.Push(std::move(step));
    }
    m.groupOpen = typing;
    m.groupKind = kind;
    m.groupCaret = start + text.size();
    m.groupMillis = millis;
    return change;
}

Change TextModel::ReplaceAll(Units&& text) {
    // A command on the whole text ends the typing before it, changed or not.
    impl_->groupOpen = false;
    Normalise(text);
    if (impl_->units.Equals(text)) return {};
    return impl_->ReplaceAll(std::make_shared<Units>(std::move(text)), true);
}

Change TextModel::ReplaceAll(std::shared_ptr<const Units> text) {
    impl_->groupOpen = false;
    if (!text) return ReplaceAll(Units());
    if (!IsNormal(*text)) return ReplaceAll(Normalised(*text));
    if (impl_->units.Equals(*text)) return {};
    return impl_->ReplaceAll(std::move(text), false);
}

Change TextModel::ApplyInvolution(Involution change, SurelyChanges surelyChanges) {
    Impl& m = *impl_;
    m.groupOpen = false;
    Step step;
    std::optional<Units> outOfForm;
    const Change done = m.Involve(change, step, &outOfForm, surelyChanges);
    if (done.whole) {
        m.groupOpen = false;
        m.Push(std::move(step));
        return done;
    }
    // A change that breaks the box's form cannot be made again exactly:
    // its result is taken like any other whole text.
    if (outOfForm) return ReplaceAll(std::move(*outOfForm));
    return done;
}

void TextModel::BreakTypingGroup() noexcept { impl_->groupOpen = false; }

bool TextModel::CanUndo() const noexcept { return !impl_->undo.empty(); }
bool TextModel::CanRedo() const noexcept { return !impl_->redo.empty(); }

Change TextModel::Undo() { return impl_->Replay(impl_->undo, impl_->redo); }

Change TextModel::Redo() { return impl_->Replay(impl_->redo, impl_->undo); }

Change TextModel::NextUndo() const noexcept {
    return impl_->undo.empty() ? Change{} : impl_->Preview(impl_->undo.back());
}

Change TextModel::NextRedo() const noexcept {
    return impl_->redo.empty() ? Change{} : impl_->Preview(impl_->redo.back());
}

std::size_t TextModel::HistorySteps() const noexcept {
    return impl_->undo.size() + impl_->redo.size();
}

std::size_t TextModel::HistoryUnits() const noexcept {
    std::size_t units = 0;
    for (std::size_t i = 0; i < HistorySteps(); ++i) units += impl_->Held(i);
    return units;
}

std::size_t TextModel::HistoryBudget() const noexcept { return impl_->budget; }

void TextModel::SetHistoryBudget(std::size_t units) {
    impl_->budget = units;
    if (impl_->redo.empty()) impl_->Trim();
}

void TextModel::ClearHistory() noexcept {
    impl_->undo.clear();
    impl_->redo.clear();
    impl_->groupOpen = false;
}

}  // namespace textmodel
