#include "textmodel/LineBreaks.h"

#include <algorithm>

namespace textmodel {

namespace {

constexpr char16_t kCR = u'\r';
constexpr char16_t kLF = u'\n';

// Writes the text box's form of `in` to `out` and returns how many units it
// wrote. A lone break at the very end is dropped from a whole text and made a
// CR LF in an insert. `out` may be `in` itself when the text has no lone break
// but at its very end: then every unit is written at or before the place it
// was read from.
std::size_t WriteNormal(const char16_t* in, std::size_t n, bool insert, char16_t* out) noexcept {
    char16_t* o = out;
    std::size_t i = 0;
    while (i < n) {
        const char16_t c = in[i];
        if (c > kCR || (c != 0 && c != kLF && c != kCR)) {
            *o++ = c;
            ++i;
            continue;
        }
        if (c == 0) {
            ++i;
            continue;
        }
        // NUL goes before anything else, so CR NUL LF is still one break.
        std::size_t next = i + 1;
        while (next < n && in[next] == 0) ++next;
        const bool pair = c == kCR && next < n && in[next] == kLF;
        if (!pair && next == n && !insert) break;
        o[0] = kCR;
        o[1] = kLF;
        o += 2;
        i = pair ? next + 1 : next;
    }
    return static_cast<std::size_t>(o - out);
}

// Whether a whole text has a lone CR or LF anywhere but at its very end,
// i.e. whether its form needs more room than it has.
bool HasInnerLoneBreak(std::u16string_view text) noexcept {
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n; ++i) {
        const char16_t c = text[i];
        if (c != kCR && c != kLF) continue;
        std::size_t next = i + 1;
        while (next < n && text[next] == 0) ++next;
        if (c == kCR && next < n && text[next] == kLF) {
            i = next;
            continue;
        }
        if (next < n) return true;
        i = next;
    }
    return false;
}

Units NormalisedImpl(std::u16string_view text, bool insert) {
    // Room for every break made a CR LF; a pass that the compiler vectorises
    // is cheaper than growing the string unit by unit.
    std::size_t room = 0;
    for (const char16_t c : text) room += std::size_t{c != 0} + std::size_t{c == kCR || c == kLF};
    Units out;
    out.reserve(WithRoomToType(room));
    out.resize(room);
    out.resize(WriteNormal(text.data(), text.size(), insert, out.data()));
    return out;
}

}  // namespace

std::size_t WithRoomToType(std::size_t units) noexcept {
    return units + std::min<std::size_t>(units / 32, std::size_t{1} << 20) + 64;
}

bool IsNormal(std::u16string_view text) noexcept {
    const char16_t* units = text.data();
    const std::size_t size = text.size();
    if (size == 0) return true;
    if (units[0] == kLF || units[size - 1] == kCR) return false;
    // Each unit is judged with the one after it, without a branch, so that
    // the compiler makes vector compares of the loop; a CR and an LF are in
    // order exactly when each stands where the other says it must. Blocks let
    // a text that is not normal stop early.
    constexpr std::size_t kBlock = 4096;
    for (std::size_t start = 0; start + 1 < size; start += kBlock) {
        const std::size_t end = std::min(size - 1, start + kBlock);
        unsigned bad = 0;
        for (std::size_t i = start; i < end; ++i) {
            const char16_t c = units[i];
            bad |= unsigned{c == 0} | (unsigned{c == kCR} ^ unsigned{units[i + 1] == kLF});
        }
        if (bad != 0) return false;
    }
    return units[size - 1] != 0;
}

Units Normalised(std::u16string_view text) {
    if (IsNormal(text)) return Units(text);
    return NormalisedImpl(text, false);
}

void Normalise(Units& text) {
    if (IsNormal(text)) return;
    if (HasInnerLoneBreak(text)) {
        text = NormalisedImpl(text, false);
        return;
    }
    // Only drops: every unit moves back or stays, so one pass in place.
    text.resize(WriteNormal(text.data(), text.size(), false, text.data()));
}

Units NormalisedInsert(std::u16string_view text) {
    if (IsNormal(text)) return Units(text);
    return NormalisedImpl(text, true);
}

}  // namespace textmodel
