// Times the engine's commands on English prose against a plain copy of the
// same text, and prints each command's time as a ratio to that copy; Reverse
// also on text dense with combining marks and emoji (a copy of it costs the
// same as a copy of prose of the same size).
#include "common/EveryOption.h"
#include "engine/Engine.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

// Prose with digits and line breaks, the same on every run. "MB" counts one
// million UTF-16 units, i.e. a million characters of mostly ASCII text.
engine::Text MakeProse(std::size_t units) {
    static const char* const kWords[] = {
        "the",      "of",      "and",   "a",       "to",      "in",     "was",       "he",
        "that",     "it",      "her",   "his",     "she",     "had",    "with",      "for",
        "you",      "not",     "on",    "be",      "at",      "as",     "said",      "Mr.",
        "London",   "letter",  "river", "morning", "never",   "little", "window",    "quiet",
        "across",   "harbour", "1847",  "12",      "3rd",     "Anna",   "Elizabeth", "ten",
        "carriage", "would",   "could", "thought", "between", "2,500",  "hundred",   "Tuesday"};
    engine::DefaultRandomSource random(20261215);
    engine::Text text;
    text.reserve(units + 64);
    std::size_t lineLength = 0;
    bool sentenceStart = true;
    while (text.size() < units) {
        std::string word = kWords[random.NextInt(static_cast<std::int32_t>(std::size(kWords)))];
        if (sentenceStart && word[0] >= 'a' && word[0] <= 'z')
            word[0] = static_cast<char>(word[0] - 32);
        sentenceStart = false;
        for (char c : word) text += static_cast<char16_t>(c);
        lineLength += word.size();
        const auto pick = random.NextInt(20);
        if (pick == 0) {
            text += u'.';
            sentenceStart = true;
        } else if (pick == 1) {
            text += u',';
        }
        if (lineLength > 60 + static_cast<std::size_t>(random.NextInt(15))) {
            text += u"\r\n";
            if (random.NextInt(8) == 0) text += u"\r\n";  // paragraph
            lineLength = 0;
        } else {
            text += u' ';
            ++lineLength;
        }
    }
    text.resize(units);
    return text;
}

// Text in which every other unit is a combining mark or half of an emoji:
// letters each with an accent, emoji alone or with a skin tone, flags, and a
// line break now and then. No unit of it takes the quick path of plain text.
engine::Text MakeMarks(std::size_t units) {
    static const char16_t kMarks[] = {0x0301, 0x0300, 0x0308, 0x0323, 0x0302, 0x030C};
    engine::DefaultRandomSource random(20261216);
    engine::Text text;
    text.reserve(units + 64);
    while (text.size() < units) {
        const auto pick = random.NextInt(100);
        if (pick < 60) {
            text += static_cast<char16_t>(u'a' + random.NextInt(26));
            text += kMarks[random.NextInt(static_cast<std::int32_t>(std::size(kMarks)))];
        } else if (pick < 80) {
            text += u"\U0001F600";
            text.back() = static_cast<char16_t>(text.back() + random.NextInt(64));
        } else if (pick < 90) {
            text += u"\U0001F44D\U0001F3FD";
        } else if (pick < 97) {
            text += u"\U0001F1E9\U0001F1EA";
        } else {
            text += u"\r\n";
        }
    }
    text.resize(units);
    return text;
}

const engine::Text& Marks(std::size_t millions) {
    static std::map<std::size_t, engine::Text> cache;
    auto it = cache.find(millions);
    if (it == cache.end()) it = cache.emplace(millions, MakeMarks(millions * 1000000)).first;
    return it->second;
}

const engine::Text& Prose(std::size_t millions) {
    static std::map<std::size_t, engine::Text> cache;
    auto it = cache.find(millions);
    if (it == cache.end()) it = cache.emplace(millions, MakeProse(millions * 1000000)).first;
    return it->second;
}

void SetBytes(benchmark::State& state, const engine::Text& text) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(text.size() * sizeof(char16_t)));
}

void Copy(benchmark::State& state, std::size_t millions) {
    const engine::Text& text = Prose(millions);
    for (auto _ : state) {
        engine::Text copy(text);
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    SetBytes(state, text);
}

void Alternating(benchmark::State& state, std::size_t millions) {
    const engine::Text& text = Prose(millions);
    for (auto _ : state) {
        engine::Text out =
            engine::AlternatingCaseChange(text, engine::CharScope::Both, engine::StartCase::Upper);
        benchmark::DoNotOptimize(out.data());
    }
    SetBytes(state, text);
}

void RandomAllOptions(benchmark::State& state, std::size_t millions) {
    const engine::Text& text = Prose(millions);
    engine::DefaultRandomSource random(engine::ClockSeed());
    for (auto _ : state) {
        engine::Text out = engine::ChangeCase(text, kEveryOption, random);
        benchmark::DoNotOptimize(out.data());
    }
    SetBytes(state, text);
}

void Reverse(benchmark::State& state, std::size_t millions) {
    const engine::Text& text = Prose(millions);
    for (auto _ : state) {
        engine::Text out = engine::ReverseText(text);
        benchmark::DoNotOptimize(out.data());
    }
    SetBytes(state, text);
}

void ReverseMarks(benchmark::State& state, std::size_t millions) {
    const engine::Text& text = Marks(millions);
    for (auto _ : state) {
        engine::Text out = engine::ReverseText(text);
        benchmark::DoNotOptimize(out.data());
    }
    SetBytes(state, text);
}

// Collects the times while the console reporter prints as usual, then adds
// the ratio of every command to the copy of the same text.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            // With repetitions the median stands for the command; without, the one run.
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type != Run::RT_Iteration && !median) continue;
            const std::string name = run.run_name.function_name;
            const auto slash = name.find('/');
            // In the run's own unit; kept in milliseconds.
            times_[name.substr(slash + 1)][name.substr(0, slash)] =
                run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e3;
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\n%-8s %-18s %12s %10s\n", "text", "command", "time (ms)", "x copy");
        for (const auto& [size, commands] : times_) {
            const auto copy = commands.find("Copy");
            for (const auto& [command, time] : commands) {
                const double ratio = copy == commands.end() ? 0.0 : time / copy->second;
                std::printf("%-8s %-18s %12.3f %10.2f\n", size.c_str(), command.c_str(), time,
                            ratio);
            }
        }
    }

private:
    std::map<std::string, std::map<std::string, double>> times_;
};

}  // namespace

int main(int argc, char** argv) {
    for (std::size_t millions : {1U, 50U}) {
        // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on
        // "/" + std::to_string(...) at -O3.
        std::string suffix = "/";
        suffix += std::to_string(millions);
        suffix += "MB";
        benchmark::RegisterBenchmark(("Copy" + suffix).c_str(), Copy, millions);
        benchmark::RegisterBenchmark(("Alternating" + suffix).c_str(), Alternating, millions);
        benchmark::RegisterBenchmark(("RandomAllOptions" + suffix).c_str(), RandomAllOptions,
                                     millions);
        benchmark::RegisterBenchmark(("Reverse" + suffix).c_str(), Reverse, millions);
        benchmark::RegisterBenchmark(("ReverseMarks" + suffix).c_str(), ReverseMarks, millions);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
