#include <cmath>
#include <cstring>
#include <limits>

#include "engine/Engine.h"

namespace engine {

namespace {

constexpr bool InRange(char16_t c, char16_t first, char16_t count) {
    return static_cast<char16_t>(c - first) < count;
}

// Folding only A-Z is what makes "a" and "A" a repeat while a digit and its
// symbol stay different characters.
constexpr char16_t FoldLetter(char16_t c) {
    return InRange(c, u'A', 26) ? static_cast<char16_t>(c + 32) : c;
}

// 1 / MaxSameCase, kept free of a division by zero: a run limit of 0 forces
// every character anyway, so an infinite step changes nothing but stays defined.
double SwitchStepFor(float maxSameCase) {
    if (maxSameCase == 0.0F) return std::numeric_limits<double>::infinity();
    return 1.0 / static_cast<double>(maxSameCase);
}

// What one run of the random mode derives from its options before the walk.
struct RandomSetup {
    explicit RandomSetup(const CaseChangeOptions& options)
        : scope(options.Scope),
          repeatRule(options.PreventRepeats && options.BiasValue != options.BiasMin &&
                     options.BiasValue != options.BiasMax),
          limit(options.LimitSameCase),
          // 64-bit so that neither RunLimit - 1 nor a run on a huge text overflows.
          runLimitLess1(
              static_cast<std::int64_t>(RoundHalfEven(static_cast<double>(options.MaxSameCase))) -
              1),
          switchStep(options.ProbabilityIncreases ? SwitchStepFor(options.MaxSameCase) : 0.0),
          drawSize(RoundHalfEven(static_cast<double>(options.BiasMax))),
          bias(static_cast<double>(options.BiasValue)) {}

    CharScope scope;
    bool repeatRule;
    bool limit;
    std::int64_t runLimitLess1;
    double switchStep;
    std::int32_t drawSize;
    double bias;
};

// The walk's state; kept apart so the fast walk and the plain one can hand
// over to each other in the middle of a text.
struct RandomState {
    bool currentUpper = false;
    std::int64_t runCount = 0;
    double switchChance = 0.0;
    std::size_t steps = 0;        // additions to switchChance since it was last emptied
    char16_t previousFold = 127;  // the last considered unit, folded; none yet is 127
};

// The random mode as written: one position after the other, each draw made
// through the source as it is needed.
template <class Source>
void RandomWalk(char16_t* data, std::size_t from, std::size_t to, const RandomSetup& setup,
                RandomState& state, Source& random) {
    for (std::size_t i = from; i < to; ++i) {
        const char16_t c = data[i];
        if (!IsInScope(c, setup.scope)) continue;

        state.switchChance += setup.switchStep;
        ++state.steps;

        bool forced = false;
        if (setup.repeatRule && FoldLetter(c) == state.previousFold) {
            forced = true;
        } else if (setup.limit) {
            const double x = random.NextReal();
            forced = x < state.switchChance || state.runCount >= setup.runLimitLess1;
        }
        state.previousFold = FoldLetter(c);

        if (forced) {
            data[i] = state.currentUpper ? ToLowerCase(c) : ToUpperCase(c);
            state.currentUpper = !state.currentUpper;
            state.runCount = 0;
            state.switchChance = 0.0;
            state.steps = 0;
            continue;
        }

        const std::int32_t r = random.NextInt(setup.drawSize);
        const bool upper = !(static_cast<double>(r) < setup.bias);
        data[i] = upper ? ToUpperCase(c) : ToLowerCase(c);
        if (upper == state.currentUpper) {
            ++state.runCount;
        } else {
            state.currentUpper = upper;
            state.runCount = 0;
        }
    }
}

// The same walk for the program's own generator, without branches on the text
// or the draws, which no predictor can guess (docs/benchmarks.md, "The engine").
class FastWalk {
public:
    explicit FastWalk(const RandomSetup& setup) : setup_(setup) {
        double chance = 0.0;
        for (std::size_t j = 0; j < kTable; ++j) {
            // How many of the 2^53 values NextReal can return lie below chance.
            const double scaled = chance * static_cast<double>(kAll);
            realBelow_[j] = !(scaled > 0.0) ? 0
                            : scaled >= static_cast<double>(kAll)
                                ? kAll
                                : static_cast<std::uint64_t>(std::ceil(scaled));
            chance += setup.switchStep;
        }
        // Past the table the step count is held at its last entry, which is
        // exact only when that entry can no longer change: the chance is
        // certain by then (and so ends every run), or it never grows.
        const bool saturates = realBelow_[kTable - 1] == kAll || !(setup.switchStep > 0.0);
        applies_ = setup.drawSize >= 1 && saturates;
        n_ = setup.drawSize >= 1 ? static_cast<std::uint64_t>(setup.drawSize) : 1;
        // A drawn r gives lower case when r < bias, that is when r < lowerBelow.
        std::uint64_t lowerBelow = 0;
        if (setup.bias > 0.0) {
            lowerBelow = setup.bias >= static_cast<double>(n_)
                             ? n_
                             : static_cast<std::uint64_t>(std::ceil(setup.bias));
        }
        lowerProductBelow_ = lowerBelow << 32;

        // Everything the walk needs to know of a unit below 128, looked up
        // at once; every unit from 128 up behaves like 127, which is in no scope.
        for (char16_t c = 0; c < 128; ++c) {
            considered_[c] = IsInScope(c, setup.scope) ? 1 : 0;
            upperForm_[c] = ToUpperCase(c);
            lowerForm_[c] = ToLowerCase(c);
            fold_[c] = FoldLetter(c);
        }
    }

    [[nodiscard]] bool Applies() const { return applies_; }

    // Walks from `from` and returns where it stopped: the end, or a position
    // whose integer draw would need Lemire's rare second try, which the plain
    // walk then takes.
    std::size_t Run(char16_t* data, std::size_t from, std::size_t size, RandomState& state,
                    DefaultRandomSource& random) const {
        if (setup_.repeatRule) {
            return setup_.limit ? RunWith<true, true>(data, from, size, state, random)
                                : RunWith<true, false>(data, from, size, state, random);
        }
        return setup_.limit ? RunWith<false, true>(data, from, size, state, random)
                            : RunWith<false, false>(data, from, size, state, random);
    }

private:
    static constexpr std::uint64_t kAll = std::uint64_t{1} << 53;
    static constexpr std::size_t kTable = 64;
    static constexpr std::size_t kBatch = 512;
    static constexpr std::size_t kSkipBlock = 16;

    [[nodiscard]] bool NoneConsidered(const char16_t* units) const {
        unsigned any = 0;
        for (std::size_t k = 0; k < kSkipBlock; ++k) {
            const char16_t c = units[k];
            any |= considered_[c < 128 ? c : 127];
        }
        return any == 0;
    }

    // Every flag below is 0 or 1 and every choice a mask or a select on
    // registers: the draws and the text decide nothing by a branch. A
    // position reads the next two draws of the batch and moves on by the 0,
    // 1 or 2 it takes.
    template <bool Repeat, bool Limit>
    std::size_t RunWith(char16_t* data, std::size_t from, std::size_t size, RandomState& state,
                        DefaultRandomSource& random) const {
        using U = std::uint64_t;
        const std::int64_t runLimitLess1 = setup_.runLimitLess1;
        const U n = n_;
        const U lowerProductBelow = lowerProductBelow_;
        const U firstStepBelow = realBelow_[1];

        U batch[kBatch + 1];
        random.PeekBatch(batch, kBatch + 1);
        std::size_t used = 0;  // draws taken from the batch

        U upper = state.currentUpper ? 1 : 0;
        std::int64_t runCount = state.runCount;
        // The table entry for the next considered unit: one more step.
        U step = state.steps + 1 < kTable ? state.steps + 1 : kTable - 1;
        U stepBelow = realBelow_[step];
        char16_t previousFold = state.previousFold;

        std::size_t i = from;
        for (; i < size; ++i) {
            // A unit in no scope leaves the text and every state as they
            // are, so a block of them is passed over whole: a text of line
            // breaks, CJK or emoji then costs a look per unit, not a walk.
            if ((i & (kSkipBlock - 1)) == 0) {
                while (i + kSkipBlock <= size && NoneConsidered(data + i)) i += kSkipBlock;
                if (i == size) break;
            }
            if (used >= kBatch) {
                random.Discard(used);
                random.PeekBatch(batch, kBatch + 1);
                used = 0;
            }
            const U w0 = batch[used];
            const U w1 = batch[used + 1];
            const char16_t c = data[i];
            const std::size_t index = c < 128 ? c : 127;
            const U considered = considered_[index];
            const U keep = considered - 1;  // all ones when the unit is not considered

            U repeat = 0;
            if constexpr (Repeat) repeat = fold_[index] == previousFold ? 1 : 0;
            U limitForced = 0;
            if constexpr (Limit) {
                const U realHit = (w0 >> 11) < stepBelow ? 1 : 0;
                const U runHit = runCount >= runLimitLess1 ? 1 : 0;
                limitForced = (repeat ^ 1) & (realHit | runHit);
            }
            const U forced = repeat | limitForced;

            const U intBits = Limit ? w1 : w0;
            const U product = (intBits >> 32) * n;
            if ((considered & (forced ^ 1) & (static_cast<std::uint32_t>(product) < n ? 1 : 0)) !=
                0) {
                break;
            }
            const U drawnUpper = product >= lowerProductBelow ? 1 : 0;
            const U newUpper = (forced & (upper ^ 1)) | ((forced ^ 1) & drawnUpper);

            const U upperForm = upperForm_[index];
            const U lowerForm = lowerForm_[index];
            const U chosen = lowerForm ^ ((lowerForm ^ upperForm) & (0 - newUpper));
            data[i] = static_cast<char16_t>((c & keep) | (chosen & ~keep));

            // The draws this position took.
            U draws = (repeat ^ 1);
            if constexpr (Limit) draws += (repeat ^ 1) & (limitForced ^ 1);
            used += draws & ~keep;

            const U restart = forced | (newUpper ^ upper);
            const U nextRun = (static_cast<U>(runCount) + 1) & (restart - 1);
            runCount =
                static_cast<std::int64_t>((static_cast<U>(runCount) & keep) | (nextRun & ~keep));
            const U advanced = step + 1 < kTable ? step + 1 : kTable - 1;
            const U advancedBelow = realBelow_[advanced];
            const U forcedMask = 0 - forced;
            const U nextStep = advanced ^ ((advanced ^ 1) & forcedMask);
            const U nextBelow = advancedBelow ^ ((advancedBelow ^ firstStepBelow) & forcedMask);
            step = (step & keep) | (nextStep & ~keep);
            stepBelow = (stepBelow & keep) | (nextBelow & ~keep);
            upper = (upper & keep) | (newUpper & ~keep);
            previousFold = static_cast<char16_t>((previousFold & keep) | (fold_[index] & ~keep));
        }

        random.Discard(used);
        state.currentUpper = upper != 0;
        state.runCount = runCount;
        state.previousFold = previousFold;
        state.steps = static_cast<std::size_t>(step - 1);
        // The chance the plain walk would hold, by the same additions.
        state.switchChance = 0.0;
        for (std::size_t j = 0; j < state.steps; ++j) state.switchChance += setup_.switchStep;
        return i;
    }

    const RandomSetup& setup_;
    std::uint64_t realBelow_[kTable];
    std::uint8_t considered_[128];
    char16_t upperForm_[128];
    char16_t lowerForm_[128];
    char16_t fold_[128];
    std::uint64_t n_ = 1;
    std::uint64_t lowerProductBelow_ = 0;
    bool applies_ = false;
};

}  // namespace

// ---------------------------------------------------------------------------
// Character classes and case maps

bool IsLetter(char16_t c) { return InRange(c, u'A', 26) || InRange(c, u'a', 26); }

bool IsNumberChar(char16_t c) { return InRange(c, u'0', 10) || InRange(c, u'!', 10); }

char16_t ToUpperCase(char16_t c) {
    if (InRange(c, u'a', 26)) return static_cast<char16_t>(c - 32);
    if (InRange(c, u'0', 10)) return static_cast<char16_t>(c - 15);
    return c;
}

char16_t ToLowerCase(char16_t c) {
    if (InRange(c, u'A', 26)) return static_cast<char16_t>(c + 32);
    if (InRange(c, u'!', 10)) return static_cast<char16_t>(c + 15);
    return c;
}

bool IsInScope(char16_t c, CharScope scope) {
    switch (scope) {
        case CharScope::Letters:
            return IsLetter(c);
        case CharScope::Numbers:
            return IsNumberChar(c);
        case CharScope::Both:
            return IsLetter(c) || IsNumberChar(c);
    }
    return false;
}

std::int32_t RoundHalfEven(double x) {
    if (std::isnan(x)) return 0;
    constexpr double kMax = std::numeric_limits<std::int32_t>::max();
    constexpr double kMin = std::numeric_limits<std::int32_t>::min();
    if (x >= kMax) return std::numeric_limits<std::int32_t>::max();
    if (x <= kMin) return std::numeric_limits<std::int32_t>::min();
    // Done by hand rather than with nearbyint so that the result does not
    // depend on the floating-point rounding mode in force.
    const double floor = std::floor(x);
    const double fraction = x - floor;  // exact for |x| < 2^31
    auto result = static_cast<std::int64_t>(floor);
    if (fraction > 0.5 || (fraction == 0.5 && (result & 1) != 0)) ++result;
    if (result > std::numeric_limits<std::int32_t>::max()) {
        return std::numeric_limits<std::int32_t>::max();
    }
    return static_cast<std::int32_t>(result);
}

// ---------------------------------------------------------------------------
// The case change

namespace {

// The random mode in place, over a buffer already holding the text.
void RandomInPlace(char16_t* data, std::size_t size, const CaseChangeOptions& options,
                   RandomSource& random) {
    // Any other source gets exactly the same sequence of calls, one by one.
    const RandomSetup setup(options);
    RandomState state;
    std::size_t from = 0;
    if (auto* own = dynamic_cast<DefaultRandomSource*>(&random)) {
        const FastWalk fast(setup);
        while (fast.Applies() && from < size) {
            from = fast.Run(data, from, size, state, *own);
            if (from < size) {
                RandomWalk(data, from, from + 1, setup, state, *own);
                ++from;
            }
        }
    }
    RandomWalk(data, from, size, setup, state, random);
}

void AlternatingInto(const char16_t* in, std::size_t size, char16_t* dst, CharScope scope,
                     StartCase start) {
    const bool letters = scope == CharScope::Letters || scope == CharScope::Both;
    const bool numbers = scope == CharScope::Numbers || scope == CharScope::Both;
    // Index parity (0-based) whose positions take upper case.
    const std::size_t upperParity = start == StartCase::Lower ? 1 : 0;
    const std::uint16_t letterMask = letters ? 0xFFFF : 0;
    const std::uint16_t numberMask = numbers ? 0xFFFF : 0;
    // Branch-free 16-bit arithmetic on masks, in fixed blocks whose position
    // pattern is a constant, which the compiler turns into vector code: a unit
    // moves by 32 or 15 only if it is a letter or number character in scope
    // whose form differs from the one its position asks for.
    constexpr std::size_t kBlock = 16;
    std::uint16_t upPattern[kBlock];
    for (std::size_t k = 0; k < kBlock; ++k) upPattern[k] = (k & 1) == upperParity ? 0xFFFF : 0;
    auto convert = [&](std::uint16_t c, std::uint16_t up) {
        const std::uint16_t down = static_cast<std::uint16_t>(~up);
        const std::uint16_t lowerLetter = static_cast<std::uint16_t>(c - u'a') < 26 ? 0xFFFF : 0;
        const std::uint16_t upperLetter = static_cast<std::uint16_t>(c - u'A') < 26 ? 0xFFFF : 0;
        const std::uint16_t digit = static_cast<std::uint16_t>(c - u'0') < 10 ? 0xFFFF : 0;
        const std::uint16_t symbol = static_cast<std::uint16_t>(c - u'!') < 10 ? 0xFFFF : 0;
        const auto add = static_cast<std::uint16_t>((up & symbol & numberMask & 15) |
                                                    (down & upperLetter & letterMask & 32));
        const auto sub = static_cast<std::uint16_t>((up & lowerLetter & letterMask & 32) |
                                                    (down & digit & numberMask & 15));
        return static_cast<char16_t>(c + add - sub);
    };
    std::size_t i = 0;
    for (; i + kBlock <= size; i += kBlock) {
        for (std::size_t k = 0; k < kBlock; ++k) dst[i + k] = convert(in[i + k], upPattern[k]);
    }
    for (; i < size; ++i) dst[i] = convert(in[i], upPattern[i % kBlock]);
}

}  // namespace

void ChangeCaseInto(std::u16string_view text, char16_t* out, const CaseChangeOptions& options,
                    RandomSource& random) {
    StartCase resolved = options.Start == StartCase::Lower ? StartCase::Lower : StartCase::Upper;
    if (options.Start == StartCase::RandomCase) {
        resolved = random.NextInt(100) < 50 ? StartCase::Lower : StartCase::Upper;
    }
    if (options.Mode == ChangeMode::Random) {
        if (out != text.data() && !text.empty()) {
            std::memmove(out, text.data(), text.size() * sizeof(char16_t));
        }
        RandomInPlace(out, text.size(), options, random);
    } else {
        AlternatingInto(text.data(), text.size(), out, options.Scope, resolved);
    }
}

Text ChangeCase(const Text& text, const CaseChangeOptions& options, RandomSource& random) {
    Text out(text);
    ChangeCaseInto(out, out.data(), options, random);
    return out;
}

Text AlternatingCaseChange(const Text& text, CharScope scope, StartCase start) {
    Text out(text.size(), u'\0');
    AlternatingInto(text.data(), text.size(), out.data(), scope, start);
    return out;
}

}  // namespace engine
