#include "engine/Engine.h"

#include <chrono>
#include <cmath>
#include <limits>
#include <utility>

namespace engine {

namespace {

constexpr char16_t kCR = 13;
constexpr char16_t kLF = 10;

constexpr bool InRange(char16_t c, char16_t first, char16_t count) {
    return static_cast<char16_t>(c - first) < count;
}

constexpr bool IsHighSurrogate(char16_t c) { return (c & 0xFC00) == 0xD800; }
constexpr bool IsLowSurrogate(char16_t c) { return (c & 0xFC00) == 0xDC00; }

// Folding only A-Z is what makes "a" and "A" a repeat while a digit and its
// symbol stay different characters.
constexpr char16_t FoldLetter(char16_t c) {
    return InRange(c, u'A', 26) ? static_cast<char16_t>(c + 32) : c;
}

constexpr std::uint64_t Mix64(std::uint64_t z) {
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

// 1 / MaxSameCase, kept free of a division by zero: a run limit of 0 forces
// every character anyway, so an infinite step changes nothing but stays defined.
double SwitchStepFor(float maxSameCase) {
    if (maxSameCase == 0.0F) return std::numeric_limits<double>::infinity();
    return 1.0 / static_cast<double>(maxSameCase);
}

template <class Source>
Text RandomCaseChangeWith(const Text& text, const CaseChangeOptions& options, Source& random) {
    Text out(text);

    const CharScope scope = options.Scope;
    const bool biasAtEnd =
        options.BiasValue == options.BiasMin || options.BiasValue == options.BiasMax;
    const bool repeatRule = options.PreventRepeats && !biasAtEnd;
    const bool limit = options.LimitSameCase;
    // 64-bit so that neither RunLimit - 1 nor a run on a huge text can overflow.
    const std::int64_t runLimitLess1 =
        static_cast<std::int64_t>(RoundHalfEven(static_cast<double>(options.MaxSameCase))) - 1;
    const double switchStep =
        options.ProbabilityIncreases ? SwitchStepFor(options.MaxSameCase) : 0.0;
    const std::int32_t drawSize = RoundHalfEven(static_cast<double>(options.BiasMax));
    const double bias = static_cast<double>(options.BiasValue);

    bool currentUpper = false;
    std::int64_t runCount = 0;
    double switchChance = 0.0;
    char16_t previous = 127;

    char16_t* const data = out.data();
    const std::size_t size = out.size();
    for (std::size_t i = 0; i < size; ++i) {
        const char16_t c = data[i];
        if (!IsInScope(c, scope)) continue;

        switchChance += switchStep;

        bool forced = false;
        if (repeatRule && FoldLetter(c) == FoldLetter(previous)) {
            forced = true;
        } else if (limit) {
            const double x = random.NextReal();
            forced = x < switchChance || runCount >= runLimitLess1;
        }
        previous = c;

        if (forced) {
            data[i] = currentUpper ? ToLowerCase(c) : ToUpperCase(c);
            currentUpper = !currentUpper;
            runCount = 0;
            switchChance = 0.0;
            continue;
        }

        const std::int32_t r = random.NextInt(drawSize);
        const bool upper = !(static_cast<double>(r) < bias);
        data[i] = upper ? ToUpperCase(c) : ToLowerCase(c);
        if (upper == currentUpper) {
            ++runCount;
        } else {
            currentUpper = upper;
            runCount = 0;
        }
    }
    return out;
}

}  // namespace

// ---------------------------------------------------------------------------
// Random source

DefaultRandomSource::DefaultRandomSource(std::uint64_t seed) : state_(seed) {}

std::uint64_t DefaultRandomSource::NextBits() {
    state_ += 0x9E3779B97F4A7C15ULL;
    return Mix64(state_);
}

std::int32_t DefaultRandomSource::NextInt(std::int32_t n) {
    if (n <= 0) return 0;
    // Lemire's multiply-and-reject: exactly uniform, and the rejection branch
    // is taken with a chance of at most n / 2^32.
    const auto bound = static_cast<std::uint32_t>(n);
    auto product = static_cast<std::uint64_t>(static_cast<std::uint32_t>(NextBits() >> 32)) * bound;
    if (static_cast<std::uint32_t>(product) < bound) {
        const std::uint32_t threshold = (0U - bound) % bound;
        while (static_cast<std::uint32_t>(product) < threshold) {
            product =
                static_cast<std::uint64_t>(static_cast<std::uint32_t>(NextBits() >> 32)) * bound;
        }
    }
    return static_cast<std::int32_t>(product >> 32);
}

double DefaultRandomSource::NextReal() {
    return static_cast<double>(NextBits() >> 11) * 0x1.0p-53;
}

std::uint64_t ClockSeed() {
    const auto wall = static_cast<std::uint64_t>(
        std::chrono::system_clock::now().time_since_epoch().count());
    const auto mono = static_cast<std::uint64_t>(
        std::chrono::steady_clock::now().time_since_epoch().count());
    return Mix64(wall ^ Mix64(mono));
}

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

Text ChangeCase(const Text& text, const CaseChangeOptions& options, RandomSource& random) {
    StartCase resolved = options.Start == StartCase::Lower ? StartCase::Lower : StartCase::Upper;
    if (options.Start == StartCase::RandomCase) {
        resolved = random.NextInt(100) < 50 ? StartCase::Lower : StartCase::Upper;
    }
    if (options.Mode == ChangeMode::Random) return RandomCaseChange(text, options, random);
    return AlternatingCaseChange(text, options.Scope, resolved);
}

Text RandomCaseChange(const Text& text, const CaseChangeOptions& options, RandomSource& random) {
    // The program's own source is final, so this path lets the compiler inline
    // its draws; any other source gets exactly the same sequence of calls.
    if (auto* own = dynamic_cast<DefaultRandomSource*>(&random)) {
        return RandomCaseChangeWith(text, options, *own);
    }
    return RandomCaseChangeWith(text, options, random);
}

Text AlternatingCaseChange(const Text& text, CharScope scope, StartCase start) {
    const bool letters = scope == CharScope::Letters || scope == CharScope::Both;
    const bool numbers = scope == CharScope::Numbers || scope == CharScope::Both;
    // Index parity (0-based) whose positions take upper case.
    const std::size_t upperParity = start == StartCase::Lower ? 1 : 0;

    Text out(text.size(), u'\0');
    const char16_t* in = text.data();
    char16_t* dst = out.data();
    const std::size_t size = text.size();
    // Branch-free per unit so the compiler can vectorise the loop: a unit gets
    // a delta of 0 unless it is a letter or number character in scope whose
    // form differs from the one its position asks for.
    for (std::size_t i = 0; i < size; ++i) {
        const char16_t c = in[i];
        const bool up = (i & 1) == upperParity;
        int delta = 0;
        if (letters) {
            delta += (up && InRange(c, u'a', 26)) ? -32 : 0;
            delta += (!up && InRange(c, u'A', 26)) ? 32 : 0;
        }
        if (numbers) {
            delta += (up && InRange(c, u'!', 10)) ? 15 : 0;
            delta += (!up && InRange(c, u'0', 10)) ? -15 : 0;
        }
        dst[i] = static_cast<char16_t>(c + delta);
    }
    return out;
}

Text ReverseText(const Text& text) {
    const std::size_t size = text.size();
    Text out(size, u'\0');
    const char16_t* in = text.data();
    char16_t* dst = out.data();
    for (std::size_t i = 0; i < size; ++i) dst[size - 1 - i] = in[i];

    // A pair in the input now stands as LF CR or low-high in the output. Such
    // adjacent units can only come from a pair (a CR's partner is the unit
    // after it, an LF's the unit before it, likewise for surrogates), so
    // swapping each of them back restores exactly the input's pairs.
    if (size < 2) return out;
    for (std::size_t j = 0; j + 1 < size; ++j) {
        const char16_t c = dst[j];
        if ((c == kLF && dst[j + 1] == kCR) || (IsLowSurrogate(c) && IsHighSurrogate(dst[j + 1]))) {
            dst[j] = dst[j + 1];
            dst[j + 1] = c;
            ++j;
        }
    }
    return out;
}

void SavedText::Save(Text text) {
    text_ = std::move(text);
    saved_ = true;
}

}  // namespace engine
