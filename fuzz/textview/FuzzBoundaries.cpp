// Feeds random texts to the text box's boundaries and checks what the caret
// relies on: every stop, cluster and word edge lies on a caret stop (never
// between CR and LF, never between the halves of a surrogate pair), every
// move goes the way it says and ends, and walking the text by characters
// from either end visits the same stops and reaches the other end. The
// caret stops inside a grapheme cluster only where an overlong one is cut
// into slices, never inside one of ordinary length.
#include "textmodel/ClusterSlices.h"
#include "textmodel/TextModel.h"
#include "textview/edit/Boundaries.h"
#include "unicode/Grapheme.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace {

using textmodel::TextModel;
using textmodel::Units;

void Check(bool ok) {
    if (!ok) std::abort();
}

// Units of every kind the boundaries treat apart: letters, digits, spaces
// and punctuation, line breaks, combining marks, both halves of surrogate
// pairs (so that pairs, lone halves and halves in the wrong order all
// occur), regional indicators, emoji with ZWJ and skin tones, Hangul jamo,
// a virama, bidi controls, right-to-left letters and noncharacters.
constexpr char16_t kAlphabet[] = {u'a',   u'Z',   u'7',   u' ',   u'.',   u',',   u'\t',  u'\r',
                                  u'\n',  0x0301, 0x0308, 0x0323, 0xD83C, 0xDDE9, 0xDDEA, 0xD83D,
                                  0xDC68, 0xDC69, 0xDFFD, 0x200D, 0xFE0F, 0x1100, 0x1161, 0x11A8,
                                  0x0915, 0x094D, 0x0937, 0x202E, 0x2067, 0x05D0, 0x0627, 0x2029,
                                  0x2028, 0xFDD0, 0x00A0, 0x3000, 0x4E00, 0x200B, u'\'',  u'-'};

bool InsidePair(const TextModel& text, std::size_t pos) {
    if (pos == 0 || pos >= text.Size()) return false;
    const char16_t before = text.At(pos - 1);
    const char16_t after = text.At(pos);
    const bool breakPair = before == u'\r' && after == u'\n';
    const bool surrogatePair =
        before >= 0xD800 && before <= 0xDBFF && after >= 0xDC00 && after <= 0xDFFF;
    return breakPair || surrogatePair;
}

void CheckStop(const TextModel& text, std::size_t pos) {
    Check(pos <= text.Size());
    Check(!InsidePair(text, pos));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Units units;
    units.reserve(size);
    for (std::size_t i = 0; i < size; ++i) {
        // A byte picks a unit; now and then a run, so that long words and
        // long clusters come up without long inputs.
        const std::uint8_t byte = data[i];
        const char16_t unit = kAlphabet[byte % std::size(kAlphabet)];
        const std::size_t run = byte >= 250 ? std::size_t(byte - 249) * 120 : 1;
        units.append(run, unit);
    }
    TextModel text;
    text.ReplaceAll(std::move(units));
    const std::size_t n = text.Size();

    // Every place in a short text; in a long one (a long run) a few hundred
    // places spread over it and every place near its two ends.
    const std::size_t stride = n <= 600 ? 1 : n / 300;
    for (std::size_t pos = 0; pos <= n; pos += (pos < 64 || n - pos < 64) ? 1 : stride) {
        const std::size_t stop = textedit::CaretStop(text, pos);
        CheckStop(text, stop);
        Check(stop <= pos && pos - stop <= 1);
        if (InsidePair(text, pos)) continue;

        if (pos < n) {
            const std::size_t next = textedit::NextCluster(text, pos);
            Check(next > pos);
            CheckStop(text, next);
            const std::size_t word = textedit::NextWordStop(text, pos);
            Check(word > pos);
            CheckStop(text, word);
        }
        if (pos > 0) {
            const std::size_t previous = textedit::PreviousCluster(text, pos);
            Check(previous < pos);
            CheckStop(text, previous);
            const std::size_t word = textedit::PreviousWordStop(text, pos);
            Check(word < pos);
            CheckStop(text, word);
            const std::size_t back = textedit::PreviousCodePoint(text, pos);
            Check(back < pos);
            CheckStop(text, back);
        }
        for (const textedit::Span span :
             {textedit::ClusterAt(text, pos), textedit::WordAt(text, pos),
              textedit::WordItemAt(text, pos), textedit::SentenceAt(text, pos)}) {
            Check(span.start <= span.end && span.end <= n);
            CheckStop(text, span.start);
            CheckStop(text, span.end);
        }
    }

    // By characters from the start to the end and back: as many steps as
    // there are stops at most, and the same stops both ways.
    std::vector<std::size_t> forward{0};
    while (forward.back() < n) {
        forward.push_back(textedit::NextCluster(text, forward.back()));
        Check(forward.size() <= n + 1);
    }
    Check(forward.back() == n);
    std::vector<std::size_t> backward{n};
    while (backward.back() > 0) {
        backward.push_back(textedit::PreviousCluster(text, backward.back()));
        Check(backward.size() <= n + 1);
    }
    Check(backward.back() == 0);
    std::reverse(backward.begin(), backward.end());
    Check(backward == forward);

    const Units all = text.Substr(0, n);
    const std::u16string_view view(all);
    for (const std::size_t stop : forward) {
        if (unicode::IsGraphemeBoundary(view, stop)) continue;
        const std::size_t start = unicode::PreviousGraphemeBoundary(view, stop);
        Check(stop - start >= textedit::kSliceUnits);
    }
    return 0;
}
