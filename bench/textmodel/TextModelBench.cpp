// Times the text model: whole-text replacement, keystrokes at the start, the
// middle and the end of big texts against the same in a 1 KB text, line
// lookups, and undo/redo of a whole-text step. Prints each keystroke's time as
// a ratio to the 1 KB text's.
#include "textmodel/TextModel.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using namespace std::string_view_literals;
using textmodel::EditKind;
using textmodel::TextModel;
using textmodel::Units;

// "MB" counts one million UTF-16 units. Lines are 48 letters and a CR LF, so
// 50 MB are a million lines; the last line has no break.
Units MakeLines(std::size_t lines, std::u16string_view lineBreak = u"\r\n") {
    static constexpr std::u16string_view kLetters = u"the quick brown fox jumps over a lazy dog. ";
    Units text;
    text.reserve(lines * 50);
    for (std::size_t line = 0; line < lines; ++line) {
        for (std::size_t i = 0; i < 48; ++i) text += kLetters[(line * 7 + i) % kLetters.size()];
        if (line + 1 < lines) text += lineBreak;
    }
    return text;
}

Units MakeOneLine(std::size_t units) {
    Units text = MakeLines(units / 48 + 1, u" ");
    text.resize(units);
    return text;
}

enum class Text { k1KB, k1MBOneLine, k10MB, k10MBLoneLf, k50MB };

const Units& Source(Text which) {
    static std::map<Text, Units> cache;
    auto it = cache.find(which);
    if (it != cache.end()) return it->second;
    switch (which) {
        case Text::k1KB:
            return cache[which] = MakeLines(20);
        case Text::k1MBOneLine:
            return cache[which] = MakeOneLine(1'000'000);
        case Text::k10MB:
            return cache[which] = MakeLines(200'000);
        case Text::k10MBLoneLf:
            return cache[which] = MakeLines(200'000, u"\n\0"sv);
        case Text::k50MB:
            return cache[which] = MakeLines(1'000'000);
    }
    return cache[which];
}

// The same text with its first unit changed, so that it is not equal.
Units Other(const Units& text) {
    Units other = text;
    if (!other.empty()) other[0] = other[0] == u'T' ? u't' : u'T';
    return other;
}

enum class Where { kStart, kMiddle, kEnd };

std::size_t Place(const TextModel& model, Where where) {
    switch (where) {
        case Where::kStart:
            return 0;
        case Where::kMiddle:
            return model.Valid(model.Size() / 2 + 7);
        case Where::kEnd:
            return model.Size();
    }
    return 0;
}

constexpr std::size_t kRun = 512;  // keys typed before the text is put back

// Opens the gap where the keys will go: the first edit after a whole-text
// change moves or copies the whole text once, and is timed on its own.
void Warm(TextModel& model, std::size_t at) {
    model.Insert(at, u"w");
    model.Remove(at, 1);
    model.ClearHistory();
}

void Typing(benchmark::State& state, Text text, Where where) {
    TextModel model;
    model.ReplaceAll(Units(Source(text)));
    const std::size_t home = Place(model, where);
    Warm(model, home);
    std::size_t caret = home;
    std::int64_t clock = 0;
    for (auto _ : state) {
        model.Insert(caret, u"x", EditKind::Typing, clock += 100);
        if (++caret - home == kRun) {
            state.PauseTiming();
            model.Remove(home, kRun);
            caret = home;
            state.ResumeTiming();
        }
    }
}

void Backspace(benchmark::State& state, Text text, Where where) {
    TextModel model;
    model.ReplaceAll(Units(Source(text)));
    const std::size_t home = Place(model, where);
    Warm(model, home);
    const Units run(kRun, u'x');
    model.Insert(home, run);
    std::size_t caret = home + kRun;
    std::int64_t clock = 0;
    for (auto _ : state) {
        model.Remove(--caret, 1, EditKind::Deleting, clock += 100);
        if (caret == home) {
            state.PauseTiming();
            model.Insert(home, run);
            caret = home + kRun;
            state.ResumeTiming();
        }
    }
}

// The first keystroke after a whole-text change: the gap has to be made.
void FirstEdit(benchmark::State& state, Text text, Where where) {
    TextModel model;
    const Units& source = Source(text);
    bool flip = false;
    for (auto _ : state) {
        state.PauseTiming();
        model.ReplaceAll(flip ? Other(source) : Units(source));
        flip = !flip;
        const std::size_t at = Place(model, where);
        state.ResumeTiming();
        model.Insert(at, u"x", EditKind::Typing);
    }
}

// The whole text replaced by `one` and `other` in turn.
void ReplaceInTurn(benchmark::State& state, const Units& one, const Units& other) {
    TextModel model;
    bool flip = false;
    for (auto _ : state) {
        state.PauseTiming();
        Units next = flip ? other : one;
        flip = !flip;
        state.ResumeTiming();
        model.ReplaceAll(std::move(next));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * one.size() * 2));
}

void ReplaceAll(benchmark::State& state, Text text) {
    const Units& source = Source(text);
    ReplaceInTurn(state, source, Other(source));
}

// Half a million empty lines replaced by a text as long whose breaks fall
// elsewhere (every line moved by one unit), so that the index is built anew;
// or by one whose breaks fall in the same places (a change of case), so that
// it is kept. Beside them a plain count of the text's breaks, the least a
// pass that finds them could cost.
Units Repeat(std::u16string_view piece, std::size_t times) {
    Units out;
    out.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i) out += piece;
    return out;
}

Units EmptyLines(bool shifted) {
    Units text;
    text.reserve(1'000'000);
    if (shifted) text += u'x';
    while (text.size() + 2 <= 1'000'000) text += u"\r\n";
    if (shifted) text += u'x';
    return text;
}

void ReplaceAllManyLines(benchmark::State& state, bool sameBreaks) {
    ReplaceInTurn(state, sameBreaks ? Repeat(u"a\r\n", 333'333) : EmptyLines(false),
                  sameBreaks ? Repeat(u"A\r\n", 333'333) : EmptyLines(true));
}

void CountBreaks(benchmark::State& state) {
    const Units text = EmptyLines(false);
    for (auto _ : state) {
        std::size_t breaks = 0;
        for (const char16_t c : text) breaks += c == u'\r';
        benchmark::DoNotOptimize(breaks);
    }
}

// A paste of 1 MB over the whole of a text held by a snapshot too (the
// clipboard's or the saved text's), as a select-all and paste makes it: the
// replaced units go to the undo step once, and are not copied on the way.
void PasteOverAll(benchmark::State& state, Text text) {
    const Units& source = Source(text);
    const Units pasted = Source(Text::k1MBOneLine);
    for (auto _ : state) {
        state.PauseTiming();
        TextModel model;
        model.ReplaceAll(Units(source));
        const auto held = model.Snapshot();
        state.ResumeTiming();
        model.Replace(0, model.Size(), pasted);
        benchmark::DoNotOptimize(model.Size());
    }
}

// An equal text: one compare, nothing else.
void ReplaceAllEqual(benchmark::State& state, Text text) {
    TextModel model;
    const Units& source = Source(text);
    model.ReplaceAll(Units(source));
    for (auto _ : state) {
        state.PauseTiming();
        Units next = source;
        state.ResumeTiming();
        model.ReplaceAll(std::move(next));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * source.size() * 2));
}

// Scattered positions, the same on every run.
std::vector<std::size_t> Scattered(std::size_t below) {
    std::vector<std::size_t> out(1024);
    std::uint64_t x = 88172645463325252u;
    for (std::size_t& value : out) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        value = static_cast<std::size_t>(x % (below + 1));
    }
    return out;
}

// Lookups with an edit in the middle still pending in the index.
void Lookups(benchmark::State& state, Text text, bool lineOf) {
    TextModel model;
    model.ReplaceAll(Units(Source(text)));
    model.Insert(Place(model, Where::kMiddle), u"\r\nx");
    const std::vector<std::size_t> at = Scattered(lineOf ? model.Size() : model.LineCount() - 1);
    std::size_t i = 0;
    for (auto _ : state) {
        const std::size_t value = at[i++ & 1023];
        benchmark::DoNotOptimize(lineOf ? model.LineOf(value) : model.LineStart(value));
    }
}

// Undo and redo of a whole-text step, as one pair.
void UndoRedoWhole(benchmark::State& state, Text text) {
    TextModel model;
    model.ReplaceAll(Units(Source(text)));
    model.ReplaceAll(Other(Source(text)));
    for (auto _ : state) {
        model.Undo();
        model.Redo();
    }
}

// Undo and redo of a typed word in the middle, as one pair.
void UndoRedoTyping(benchmark::State& state, Text text) {
    TextModel model;
    model.ReplaceAll(Units(Source(text)));
    const std::size_t at = Place(model, Where::kMiddle);
    for (std::size_t i = 0; i < 8; ++i) model.Insert(at + i, u"w", EditKind::Typing, 0);
    for (auto _ : state) {
        model.Undo();
        model.Redo();
    }
}

// Undo and redo of a typed word in the middle, as the text box makes them
// while assistive technology listens: it reads what each step takes out
// before the step. Read from a snapshot, which shares the text's buffer, the
// step then copies the whole text; read through NextUndo() / NextRedo(), it
// copies nothing.
void UndoRedoTypingReadFirst(benchmark::State& state, Text text, bool snapshot) {
    TextModel model;
    model.ReplaceAll(Units(Source(text)));
    const std::size_t at = Place(model, Where::kMiddle);
    for (std::size_t i = 0; i < 8; ++i) model.Insert(at + i, u"w", EditKind::Typing, 0);
    for (auto _ : state) {
        for (const bool back : {true, false}) {
            if (snapshot) {
                const auto held = model.Snapshot();
                benchmark::DoNotOptimize(held->data());
                back ? model.Undo() : model.Redo();
            } else {
                benchmark::DoNotOptimize(back ? model.NextUndo() : model.NextRedo());
                back ? model.Undo() : model.Redo();
            }
        }
    }
}

// Undo and redo of a whole-text step while a snapshot of the text is held
// throughout (the clipboard holds one after Copy): the buffers are swapped,
// and nothing is copied.
void UndoRedoWholeSnapshotHeld(benchmark::State& state, Text text) {
    TextModel model;
    model.ReplaceAll(Units(Source(text)));
    model.ReplaceAll(Other(Source(text)));
    const auto held = model.Snapshot();
    for (auto _ : state) {
        benchmark::DoNotOptimize(model.NextUndo());
        model.Undo();
        benchmark::DoNotOptimize(model.NextRedo());
        model.Redo();
    }
    benchmark::DoNotOptimize(held->data());
}

// Prints every keystroke's time beside the same keystroke's in the 1 KB text.
// The ratio is of CPU time, which other programs on a busy machine disturb
// less than the wall clock.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type != Run::RT_Iteration && !median) continue;
            const std::string name = run.run_name.function_name;
            const auto slash = name.rfind('/');
            if (name.rfind("Typing", 0) != 0 && name.rfind("Backspace", 0) != 0) continue;
            times_[name.substr(0, slash)][name.substr(slash + 1)] = {run.GetAdjustedRealTime(),
                                                                     run.GetAdjustedCPUTime()};
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        if (times_.empty()) return;
        std::printf("\n%-18s %-10s %10s %10s %8s\n", "keystroke", "text", "wall (ns)", "CPU (ns)",
                    "x 1KB");
        for (const auto& [key, texts] : times_) {
            const auto small = texts.find("1KB");
            for (const auto& [text, time] : texts) {
                const double ratio =
                    small == texts.end() ? 0.0 : time.second / small->second.second;
                std::printf("%-18s %-10s %10.1f %10.1f %8.2f\n", key.c_str(), text.c_str(),
                            time.first, time.second, ratio);
            }
        }
    }

private:
    std::map<std::string, std::map<std::string, std::pair<double, double>>> times_;
};

}  // namespace

int main(int argc, char** argv) {
    using benchmark::RegisterBenchmark;
    const std::pair<const char*, Text> keyTexts[] = {
        {"1KB", Text::k1KB}, {"1MB-line", Text::k1MBOneLine}, {"50MB", Text::k50MB}};
    const std::pair<const char*, Where> places[] = {
        {"Start", Where::kStart}, {"Middle", Where::kMiddle}, {"End", Where::kEnd}};
    for (const auto& [placeName, where] : places) {
        for (const auto& [textName, text] : keyTexts) {
            std::string suffix = placeName;
            suffix += '/';
            suffix += textName;
            RegisterBenchmark(("Typing/" + suffix).c_str(), Typing, text, where);
            RegisterBenchmark(("Backspace/" + suffix).c_str(), Backspace, text, where);
        }
    }
    for (const auto& [textName, text] : keyTexts) {
        RegisterBenchmark((std::string("FirstEditMiddle/") + textName).c_str(), FirstEdit, text,
                          Where::kMiddle)
            ->Unit(benchmark::kMillisecond);
    }
    RegisterBenchmark("ReplaceAll/10MB", ReplaceAll, Text::k10MB)->Unit(benchmark::kMillisecond);
    RegisterBenchmark("ReplaceAll/10MB-lone-LF-and-NUL", ReplaceAll, Text::k10MBLoneLf)
        ->Unit(benchmark::kMillisecond);
    RegisterBenchmark("ReplaceAll/1MB-line", ReplaceAll, Text::k1MBOneLine)
        ->Unit(benchmark::kMillisecond);
    RegisterBenchmark("ReplaceAll/1MB-empty-lines-new-breaks", ReplaceAllManyLines, false)
        ->Unit(benchmark::kMicrosecond);
    RegisterBenchmark("ReplaceAll/1MB-short-lines-same-breaks", ReplaceAllManyLines, true)
        ->Unit(benchmark::kMicrosecond);
    RegisterBenchmark("CountBreaks/1MB-empty-lines", CountBreaks)->Unit(benchmark::kMicrosecond);
    RegisterBenchmark("PasteOverAll/10MB", PasteOverAll, Text::k10MB)
        ->Unit(benchmark::kMillisecond);
    RegisterBenchmark("PasteOverAll/1KB", PasteOverAll, Text::k1KB)->Unit(benchmark::kMillisecond);
    RegisterBenchmark("ReplaceAllEqual/10MB", ReplaceAllEqual, Text::k10MB)
        ->Unit(benchmark::kMillisecond);
    RegisterBenchmark("LineOf/50MB", Lookups, Text::k50MB, true);
    RegisterBenchmark("LineStart/50MB", Lookups, Text::k50MB, false);
    RegisterBenchmark("UndoRedoWhole/10MB", UndoRedoWhole, Text::k10MB);
    RegisterBenchmark("UndoRedoWhole/50MB", UndoRedoWhole, Text::k50MB);
    RegisterBenchmark("UndoRedoTyping/50MB", UndoRedoTyping, Text::k50MB);
    RegisterBenchmark("UndoRedoTyping/1KB", UndoRedoTyping, Text::k1KB);
    RegisterBenchmark("UndoRedoTypingReadFromSnapshot/10MB", UndoRedoTypingReadFirst, Text::k10MB,
                      true)
        ->Unit(benchmark::kMicrosecond);
    RegisterBenchmark("UndoRedoTypingReadFromNextStep/10MB", UndoRedoTypingReadFirst, Text::k10MB,
                      false)
        ->Unit(benchmark::kMicrosecond);
    RegisterBenchmark("UndoRedoWholeSnapshotHeld/10MB", UndoRedoWholeSnapshotHeld, Text::k10MB)
        ->Unit(benchmark::kMicrosecond);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
