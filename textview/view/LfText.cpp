#include "textview/view/LfText.h"

#include <algorithm>

namespace textview {

// Other programs here expect LF alone (Qt on Windows turns LF back into
// CR LF on the clipboard by itself).
QString WithLfLineBreaks(std::u16string_view text) {
    const char16_t* units = text.data();
    const std::size_t count = text.size();
    std::size_t pairs = 0;
    for (std::size_t i = 0; i + 1 < count; ++i) {
        pairs += static_cast<std::size_t>(units[i] == u'\r' && units[i + 1] == u'\n');
    }
    if (pairs == 0 && (count == 0 || units[count - 1] != u'\r')) {
        return QString(reinterpret_cast<const QChar*>(units), static_cast<qsizetype>(count));
    }
    QString out(static_cast<qsizetype>(count - pairs), Qt::Uninitialized);
    auto* dst = reinterpret_cast<char16_t*>(out.data());
    for (std::size_t i = 0; i < count; ++i) {
        const char16_t unit = units[i];
        if (unit != u'\r') {
            *dst++ = unit;
        } else if (i + 1 == count || units[i + 1] != u'\n') {
            *dst++ = u'\n';
        }
    }
    return out;
}

QString LfSlice(const textmodel::TextModel& text, std::size_t start, std::size_t end) {
    if (start >= end) return {};
    const textmodel::Units units = text.Substr(start, end - start);
    return WithLfLineBreaks(units);
}

std::size_t LfLength(const textmodel::TextModel& text) {
    return text.Size() - (text.LineCount() - 1);
}

std::size_t ToLfOffset(const textmodel::TextModel& text, std::size_t unit) {
    unit = text.Valid(std::min(unit, text.Size()));
    // Each break before the unit's line is one unit shorter.
    return unit - text.LineOf(unit);
}

std::size_t FromLfOffset(const textmodel::TextModel& text, std::size_t offset) {
    offset = std::min(offset, LfLength(text));
    // Line L starts at offset LineStart(L) - L; the line of `offset` taken
    // as a unit position is at or before the one sought.
    std::size_t lo = text.LineOf(offset);
    std::size_t hi = text.LineCount() - 1;
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo + 1) / 2;
        if (text.LineStart(mid) - mid <= offset) {
            lo = mid;
        } else {
            hi = mid - 1;
        }
    }
    return text.LineStart(lo) + (offset - (text.LineStart(lo) - lo));
}

}  // namespace textview
