/*
 * Finds grapheme cluster boundaries in UTF-16 text in two ways that share one pair-rule table. The
 * single-position test decodes the code points on both sides and looks further back only when the
 * table's answer depends on it; the caret steps call it repeatedly. The full listing instead runs
 * forward once, with ClusterState carrying that context.
 */
#include "unicode/Grapheme.h"

#include "unicode/GraphemeProperty.h"

namespace unicode {

using namespace rules;

const char* GraphemeUnicodeVersion() noexcept { return grapheme_table::kUnicodeVersion; }

bool IsGraphemeBoundary(std::u16string_view text, std::size_t pos) noexcept {
    const char16_t* s = text.data();
    const std::size_t size = text.size();
    if (pos == 0 || pos >= size) return true;
    // Without this check the low half would decode as a lone surrogate, a Control, and so break
    // from its own high half.
    if (IsLowSurrogate(s[pos]) && IsHighSurrogate(s[pos - 1])) return false;  // inside a pair

    const std::size_t prevStart = StartBefore(s, pos);
    const CodePoint prev = DecodeAt(s, prevStart, size);
    const CodePoint next = DecodeAt(s, pos, size);
    const std::uint8_t prevClass = prev.property & kClassMask;
    switch (kPairRules[prevClass][next.property & kClassMask]) {
        case kBreak:
            return true;
        case kJoin:
            return false;
        // With three indicators in a row, offset 4 has two behind it, so it is a boundary; offset
        // 2 has one, so it is not.
        case kJoinIfOddRegional: {
            // Joined when the indicators running back from here are odd in number.
            std::size_t count = 0;
            std::size_t at = pos;
            while (at > 0) {
                const std::size_t start = StartBefore(s, at);
                if ((DecodeAt(s, start, size).property & kClassMask) != kRegional) break;
                ++count;
                at = start;
            }
            return count % 2 == 0;
        }
        case kJoinIfEmojiZwj: {
            // The table sees classes only, so it gives this rule for a ZWJ before a non-pictograph
            // too.
            if ((next.property & kPictographic) == 0) return true;
            // Extended_Pictographic Extend* before the ZWJ.
            std::size_t at = prevStart;
            while (at > 0) {
                const std::size_t start = StartBefore(s, at);
                const std::uint8_t property = DecodeAt(s, start, size).property;
                if ((property & kPictographic) != 0) return false;
                if ((property & kClassMask) != kExtend) return true;
                at = start;
            }
            return true;
        }
        default:
            return true;
    }
}

std::size_t NextGraphemeBoundary(std::u16string_view text, std::size_t pos) noexcept {
    const std::size_t size = text.size();
    if (pos >= size) return size;
    // Steps by whole code points, so a pair is never split unless `pos` starts inside one.
    std::size_t at = pos + DecodeAt(text.data(), pos, size).length;
    while (at < size && !IsGraphemeBoundary(text, at)) at += DecodeAt(text.data(), at, size).length;
    return at;
}

std::size_t PreviousGraphemeBoundary(std::u16string_view text, std::size_t pos) noexcept {
    std::size_t at = std::min(pos, text.size());
    while (at > 0) {
        at = StartBefore(text.data(), at);
        if (IsGraphemeBoundary(text, at)) return at;
    }
    return 0;
}

std::vector<std::size_t> GraphemeBoundaries(std::u16string_view text) {
    std::vector<std::size_t> out;
    ClusterState state;
    const std::size_t size = text.size();
    std::size_t at = 0;
    while (at < size) {
        const CodePoint cp = DecodeAt(text.data(), at, size);
        // The first Take starts from kStart and always breaks, which records 0; empty text skips
        // the loop and yields a single 0.
        if (state.Take(cp.property)) out.push_back(at);
        at += cp.length;
    }
    out.push_back(size);
    return out;
}

}  // namespace unicode
