// Times the text box's boundaries: a word move, a double-click's word and a
// character step, over a word of growing length in a 10 MB text and in a
// small one. Each should cost in proportion to the distance to the nearest
// boundary, whatever the text's size, at any distance.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>

#include "textmodel/TextModel.h"
#include "textview/edit/Boundaries.h"

namespace {

using textmodel::TextModel;
using textmodel::Units;

// Prose of `units` units in lines of about 50, with one word of `word`
// letters in its middle; returns where that word starts.
std::size_t Fill(TextModel& model, std::size_t units, std::size_t word) {
    static constexpr std::u16string_view kProse = u"the quick brown fox jumps over a lazy dog. ";
    Units text;
    text.reserve(units + word + 2);
    while (text.size() < units / 2) {
        text += kProse;
        if (text.size() % 50 < kProse.size()) text += u"\r\n";
    }
    const std::size_t start = text.size();
    text.append(word, u'w');
    text += u' ';
    while (text.size() < units + word) text += kProse;
    model.ReplaceAll(std::move(text));
    return start;
}

void WordMove(benchmark::State& state, std::size_t units) {
    TextModel model;
    const auto word = static_cast<std::size_t>(state.range(0));
    const std::size_t start = Fill(model, units, word);
    for (auto _ : state) benchmark::DoNotOptimize(textedit::NextWordStop(model, start));
    state.counters["units/s"] = benchmark::Counter(static_cast<double>(word),
                                                   benchmark::Counter::kIsIterationInvariantRate);
}

void DoubleClickWord(benchmark::State& state, std::size_t units) {
    TextModel model;
    const auto word = static_cast<std::size_t>(state.range(0));
    const std::size_t start = Fill(model, units, word);
    for (auto _ : state) benchmark::DoNotOptimize(textedit::WordAt(model, start + word / 2));
    state.counters["units/s"] = benchmark::Counter(static_cast<double>(word),
                                                   benchmark::Counter::kIsIterationInvariantRate);
}

void CharacterStep(benchmark::State& state, std::size_t units) {
    TextModel model;
    const std::size_t start = Fill(model, units, 16);
    for (auto _ : state) benchmark::DoNotOptimize(textedit::NextCluster(model, start + 8));
}

}  // namespace

int main(int argc, char** argv) {
    using benchmark::RegisterBenchmark;
    for (const auto& [name, units] :
         {std::pair{"1KB", std::size_t{1000}}, std::pair{"10MB", std::size_t{10'000'000}}}) {
        RegisterBenchmark((std::string("WordMove/") + name).c_str(), WordMove, units)
            ->RangeMultiplier(32)
            ->Range(8, 1 << 20);
        RegisterBenchmark((std::string("DoubleClickWord/") + name).c_str(), DoubleClickWord, units)
            ->RangeMultiplier(32)
            ->Range(8, 1 << 20);
        RegisterBenchmark((std::string("CharacterStep/") + name).c_str(), CharacterStep, units);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
