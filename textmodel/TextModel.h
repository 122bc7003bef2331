#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "textmodel/HistoryBudget.h"
#include "textmodel/LineBreaks.h"

// The text box's text, free of any GUI toolkit: UTF-16 code units in the text
// box's form (lines joined by CR LF), an index of where each line starts, and
// the undo history. Every position is a unit offset from the start of the
// text, 0 to Size(); a line break is the two units CR LF.
namespace textmodel {

// What one change did, in the positions of the text before it: `removed`
// units from `position` were replaced by `inserted` units. `whole` marks a
// change of the whole text, after which everything derived from it (layouts,
// the caret) must be looked at again.
struct Change {
    std::size_t position = 0;
    std::size_t removed = 0;
    std::size_t inserted = 0;
    bool whole = false;
    // Lines before the change, from the line holding `position`: how many were
    // touched, and how many took their place.
    std::size_t firstLine = 0;
    std::size_t linesRemoved = 0;
    std::size_t linesInserted = 0;
    // A whole change after which every line starts and ends where it did
    // (a change of case): what was derived from the lines alone still holds.
    bool sameLines = false;
};

// A change of the whole text that is its own inverse, such as Reverse: it
// writes the changed text, text.size() units, to `out`, and the change of
// its result is the text again, unit for unit. It keeps the box's form. `out`
// is either a buffer of its own or text.data() itself, so it must work in
// place too.
using Involution = void (*)(std::u16string_view text, char16_t* out);
// True only when the change surely gives another text than `text`, told
// without making it.
using SurelyChanges = bool (*)(std::u16string_view text);

// How an edit joins the undo history.
enum class EditKind {
    Typing,    // one typed character or a commit of an input method: grouped
    Deleting,  // Backspace / Delete of one character: grouped with deleting alone
    Other,     // paste, drop, cut, Enter over a selection...: a step of its own
};

class TextModel {
public:
    TextModel();
    // A model whose history keeps at most `historyBudget` units besides its
    // newest step (DefaultHistoryBudget() for the default constructor).
    explicit TextModel(std::size_t historyBudget);
    ~TextModel();
    TextModel(const TextModel&) = delete;
    TextModel& operator=(const TextModel&) = delete;

    // --- Reading ------------------------------------------------------------
    [[nodiscard]] std::size_t Size() const noexcept;
    [[nodiscard]] bool Empty() const noexcept { return Size() == 0; }
    [[nodiscard]] char16_t At(std::size_t position) const noexcept;  // position < Size()
    // Units [position, position + count), clamped to the text.
    [[nodiscard]] Units Substr(std::size_t position, std::size_t count) const;
    void CopyOut(std::size_t position, std::size_t count, char16_t* out) const;

    // The whole text, contiguous. Valid until the next change. May move
    // storage once (O(size)); afterwards free until the text is edited.
    [[nodiscard]] std::u16string_view Text() const;
    // The whole text as a shared, never-changing buffer (for the clipboard,
    // the saved text and the history): O(1) after Text(); the model copies
    // its buffer only when it is next edited while a snapshot is alive.
    [[nodiscard]] std::shared_ptr<const Units> Snapshot() const;

    // --- Lines --------------------------------------------------------------
    // A line is the units between two breaks; it does not include its CR LF.
    // There is always at least one line (the empty text has one empty line).
    [[nodiscard]] std::size_t LineCount() const noexcept;
    [[nodiscard]] std::size_t LineStart(std::size_t line) const noexcept;
    [[nodiscard]] std::size_t LineLength(std::size_t line) const noexcept;  // without CR LF
    // The lengths of lines [first, first + count), which must all exist, into
    // `out`: for a pass over many lines, at a fraction of a call per line.
    void LineLengths(std::size_t first, std::size_t count, std::size_t* out) const noexcept;
    [[nodiscard]] std::size_t LineEnd(std::size_t line) const noexcept {
        return LineStart(line) + LineLength(line);
    }
    // The line holding a position; the CR and LF of a break belong to the
    // line they end; Size() belongs to the last line. O(log lines).
    [[nodiscard]] std::size_t LineOf(std::size_t position) const noexcept;

    // A position that is not between the CR and the LF of a break: such a
    // position moves back to the CR.
    [[nodiscard]] std::size_t Valid(std::size_t position) const noexcept;

    // --- Edits --------------------------------------------------------------
    // Each edit keeps the text in the box's form: the inserted text is taken
    // through NormalisedInsert(), a position between CR and LF moves to the CR,
    // and a range that would split a CR LF takes the whole break. An edit that
    // changes nothing returns a Change with removed == inserted == 0 and
    // records nothing. `millis` is a clock reading in milliseconds; typing
    // and deleting group into one undo step while they follow on from each
    // other without a pause of kTypingPauseMs, until a word ends; a run of
    // typing and a run of deleting are steps of their own.
    Change Replace(std::size_t position, std::size_t count, std::u16string_view text,
                   EditKind kind = EditKind::Other, std::int64_t millis = 0);
    // The same, taking `text` over when the edit replaces the whole text.
    Change ReplaceTakingOver(std::size_t position, std::size_t count, Units&& text,
                             EditKind kind = EditKind::Other, std::int64_t millis = 0);
    Change Insert(std::size_t position, std::u16string_view text, EditKind kind = EditKind::Other,
                  std::int64_t millis = 0) {
        return Replace(position, 0, text, kind, millis);
    }
    Change Remove(std::size_t position, std::size_t count, EditKind kind = EditKind::Other,
                  std::int64_t millis = 0) {
        return Replace(position, count, {}, kind, millis);
    }

    // The whole text becomes `text`, taken over without a copy (normalised
    // in place when it is not in the box's form). One undo step, which keeps
    // the replaced text by move. When the result equals the present text
    // nothing changes, nothing is recorded, and it returns a Change with
    // removed == inserted == 0.
    Change ReplaceAll(Units&& text);
    // The same with a shared buffer (the saved text, a history step): the
    // model copies it only when it is next edited.
    Change ReplaceAll(std::shared_ptr<const Units> text);

    // Makes an involution of the whole text one undo step that keeps no copy
    // of the text: undoing and redoing it make the change again. In place
    // when nobody else holds the text's buffer, so that no second text
    // exists. A result equal to the present text changes nothing, records
    // nothing and returns a Change with removed == inserted == 0. When the
    // buffer is shared and `surelyChanges` says the text will change, the
    // history first lets go of the steps it would drop after the new one, so
    // that what they keep is gone before the new text is made.
    Change ApplyInvolution(Involution change, SurelyChanges surelyChanges = nullptr);

    // Starts a fresh undo group: the next typing does not join the last.
    // The view calls it when the caret moves by other means than typing.
    void BreakTypingGroup() noexcept;

    // --- History ------------------------------------------------------------
    [[nodiscard]] bool CanUndo() const noexcept;
    [[nodiscard]] bool CanRedo() const noexcept;
    // Take back or redo one step; the Change tells what happened to the text
    // (whole for a whole-text step). Nothing to do: an empty Change.
    Change Undo();
    Change Redo();
    // The Change the next Undo() / Redo() would report, without making it:
    // lets a caller read the units a step will take out before they go,
    // instead of taking a snapshot (which would make the step copy the text).
    [[nodiscard]] Change NextUndo() const noexcept;
    [[nodiscard]] Change NextRedo() const noexcept;
    // The steps held, and the units of text they keep (the text shown not
    // counted; a buffer shared between steps counted once).
    [[nodiscard]] std::size_t HistorySteps() const noexcept;
    [[nodiscard]] std::size_t HistoryUnits() const noexcept;
    void ClearHistory() noexcept;

    // The newest step is kept whatever it holds; older steps only while the
    // units they keep add up to at most HistoryBudget(), and at most
    // kHistorySteps steps in all. A new budget trims the history at once, or
    // at the next change while there is something to redo.
    [[nodiscard]] std::size_t HistoryBudget() const noexcept;
    void SetHistoryBudget(std::size_t units);
    static constexpr std::size_t kHistorySteps = 100;
    static constexpr std::int64_t kTypingPauseMs = 1000;

private:
    // `owned`, when given, holds the units of `text` and may be taken over.
    Change Replace(std::size_t position, std::size_t count, std::u16string_view text, Units* owned,
                   EditKind kind, std::int64_t millis);

    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace textmodel
