// Grapheme clusters against the Unicode Consortium's own test file, every
// line of it, through each of the ways the library finds them.
#include "unicode/Emoji.h"
#include "unicode/Flags.h"
#include "unicode/Grapheme.h"

#include <gtest/gtest.h>

#include "common/BreakTestFile.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#ifndef ZUDEZAREVOD_GRAPHEME_BREAK_TEST
#error "the build names the GraphemeBreakTest.txt to read"
#endif

namespace {

using break_test_file::BreakCase;
using break_test_file::ReadCases;

TEST(GraphemeConformance, EveryLineOfTheUnicodeTestFile) {
    const std::vector<BreakCase> cases = ReadCases(ZUDEZAREVOD_GRAPHEME_BREAK_TEST);
    ASSERT_FALSE(cases.empty()) << "no cases read from " << ZUDEZAREVOD_GRAPHEME_BREAK_TEST
                                << "; the unicode-data package installs it";
    for (const BreakCase& one : cases) {
        SCOPED_TRACE(testing::Message() << "line " << one.line << ": " << one.source);
        const std::u16string_view text = one.text;
        EXPECT_EQ(unicode::GraphemeBoundaries(text), one.boundaries);

        std::vector<std::size_t> forward{0};
        for (std::size_t at = 0; at < text.size();) {
            at = unicode::NextGraphemeBoundary(text, at);
            forward.push_back(at);
        }
        EXPECT_EQ(forward, one.boundaries);

        std::vector<std::size_t> backward{text.size()};
        for (std::size_t at = text.size(); at > 0;) {
            at = unicode::PreviousGraphemeBoundary(text, at);
            backward.insert(backward.begin(), at);
        }
        EXPECT_EQ(backward, one.boundaries);

        for (std::size_t at = 0; at <= text.size(); ++at) {
            const bool expected =
                std::find(one.boundaries.begin(), one.boundaries.end(), at) != one.boundaries.end();
            EXPECT_EQ(unicode::IsGraphemeBoundary(text, at), expected) << "at " << at;
        }
    }
}

// The caret's moves: positions inside a cluster, inside a surrogate pair and
// past the end all land on a boundary.
TEST(GraphemeBoundary, CaretMovesFromAnyPosition) {
    // e + acute, a thumb with a skin tone (two pairs), CR LF, x.
    const std::u16string text = u"e\u0301\U0001F44D\U0001F3FD\r\nx";
    struct Move {
        std::size_t from;
        std::size_t next;
        std::size_t previous;
    };
    const Move moves[] = {
        {0, 2, 0}, {1, 2, 0}, {2, 6, 0}, {3, 6, 2}, {4, 6, 2},  {5, 6, 2},
        {6, 8, 2}, {7, 8, 6}, {8, 9, 6}, {9, 9, 8}, {42, 9, 8},
    };
    for (const Move& move : moves) {
        EXPECT_EQ(unicode::NextGraphemeBoundary(text, move.from), move.next) << move.from;
        EXPECT_EQ(unicode::PreviousGraphemeBoundary(text, move.from), move.previous) << move.from;
    }
    EXPECT_EQ(unicode::NextGraphemeBoundary(u"", 0), 0U);
    EXPECT_EQ(unicode::PreviousGraphemeBoundary(u"", 0), 0U);
    EXPECT_EQ(unicode::GraphemeBoundaries(u""), std::vector<std::size_t>{0});
}

// A lone surrogate is a cluster of its own, and so is each one of a low
// then high pair, which is no pair.
TEST(GraphemeBoundary, LoneSurrogatesStandAlone) {
    const std::u16string text = u"a\xDE00\xD83D\u0301b\xD83D";
    EXPECT_EQ(unicode::GraphemeBoundaries(text), (std::vector<std::size_t>{0, 1, 2, 3, 4, 5, 6}));
}

// Runs of regional indicators counted from either end of a block, in whole
// pairs of units: across the engine's blocks of eight, cut short by any other
// unit, by half an indicator, or by the two ends of the range around them.
TEST(RegionalIndicators, RunsAtEitherEnd) {
    const std::u16string ri = u"\U0001F1E9";  // D83C DDE9
    const auto run = [&ri](std::size_t n) {
        std::u16string out;
        for (std::size_t i = 0; i < n; ++i) out += ri;
        return out;
    };
    struct Case {
        std::u16string text;
        std::size_t atStart;
        std::size_t atEnd;
    } cases[] = {
        {u"", 0, 0},
        {ri, 1, 1},
        {u"x" + run(3), 0, 3},
        {run(5) + u"x", 5, 0},
        {run(8), 8, 8},
        {run(9), 9, 9},
        {run(40) + u"\u00E9" + run(17), 40, 17},
        {run(7) + u"\U0001F1E5" + run(7), 7, 7},  // one below the range
        {run(7) + u"\U0001F200" + run(7), 7, 7},  // one above it
        {u"\xDDE9" + run(20), 0, 20},             // odd: pairs read from the end
        {run(20) + u"\xD83C", 20, 0},
        {u"\U0001F1FF\U0001F1E6", 2, 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(unicode::RegionalIndicatorsAtStart(c.text), c.atStart) << c.text.size();
        EXPECT_EQ(unicode::RegionalIndicatorsAtEnd(c.text), c.atEnd) << c.text.size();
    }
}

// Which clusters ask to be shown as emoji: each case marks them with [ and ].
TEST(EmojiClusters, ThoseAskingForEmojiAndNoOthers) {
    const std::u16string cases[] = {
        u"no emoji at all, 1 # * \r\n",
        u"[\U0001F600]",
        // A skin tone; a family.
        u"a[\U0001F44D\U0001F3FD]b [\U0001F468\u200D\U0001F469\u200D\U0001F467]",
        // Flags, and a letter left over.
        u"[\U0001F1E9\U0001F1EA][\U0001F1EB\U0001F1F7][\U0001F1EF]",
        // Keycaps, with U+FE0F and without; no keycap on a letter.
        u"[1\uFE0F\u20E3] [#\u20E3] 1\uFE0F a\u20E3 *",
        // Text by default, made emoji by U+FE0F, a skin tone or ZWJ.
        u"[\u2764\uFE0F] \u2764 \u2764\uFE0E \u00A9 \u2194 [\u00A9\uFE0F]",
        u"[\u261D\U0001F3FD] [\U0001F441\u200D\U0001F5E8]",
        // Emoji by default, asked for as text.
        u"\u231A\uFE0E [\u231A]",
        // A subdivision flag: tags.
        u"[\U0001F3F4\U000E0067\U000E0062\U000E0073\U000E0063\U000E0074\U000E007F]",
        u"caf\u00E9 e\u0301 \u5929\u5730 a\uFE0F \u05D0\u200D\u05D1",
        // Line breaks, a digit and a lone surrogate next to emoji.
        u"\r\n[\U0001F600][\U0001F600]\r\n1[\U0001F600]\xD83D[\U0001F600]",
    };
    int number = 0;
    for (const std::u16string& marked : cases) {
        std::u16string text;
        std::vector<unicode::UnitSpan> expected;
        for (const char16_t c : marked) {
            if (c == u'[') {
                expected.push_back({text.size(), 0});
            } else if (c == u']') {
                expected.back().end = text.size();
            } else {
                text += c;
            }
        }
        const std::vector<unicode::UnitSpan> found = unicode::EmojiClusters(text);
        std::vector<std::pair<std::size_t, std::size_t>> got;
        std::vector<std::pair<std::size_t, std::size_t>> want;
        for (const unicode::UnitSpan& span : found) got.emplace_back(span.start, span.end);
        for (const unicode::UnitSpan& span : expected) want.emplace_back(span.start, span.end);
        EXPECT_EQ(got, want) << "case " << number;
        ++number;
    }
}

TEST(GraphemeBoundary, TablesAreOfTheInstalledUnicodeVersion) {
    std::ifstream file(ZUDEZAREVOD_GRAPHEME_BREAK_TEST);
    std::string first;
    std::getline(file, first);
    EXPECT_NE(first.find(std::string("-") + unicode::GraphemeUnicodeVersion() + ".txt"),
              std::string::npos)
        << first;
}

}  // namespace
