#include "textview/edit/Boundaries.h"

#include <QChar>
#include <QString>
#include <QTextBoundaryFinder>

#include "textmodel/ClusterSlices.h"
#include "textmodel/WhiteSpace.h"
#include "unicode/Flags.h"
#include "unicode/Grapheme.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

namespace textedit {

namespace {

using unicode::IsHighSurrogate;
using unicode::IsLowSurrogate;
// QChar::isSpace's set, without its table lookup for the letters of other
// scripts, and the very set that ends a typing group.
using textmodel::IsSpace;

// Punctuation that Ctrl+arrows step over as a word of its own, as Qt's own
// text boxes do.
constexpr bool IsWordSeparator(char16_t c) {
    switch (c) {
        case u'.':
        case u',':
        case u'?':
        case u'!':
        case u'@':
        case u'#':
        case u'$':
        case u':':
        case u';':
        case u'-':
        case u'<':
        case u'>':
        case u'[':
        case u']':
        case u'(':
        case u')':
        case u'{':
        case u'}':
        case u'=':
        case u'/':
        case u'+':
        case u'%':
        case u'&':
        case u'^':
        case u'*':
        case u'\'':
        case u'"':
        case u'`':
        case u'~':
        case u'|':
        case u'\\':
            return true;
        default:
            return false;
    }
}

QString Slice(const TextModel& text, std::size_t from, std::size_t to) {
    QString out(static_cast<qsizetype>(to - from), Qt::Uninitialized);
    text.CopyOut(from, to - from, reinterpret_cast<char16_t*>(out.data()));
    return out;
}

// The line (paragraph) holding a place, without its break.
Span LineOf(const TextModel& text, std::size_t pos) {
    const std::size_t line = text.LineOf(pos);
    return {text.LineStart(line), text.LineEnd(line)};
}

// The grapheme cluster holding `at` in a window (at < window.size()), by
// the engine's segmentation, which follows Unicode's own test file to the
// letter; Qt's finder can put a boundary between the halves of a surrogate
// pair (a skin tone after a Devanagari letter), where the caret must never
// stop.
std::pair<qsizetype, qsizetype> ClusterIn(const QString& window, qsizetype at) {
    const std::u16string_view units(reinterpret_cast<const char16_t*>(window.utf16()),
                                    static_cast<std::size_t>(window.size()));
    const auto place = static_cast<std::size_t>(at);
    const std::size_t start = unicode::IsGraphemeBoundary(units, place)
                                  ? place
                                  : unicode::PreviousGraphemeBoundary(units, place);
    return {static_cast<qsizetype>(start),
            static_cast<qsizetype>(unicode::NextGraphemeBoundary(units, place))};
}

// Where a window reaching back to `from` may start so that the regional
// indicators in it pair up as they do in the whole line: a window pairs them
// from its own start, so one that starts after an odd number of them in a
// run starts one indicator on. Costs the run's length before `from`.
std::size_t PairedStart(const TextModel& text, std::size_t from, std::size_t lineStart,
                        std::size_t lineEnd) {
    if (from + 2 > lineEnd || !unicode::IsRegionalIndicator(text.At(from), text.At(from + 1)))
        return from;
    // Read back a block at a time, in whole pairs of units.
    std::size_t before = 0;
    std::array<char16_t, 4096> block;
    for (std::size_t at = from; at >= lineStart + 2;) {
        std::size_t n = std::min(block.size(), at - lineStart);
        n -= n % 2;
        text.CopyOut(at - n, n, block.data());
        const std::size_t run = unicode::RegionalIndicatorsAtEnd({block.data(), n});
        before += run;
        if (2 * run < n) break;
        at -= n;
    }
    return before % 2 == 1 ? from + 2 : from;
}

// A window of the text handed to a finder: where it starts, and whether it
// reaches the start and the end of the range it was cut from.
struct Window {
    QString units;
    std::size_t from;
    bool wholeBefore;
    bool wholeAfter;
};

// Widens a window around `pos` within [lo, hi) until the item `find` gives
// (in the window; nothing: cannot tell yet) keeps clear of the cut edges,
// where the finder lacks context: an item costs about its length to read.
template <typename Find>
Span GrowWindows(const TextModel& text, std::size_t pos, std::size_t lo, std::size_t hi,
                 bool pairIndicators, Find find) {
    constexpr std::size_t kFirst = 256;
    constexpr std::size_t kClear = 32;
    for (std::size_t reach = kFirst;; reach *= 2) {
        std::size_t from = CaretStop(text, std::max(lo, pos > reach ? pos - reach : 0));
        if (pairIndicators && from + 2 <= pos) from = PairedStart(text, from, lo, hi);
        std::size_t to = std::min(hi, pos + reach);
        if (to < hi) to = CaretStop(text, to);
        const Window window{Slice(text, from, to), from, from == lo, to == hi};
        const std::optional<Span> found = find(window, pos - from);
        if (!found) continue;
        const bool clearOfStart = window.wholeBefore || found->start >= kClear;
        const bool clearOfEnd =
            window.wholeAfter || found->end + kClear <= static_cast<std::size_t>(to - from);
        if ((clearOfStart && clearOfEnd) || (window.wholeBefore && window.wholeAfter)) {
            return {from + found->start, from + found->end};
        }
    }
}

// GrowWindows for a finder that always tells, in Qt's positions.
template <typename Find>
Span Grow(const TextModel& text, std::size_t pos, std::size_t lo, std::size_t hi, Find find) {
    return GrowWindows(text, pos, lo, hi, false, [&find](const Window& window, std::size_t at) {
        const auto [start, end] = find(window.units, static_cast<qsizetype>(at));
        return std::optional<Span>(
            {static_cast<std::size_t>(start), static_cast<std::size_t>(end)});
    });
}

// The character holding `pos` (inside its line, before its end): its
// cluster, or the slice of it between two cuts when the cluster is overlong,
// so that a slice of a cluster a million units long costs a few hundred
// units read.
Span SliceAt(const TextModel& text, std::size_t pos, Span line) {
    const auto find = [&line](const Window& window, std::size_t at) -> std::optional<Span> {
        const auto [first, last] = ClusterIn(window.units, static_cast<qsizetype>(at));
        auto start = static_cast<std::size_t>(first);
        auto end = static_cast<std::size_t>(last);
        if (end - start <= kSliceUnits) return Span{start, end};
        const std::u16string_view units(reinterpret_cast<const char16_t*>(window.units.utf16()),
                                        static_cast<std::size_t>(window.units.size()));
        const std::size_t base = window.from - line.start;
        bool known = true;
        const auto cutAt = [&](std::size_t i) {
            const std::size_t phase = (base + i) % kSliceUnits;
            if (phase > 1) return false;
            if ((!window.wholeBefore && i < kSliceContext) ||
                (!window.wholeAfter && i + 2 > units.size())) {
                known = false;
                return false;
            }
            return textmodel::IsSliceCut(units, i, base + i);
        };
        for (std::size_t i = at; i > start && known; --i) {
            if (cutAt(i)) {
                start = i;
                break;
            }
        }
        for (std::size_t i = at + 1; i < end && known; ++i) {
            if (cutAt(i)) {
                end = i;
                break;
            }
        }
        if (!known) return std::nullopt;
        return Span{start, end};
    };
    return GrowWindows(text, pos, line.start, line.end, true, find);
}

}  // namespace

std::size_t CaretStop(const TextModel& text, std::size_t pos) {
    pos = text.Valid(std::min(pos, text.Size()));
    if (pos > 0 && pos < text.Size() && IsLowSurrogate(text.At(pos)) &&
        IsHighSurrogate(text.At(pos - 1)))
        --pos;
    return pos;
}

Span ClusterAt(const TextModel& text, std::size_t pos) {
    pos = CaretStop(text, pos);
    if (pos >= text.Size()) return {text.Size(), text.Size()};
    const Span line = LineOf(text, pos);
    if (pos >= line.end) {
        const std::size_t next = text.LineOf(pos) + 1;
        return {line.end, next < text.LineCount() ? text.LineStart(next) : text.Size()};
    }
    return SliceAt(text, pos, line);
}

std::size_t NextCluster(const TextModel& text, std::size_t pos) {
    if (pos >= text.Size()) return text.Size();
    return ClusterAt(text, pos).end;
}

std::size_t PreviousCluster(const TextModel& text, std::size_t pos) {
    pos = CaretStop(text, pos);
    if (pos == 0) return 0;
    const Span line = LineOf(text, pos);
    if (pos <= line.start) return text.LineEnd(text.LineOf(pos) - 1);
    return ClusterAt(text, PreviousCodePoint(text, pos)).start;
}

std::size_t PreviousCodePoint(const TextModel& text, std::size_t pos) {
    pos = CaretStop(text, pos);
    if (pos == 0) return 0;
    const std::size_t line = text.LineOf(pos);
    if (pos <= text.LineStart(line)) return text.LineEnd(line - 1);
    if (pos >= 2 && IsLowSurrogate(text.At(pos - 1)) && IsHighSurrogate(text.At(pos - 2)))
        return pos - 2;
    return pos - 1;
}

namespace {

// What Ctrl+arrows see in a unit below U+0080, by table: 0 a letter of a
// word, 1 a space, 2 a word separator.
constexpr std::array<std::uint8_t, 128> kAsciiKinds = [] {
    std::array<std::uint8_t, 128> kinds{};
    for (char16_t c = 0; c < 128; ++c) {
        kinds[c] = IsSpace(c) ? 1 : IsWordSeparator(c) ? 2 : 0;
    }
    return kinds;
}();

// As objects, so that the loops below call them inline.
constexpr auto kWordUnit = [](char16_t c) { return c < 128 ? kAsciiKinds[c] == 0 : !IsSpace(c); };
constexpr auto kSpace = [](char16_t c) { return IsSpace(c); };
constexpr auto kSeparator = [](char16_t c) { return IsWordSeparator(c); };

// The first place in [from, end) whose unit `keep` refuses, or `end`. The
// text is read a block at a time: a word may be a million units long.
template <typename Keep>
std::size_t SkipForward(const TextModel& text, std::size_t from, std::size_t end, Keep keep) {
    std::array<char16_t, 1024> block;
    while (from < end) {
        const std::size_t n = std::min(block.size(), end - from);
        text.CopyOut(from, n, block.data());
        for (std::size_t k = 0; k < n; ++k) {
            if (!keep(block[k])) return from + k;
        }
        from += n;
    }
    return end;
}

// The last place in [start, from] after which every unit up to `from` is
// one `keep` takes.
template <typename Keep>
std::size_t SkipBackward(const TextModel& text, std::size_t from, std::size_t start, Keep keep) {
    std::array<char16_t, 1024> block;
    while (from > start) {
        const std::size_t n = std::min(block.size(), from - start);
        text.CopyOut(from - n, n, block.data());
        for (std::size_t k = n; k-- > 0;) {
            if (!keep(block[k])) return from - n + k + 1;
        }
        from -= n;
    }
    return start;
}

}  // namespace

std::size_t NextWordStop(const TextModel& text, std::size_t pos) {
    pos = CaretStop(text, pos);
    if (pos >= text.Size()) return text.Size();
    const std::size_t line = text.LineOf(pos);
    const std::size_t end = text.LineEnd(line);
    if (pos >= end) return text.LineStart(line + 1);
    std::size_t i = IsWordSeparator(text.At(pos)) ? SkipForward(text, pos, end, kSeparator)
                                                  : SkipForward(text, pos, end, kWordUnit);
    i = SkipForward(text, i, end, kSpace);
    return CaretStop(text, i);
}

std::size_t PreviousWordStop(const TextModel& text, std::size_t pos) {
    pos = CaretStop(text, pos);
    if (pos == 0) return 0;
    const std::size_t line = text.LineOf(pos);
    const std::size_t start = text.LineStart(line);
    if (pos <= start) return text.LineEnd(line - 1);
    std::size_t i = SkipBackward(text, pos, start, kSpace);
    if (i > start) {
        i = IsWordSeparator(text.At(i - 1)) ? SkipBackward(text, i, start, kSeparator)
                                            : SkipBackward(text, i, start, kWordUnit);
    }
    return CaretStop(text, i);
}

Span WordAt(const TextModel& text, std::size_t pos) {
    pos = CaretStop(text, pos);
    const Span line = LineOf(text, pos);
    if (line.start == line.end || pos > line.end) return {pos, pos};
    return Grow(text, pos, line.start, line.end, [](const QString& window, qsizetype at) {
        QTextBoundaryFinder finder(QTextBoundaryFinder::Word, window);
        finder.setPosition(at);
        qsizetype start = at;
        if (!finder.isAtBoundary() ||
            !(finder.boundaryReasons() & QTextBoundaryFinder::StartOfItem)) {
            start = std::max<qsizetype>(0, finder.toPreviousBoundary());
        }
        finder.setPosition(start);
        qsizetype end = finder.toNextBoundary();
        if (end < 0) end = window.size();
        // A click on the space after a word's end takes that word, as Qt's
        // own boxes do, unless it is on a word.
        if (at == end && at > 0) return std::pair{start, at};
        return std::pair{start, end};
    });
}

namespace {

// The item of a kind holding `at` in a window: for words, the finder's
// boundaries inside a run of punctuation and spaces do not count.
std::pair<qsizetype, qsizetype> ItemIn(QTextBoundaryFinder::BoundaryType type,
                                       const QString& window, qsizetype at) {
    const qsizetype length = window.size();
    QTextBoundaryFinder finder(type, window);
    const auto counts = [&finder, length, type] {
        const qsizetype here = finder.position();
        return type != QTextBoundaryFinder::Word || here <= 0 || here >= length ||
               (finder.boundaryReasons() &
                (QTextBoundaryFinder::StartOfItem | QTextBoundaryFinder::EndOfItem));
    };
    finder.setPosition(at);
    qsizetype start = at;
    if (at >= length || !finder.isAtBoundary() || !counts()) {
        do {
            start = finder.toPreviousBoundary();
        } while (start > 0 && !counts());
        start = std::max<qsizetype>(start, 0);
    }
    finder.setPosition(start);
    qsizetype end = start;
    do {
        end = finder.toNextBoundary();
    } while (end > 0 && end < length && !counts());
    if (end < 0) end = length;
    return {start, end};
}

}  // namespace

Span WordItemAt(const TextModel& text, std::size_t pos) {
    pos = CaretStop(text, pos);
    return Grow(text, pos, 0, text.Size(), [](const QString& window, qsizetype at) {
        return ItemIn(QTextBoundaryFinder::Word, window, at);
    });
}

Span SentenceAt(const TextModel& text, std::size_t pos) {
    pos = CaretStop(text, pos);
    return Grow(text, pos, 0, text.Size(), [](const QString& window, qsizetype at) {
        return ItemIn(QTextBoundaryFinder::Sentence, window, at);
    });
}

}  // namespace textedit
