// Reverse on texts drawn from code points of every Grapheme_Cluster_Break
// class, with lone surrogates, lone CR and LF among them, or on raw units:
// the units are kept, reversing twice gives back the text unit for unit, the
// window's paths (into a buffer, in place) write the same, and the three ways of finding clusters
// agree.
#include "engine/Engine.h"
#include "unicode/Grapheme.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// A few of every class, and emoji; written as UTF-16 units so lone
// surrogates can be among them.
const std::u16string_view kPool[] = {
    // Other, and unassigned
    u"a", u" ", u"\u00E9", u"\u0378", u"\uFFFF", u"\u0915", u"\u0937",
    // CR, LF, Control
    u"\r", u"\n", u"\u0001", u"\u00AD", u"\u2028", std::u16string_view(u"\0", 1),
    // Extend (a virama, a variation selector, a skin tone, a tag, ZWNJ)
    u"\u0301", u"\u0308", u"\u094D", u"\uFE0F", u"\U0001F3FD", u"\U000E0020", u"\u200C",
    // ZWJ
    u"\u200D",
    // Regional indicators
    u"\U0001F1E6", u"\U0001F1E7", u"\U0001F1FF",
    // Prepend, SpacingMark
    u"\u0600", u"\U000110BD", u"\u0D4E", u"\u0903", u"\u093F", u"\u0E33",
    // Hangul L, V, T, LV, LVT
    u"\u1100", u"\uA960", u"\u1161", u"\u1160", u"\u11A8", u"\uAC00", u"\uAC01",
    // Extended_Pictographic
    u"\u00A9", u"\u2764", u"\u231A", u"\U0001F600", u"\U0001F468", u"\U0001F469", u"\U0001F44D",
    // Lone surrogates, high and low
    u"\xD800", u"\xDBFF", u"\xD83D", u"\xDC00", u"\xDFFF", u"\xDE00"};

void Check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    engine::Text text;
    if ((data[0] & 1) == 0) {
        // One pool entry per byte.
        for (std::size_t i = 1; i < size; ++i) text += kPool[data[i] % std::size(kPool)];
    } else {
        // Raw units, two bytes each.
        text.resize((size - 1) / 2);
        if (!text.empty()) std::memcpy(text.data(), data + 1, text.size() * 2);
    }

    const engine::Text once = engine::ReverseText(text);
    Check(once.size() == text.size());
    Check(engine::ReverseText(once) == text);
    engine::Text sortedText = text;
    engine::Text sortedOnce = once;
    std::sort(sortedText.begin(), sortedText.end());
    std::sort(sortedOnce.begin(), sortedOnce.end());
    Check(sortedOnce == sortedText);
    Check(!engine::ReverseWouldChange(text) || once != text);

    // The window's path, into a buffer of exactly the text's size.
    std::vector<char16_t> buffer(text.size());
    engine::ReverseTextInto(text, buffer.data());
    Check(std::equal(buffer.begin(), buffer.end(), once.begin(), once.end()));
    // And in place, in the text's own buffer.
    std::copy(text.begin(), text.end(), buffer.begin());
    engine::ReverseTextInto(std::u16string_view(buffer.data(), buffer.size()), buffer.data());
    Check(std::equal(buffer.begin(), buffer.end(), once.begin(), once.end()));

    const std::vector<std::size_t> bounds = unicode::GraphemeBoundaries(text);
    std::size_t k = 0;
    for (std::size_t at = 0;; at = unicode::NextGraphemeBoundary(text, at)) {
        Check(k < bounds.size() && bounds[k] == at);
        ++k;
        if (at == text.size()) break;
    }
    Check(k == bounds.size());
    for (std::size_t j = bounds.size() - 1; j > 0; --j) {
        Check(unicode::PreviousGraphemeBoundary(text, bounds[j]) == bounds[j - 1]);
    }
    return 0;
}
