/*
 * Checks the engine's case changes, reversal, random source and restore buffer against fixed
 * tables, simple reference functions and generated texts. Two random sources help: ScriptedRandom
 * answers from a list and logs the calls, which pins the exact draws, while ForwardingRandom
 * passes a seeded generator through the virtual interface, so the engine's generic path can be
 * compared with its fast one. The table tests take one row per run, and those with options build
 * them from Defaults, edited by With. Generated texts come from fixed seeds, so a failure comes
 * back on the next run. ClusterText and ClustersTurnedRound supply text and expected order for
 * reversal into new and shared buffers.
 */
#include "engine/Engine.h"
#include "unicode/Grapheme.h"

#include <gtest/gtest.h>

#include "common/BreakTestFile.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <memory>
#include <string>
#include <variant>
#include <vector>

using engine::CaseChangeOptions;
using engine::ChangeMode;
using engine::CharScope;
using engine::StartCase;
using engine::Text;

namespace {

// Prints a text as its code units so a failing comparison is readable even
// when it holds line breaks or surrogates.
std::string Show(const Text& text) {
    std::string out;
    for (char16_t c : text) {
        if (c >= 32 && c < 127) {
            out += static_cast<char>(c);
        } else {
            char buffer[12];
            std::snprintf(buffer, sizeof buffer, "\\u%04X", static_cast<unsigned>(c));
            out += buffer;
        }
    }
    return out;
}

// Compares the printed forms, so a failure shows both sides escaped. Each argument is evaluated
// once, so a call that draws from a random source may be passed straight in.
#define EXPECT_TEXT_EQ(actual, expected) EXPECT_EQ(Show(actual), Show(expected))

// Serves the draws a test scripts and records every call, so a test can check
// the exact order of draws as well as the result.
class ScriptedRandom final : public engine::RandomSource {
public:
    using Answer = std::variant<std::int32_t, double>;
    // The answers are served from the front. In the tables a whole-number literal becomes an
    // integer answer and a literal with a point a real one, so {0.9, 0} scripts a NextReal
    // followed by a NextInt.
    explicit ScriptedRandom(std::vector<Answer> script) : script_(script.begin(), script.end()) {}

    std::int32_t NextInt(std::int32_t n) override {
        // Logged before the script is looked at, so the failure message ends with the very call
        // that was not expected. An answer of the other kind counts as unscripted and stays in the
        // queue; the caller then gets 0 and the test runs on to its comparisons.
        calls.push_back("I" + std::to_string(n));
        if (script_.empty() || !std::holds_alternative<std::int32_t>(script_.front())) {
            ADD_FAILURE() << "unscripted NextInt(" << n << ") after " << Calls();
            return 0;
        }
        const auto value = std::get<std::int32_t>(script_.front());
        script_.pop_front();
        return value;
    }
    double NextReal() override {
        calls.push_back("R");
        if (script_.empty() || !std::holds_alternative<double>(script_.front())) {
            ADD_FAILURE() << "unscripted NextReal() after " << Calls();
            return 0.0;
        }
        const double value = std::get<double>(script_.front());
        script_.pop_front();
        return value;
    }
    [[nodiscard]] std::string Calls() const {
        std::string all;
        for (const auto& call : calls) all += (all.empty() ? "" : " ") + call;
        return all;
    }
    // Catches too few draws, where the failures raised in NextInt and NextReal catch too many.
    [[nodiscard]] bool Exhausted() const { return script_.empty(); }

    std::vector<std::string> calls;

private:
    std::deque<Answer> script_;
};

// Forwards to a DefaultRandomSource through the virtual interface, which
// takes the engine's generic path instead of its path for its own source.
class ForwardingRandom final : public engine::RandomSource {
public:
    explicit ForwardingRandom(std::uint64_t seed) : inner_(seed) {}
    std::int32_t NextInt(std::int32_t n) override { return inner_.NextInt(n); }
    double NextReal() override { return inner_.NextReal(); }

private:
    engine::DefaultRandomSource inner_;
};

// The window's defaults: random mode, letters, bias 50 of 0..100, run limit 5.
CaseChangeOptions Defaults() {
    // Filled by position, so the values must follow the order of the fields in CaseChangeOptions.
    // The three switches are off here; With turns on what a row needs.
    return CaseChangeOptions{CharScope::Letters,
                             ChangeMode::Random,
                             StartCase::Upper,
                             false,
                             false,
                             false,
                             50.0F,
                             0.0F,
                             100.0F,
                             5.0F};
}

// ---------------------------------------------------------------------------
// Character classes and case maps

struct UnitCase {
    char16_t c;
    bool letter;
    bool number;
    // For a number character the upper form is the symbol and the lower form the digit: '5' has
    // '&' as its upper form and itself as its lower one.
    char16_t upper;
    char16_t lower;
};

class CharacterClasses : public ::testing::TestWithParam<UnitCase> {};

// The scopes are checked against the two class columns, so Both has to hold exactly what either of
// the others holds. The maps are compared as unsigned so that a failure prints numbers.
TEST_P(CharacterClasses, ClassesAndMaps) {
    const UnitCase& u = GetParam();
    EXPECT_EQ(engine::IsLetter(u.c), u.letter);
    EXPECT_EQ(engine::IsNumberChar(u.c), u.number);
    EXPECT_EQ(static_cast<unsigned>(engine::ToUpperCase(u.c)), static_cast<unsigned>(u.upper));
    EXPECT_EQ(static_cast<unsigned>(engine::ToLowerCase(u.c)), static_cast<unsigned>(u.lower));
    EXPECT_EQ(engine::IsInScope(u.c, CharScope::Letters), u.letter);
    EXPECT_EQ(engine::IsInScope(u.c, CharScope::Numbers), u.number);
    EXPECT_EQ(engine::IsInScope(u.c, CharScope::Both), u.letter || u.number);
}

// The number characters form two runs of ten, '!' to '*' (33 to 42) and '0' to '9' (48 to 57). 32,
// 43, 47 and 58 are the neighbours just outside them, where an off-by-one in a range check would
// show.
INSTANTIATE_TEST_SUITE_P(
    Table, CharacterClasses,
    ::testing::Values(
        // Letters and the units just outside their ranges.
        UnitCase{u'A', true, false, u'A', u'a'}, UnitCase{u'Z', true, false, u'Z', u'z'},
        UnitCase{u'a', true, false, u'A', u'a'}, UnitCase{u'z', true, false, u'Z', u'z'},
        UnitCase{u'q', true, false, u'Q', u'q'}, UnitCase{u'Q', true, false, u'Q', u'q'},
        UnitCase{64, false, false, 64, 64}, UnitCase{91, false, false, 91, 91},
        UnitCase{96, false, false, 96, 96}, UnitCase{123, false, false, 123, 123},
        UnitCase{196, false, false, 196, 196}, UnitCase{233, false, false, 233, 233},
        // Digits pair with the symbol 15 below them, not the shifted key.
        UnitCase{u'0', false, true, u'!', u'0'}, UnitCase{u'1', false, true, u'"', u'1'},
        UnitCase{u'5', false, true, u'&', u'5'}, UnitCase{u'9', false, true, u'*', u'9'},
        UnitCase{u'!', false, true, u'!', u'0'}, UnitCase{u'"', false, true, u'"', u'1'},
        UnitCase{u'&', false, true, u'&', u'5'}, UnitCase{u'*', false, true, u'*', u'9'},
        UnitCase{32, false, false, 32, 32}, UnitCase{43, false, false, 43, 43},
        UnitCase{47, false, false, 47, 47}, UnitCase{58, false, false, 58, 58},
        UnitCase{127, false, false, 127, 127}, UnitCase{0, false, false, 0, 0}));

TEST(CharacterClassesAll, EveryUnitFrom128UpIsUntouchedAndOutOfScope) {
    // The counter is wider than the unit: a char16_t would wrap from 0xFFFF to 0 and the loop
    // would not end.
    for (std::uint32_t u = 128; u <= 0xFFFF; ++u) {
        const auto c = static_cast<char16_t>(u);
        ASSERT_FALSE(engine::IsLetter(c) || engine::IsNumberChar(c)) << u;
        ASSERT_EQ(engine::ToUpperCase(c), c) << u;
        ASSERT_EQ(engine::ToLowerCase(c), c) << u;
    }
}

TEST(CharacterClassesAll, MapsAreIdempotentAndLowerUndoesUpper) {
    for (std::uint32_t u = 0; u < 128; ++u) {
        const auto c = static_cast<char16_t>(u);
        EXPECT_EQ(engine::ToUpperCase(engine::ToUpperCase(c)), engine::ToUpperCase(c)) << u;
        EXPECT_EQ(engine::ToLowerCase(engine::ToLowerCase(c)), engine::ToLowerCase(c)) << u;
        // Lower after upper gives back only what was in its lower form before: 'a' goes to 'A' and
        // back, but 'A' ends as 'a' and '!' as '0'.
        if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')) {
            EXPECT_EQ(engine::ToLowerCase(engine::ToUpperCase(c)), c) << u;
        }
    }
}

TEST(CharacterClassesAll, UnknownScopeHoldsNothing) {
    // 7 is none of the scopes used in these tests. Such a value has to match no character instead
    // of falling back to one of the known scopes.
    const auto bogus = static_cast<CharScope>(7);
    for (char16_t c : std::u16string(u"aZ09!*")) EXPECT_FALSE(engine::IsInScope(c, bogus));
}

// ---------------------------------------------------------------------------
// Rounding

struct RoundCase {
    double x;
    std::int32_t expected;
};

class Rounding : public ::testing::TestWithParam<RoundCase> {};

// Ties go to the even neighbour, results outside the 32-bit range stop at its ends, and NaN gives
// 0. The input is printed with a failure because the parameter's own name does not show it.
TEST_P(Rounding, HalfToEvenSaturating) {
    EXPECT_EQ(engine::RoundHalfEven(GetParam().x), GetParam().expected) << GetParam().x;
}

constexpr auto kIntMax = std::numeric_limits<std::int32_t>::max();
constexpr auto kIntMin = std::numeric_limits<std::int32_t>::min();

// 0.5 and 2.5 go down to 0 and 2, 1.5 and 3.5 up to 2 and 4. 0.49999999999999994 is the largest
// double below 0.5: adding 0.5 and cutting off would give 1. At the ends, 2147483647.5 ties to
// 2147483648, which does not fit and is held at the maximum, while -2147483647.5 ties to
// -2147483648, which just fits.
INSTANTIATE_TEST_SUITE_P(
    Table, Rounding,
    ::testing::Values(RoundCase{0.0, 0}, RoundCase{0.5, 0}, RoundCase{1.5, 2}, RoundCase{2.5, 2},
                      RoundCase{3.5, 4}, RoundCase{12.5, 12}, RoundCase{13.5, 14},
                      RoundCase{99.5, 100}, RoundCase{100.0, 100}, RoundCase{2.4999999, 2},
                      RoundCase{2.5000001, 3}, RoundCase{0.49999999999999994, 0},
                      RoundCase{-0.5, 0}, RoundCase{-1.5, -2}, RoundCase{-2.5, -2},
                      RoundCase{-2.6, -3}, RoundCase{1e-300, 0},
                      RoundCase{2147483646.5, 2147483646}, RoundCase{2147483647.0, kIntMax},
                      RoundCase{2147483647.5, kIntMax}, RoundCase{3e9, kIntMax},
                      RoundCase{-2147483648.0, kIntMin}, RoundCase{-2147483648.5, kIntMin},
                      RoundCase{-2147483647.5, kIntMin}, RoundCase{-3e9, kIntMin},
                      RoundCase{std::numeric_limits<double>::infinity(), kIntMax},
                      RoundCase{-std::numeric_limits<double>::infinity(), kIntMin},
                      RoundCase{std::numeric_limits<double>::quiet_NaN(), 0},
                      RoundCase{static_cast<double>(12.5F), 12}));

// ---------------------------------------------------------------------------
// Alternating mode

struct AlternatingCase {
    // Becomes part of the test's name, so it has to be unique in its table and made of letters,
    // digits and underscores.
    const char* name;
    Text text;
    CharScope scope;
    StartCase start;
    Text expected;
};

class Alternating : public ::testing::TestWithParam<AlternatingCase> {};

// A row runs twice: through the function itself, and through ChangeCase with the run limit, the
// repeat rule and the ramp all turned on, which the alternating mode has to ignore. The empty
// script makes even a single draw fail the test.
TEST_P(Alternating, FollowsPositionParity) {
    const AlternatingCase& a = GetParam();
    EXPECT_TEXT_EQ(engine::AlternatingCaseChange(a.text, a.scope, a.start), a.expected);
    // Through ChangeCase with a fixed start the mode draws nothing.
    ScriptedRandom random({});
    CaseChangeOptions options = Defaults();
    options.Mode = ChangeMode::Alternating;
    options.Scope = a.scope;
    options.Start = a.start;
    options.LimitSameCase = options.PreventRepeats = options.ProbabilityIncreases = true;
    EXPECT_TEXT_EQ(engine::ChangeCase(a.text, options, random), a.expected);
    EXPECT_TRUE(random.calls.empty()) << random.Calls();
}

// Positions count all units, in scope or not: in "hello world" the space takes 5, so w at 6 is
// upper again, and a surrogate pair takes two positions. Number characters go the other way: of
// "1234" with an upper start, 1 and 3 keep their digits while 2 and 4 become # and %.
INSTANTIATE_TEST_SUITE_P(
    Table, Alternating,
    ::testing::Values(
        AlternatingCase{"UpperLetters", u"hello world", CharScope::Letters, StartCase::Upper,
                        u"HeLlO WoRlD"},
        AlternatingCase{"LowerLetters", u"hello world", CharScope::Letters, StartCase::Lower,
                        u"hElLo wOrLd"},
        AlternatingCase{"MixedInputCase", u"HELLO world", CharScope::Letters, StartCase::Upper,
                        u"HeLlO WoRlD"},
        AlternatingCase{"LineBreakKeepsStep", u"ab\r\ncd", CharScope::Letters, StartCase::Upper,
                        u"Ab\r\nCd"},
        AlternatingCase{"UpperNumbers", u"1234!\"#$", CharScope::Numbers, StartCase::Upper,
                        u"1#3%0\"2$"},
        AlternatingCase{"LowerNumbers", u"1234", CharScope::Numbers, StartCase::Lower, u"\"2$4"},
        AlternatingCase{"BothTakeOppositeForms", u"ab12", CharScope::Both, StartCase::Upper,
                        u"Ab1#"},
        AlternatingCase{"LettersLeaveNumbers", u"a1!B2\"", CharScope::Letters, StartCase::Upper,
                        u"A1!b2\""},
        AlternatingCase{"NumbersLeaveLetters", u"aBcD", CharScope::Numbers, StartCase::Upper,
                        u"aBcD"},
        AlternatingCase{"NonAsciiTakesPositions", u"\u00e9ab\U0001F600cd", CharScope::Letters,
                        StartCase::Upper, u"\u00e9aB\U0001F600cD"},
        AlternatingCase{"Empty", u"", CharScope::Both, StartCase::Upper, u""},
        AlternatingCase{"UnknownStartIsUpper", u"abcd", CharScope::Letters,
                        static_cast<StartCase>(9), u"AbCd"},
        AlternatingCase{"UnknownScopeChangesNothing", u"ab12", static_cast<CharScope>(5),
                        StartCase::Upper, u"ab12"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AlternatingAll, EveryAsciiUnitAtBothParities) {
    // Each unit at an upper and a lower position, against the case maps.
    for (std::uint32_t u = 0; u < 128; ++u) {
        const auto c = static_cast<char16_t>(u);
        // Braces make a text of two units; parentheses would take the first c as a length. Index 0
        // is then an upper position and index 1 a lower one.
        const Text text{c, c};
        const Text got = engine::AlternatingCaseChange(text, CharScope::Both, StartCase::Upper);
        const bool letter = engine::IsLetter(c);
        const bool number = engine::IsNumberChar(c);
        // Letters follow the position's case; number characters take the other form.
        const char16_t atUpper = letter   ? engine::ToUpperCase(c)
                                 : number ? engine::ToLowerCase(c)
                                          : c;
        const char16_t atLower = letter   ? engine::ToLowerCase(c)
                                 : number ? engine::ToUpperCase(c)
                                          : c;
        EXPECT_EQ(got[0], atUpper) << u;
        EXPECT_EQ(got[1], atLower) << u;
    }
}

// ---------------------------------------------------------------------------
// Reverse

struct ReverseCase {
    const char* name;
    Text text;
    Text expected;
};

class Reverse : public ::testing::TestWithParam<ReverseCase> {};

// What a reader sees reversed, and the reversal reversed: the text again.
TEST_P(Reverse, TurnsRoundWhatReadersSeeAndBack) {
    // The expected column pins one turn. The second turn checks that the groups survive being
    // moved: if two of them joined or split differently in their new places, the text would not
    // come back.
    const Text once = engine::ReverseText(GetParam().text);
    EXPECT_TEXT_EQ(once, GetParam().expected);
    EXPECT_TEXT_EQ(engine::ReverseText(once), GetParam().text);
}

// Whatever the Unicode Consortium's cluster test texts hold, reversing one
// twice gives it back.
TEST(ReverseConformance, EveryTextOfTheUnicodeTestFileComesBack) {
    // ReadCases gives an empty list for a file it cannot open, so without the check below a wrong
    // path would pass with nothing tested.
    const auto cases = break_test_file::ReadCases(ZUDEZAREVOD_GRAPHEME_BREAK_TEST);
    ASSERT_FALSE(cases.empty()) << "no cases read from " << ZUDEZAREVOD_GRAPHEME_BREAK_TEST;
    for (const auto& one : cases) {
        EXPECT_EQ(engine::ReverseText(engine::ReverseText(one.text)), one.text) << one.source;
    }
}

// Written as the code points a reader would type, so each row shows the
// clusters that must come through whole.
INSTANTIATE_TEST_SUITE_P(
    Table, Reverse,
    ::testing::Values(
        ReverseCase{"Empty", u"", u""}, ReverseCase{"OneUnit", u"x", u"x"},
        ReverseCase{"Plain", u"abc", u"cba"},
        // e with acute and dot below, then a space and x: both accents stay on the e.
        ReverseCase{"Accents", u"e\u0301\u0323 x", u"x e\u0301\u0323"},
        ReverseCase{"PrecomposedAndCombined", u"\u00E9a\u0308", u"a\u0308\u00E9"},
        // Germany then France: France then Germany, each still a flag.
        ReverseCase{"Flags", u"\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7",
                    u"\U0001F1EB\U0001F1F7\U0001F1E9\U0001F1EA"},
        ReverseCase{"SkinTone", u"a\U0001F44D\U0001F3FDb", u"b\U0001F44D\U0001F3FDa"},
        ReverseCase{"ZwjFamily", u"\U0001F468\u200D\U0001F469\u200D\U0001F467!",
                    u"!\U0001F468\u200D\U0001F469\u200D\U0001F467"},
        ReverseCase{"EmojiPresentation", u"\u2764\uFE0F\u263A", u"\u263A\u2764\uFE0F"},
        // Hangul written as jamo: L V T makes one syllable, L V another.
        ReverseCase{"HangulJamo", u"\u1100\u1161\u11A8\u1102\u1161",
                    u"\u1102\u1161\u1100\u1161\u11A8"},
        ReverseCase{"HangulSyllables", u"\uD55C\uAD6D", u"\uAD6D\uD55C"},
        // "namaste": na, ma, then the conjunct s-virama-te, which stays whole.
        ReverseCase{"DevanagariConjunct", u"\u0928\u092E\u0938\u094D\u0924\u0947",
                    u"\u0938\u094D\u0924\u0947\u092E\u0928"},
        ReverseCase{"DevanagariVowelSigns", u"\u0915\u093F\u0915\u0940",
                    u"\u0915\u0940\u0915\u093F"},
        ReverseCase{"CRLF", u"ab\r\ncd", u"dc\r\nba"}, ReverseCase{"OnlyCRLF", u"\r\n", u"\r\n"},
        ReverseCase{"RunOfBreaks", u"a\r\n\r\nb", u"b\r\n\r\na"},
        ReverseCase{"LoneCR", u"a\rb", u"b\ra"}, ReverseCase{"LoneLF", u"a\nb", u"b\na"},
        ReverseCase{"Emoji", u"a\U0001F600b", u"b\U0001F600a"},
        ReverseCase{"EmojiNextToBreak", u"\U0001F600\r\n\U0001F601", u"\U0001F601\r\n\U0001F600"},
        ReverseCase{"LoneHigh",
                    u"a\xD83D"
                    u"b",
                    u"b\xD83D"
                    u"a"},
        ReverseCase{"LoneLow",
                    u"a\xDE00"
                    u"b",
                    u"b\xDE00"
                    u"a"},
        ReverseCase{"HighHighLow", u"\xD83D\xD83D\xDE00", u"\xD83D\xDE00\xD83D"},
        ReverseCase{"HighLowLow", u"\xD83D\xDE00\xDE01", u"\xDE01\xD83D\xDE00"},
        // Texts whose clusters would come out different once turned round,
        // and the group that holds them together.
        ReverseCase{"MarkAtStartStays", u"\u0301ab", u"\u0301ba"},
        ReverseCase{"MarkAfterBreakStaysWithIt", u"x\r\n\u0301y", u"y\r\n\u0301x"},
        ReverseCase{"MarkAfterLoneLF", u"x\n\u0301\ry", u"y\n\u0301\rx"},
        ReverseCase{"OddIndicatorHoldsOnToWhatFollows", u"\U0001F1E9\U0001F1EA\U0001F1EBx",
                    u"\U0001F1EBx\U0001F1E9\U0001F1EA"},
        ReverseCase{"OddIndicatorAtEndStays", u"x\U0001F1E9\U0001F1EA\U0001F1EB",
                    u"\U0001F1E9\U0001F1EAx\U0001F1EB"},
        ReverseCase{"LowThenHighStayInOrder", u"a\xDE00\xD83D",
                    u"\xDE00\xD83D"
                    u"a"},
        ReverseCase{"LFThenCRStayInOrder", u"a\n\rb", u"b\n\ra"},
        ReverseCase{"PrependHoldsOnToItsBreak", u"\u0600\r\nab", u"b\u0600\r\na"},
        ReverseCase{"ZwjAtClusterEnd", u"\U0001F468\u200Dab", u"b\U0001F468\u200Da"},
        ReverseCase{"LeadingJamoHoldsOnToWhatFollows", u"\u1100x\uAC00", u"\uAC00\u1100x"}),
    [](const auto& info) { return std::string(info.param.name); });

// Builds a well-formed text: surrogates only in pairs, CR only before LF.
Text WellFormed(engine::DefaultRandomSource& random, std::size_t length) {
    // The list ends in a NUL, which is a unit like any other in a Text and must not end it early.
    static const char16_t kPieces[] = {u'a', u'Z', u'5', u'!', u' ', 0x00E9, 0x2028, 0};
    Text text;
    // The length is a lower bound: a CR LF or a surrogate pair added at the last unit makes the
    // text one unit longer. Length 0 gives an empty text.
    while (text.size() < length) {
        switch (random.NextInt(4)) {
            case 0:
                text += u"\r\n";
                break;
            case 1:
                // A high half from the full range of 0x400 is followed at once by a low half from
                // its full range, so the pair is well formed whatever is drawn and may be any code
                // point above 0xFFFF.
                text += static_cast<char16_t>(0xD800 + random.NextInt(0x400));
                text += static_cast<char16_t>(0xDC00 + random.NextInt(0x400));
                break;
            case 2:
                text += u'\n';
                break;
            default:
                text += kPieces[random.NextInt(static_cast<std::int32_t>(std::size(kPieces)))];
        }
    }
    return text;
}

TEST(ReverseAll, TwiceGivesBackWellFormedText) {
    engine::DefaultRandomSource random(12345);
    for (int round = 0; round < 300; ++round) {
        const Text text = WellFormed(random, static_cast<std::size_t>(random.NextInt(64)));
        const Text once = engine::ReverseText(text);
        ASSERT_EQ(once.size(), text.size());
        EXPECT_TEXT_EQ(engine::ReverseText(once), text);
    }
}

// Code points of every Grapheme_Cluster_Break class, emoji and the units
// that make text ill-formed (lone surrogates, lone CR and LF, NUL).
const char32_t kEveryClass[] = {
    u'a',   u' ',    0x00E9,  0x0000,  u'\r',   u'\n',   0x0001,  0x00AD, 0x0301,
    0x0308, 0x200D,  0x0903,  0x093F,  0x094D,  0x0915,  0x0600,  0x1100, 0x1161,
    0x11A8, 0xAC00,  0xAC01,  0x00A9,  0x2764,  0xFE0F,  0xD800,  0xDBFF, 0xDC00,
    0xDFFF, 0x1F1E6, 0x1F1E7, 0x1F600, 0x1F3FD, 0x1F468, 0xE0020, 0x2028, 0xFFFF};

void Append(Text& text, char32_t c) {
    // Splits a code point above 0xFFFF into a surrogate pair: 0x1F600 less 0x10000 is 0xF600,
    // whose upper bits 0x3D give 0xD83D and whose lower ten bits 0x200 give 0xDE00. A surrogate
    // passed in by itself is below the limit and goes in as it is.
    if (c >= 0x10000) {
        text += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
        text += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
        text += static_cast<char16_t>(c);
    }
}

// Reversing twice gives back the text itself, unit for unit, whatever it
// holds; once keeps the same units. Short texts meet every pair of classes
// many times over.
TEST(ReverseAll, TwiceGivesBackAnyText) {
    engine::DefaultRandomSource random(777);
    for (int round = 0; round < 20000; ++round) {
        Text text;
        // Lengths run from 0 to 11 code points. A high surrogate drawn just before a low one joins
        // it into a pair, so the same table yields both lone and paired halves.
        const auto length = random.NextInt(12);
        for (int k = 0; k < length; ++k) {
            Append(text,
                   kEveryClass[random.NextInt(static_cast<std::int32_t>(std::size(kEveryClass)))]);
        }
        const Text once = engine::ReverseText(text);
        Text inPlace = text;
        // Input and output are the same buffer here, so the result must not depend on units that
        // the reversal has already overwritten.
        engine::ReverseTextInto(inPlace, inPlace.data());
        ASSERT_EQ(Show(inPlace), Show(once)) << "in place";
        // Sorting both texts compares which units they hold and how often, without regard to
        // order: nothing may be lost, doubled or altered.
        Text sortedText = text;
        Text sortedOnce = once;
        std::sort(sortedText.begin(), sortedText.end());
        std::sort(sortedOnce.begin(), sortedOnce.end());
        ASSERT_EQ(sortedOnce, sortedText) << Show(text);
        // Only a yes is a promise. After a no the text may still change, so nothing is asked of
        // that case here.
        if (engine::ReverseWouldChange(text)) {
            ASSERT_NE(once, text) << Show(text);
        }
        ASSERT_EQ(Show(engine::ReverseText(once)), Show(text));
    }
}

// ReverseWouldChange answers yes only for a text that Reverse changes, and
// does for the usual ones.
TEST(ReverseAll, ChangesIsSureWhereItSaysSo) {
    const Text prose = u"The quick brown fox\r\njumps over the lazy dog.";
    const struct {
        Text text;
        // The exact answer wanted, not just a truthful one: a change that makes the function more
        // cautious fails here, even though a no would still be within its promise.
        bool sure;
    } cases[] = {
        {u"", false},
        {u"a", false},
        {u"ab", true},
        {u"aba", false},              // a palindrome
        {u"e\u0301xe\u0301", false},  // one by clusters
        {u"\u0301ab", false},         // changed, but its first group stays: not sure
        {u"e\u0301x", true},
        {prose, true},
        {Text(5000, u'\u0915') + u"\u093F", true},             // no plain unit near the end
        {u"\U0001F1E9\U0001F1EA\U0001F1E9\U0001F1EA", false},  // the same flag twice
    };
    for (const auto& c : cases) {
        EXPECT_EQ(engine::ReverseWouldChange(c.text), c.sure) << Show(c.text);
        if (c.sure) {
            EXPECT_NE(engine::ReverseText(c.text), c.text) << Show(c.text);
        }
    }
}

// Text whose every cluster starts with a base, so that it reverses exactly
// cluster for cluster: letters of both cases, number characters and spaces
// between clusters of every kind.
Text ClusterText(engine::DefaultRandomSource& random, std::size_t length) {
    // No entry ends in a joiner or in half a flag, so neighbours do not run together where they
    // meet. A new entry has to keep to that, or the clusters would no longer be the entries
    // themselves.
    static const std::u16string_view kClusters[] = {u"e\u0301",
                                                    u"a\u0308\u0323",
                                                    u"\U0001F44D\U0001F3FD",
                                                    u"\U0001F1E9\U0001F1EA",
                                                    u"\r\n",
                                                    u"\U0001F468\u200D\U0001F469",
                                                    u"\u1100\u1161\u11A8",
                                                    u"\uAC01",
                                                    u"\u0915\u093F",
                                                    u"\u00E9",
                                                    u"\U0001F600",
                                                    u"\u2764\uFE0F"};
    static const std::u16string_view kPlain = u"aqzAQZ059!$* ";
    Text text;
    while (text.size() < length) {
        // About one pick in six is a cluster, which leaves runs of plain units between them. The
        // text may pass the length asked for by up to four units, as the longest entry has five.
        if (random.NextInt(6) == 0) {
            text += kClusters[random.NextInt(static_cast<std::int32_t>(std::size(kClusters)))];
        } else {
            text += kPlain[static_cast<std::size_t>(
                random.NextInt(static_cast<std::int32_t>(kPlain.size())))];
        }
    }
    return text;
}

// The text's clusters in the other order, each kept as it is.
Text ClustersTurnedRound(const Text& text) {
    Text turned;
    // The boundaries must include 0 and the end, so that two neighbours enclose one cluster. For e
    // with an accent and then x they are 0, 2, 3: the loop appends 2 to 3, then 0 to 2. At least
    // one boundary is needed even for an empty text, since the unsigned k starts at size() - 1.
    const std::vector<std::size_t> bounds = unicode::GraphemeBoundaries(text);
    for (std::size_t k = bounds.size() - 1; k > 0; --k) {
        turned.append(text, bounds[k - 1], bounds[k] - bounds[k - 1]);
    }
    return turned;
}

// Text whose every cluster starts with a base reverses exactly cluster for
// cluster. Long texts of mostly plain units with clusters here and there, so
// that the quick walk over plain runs hands over to the cluster rules at
// every offset.
TEST(ReverseAll, WellFormedTextReversesClusterForCluster) {
    engine::DefaultRandomSource random(4242);
    for (int round = 0; round < 300; ++round) {
        Text text = ClusterText(random, static_cast<std::size_t>(random.NextInt(400)));
        // Worked out before the in-place call further down, which overwrites the text it is made
        // from.
        const Text expected = ClustersTurnedRound(text);
        ASSERT_EQ(Show(engine::ReverseText(text)), Show(expected)) << "round " << round;
        engine::ReverseTextInto(text, text.data());
        ASSERT_EQ(Show(text), Show(expected)) << "in place, round " << round;
    }
}

// ---------------------------------------------------------------------------
// Random mode: exact results and exact draws

struct RandomModeCase {
    const char* name;
    Text text;
    CaseChangeOptions options;
    // The answers in the order the draws are expected; the last field holds the same draws as
    // ScriptedRandom prints them.
    std::vector<ScriptedRandom::Answer> script;
    Text expected;
    std::string calls;
};

// Takes a plain function pointer, which a lambda without captures converts to, so a row's lambda
// cannot depend on local variables. The edit works on a fresh copy of Defaults, so rows do not
// affect each other.
CaseChangeOptions With(void (*edit)(CaseChangeOptions&)) {
    CaseChangeOptions options = Defaults();
    edit(options);
    return options;
}

class RandomMode : public ::testing::TestWithParam<RandomModeCase> {};

// Checks the text, then the calls with their sizes and order, then that no scripted answer is left
// over. The log matters as much as the text: a spare or missing draw would shift the later results
// for a given seed.
TEST_P(RandomMode, ResultAndDraws) {
    const RandomModeCase& r = GetParam();
    ScriptedRandom random(r.script);
    EXPECT_TEXT_EQ(engine::ChangeCase(r.text, r.options, random), r.expected);
    EXPECT_EQ(random.Calls(), r.calls);
    EXPECT_TRUE(random.Exhausted()) << "script not used up";
}

// An integer draw below BiasValue gives lower case, any other upper: at 50.5 the draws 50, 51, 0,
// 99 turn abcd into aBcD. A random start is drawn before all else, even for an empty text, and
// units out of scope draw nothing. With the run limit on, a letter that is no repeat takes a real
// draw first, and the integer draw follows only if the case was not forced.
INSTANTIATE_TEST_SUITE_P(
    Table, RandomMode,
    ::testing::Values(
        RandomModeCase{"EmptyTextStillDrawsRandomStart",
                       u"",
                       With([](auto& o) { o.Start = StartCase::RandomCase; }),
                       {7},
                       u"",
                       "I100"},
        RandomModeCase{
            "NothingInScopeDrawsNothing", u"123 !? \u00e9", Defaults(), {}, u"123 !? \u00e9", ""},
        RandomModeCase{"RandomStartIsFirstDraw",
                       u"a",
                       With([](auto& o) { o.Start = StartCase::RandomCase; }),
                       {50, 0},
                       u"a",
                       "I100 I100"},
        RandomModeCase{"BiasDecidesByStrictLess",
                       u"abcd",
                       With([](auto& o) { o.BiasValue = 50.5F; }),
                       {50, 51, 0, 99},
                       u"aBcD",
                       "I100 I100 I100 I100"},
        RandomModeCase{"BiasZeroAllUpper",
                       u"aB1!x y",
                       With([](auto& o) {
                           // Draw 0 is not below a bias of 0, so the six units in scope go to
                           // their upper form, 1 becoming a double quote among them. The space
                           // draws nothing.
                           o.Scope = CharScope::Both;
                           o.BiasValue = 0.0F;
                           o.PreventRepeats = true;
                       }),
                       {0, 0, 0, 0, 0, 0},
                       u"AB\"!X Y",
                       "I100 I100 I100 I100 I100 I100"},
        RandomModeCase{"BiasHundredAllLower",
                       u"aB1!x",
                       With([](auto& o) {
                           // Even the largest draw, 99, is below 100. The lower form of ! is 0,
                           // which is why the symbol comes out as a digit.
                           o.Scope = CharScope::Both;
                           o.BiasValue = 100.0F;
                       }),
                       {99, 99, 99, 99, 99},
                       u"ab10x",
                       "I100 I100 I100 I100 I100"},
        RandomModeCase{"NumbersScopeLeavesLetters",
                       u"a1!",
                       With([](auto& o) {
                           // The a is passed over without a draw, which leaves two draws for three
                           // units. The ! is already in its upper form and stays.
                           o.Scope = CharScope::Numbers;
                           o.BiasValue = 0.0F;
                       }),
                       {0, 0},
                       u"a\"!",
                       "I100 I100"},
        RandomModeCase{"RepeatTakesOtherCase",
                       u"aA",
                       With([](auto& o) { o.PreventRepeats = true; }),
                       {0},
                       u"aA",
                       "I100"},
        RandomModeCase{"RepeatTakesOtherCaseFromUpper",
                       u"aA",
                       With([](auto& o) { o.PreventRepeats = true; }),
                       {99},
                       u"Aa",
                       "I100"},
        RandomModeCase{"RepeatComparesInputNotOutput",
                       u"aaa",
                       With([](auto& o) { o.PreventRepeats = true; }),
                       {0},
                       u"aAa",
                       "I100"},
        RandomModeCase{"RepeatLooksAcrossOtherUnits",
                       u"a-\r\na",
                       With([](auto& o) { o.PreventRepeats = true; }),
                       {0},
                       u"a-\r\nA",
                       "I100"},
        RandomModeCase{"DigitAndItsSymbolAreNoRepeat",
                       u"1\"",
                       With([](auto& o) {
                           // A repeat is the same letter in either case, as in the aA rows above,
                           // but 1 and the double quote count as different although they are the
                           // two forms of one pair. Both therefore draw, and both come out as 1.
                           o.PreventRepeats = true;
                           o.Scope = CharScope::Both;
                       }),
                       {0, 0},
                       u"11",
                       "I100 I100"},
        RandomModeCase{"RepeatOffAtBiasEnd",
                       u"aa",
                       With([](auto& o) {
                           // With the bias at BiasMin the repeat rule steps aside: both letters
                           // draw and both come out upper. At a bias of 50 the second a would take
                           // the other case without a draw.
                           o.PreventRepeats = true;
                           o.BiasValue = 0.0F;
                       }),
                       {0, 0},
                       u"AA",
                       "I100 I100"},
        RandomModeCase{"RepeatBeforeLimitDraws",
                       u"aa",
                       With([](auto& o) {
                           // The first a takes a real and an integer draw. The second is a repeat
                           // and gets the other case before the run limit is looked at, so it
                           // draws neither, and "R I100" is the whole log.
                           o.PreventRepeats = true;
                           o.LimitSameCase = true;
                       }),
                       {0.9, 0},
                       u"aA",
                       "R I100"},
        RandomModeCase{"RampWithoutLimitDoesNothing",
                       u"ab",
                       With([](auto& o) { o.ProbabilityIncreases = true; }),
                       {0, 0},
                       u"ab",
                       "I100 I100"},
        RandomModeCase{"RunLimitOneAlternatesFromUpper",
                       u"ab cd1",
                       With([](auto& o) {
                           // A limit of 1 forces the case of all four letters, so the real draw is
                           // made but no integer draw follows, and the bias of 100 has no say. The
                           // first forced case is upper.
                           o.LimitSameCase = true;
                           o.MaxSameCase = 1.0F;
                           o.BiasValue = 100.0F;
                       }),
                       {0.9, 0.9, 0.9, 0.9},
                       u"Ab Cd1",
                       "R R R R"},
        RandomModeCase{
            "RunLimitThreeAtBiasHundred",
            u"abcdefghijk",
            With([](auto& o) {
                // The walk behaves as though a lower-case letter had gone before, so the first run
                // holds two letters, a and b, before C is forced; the later runs hold three. A
                // forced letter shows in the log as an R with no I100 after it.
                o.LimitSameCase = true;
                o.MaxSameCase = 3.0F;
                o.BiasValue = 100.0F;
            }),
            {0.5, 0, 0.5, 0, 0.5, 0.5, 0, 0.5, 0, 0.5, 0, 0.5, 0.5, 0, 0.5, 0, 0.5, 0, 0.5},
            u"abCdefGhijK",
            "R I100 R I100 R R I100 R I100 R I100 R R I100 R I100 R I100 R"},
        RandomModeCase{"RunLimitThreeAtBiasZero",
                       u"abcdefgh",
                       With(
                           [](auto& o) {
                               // Here the first run is a full three, ABC, because its first letter
                               // already differs from the lower case the walk starts from. Then d
                               // is forced, EFG makes the next run, and h is forced again.
                               o.LimitSameCase = true;
                               o.MaxSameCase = 3.0F;
                               o.BiasValue = 0.0F;
                           }),
                       {0.5, 0, 0.5, 0, 0.5, 0, 0.5, 0.5, 0, 0.5, 0, 0.5, 0, 0.5},
                       u"ABCdEFGh",
                       "R I100 R I100 R I100 R R I100 R I100 R I100 R"},
        RandomModeCase{"RealDrawForcesStrictlyBelowChance",
                       u"abcde",
                       With(
                           [](auto& o) {
                               // A limit of 4 adds 1/4 to the chance per letter. The real draw of
                               // 0.9 is not below 0.25, 0.5 or 0.75 but is below 1 at d. That
                               // forces D and sends the chance back to 0.25 for e, where the draw
                               // of 0.25 does not force and 99 gives upper case.
                               o.LimitSameCase = true;
                               o.ProbabilityIncreases = true;
                               o.MaxSameCase = 4.0F;
                           }),
                       // Drawn changes reset the run but not the chance, which
                       // reaches 1 on the fourth letter; 0.25 is not below 0.25.
                       {0.9, 0, 0.9, 99, 0.9, 0, 0.9, 0.25, 99},
                       u"aBcDE",
                       "R I100 R I100 R I100 R R I100"},
        RandomModeCase{"RealDrawBelowChanceForces",
                       u"ab",
                       With(
                           [](auto& o) {
                               // 0.2 is below the first chance of 0.25, so the first letter is
                               // forced to upper case with no integer draw. The chance starts
                               // over, 0.9 does not force, and 99 decides for B.
                               o.LimitSameCase = true;
                               o.ProbabilityIncreases = true;
                               o.MaxSameCase = 4.0F;
                           }),
                       {0.2, 0.9, 99},
                       u"AB",
                       "R R I100"},
        RandomModeCase{"DrawSizeIsRoundedBiasMax",
                       u"a",
                       With(
                           [](auto& o) {
                               // 12.5 lies halfway and goes to the even 12, so the log has I12 and
                               // not I13. The draw of 4 is below the bias of 5 and gives lower
                               // case.
                               o.BiasMax = 12.5F;
                               o.BiasValue = 5.0F;
                           }),
                       {4},
                       u"a",
                       "I12"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RandomModeRules, EveryThirdForcedWithoutRamp) {
    // With the limit on and the bias at lower case, the first run holds
    // MaxSameCase - 1 letters; after that every forced upper-case letter is
    // followed by a run of MaxSameCase lower-case ones.
    for (float maxSame : {2.0F, 3.0F, 7.0F}) {
        CaseChangeOptions options = Defaults();
        options.LimitSameCase = true;
        options.MaxSameCase = maxSame;
        // Draws run from 0 to 99 and are all below 100, so a letter that is not forced comes out
        // lower whatever the seed gives.
        options.BiasValue = 100.0F;
        engine::DefaultRandomSource random(1);
        const Text out = engine::ChangeCase(Text(40, u'x'), options, random);
        const auto limit = static_cast<std::size_t>(maxSame);
        for (std::size_t i = 0; i < out.size(); ++i) {
            // With a limit of 3 the pattern has a period of 4 and the forced letter sits at index
            // 2, 6, 10 and so on; with a limit of 2 the period is 3 and the forced letters are at
            // 1, 4, 7.
            const bool upper = i % (limit + 1) == limit - 1;
            EXPECT_EQ(out[i], upper ? u'X' : u'x') << "max " << maxSame << " at " << i;
        }
    }
}

// ---------------------------------------------------------------------------
// Values the window never supplies still have defined results

struct OddOptionsCase {
    const char* name;
    CaseChangeOptions options;
    Text text;
    Text expected;
};

class OddOptions : public ::testing::TestWithParam<OddOptionsCase> {};

// The seed is arbitrary: the options in the table leave the draws no influence on the result. A
// new row has to keep to that, or its expected text would hold for one generator and seed alone.
TEST_P(OddOptions, DefinedResult) {
    const OddOptionsCase& o = GetParam();
    engine::DefaultRandomSource random(99);
    EXPECT_TEXT_EQ(engine::ChangeCase(o.text, o.options, random), o.expected);
}

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

INSTANTIATE_TEST_SUITE_P(
    Table, OddOptions,
    ::testing::Values(
        // A run limit of 0 or less forces every character, like a limit of 1.
        OddOptionsCase{"MaxSameCaseZero", With([](auto& o) {
                           o.LimitSameCase = o.ProbabilityIncreases = true;
                           o.MaxSameCase = 0.0F;
                       }),
                       u"abcd", u"AbCd"},
        OddOptionsCase{"MaxSameCaseNegative", With([](auto& o) {
                           o.LimitSameCase = o.ProbabilityIncreases = true;
                           o.MaxSameCase = -3.0F;
                       }),
                       u"abcd", u"AbCd"},
        OddOptionsCase{"MaxSameCaseNaN", With([](auto& o) {
                           // NaN fails all ordered comparisons, so it could easily pass for a
                           // limit that is never reached. The result wanted is that of a limit of
                           // 1: the four letters are forced in turn, upper first.
                           o.LimitSameCase = o.ProbabilityIncreases = true;
                           o.MaxSameCase = kNaN;
                       }),
                       u"abcd", u"AbCd"},
        // An endless limit never forces.
        OddOptionsCase{"MaxSameCaseInfinite", With([](auto& o) {
                           // With no end to the run the ramp adds nothing per letter, and the bias
                           // of 0 then gives upper case throughout.
                           o.LimitSameCase = o.ProbabilityIncreases = true;
                           o.MaxSameCase = kInf;
                           o.BiasValue = 0.0F;
                       }),
                       u"abcdefgh", u"ABCDEFGH"},
        OddOptionsCase{"MaxSameCaseHuge", With([](auto& o) {
                           // Close to the largest float and far outside the integer range, so it
                           // has to act as a limit that eight letters do not reach.
                           o.LimitSameCase = true;
                           o.MaxSameCase = 3e38F;
                           o.BiasValue = 100.0F;
                       }),
                       u"ABCDEFGH", u"abcdefgh"},
        // NextInt of 0 yields 0, which is below any positive bias.
        OddOptionsCase{"BiasMaxZero", With([](auto& o) { o.BiasMax = 0.0F; }), u"ABC", u"abc"},
        OddOptionsCase{"BiasMaxNegative", With([](auto& o) { o.BiasMax = -100.0F; }), u"ABC",
                       u"abc"},
        OddOptionsCase{"BiasMaxNaN", With([](auto& o) { o.BiasMax = kNaN; }), u"ABC", u"abc"},
        // Nothing compares below NaN, so every draw gives upper case.
        OddOptionsCase{"BiasValueNaN", With([](auto& o) {
                           o.BiasValue = kNaN;
                           o.PreventRepeats = true;
                       }),
                       u"abc", u"ABC"},
        OddOptionsCase{"BiasValueInfinite", With([](auto& o) { o.BiasValue = kInf; }), u"ABC",
                       u"abc"},
        OddOptionsCase{"BiasValueMinusInfinite", With([](auto& o) { o.BiasValue = -kInf; }), u"abc",
                       u"ABC"},
        // Min above max only moves where the bias counts as at an end.
        OddOptionsCase{"BiasMinAboveMax", With([](auto& o) {
                           // The draw size is 0, so the draw is 0 and below the bias of 100: lower
                           // case. The second a is a repeat, but this bias counts as at an end,
                           // which turns the repeat rule off, so it comes out lower too. With the
                           // rule active the result would be aA.
                           o.BiasMin = 100.0F;
                           o.BiasMax = 0.0F;
                           o.BiasValue = 100.0F;
                           o.PreventRepeats = true;
                       }),
                       u"aa", u"aa"},
        OddOptionsCase{"UnknownScope", With([](auto& o) { o.Scope = static_cast<CharScope>(3); }),
                       u"aB1!", u"aB1!"},
        OddOptionsCase{"UnknownModeAlternates",
                       With([](auto& o) { o.Mode = static_cast<ChangeMode>(4); }), u"abcd",
                       u"AbCd"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RandomModeRules, HugeDrawSizeStaysInRange) {
    CaseChangeOptions options = Defaults();
    // Far above the 32-bit range: the draw size has to stop at 2147483647 instead of overflowing
    // in the conversion.
    options.BiasMax = 1e30F;
    options.BiasValue = 1e30F;  // every draw of 0..2^31-2 is below it
    options.BiasMin = 0.0F;
    engine::DefaultRandomSource random(5);
    EXPECT_TEXT_EQ(engine::ChangeCase(u"ABCDEF", options, random), u"abcdef");
}

// The engine takes a faster path for its own generator; it must make the very
// same draws as the generic path through the virtual interface.
TEST(RandomModeRules, OwnSourceAndVirtualSourceAgree) {
    // Builds options and texts alone. The two sources compared further down have their own seed,
    // so what is drawn here does not reach them.
    engine::DefaultRandomSource maker(777);
    for (int round = 0; round < 400; ++round) {
        CaseChangeOptions options = Defaults();
        options.Scope = static_cast<CharScope>(maker.NextInt(3));
        options.Start = static_cast<StartCase>(maker.NextInt(3));
        options.PreventRepeats = maker.NextInt(2) == 1;
        options.LimitSameCase = maker.NextInt(2) == 1;
        options.ProbabilityIncreases = maker.NextInt(2) == 1;
        // Steps of one half from 0 to 100, both ends included, since the repeat rule switches off
        // there.
        options.BiasValue = static_cast<float>(maker.NextInt(201)) / 2.0F;
        options.MaxSameCase = static_cast<float>(1 + maker.NextInt(10));
        // Now and then values that make the fast path hand over to the plain
        // one: draw sizes whose draws often need a second try, and ramps too
        // slow to reach certainty within its table.
        static const float kDrawSizes[] = {100.0F, 2e9F, 3.0F, 1.0F, 0.0F};
        static const float kMaxSame[] = {0.3F, 63.0F, 64.0F, 1000.0F, -2.0F};
        // Rounds 1, 6, 11 and so on vary the draw size and rounds 2, 7, 12 the run limit. The
        // other rounds keep the values set above.
        if (round % 5 == 1) options.BiasMax = kDrawSizes[maker.NextInt(5)];
        if (round % 5 == 2) options.MaxSameCase = kMaxSame[maker.NextInt(5)];
        // Long enough, every few rounds, for the batches of draws to refill.
        const auto length = static_cast<std::size_t>(maker.NextInt(round % 7 == 0 ? 5000 : 200));
        Text text = WellFormed(maker, length);
        // With three letters to choose from, about one in three repeats the letter before it,
        // which keeps the repeat rule busy. The 40 letters also make sure that the text is not
        // empty.
        for (int k = 0; k < 40; ++k) text += static_cast<char16_t>(u'a' + maker.NextInt(3));
        // Long stretches in no scope (line breaks, CJK, spaces), which the
        // fast path passes over a block at a time, between the units it walks.
        if (round % 3 == 0) {
            static const char16_t kOutOfScope[] = {u'\r', u'\n', 0x4E00, u' ', 0x00E9};
            for (int gap = 0; gap < 4; ++gap) {
                Text stretch;
                const auto units = static_cast<std::size_t>(1 + maker.NextInt(80));
                for (std::size_t k = 0; k < units; ++k) {
                    stretch += kOutOfScope[maker.NextInt(
                        static_cast<std::int32_t>(std::size(kOutOfScope)))];
                }
                // One more than the size, so a stretch may also land at the very end. It may fall
                // between the halves of a surrogate pair too, and both paths must treat that
                // alike.
                text.insert(static_cast<std::size_t>(
                                maker.NextInt(static_cast<std::int32_t>(text.size()) + 1)),
                            stretch);
            }
        }

        const auto seed = static_cast<std::uint64_t>(round) * 1000003U;
        // Two sources with one seed, because a shared one would have moved on by the time of the
        // second call.
        engine::DefaultRandomSource own(seed);
        ForwardingRandom virtualSource(seed);
        // The two calls differ in nothing but the kind of source handed in, and that is what picks
        // the path.
        const Text fast = engine::ChangeCase(text, options, own);
        const Text generic = engine::ChangeCase(text, options, virtualSource);
        EXPECT_TEXT_EQ(fast, generic) << "round " << round;
        // Both sources must also have advanced alike.
        EXPECT_EQ(own.NextInt(1000000), virtualSource.NextInt(1000000)) << "round " << round;
    }
}

// The alternating mode by the case maps, position by position.
Text AlternatingByTables(const Text& text, CharScope scope, bool upperFirst) {
    // A plain reference that goes one unit at a time through the public maps, to be compared with
    // what the engine writes into a buffer.
    Text out = text;
    const bool letters = scope == CharScope::Letters || scope == CharScope::Both;
    const bool numbers = scope == CharScope::Numbers || scope == CharScope::Both;
    for (std::size_t i = 0; i < out.size(); ++i) {
        // True at even places when upper comes first and at odd places when it does not: with a
        // lower start, index 0 gives false and index 1 true.
        const bool upper = (i % 2 == 0) == upperFirst;
        const char16_t c = out[i];
        // A number character takes the other form: its symbol at an upper place.
        if (letters && engine::IsLetter(c)) {
            out[i] = upper ? engine::ToUpperCase(c) : engine::ToLowerCase(c);
        } else if (numbers && engine::IsNumberChar(c)) {
            out[i] = upper ? engine::ToLowerCase(c) : engine::ToUpperCase(c);
        }
    }
    return out;
}

// Writing into a caller's buffer, in place as well as into another buffer,
// gives what the case maps and the clusters turned round give, and writes
// nothing past the text's length. In the random mode the test takes the start
// draw itself and then runs the walk alone on the engine's generic path,
// which the buffer forms here do not take; the result is checked against the
// case maps unit by unit too.
TEST(IntoBuffer, ResultsByTablesAndClusters) {
    engine::DefaultRandomSource maker(4242);
    // ClusterText does not produce this unit, so it cannot be mistaken for a piece of the text
    // that was written one place too far.
    constexpr char16_t kGuard = u'\uFFFF';
    for (int round = 0; round < 60; ++round) {
        CaseChangeOptions options = Defaults();
        options.Mode = round % 2 == 0 ? ChangeMode::Random : ChangeMode::Alternating;
        options.Scope = static_cast<CharScope>(maker.NextInt(3));
        options.Start = static_cast<StartCase>(maker.NextInt(3));
        options.PreventRepeats = maker.NextInt(2) == 1;
        options.LimitSameCase = maker.NextInt(2) == 1;
        options.ProbabilityIncreases = maker.NextInt(2) == 1;
        const Text text = ClusterText(maker, static_cast<std::size_t>(maker.NextInt(3000)));
        const auto seed = static_cast<std::uint64_t>(round) + 1;

        // A random start is drawn first, in either mode.
        ForwardingRandom reference(seed);
        bool upperFirst = options.Start != StartCase::Lower;
        // Mirrors the engine's own first draw: below 50 lower, from 50 on upper. Taking it from
        // reference also moves that source on by one, so the walk below begins with the same draw
        // as the sources seeded alike further down.
        if (options.Start == StartCase::RandomCase) upperFirst = reference.NextInt(100) >= 50;
        Text expected;
        if (options.Mode == ChangeMode::Alternating) {
            expected = AlternatingByTables(text, options.Scope, upperFirst);
        } else {
            CaseChangeOptions walkOnly = options;
            // A random start here would draw a second time and shift the later draws by one
            // against the engine's.
            walkOnly.Start = StartCase::Upper;  // the random mode's start only draws
            expected = engine::ChangeCase(text, walkOnly, reference);
            ASSERT_EQ(expected.size(), text.size());
            for (std::size_t i = 0; i < text.size(); ++i) {
                const char16_t c = text[i];
                // A unit in scope has to be one of its two forms, and one out of scope has to be
                // untouched. This holds the reference result itself to account, since it comes
                // from the engine too.
                const bool kept = engine::IsInScope(c, options.Scope)
                                      ? expected[i] == engine::ToUpperCase(c) ||
                                            expected[i] == engine::ToLowerCase(c)
                                      : expected[i] == c;
                ASSERT_TRUE(kept) << "round " << round << ", unit " << i;
            }
        }

        // One unit longer than the text and filled with the guard. If the last unit is still the
        // guard afterwards, nothing was written there; it is then popped so that the sizes match
        // for the comparison.
        Text other(text.size() + 1, kGuard);
        engine::DefaultRandomSource into(seed);
        engine::ChangeCaseInto(text, other.data(), options, into);
        EXPECT_EQ(other.back(), kGuard) << "round " << round;
        other.pop_back();
        EXPECT_TEXT_EQ(other, expected) << "round " << round;
        Text inPlace = text;
        // A new source from the same seed, as the one before has moved on. Input and output are
        // now one buffer, so a unit must be read before it is replaced.
        engine::DefaultRandomSource again(seed);
        engine::ChangeCaseInto(inPlace, inPlace.data(), options, again);
        EXPECT_TEXT_EQ(inPlace, expected) << "in place, round " << round;

        const Text turned = ClustersTurnedRound(text);
        // Starts out as guards throughout, so a unit that the reversal failed to write would show
        // as 0xFFFF in the comparison.
        Text reversed(text.size() + 1, kGuard);
        engine::ReverseTextInto(text, reversed.data());
        EXPECT_EQ(reversed.back(), kGuard) << "round " << round;
        reversed.pop_back();
        EXPECT_TEXT_EQ(reversed, turned) << "round " << round;
        Text reversedInPlace = text;
        engine::ReverseTextInto(reversedInPlace, reversedInPlace.data());
        EXPECT_TEXT_EQ(reversedInPlace, turned) << "in place, round " << round;
    }
}

// ---------------------------------------------------------------------------
// The random source

TEST(DefaultRandomSourceTest, RangesAndDegenerateSizes) {
    engine::DefaultRandomSource random(42);
    for (int i = 0; i < 10000; ++i) {
        // A size of 1 leaves one possible value, and a size of 0 or less leaves none; all of them
        // give 0. kIntMin is in the list because its negation does not fit in 32 bits.
        EXPECT_EQ(random.NextInt(1), 0);
        EXPECT_EQ(random.NextInt(0), 0);
        EXPECT_EQ(random.NextInt(-5), 0);
        EXPECT_EQ(random.NextInt(kIntMin), 0);
        // The largest size there is: results may run up to kIntMax - 1, and a slip in the scaling
        // would show as a negative number or as kIntMax itself.
        const auto big = random.NextInt(kIntMax);
        EXPECT_GE(big, 0);
        EXPECT_LT(big, kIntMax);
        const double x = random.NextReal();
        EXPECT_GE(x, 0.0);
        EXPECT_LT(x, 1.0);
    }
}

TEST(DefaultRandomSourceTest, SameSeedSameSequenceAndRoughlyUniform) {
    engine::DefaultRandomSource a(2024);
    engine::DefaultRandomSource b(2024);
    std::vector<int> counts(100, 0);
    constexpr int kDraws = 200000;
    for (int i = 0; i < kDraws; ++i) {
        const auto v = a.NextInt(100);
        // Ties b to a draw by draw, while the counts taken from a feed the check for uniformity
        // below.
        ASSERT_EQ(v, b.NextInt(100));
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 100);
        ++counts[static_cast<std::size_t>(v)];
    }
    // Chi-square with 99 degrees of freedom; 200 is far beyond the 0.9999 quantile.
    double chi = 0.0;
    // 2000 draws are expected per value. A value drawn 2100 times would add 100 * 100 / 2000 = 5
    // to the sum.
    const double expected = kDraws / 100.0;
    for (int c : counts) chi += (c - expected) * (c - expected) / expected;
    EXPECT_LT(chi, 200.0);

    engine::DefaultRandomSource other(2025);
    int same = 0;
    // One draw from each source per step, out of 2^30 possible values. Even a single match by
    // chance is unlikely, so three would mean that neighbouring seeds do not give separate
    // sequences.
    for (int i = 0; i < 100; ++i) same += a.NextInt(1 << 30) == other.NextInt(1 << 30);
    EXPECT_LT(same, 3);
}

TEST(DefaultRandomSourceTest, ClockSeedsDiffer) {
    // The calls come straight after one another, so a clock that has not ticked in between must
    // not lead to the same seed twice.
    EXPECT_NE(engine::ClockSeed(), engine::ClockSeed());
}

// ---------------------------------------------------------------------------
// Restore buffer

TEST(SavedTextTest, TellsNothingSavedFromEmptySaved) {
    // Get gives an empty text both before the first save and after an empty one was saved.
    // HasSaved and a null Share are what tell the two apart.
    engine::SavedText saved;
    EXPECT_FALSE(saved.HasSaved());
    EXPECT_TRUE(saved.Get().empty());
    EXPECT_EQ(saved.Share(), nullptr);
    saved.Save(std::make_shared<const Text>(u"first"));
    saved.Save(std::make_shared<const Text>());
    EXPECT_TRUE(saved.HasSaved());
    EXPECT_TRUE(saved.Get().empty());
    saved.Save(std::shared_ptr<const Text>());  // nothing given: an empty text saved
    EXPECT_TRUE(saved.HasSaved());
    EXPECT_TRUE(saved.Get().empty());
    // Saving a null pointer stores a real empty text, so the pointer from Share can be followed as
    // soon as something was saved.
    ASSERT_NE(saved.Share(), nullptr);
    EXPECT_TRUE(saved.Share()->empty());
}

// The buffer saved is the owner's, kept as it is; saving the next one lets
// it go without touching a copy that Unwumble handed out.
TEST(SavedTextTest, SharedBufferIsKeptAndNeverOverwritten) {
    engine::SavedText saved;
    auto present = std::make_shared<const Text>(u"the text box's text");
    saved.Save(present);
    // Compares addresses, not contents: the saved text has to be shared with its owner, not
    // copied.
    EXPECT_EQ(saved.Share().get(), present.get());
    EXPECT_EQ(saved.Get(), *present);

    const std::shared_ptr<const Text> handedOut = saved.Share();  // as Unwumble does
    auto next = std::make_shared<const Text>(u"the next text");
    // Lets go of the first text without ending it, as present and handedOut still own it. The
    // checks below want handedOut to point at the same text with its contents unchanged.
    saved.Save(next);
    EXPECT_EQ(saved.Share().get(), next.get());
    EXPECT_EQ(saved.Get(), u"the next text");
    EXPECT_EQ(handedOut.get(), present.get());
    EXPECT_EQ(*present, u"the text box's text");
}

}  // namespace
