// Feeds arbitrary option records and texts to the engine and checks what must
// hold for every input: lengths kept, units out of scope untouched, in-scope
// units only ever mapped to one of their two cases, the alternating mode
// repeatable, and reversal undone by itself.
#include "engine/Engine.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Takes bytes off the front of the input; runs dry into zeros.
class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    template <class T>
    T Take() {
        T value{};
        const std::size_t n = size_ < sizeof(T) ? size_ : sizeof(T);
        std::memcpy(&value, data_, n);
        data_ += n;
        size_ -= n;
        return value;
    }
    engine::Text Rest() {
        engine::Text text(size_ / 2, u'\0');
        if (!text.empty()) std::memcpy(text.data(), data_, text.size() * 2);
        return text;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
};

// Wraps the program's generator behind the virtual interface, which sends the
// engine down its generic path; both paths must agree draw for draw.
class Forwarding final : public engine::RandomSource {
public:
    explicit Forwarding(std::uint64_t seed) : inner_(seed) {}
    std::int32_t NextInt(std::int32_t n) override { return inner_.NextInt(n); }
    double NextReal() override { return inner_.NextReal(); }

private:
    engine::DefaultRandomSource inner_;
};

void Check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Reader in(data, size);
    const auto scopeByte = in.Take<std::uint8_t>();
    const auto modeByte = in.Take<std::uint8_t>();
    const auto startByte = in.Take<std::uint8_t>();
    const auto flags = in.Take<std::uint8_t>();
    engine::CaseChangeOptions options{};
    options.Scope = static_cast<engine::CharScope>(scopeByte % 4);  // 3 is no scope at all
    options.Mode = static_cast<engine::ChangeMode>(modeByte % 3);
    options.Start = static_cast<engine::StartCase>(startByte % 4);
    options.PreventRepeats = (flags & 1) != 0;
    options.LimitSameCase = (flags & 2) != 0;
    options.ProbabilityIncreases = (flags & 4) != 0;
    // Raw bit patterns, so NaNs, infinities and denormals all turn up.
    options.BiasValue = in.Take<float>();
    options.BiasMin = in.Take<float>();
    options.BiasMax = in.Take<float>();
    options.MaxSameCase = in.Take<float>();
    if ((flags & 8) != 0) {  // and half the time the window's own ranges
        options.BiasMin = 0.0F;
        options.BiasMax = 100.0F;
        options.MaxSameCase = static_cast<float>(1 + (flags >> 4) % 10);
    }
    const auto seed = in.Take<std::uint64_t>();
    const engine::Text text = in.Rest();

    engine::DefaultRandomSource own(seed);
    Forwarding generic(seed);
    const engine::Text changed = engine::ChangeCase(text, options, own);
    Check(changed == engine::ChangeCase(text, options, generic));
    Check(changed.size() == text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (engine::IsInScope(c, options.Scope)) {
            Check(changed[i] == engine::ToUpperCase(c) || changed[i] == engine::ToLowerCase(c));
        } else {
            Check(changed[i] == c);
        }
    }
    Check(own.NextInt(1 << 30) == generic.NextInt(1 << 30));
    // The window's path: written into a buffer of its own, exactly sized, so
    // that the sanitizer sees any unit written past the end.
    {
        engine::DefaultRandomSource again(seed);
        std::vector<char16_t> buffer(text.size());
        engine::ChangeCaseInto(text, buffer.data(), options, again);
        Check(engine::Text(buffer.begin(), buffer.end()) == changed);
        engine::ReverseTextInto(text, buffer.data());
        Check(engine::Text(buffer.begin(), buffer.end()) == engine::ReverseText(text));
    }

    for (auto start : {engine::StartCase::Upper, engine::StartCase::Lower}) {
        const engine::Text first = engine::AlternatingCaseChange(text, options.Scope, start);
        Check(first.size() == text.size());
        Check(first == engine::AlternatingCaseChange(text, options.Scope, start));
        // Applying it to its own result changes nothing more.
        Check(first == engine::AlternatingCaseChange(first, options.Scope, start));
    }

    const engine::Text reversed = engine::ReverseText(text);
    Check(reversed.size() == text.size());
    Check(engine::ReverseText(reversed) == text);
    return 0;
}
