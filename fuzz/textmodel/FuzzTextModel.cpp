// Feeds random edit sequences to the text model and checks it against a plain
// string: the text and every part of the line index after each step, the
// Change each edit reports, snapshots that never change, undo landing on a
// text that was shown before, and Undo then Redo (and Redo then Undo) giving
// back the same text.
#include "textmodel/TextModel.h"

#include "engine/Engine.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using textmodel::Change;
using textmodel::EditKind;
using textmodel::TextModel;
using textmodel::Units;

void Check(bool ok) {
    if (!ok) std::abort();
}

// Takes bytes off the front of the input; runs dry into zeros.
class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool empty() const { return size_ == 0; }
    std::uint8_t Byte() {
        if (size_ == 0) return 0;
        --size_;
        return *data_++;
    }
    std::size_t Number() { return Byte() | std::size_t{Byte()} << 8; }
    // Short texts over the units that matter to the box's form, and now and
    // then a longer run so that the gap and the line index have to grow.
    Units Text() {
        static constexpr char16_t kAlphabet[] = {u'a',  u'b',  u' ',   u'\r',  u'\n',  u'\0',
                                                 u'\r', u'\n', 0x2029, 0xD800, 0xFDD0, u'\t'};
        const std::uint8_t length = Byte();
        Units text;
        if (length >= 250) {
            text.assign(std::size_t{length} * 12, u'x');
            for (std::size_t i = 7; i + 1 < text.size(); i += 53) text.replace(i, 2, u"\r\n");
            return text;
        }
        for (std::uint8_t i = 0; i < length % 24; ++i) {
            text.push_back(kAlphabet[Byte() % std::size(kAlphabet)]);
        }
        return text;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
};

// The box's form, the plain way: NUL out first, then every break a CR LF.
Units ReferenceForm(std::u16string_view text, bool insert) {
    Units plain;
    for (const char16_t c : text) {
        if (c != 0) plain.push_back(c);
    }
    Units out;
    bool loneAtEnd = false;
    for (std::size_t i = 0; i < plain.size(); ++i) {
        const char16_t c = plain[i];
        loneAtEnd = false;
        if (c == u'\r' || c == u'\n') {
            const bool pair = c == u'\r' && i + 1 < plain.size() && plain[i + 1] == u'\n';
            if (pair) ++i;
            loneAtEnd = !pair && i + 1 == plain.size();
            out += u"\r\n";
        } else {
            out.push_back(c);
        }
    }
    if (loneAtEnd && !insert) out.resize(out.size() - 2);
    return out;
}

void CheckForm(std::u16string_view text) {
    const Units whole = ReferenceForm(text, false);
    Check(textmodel::Normalised(text) == whole);
    Check(textmodel::NormalisedInsert(text) == ReferenceForm(text, true));
    Check(textmodel::IsNormal(text) == (text == whole));
    Units inPlace(text);
    textmodel::Normalise(inPlace);
    Check(inPlace == whole);
}

std::vector<std::size_t> LineStartsOf(std::u16string_view text) {
    std::vector<std::size_t> starts{0};
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == u'\r') starts.push_back(i + 2);
    }
    return starts;
}

std::size_t ReferenceLineOf(const std::vector<std::size_t>& starts, std::size_t position) {
    return static_cast<std::size_t>(std::upper_bound(starts.begin(), starts.end(), position) -
                                    starts.begin()) -
           1;
}

// Reads through Substr and CopyOut, which leave the gap where it is.
void CheckAgainst(const TextModel& model, const Units& text) {
    Check(model.Size() == text.size());
    Check(model.Substr(0, text.size()) == text);
    if (!text.empty()) {
        const std::size_t from = text.size() / 3;
        Units part(text.size() - from, u'\0');
        model.CopyOut(from, part.size(), part.data());
        Check(part == text.substr(from));
        Check(model.At(text.size() - 1) == text.back());
    }
    const std::vector<std::size_t> starts = LineStartsOf(text);
    Check(model.LineCount() == starts.size());
    for (std::size_t line = 0; line < starts.size(); ++line) {
        const std::size_t end = line + 1 < starts.size() ? starts[line + 1] - 2 : text.size();
        Check(model.LineStart(line) == starts[line]);
        Check(model.LineLength(line) == end - starts[line]);
    }
    // The positions where a fault would show: around each line's start and
    // its break, and past the end.
    auto checkPosition = [&](std::size_t position) {
        Check(model.LineOf(position) == ReferenceLineOf(starts, std::min(position, text.size())));
        const bool between = position > 0 && position < text.size() && text[position - 1] == u'\r';
        Check(model.Valid(position) ==
              (position >= text.size() ? text.size() : position - (between ? 1 : 0)));
    };
    for (const std::size_t start : starts) {
        for (std::size_t position = start > 3 ? start - 3 : 0; position < start + 2; ++position) {
            checkPosition(position);
        }
    }
    for (std::size_t position = 0; position <= text.size() + 1; position += 61) {
        checkPosition(position);
    }
    checkPosition(text.size());
    checkPosition(text.size() + 1);
}

// What the text becomes by an edit, and the Change it must report.
Units ReferenceEdit(const Units& text, std::size_t position, std::size_t count,
                    std::u16string_view piece, Change& change) {
    const std::size_t n = text.size();
    position = std::min(position, n);
    std::size_t start = position;
    if (start > 0 && start < n && text[start - 1] == u'\r') --start;
    std::size_t end = count == 0 ? start : position + std::min(count, n - position);
    if (end > start && end < n && text[end - 1] == u'\r') ++end;
    const Units inserted = ReferenceForm(piece, true);
    const std::vector<std::size_t> starts = LineStartsOf(text);
    change = Change{};
    change.position = start;
    change.firstLine = ReferenceLineOf(starts, start);
    if (text.compare(start, end - start, inserted) == 0) return text;
    change.removed = end - start;
    change.inserted = inserted.size();
    change.linesRemoved = ReferenceLineOf(starts, end) - change.firstLine + 1;
    change.linesInserted = LineStartsOf(inserted + u'.').size();
    Units after = text;
    after.replace(start, end - start, inserted);
    return after;
}

void CheckChange(const Change& got, const Change& want) {
    Check(got.removed == want.removed && got.inserted == want.inserted && !got.whole);
    if (want.removed + want.inserted == 0) return;
    Check(got.position == want.position && got.firstLine == want.firstLine);
    Check(got.linesRemoved == want.linesRemoved && got.linesInserted == want.linesInserted);
}

// An undo or redo's Change must describe how `before` became `after`.
void CheckStepChange(const Change& change, const Units& before, const Units& after) {
    if (change.whole) {
        Check(change.position == 0 && change.removed == before.size() &&
              change.inserted == after.size());
        Check(change.linesRemoved == LineStartsOf(before).size());
        Check(change.linesInserted == LineStartsOf(after).size());
        return;
    }
    Check(change.position + change.removed <= before.size());
    Check(after.size() == before.size() - change.removed + change.inserted);
    Check(before.compare(0, change.position, after, 0, change.position) == 0);
    const std::size_t tail = before.size() - change.position - change.removed;
    Check(before.compare(before.size() - tail, tail, after, after.size() - tail, tail) == 0);
    Check(change.firstLine == ReferenceLineOf(LineStartsOf(before), change.position));
}

struct Fuzz {
    TextModel model;
    Units text;
    // Every text shown since the start, in order; `now` is the one shown.
    // Undo must land on an earlier one, redo on a later one.
    std::vector<Units> timeline{Units()};
    std::size_t now = 0;
    bool trimmed = false;
    std::vector<std::pair<std::shared_ptr<const Units>, Units>> snapshots;
    std::int64_t clock = 0;

    void Recorded() {
        timeline.resize(now + 1);
        timeline.push_back(text);
        ++now;
        trimmed = trimmed || model.HistorySteps() >= TextModel::kHistorySteps;
        Check(model.HistoryUnits() <= model.HistoryBudget() || model.HistorySteps() == 1);
    }

    void Edit(std::size_t position, std::size_t count, const Units& piece, EditKind kind) {
        Change want;
        Units after = ReferenceEdit(text, position, count, piece, want);
        const bool couldRedo = model.CanRedo();
        const std::size_t steps = model.HistorySteps();
        CheckChange(model.Replace(position, count, piece, kind, clock), want);
        if (want.removed + want.inserted == 0) {
            Check(model.CanRedo() == couldRedo && model.HistorySteps() == steps);
            return;
        }
        Check(!model.CanRedo());
        text = std::move(after);
        Recorded();
    }

    // A whole-text change: none at all when it gives the same text, else one
    // step of the whole text.
    void TookWhole(const Change& change, const Units& wanted, std::size_t stepsBefore) {
        if (wanted == text) {
            Check(!change.whole && change.removed == 0 && change.inserted == 0);
            Check(model.HistorySteps() == stepsBefore);
            return;
        }
        CheckStepChange(change, text, wanted);
        Check(change.whole);
        text = wanted;
        Recorded();
    }

    void ReplaceAll(Units whole, bool shared) {
        const Units wanted = ReferenceForm(whole, false);
        const std::size_t steps = model.HistorySteps();
        const Change change = shared ? model.ReplaceAll(std::make_shared<const Units>(whole))
                                     : model.ReplaceAll(std::move(whole));
        TookWhole(change, wanted, steps);
    }

    // Reverse: a whole-text step that keeps no copy, made in place when
    // nothing else holds the buffer (a snapshot may).
    void Reverse() {
        const Units wanted = engine::ReverseText(text);
        const std::size_t steps = model.HistorySteps();
        const Change change = model.ApplyInvolution(&engine::ReverseTextInto);
        TookWhole(change, wanted, steps);
    }

    // Returns whether a step was taken; the text must be one shown before.
    bool Step(bool undo) {
        if (!(undo ? model.CanUndo() : model.CanRedo())) {
            const Change none = undo ? model.Undo() : model.Redo();
            Check(none.removed == 0 && none.inserted == 0 && !none.whole);
            return false;
        }
        const Units before = text;
        const Change foretold = undo ? model.NextUndo() : model.NextRedo();
        const Change change = undo ? model.Undo() : model.Redo();
        Check(change.position == foretold.position && change.removed == foretold.removed &&
              change.inserted == foretold.inserted && change.whole == foretold.whole &&
              change.firstLine == foretold.firstLine &&
              change.linesRemoved == foretold.linesRemoved &&
              change.linesInserted == foretold.linesInserted);
        text = model.Substr(0, model.Size());
        CheckStepChange(change, before, text);
        bool found = false;
        if (undo) {
            for (std::size_t i = now; i-- > 0 && !found;) {
                if (timeline[i] == text) {
                    now = i;
                    found = true;
                }
            }
        } else {
            for (std::size_t i = now + 1; i < timeline.size() && !found; ++i) {
                if (timeline[i] == text) {
                    now = i;
                    found = true;
                }
            }
        }
        Check(found || trimmed);
        return true;
    }

    // Undo then Redo, or Redo then Undo, leaves the text and its lines alone.
    void RoundTrip(bool undoFirst) {
        const Units before = text;
        const std::size_t at = now;
        if (!Step(undoFirst)) return;
        Check(Step(!undoFirst));
        Check(text == before);
        now = at;
        CheckAgainst(model, text);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Reader in(data, size);
    Fuzz fuzz;
    CheckForm(fuzz.model.Text());
    int ops = 0;
    while (!in.empty() && ops++ < 200) {
        const std::uint8_t op = in.Byte();
        fuzz.clock += (op & 0x80) ? TextModel::kTypingPauseMs : 7;
        const EditKind kind = static_cast<EditKind>((op >> 5) % 3);
        switch (op % 13) {
            case 0:
            case 1: {
                const std::size_t position = in.Number() % (fuzz.text.size() + 3);
                const Units piece = in.Text();
                CheckForm(piece);
                fuzz.Edit(position, 0, piece, kind);
                break;
            }
            case 2: {
                // Typing at the end, as a user mostly does.
                const Units piece = in.Text().substr(0, 1 + (op & 1));
                fuzz.Edit(fuzz.text.size(), 0, piece, EditKind::Typing);
                break;
            }
            case 3: {
                const std::size_t position = in.Number() % (fuzz.text.size() + 3);
                const std::size_t count = in.Byte() % 9;
                fuzz.Edit(position, count, Units(), kind);
                break;
            }
            case 4: {
                const std::size_t position = in.Number() % (fuzz.text.size() + 3);
                const std::size_t count = in.Number() % (fuzz.text.size() + 2);
                fuzz.Edit(position, count, in.Text(), kind);
                break;
            }
            case 5: {
                Units whole = in.Text();
                CheckForm(whole);
                fuzz.ReplaceAll(std::move(whole), op & 1);
                break;
            }
            case 6:
                // The shown text again, or an older snapshot: the model may
                // share or adopt the very buffer it shows.
                if (!fuzz.snapshots.empty() && (op & 1)) {
                    fuzz.model.ReplaceAll(fuzz.snapshots[in.Byte() % fuzz.snapshots.size()].first);
                    const Units before = fuzz.text;
                    fuzz.text = fuzz.model.Substr(0, fuzz.model.Size());
                    if (fuzz.text != before) fuzz.Recorded();
                } else {
                    fuzz.ReplaceAll(fuzz.text, op & 1);
                }
                break;
            case 7:
                fuzz.Step(true);
                break;
            case 8:
                fuzz.Step(false);
                break;
            case 9:
                fuzz.RoundTrip(op & 1);
                break;
            case 10:
                if (fuzz.snapshots.size() < 6) {
                    fuzz.snapshots.emplace_back(fuzz.model.Snapshot(), fuzz.text);
                } else {
                    fuzz.snapshots.erase(fuzz.snapshots.begin() + in.Byte() % 6);
                }
                break;
            case 11:
                if (op & 1) {
                    fuzz.Reverse();
                } else {
                    fuzz.model.BreakTypingGroup();
                }
                break;
            case 12:
                Check(fuzz.model.Text() == fuzz.text);
                break;
        }
        CheckAgainst(fuzz.model, fuzz.text);
        for (const auto& [snapshot, wanted] : fuzz.snapshots) Check(*snapshot == wanted);
    }

    // With nothing trimmed, undo goes all the way back to the empty text and
    // redo all the way forward again.
    if (!fuzz.trimmed) {
        const Units last = fuzz.timeline.back();
        while (fuzz.Step(true)) {
        }
        Check(fuzz.text.empty());
        while (fuzz.Step(false)) {
        }
        Check(fuzz.text == last);
        CheckAgainst(fuzz.model, fuzz.text);
    }
    return 0;
}
