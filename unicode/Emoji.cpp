#include "unicode/Emoji.h"

#include "unicode/GraphemeProperty.h"

namespace unicode {

using namespace rules;

namespace {

constexpr char32_t kTextStyle = 0xFE0E;
constexpr char32_t kEmojiStyle = 0xFE0F;
constexpr char32_t kKeycap = 0x20E3;
// Every emoji cluster holds a unit from here on: a keycap's base is ASCII,
// its U+20E3 is not.
constexpr char16_t kFirstEmojiUnit = 0x00A9;

constexpr bool IsKeycapBase(char32_t c) {
    return (c >= U'0' && c <= U'9') || c == U'#' || c == U'*';
}
constexpr bool IsSkinTone(char32_t c) { return c >= 0x1F3FB && c <= 0x1F3FF; }

// What decides how one cluster is shown.
struct EmojiTraits {
    char32_t base = 0;
    std::uint8_t baseProperty = 0;
    char32_t second = 0;  // the code point after the base, 0 if none
    bool skinTone = false;
    bool joined = false;  // a pictograph after the base: only ZWJ joins one
    bool keycap = false;

    void Take(char32_t c, std::uint8_t property, bool first) {
        if (first) {
            base = c;
            baseProperty = property;
            return;
        }
        if (second == 0) second = c;
        skinTone = skinTone || IsSkinTone(c);
        joined = joined || (property & kPictographic) != 0;
        keycap = keycap || c == kKeycap;
    }

    [[nodiscard]] bool ShownAsEmoji() const {
        if (second == kTextStyle) return false;
        if (IsKeycapBase(base)) return keycap;
        if ((baseProperty & kEmojiPresentation) != 0) return true;
        return (baseProperty & kPictographic) != 0 && (second == kEmojiStyle || skinTone || joined);
    }
};

}  // namespace

std::vector<UnitSpan> EmojiClusters(std::u16string_view units) {
    std::vector<UnitSpan> out;
    const char16_t* s = units.data();
    const std::size_t size = units.size();
    std::size_t at = 0;
    while (at < size) {
        // A unit below U+00A9 followed by another is a cluster of its own,
        // or CR LF; no emoji either way.
        while (at + 1 < size && s[at] < kFirstEmojiUnit && s[at + 1] < kFirstEmojiUnit) ++at;
        if (at + 1 == size && s[at] < kFirstEmojiUnit) break;
        const std::size_t start = at;
        ClusterState state;
        EmojiTraits traits;
        while (at < size) {
            const CodePoint cp = DecodeAt(s, at, size);
            if (state.Take(cp.property) && at != start) break;
            const char32_t c = cp.length == 1 ? char32_t{s[at]}
                                              : 0x10000 + ((char32_t{s[at]} - 0xD800) << 10) +
                                                    (char32_t{s[at + 1]} - 0xDC00);
            traits.Take(c, cp.property, at == start);
            at += cp.length;
        }
        if (traits.ShownAsEmoji()) out.push_back({start, at});
    }
    return out;
}

}  // namespace unicode
