#pragma once

// The line rules of the text box's form, one table for the model's test and
// the text box's: what a text becomes set as a whole and inserted, and
// how many lines the whole one has. Standard C++ alone, so the
// model's test needs nothing above the model.

#include <cstddef>
#include <string_view>

namespace line_rules {

using namespace std::string_view_literals;

struct Row {
    const char* name;
    std::u16string_view input;
    std::u16string_view whole;  // as a whole text
    std::u16string_view piece;  // as an inserted piece
    std::size_t lines;          // of the whole text
};

// NUL must stay inside the literals, so every one is a string_view literal.
inline constexpr Row kRows[] = {
    {"Empty", u""sv, u""sv, u""sv, 1},
    {"Plain", u"abc"sv, u"abc"sv, u"abc"sv, 1},
    {"CrLf", u"a\r\nb"sv, u"a\r\nb"sv, u"a\r\nb"sv, 2},
    {"CrLfKept", u"a\r\nb\r\n\r\nc"sv, u"a\r\nb\r\n\r\nc"sv, u"a\r\nb\r\n\r\nc"sv, 4},
    {"LoneCr", u"a\rb"sv, u"a\r\nb"sv, u"a\r\nb"sv, 2},
    {"LoneLf", u"a\nb"sv, u"a\r\nb"sv, u"a\r\nb"sv, 2},
    {"LfCrIsTwoBreaks", u"a\n\rb"sv, u"a\r\n\r\nb"sv, u"a\r\n\r\nb"sv, 3},
    {"CrCrLf", u"a\r\r\nb"sv, u"a\r\n\r\nb"sv, u"a\r\n\r\nb"sv, 3},
    {"LeadingLf", u"\nab"sv, u"\r\nab"sv, u"\r\nab"sv, 2},
    {"NulDropped", u"a\0b"sv, u"ab"sv, u"ab"sv, 1},
    {"NulsAllRoundDropped", u"\0a\0b\0"sv, u"ab"sv, u"ab"sv, 1},
    {"NulInsideCrLf", u"a\r\0\nb"sv, u"a\r\nb"sv, u"a\r\nb"sv, 2},
    {"NulsInsideCrLf", u"a\r\0\0\nb"sv, u"a\r\nb"sv, u"a\r\nb"sv, 2},
    {"TrailingCrLfStays", u"a\r\n"sv, u"a\r\n"sv, u"a\r\n"sv, 2},
    {"TrailingCr", u"a\r"sv, u"a"sv, u"a\r\n"sv, 1},
    {"TrailingLf", u"a\n"sv, u"a"sv, u"a\r\n"sv, 1},
    {"TrailingCrThenNul", u"a\r\0"sv, u"a"sv, u"a\r\n"sv, 1},
    {"TrailingLfThenNul", u"a\n\0"sv, u"a"sv, u"a\r\n"sv, 1},
    {"TrailingCrLfThenNul", u"a\r\n\0"sv, u"a\r\n"sv, u"a\r\n"sv, 2},
    {"TrailingLfAfterCrLf", u"a\r\n\n"sv, u"a\r\n"sv, u"a\r\n\r\n"sv, 2},
    {"TrailingLfLf", u"a\n\n"sv, u"a\r\n"sv, u"a\r\n\r\n"sv, 2},
    {"TrailingCrCr", u"a\r\r"sv, u"a\r\n"sv, u"a\r\n\r\n"sv, 2},
    {"OnlyLf", u"\n"sv, u""sv, u"\r\n"sv, 1},
    {"OnlyNul", u"\0\0"sv, u""sv, u""sv, 1},
    {"OnlyCrLf", u"\r\n"sv, u"\r\n"sv, u"\r\n"sv, 2},
    // Units of their line, not breaks.
    {"ParagraphSeparator", u"a\u2029b"sv, u"a\u2029b"sv, u"a\u2029b"sv, 1},
    {"TrailingParagraphSeparator", u"a\u2029"sv, u"a\u2029"sv, u"a\u2029"sv, 1},
    {"LineSeparator", u"a\u2028b"sv, u"a\u2028b"sv, u"a\u2028b"sv, 1},
    {"Nonchars", u"\uFDD0a\uFDD1"sv, u"\uFDD0a\uFDD1"sv, u"\uFDD0a\uFDD1"sv, 1},
    {"LoneSurrogates", u"\xD800x\xDC00\xDBFF"sv, u"\xD800x\xDC00\xDBFF"sv, u"\xD800x\xDC00\xDBFF"sv,
     1},
    {"ZwjAndNbsp", u"a\u200Db\u00A0c"sv, u"a\u200Db\u00A0c"sv, u"a\u200Db\u00A0c"sv, 1},
    {"KeptBesideLoneBreaks", u"\u2029\r\uFDD0\n\xD800"sv, u"\u2029\r\n\uFDD0\r\n\xD800"sv,
     u"\u2029\r\n\uFDD0\r\n\xD800"sv, 3},
};

}  // namespace line_rules
