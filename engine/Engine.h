#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace engine {

// UTF-16 code units. The engine never normalises and never consults a locale,
// and every function below keeps the length of its input. The case change
// maps unit to unit and never joins surrogate pairs; Reverse moves whole
// grapheme clusters (unicode/Grapheme.h).
using Text = std::u16string;

enum class CharScope { Letters, Numbers, Both };
enum class ChangeMode { Random, Alternating };
enum class StartCase { Lower, Upper, RandomCase };

// The option values of one case change; the window fills a fresh record for
// every command. Kept an aggregate so callers can brace-initialise it.
struct CaseChangeOptions {
    CharScope Scope;
    ChangeMode Mode;
    StartCase Start;
    bool PreventRepeats;
    bool LimitSameCase;
    bool ProbabilityIncreases;
    float BiasValue;
    float BiasMin;
    float BiasMax;
    float MaxSameCase;
};

class RandomSource {
public:
    virtual ~RandomSource() = default;
    virtual std::int32_t NextInt(std::int32_t n) = 0;  // uniform 0..n-1; 0 when n <= 0
    virtual double NextReal() = 0;                     // uniform in [0, 1)
};

// The program's one generator. A counter hashed by the SplitMix64 finaliser:
// one 64-bit state shared by both draws, statistically sound for this use and
// cheap enough that the random mode stays close to the speed of a plain copy.
class DefaultRandomSource final : public RandomSource {
public:
    explicit DefaultRandomSource(std::uint64_t seed);
    std::int32_t NextInt(std::int32_t n) override;
    double NextReal() override;

    // The next raw 64-bit output; NextInt and NextReal are built on it.
    std::uint64_t NextBits();
    // The next `count` raw outputs, without drawing them, and skipping draws:
    // what lets the engine generate draws in batches.
    void PeekBatch(std::uint64_t* out, std::size_t count) const noexcept;
    void Discard(std::uint64_t draws) noexcept;

private:
    std::uint64_t state_;
};

std::uint64_t ClockSeed();  // a seed read from a clock

bool IsLetter(char16_t c);
bool IsNumberChar(char16_t c);
char16_t ToUpperCase(char16_t c);
char16_t ToLowerCase(char16_t c);
bool IsInScope(char16_t c, CharScope scope);

// Nearest integer, ties to the even neighbour. Saturates to the int32 range;
// NaN gives 0.
std::int32_t RoundHalfEven(double x);

Text ChangeCase(const Text& text, const CaseChangeOptions& options, RandomSource& random);
Text AlternatingCaseChange(const Text& text, CharScope scope, StartCase start);

// Back to front by grapheme clusters, each kept whole; reversing again gives
// every text back unit for unit (how, where clusters would not: docs/reverse.md).
Text ReverseText(const Text& text);
// True only when ReverseText(text) surely differs from the text, which it
// tells without making the result: by the text's first and last clusters,
// walking at most the last few thousand units of a text with plain runs in
// it. False for a text that reverses into itself, and for a few others.
[[nodiscard]] bool ReverseWouldChange(std::u16string_view text) noexcept;

// The same results into a caller's buffer of text.size() units, so that a big
// text is not copied again: `out` may be the text's own; no other may overlap it.
void ChangeCaseInto(std::u16string_view text, char16_t* out, const CaseChangeOptions& options,
                    RandomSource& random);
void ReverseTextInto(std::u16string_view text, char16_t* out);

// Unwumble's one-level restore buffer, written only by Wumble. It shares its
// owner's never-changed buffer, so saving and restoring a big text copy nothing.
class SavedText {
public:
    void Save(std::shared_ptr<const Text> text);
    [[nodiscard]] bool HasSaved() const noexcept { return saved_; }
    [[nodiscard]] const Text& Get() const noexcept;
    [[nodiscard]] std::shared_ptr<const Text> Share() const noexcept { return text_; }

private:
    std::shared_ptr<const Text> text_;
    bool saved_ = false;
};

}  // namespace engine
