#include "textmodel/TextModel.h"

#include "textmodel/LineIndex.h"

#include "engine/Engine.h"

#include "common/LineRules.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace textmodel {
namespace {

using namespace std::string_view_literals;

// The lines as the text says they are, for comparing with the model's index.
std::vector<std::size_t> LineStartsOf(std::u16string_view text) {
    std::vector<std::size_t> starts{0};
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == u'\r' && text[i + 1] == u'\n') starts.push_back(i + 2);
    }
    return starts;
}

// Reads through Substr rather than Text(), which would close the gap and
// hide faults in reads across it.
void ExpectIndexMatches(const TextModel& model) {
    const Units text = model.Substr(0, model.Size());
    const std::vector<std::size_t> starts = LineStartsOf(text);
    ASSERT_EQ(model.LineCount(), starts.size()) << "lines of the text";
    for (std::size_t line = 0; line < starts.size(); ++line) {
        const std::size_t end = line + 1 < starts.size() ? starts[line + 1] - 2 : text.size();
        EXPECT_EQ(model.LineStart(line), starts[line]) << "line " << line;
        EXPECT_EQ(model.LineLength(line), end - starts[line]) << "line " << line;
        for (std::size_t position = starts[line]; position < end + (end < text.size() ? 2 : 1);
             ++position) {
            EXPECT_EQ(model.LineOf(position), line) << "position " << position;
        }
    }
    // Many lengths at once, from every line on (so across the gap and the
    // step line wherever the edits left them), as one call and as two.
    for (std::size_t first = 0; first < starts.size(); first += 1 + starts.size() / 7) {
        const std::size_t count = starts.size() - first;
        std::vector<std::size_t> lengths(count);
        const std::size_t half = count / 2;
        model.LineLengths(first, half, lengths.data());
        model.LineLengths(first + half, count - half, lengths.data() + half);
        for (std::size_t i = 0; i < count; ++i) {
            EXPECT_EQ(lengths[i], model.LineLength(first + i)) << "line " << first + i;
        }
    }
}

Units Repeat(std::u16string_view piece, std::size_t times) {
    Units out;
    out.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i) out += piece;
    return out;
}

// --- The text box's form -------------------------------------------------------

// Rows shared with the text box's test.
class Form : public testing::TestWithParam<line_rules::Row> {};

TEST_P(Form, WholeTextsAndPieces) {
    const line_rules::Row& c = GetParam();
    EXPECT_EQ(Normalised(c.input), c.whole);
    EXPECT_EQ(NormalisedInsert(c.input), c.piece);
    EXPECT_TRUE(IsNormal(c.whole));
    EXPECT_EQ(IsNormal(c.input), c.input == c.whole);
    Units inPlace(c.input);
    Normalise(inPlace);
    EXPECT_EQ(inPlace, c.whole);

    TextModel model;
    model.ReplaceAll(Units(c.input));
    EXPECT_EQ(model.Text(), c.whole);
    EXPECT_EQ(model.LineCount(), c.lines);
    ExpectIndexMatches(model);

    TextModel pieces;
    pieces.Insert(0, c.input);
    EXPECT_EQ(pieces.Text(), c.piece);
    ExpectIndexMatches(pieces);
}

INSTANTIATE_TEST_SUITE_P(Cases, Form, testing::ValuesIn(line_rules::kRows),
                         [](const testing::TestParamInfo<line_rules::Row>& info) {
                             return std::string(info.param.name);
                         });

// The scan judges a unit with the next one in blocks; a pair or a lone unit
// across a block's edge must be judged like anywhere else.
TEST(FormScan, PairsAcrossBlockEdges) {
    for (std::size_t at = 4090; at < 4100; ++at) {
        Units text(8200, u'x');
        text[at] = u'\r';
        text[at + 1] = u'\n';
        EXPECT_TRUE(IsNormal(text)) << at;
        text[at + 1] = u'y';
        EXPECT_FALSE(IsNormal(text)) << at;
        text[at] = u'y';
        text[at + 1] = u'\n';
        EXPECT_FALSE(IsNormal(text)) << at;
        text[at + 1] = u'\0';
        EXPECT_FALSE(IsNormal(text)) << at;
    }
    Units endsInNul(5000, u'x');
    endsInNul.back() = u'\0';
    EXPECT_FALSE(IsNormal(endsInNul));
}

// --- Edits and the line index --------------------------------------------------

struct EditCase {
    const char* name;
    std::u16string_view before;
    std::size_t position;
    std::size_t count;
    std::u16string_view text;
    std::u16string_view after;
    Change change;  // whole is never set by an edit
};

class Edits : public testing::TestWithParam<EditCase> {};

TEST_P(Edits, TextChangeAndLines) {
    const EditCase& c = GetParam();
    TextModel model;
    model.ReplaceAll(Units(c.before));
    ExpectIndexMatches(model);
    const Change change = model.Replace(c.position, c.count, c.text);
    EXPECT_EQ(model.Substr(0, model.Size()), c.after);
    EXPECT_EQ(change.position, c.change.position);
    EXPECT_EQ(change.removed, c.change.removed);
    EXPECT_EQ(change.inserted, c.change.inserted);
    EXPECT_FALSE(change.whole);
    EXPECT_EQ(change.firstLine, c.change.firstLine);
    EXPECT_EQ(change.linesRemoved, c.change.linesRemoved);
    EXPECT_EQ(change.linesInserted, c.change.linesInserted);
    ExpectIndexMatches(model);

    // An edit that did something is one step, taken back exactly.
    if (change.removed + change.inserted == 0) {
        EXPECT_EQ(model.HistorySteps(), 1u);
        return;
    }
    const Change undo = model.Undo();
    EXPECT_EQ(model.Text(), c.before);
    EXPECT_EQ(undo.position, c.change.position);
    EXPECT_EQ(undo.removed, c.change.inserted);
    EXPECT_EQ(undo.inserted, c.change.removed);
    EXPECT_EQ(undo.linesRemoved, c.change.linesInserted);
    EXPECT_EQ(undo.linesInserted, c.change.linesRemoved);
    ExpectIndexMatches(model);
    model.Redo();
    EXPECT_EQ(model.Text(), c.after);
    ExpectIndexMatches(model);
}

// Change: position, removed, inserted, whole, firstLine, linesRemoved, linesInserted.
const EditCase kEditCases[] = {
    {"InsertInLine", u"ab\r\ncd", 5, 0, u"X", u"ab\r\ncXd", {5, 0, 1, false, 1, 1, 1}},
    {"InsertAtStart", u"ab\r\ncd", 0, 0, u"X", u"Xab\r\ncd", {0, 0, 1, false, 0, 1, 1}},
    {"InsertAtEnd", u"ab\r\ncd", 6, 0, u"X", u"ab\r\ncdX", {6, 0, 1, false, 1, 1, 1}},
    {"InsertPastEndClamps", u"ab", 99, 5, u"X", u"abX", {2, 0, 1, false, 0, 1, 1}},
    {"SplitLine", u"ab\r\ncd", 1, 0, u"\r\n", u"a\r\nb\r\ncd", {1, 0, 2, false, 0, 1, 2}},
    {"SplitAtStart", u"ab", 0, 0, u"\r\n", u"\r\nab", {0, 0, 2, false, 0, 1, 2}},
    {"BreakAtEnd", u"ab", 2, 0, u"\r\n", u"ab\r\n", {2, 0, 2, false, 0, 1, 2}},
    {"InsertManyLines",
     u"ab\r\ncd",
     4,
     0,
     u"1\r\n2\r\n3",
     u"ab\r\n1\r\n2\r\n3cd",
     {4, 0, 7, false, 1, 1, 3}},
    {"JoinLines", u"ab\r\ncd\r\nef", 2, 2, u"", u"abcd\r\nef", {2, 2, 0, false, 0, 2, 1}},
    {"JoinAtStart", u"\r\nab", 0, 2, u"", u"ab", {0, 2, 0, false, 0, 2, 1}},
    {"RemoveTrailingBreak", u"ab\r\n", 2, 2, u"", u"ab", {2, 2, 0, false, 0, 2, 1}},
    {"RemoveAcrossLines", u"ab\r\ncd\r\nef", 1, 7, u"", u"aef", {1, 7, 0, false, 0, 3, 1}},
    {"RemoveWholeLine", u"ab\r\ncd\r\nef", 4, 4, u"", u"ab\r\nef", {4, 4, 0, false, 1, 2, 1}},
    {"ReplaceAcrossLines",
     u"ab\r\ncd\r\nef",
     1,
     7,
     u"X\r\nY",
     u"aX\r\nYef",
     {1, 7, 4, false, 0, 3, 2}},
    // Never between CR and LF.
    {"InsertBetweenCrAndLf", u"ab\r\ncd", 3, 0, u"X", u"abX\r\ncd", {2, 0, 1, false, 0, 1, 1}},
    {"RemoveFromBetween", u"ab\r\ncd", 3, 1, u"", u"abcd", {2, 2, 0, false, 0, 2, 1}},
    {"RemoveToBetween", u"ab\r\ncd", 1, 2, u"", u"acd", {1, 3, 0, false, 0, 2, 1}},
    {"RemoveLfOnly", u"ab\r\ncd", 3, 1, u"Y", u"abYcd", {2, 2, 1, false, 0, 2, 1}},
    // Pieces take the box's form, a lone break at their end too.
    {"PieceLoneLf", u"ab", 1, 0, u"\n", u"a\r\nb", {1, 0, 2, false, 0, 1, 2}},
    {"PieceTrailingCr", u"ab", 1, 0, u"x\r", u"ax\r\nb", {1, 0, 3, false, 0, 1, 2}},
    {"PieceNul", u"ab", 1, 0, u"\0x\0"sv, u"axb", {1, 0, 1, false, 0, 1, 1}},
    {"PieceLfAfterCr", u"a\r\nb", 2, 0, u"\n", u"a\r\n\r\nb", {1, 0, 2, false, 0, 1, 2}},
    {"ParagraphSeparatorIsNoBreak", u"ab", 1, 0, u"\u2029", u"a\u2029b", {1, 0, 1, false, 0, 1, 1}},
    // Nothing to do: nothing recorded.
    {"EmptyInsert", u"ab", 1, 0, u"", u"ab", {1, 0, 0, false, 0, 0, 0}},
    {"SameUnits", u"ab\r\ncd", 1, 4, u"b\r\nc", u"ab\r\ncd", {1, 0, 0, false, 0, 0, 0}},
    {"OnlyNulPiece", u"ab", 1, 0, u"\0\0"sv, u"ab", {1, 0, 0, false, 0, 0, 0}},
};

INSTANTIATE_TEST_SUITE_P(Cases, Edits, testing::ValuesIn(kEditCases),
                         [](const testing::TestParamInfo<EditCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(Positions, ValidAndLineOfAroundBreaks) {
    TextModel model;
    model.ReplaceAll(Units(u"ab\r\n\r\ncd"));
    const std::size_t valid[] = {0, 1, 2, 2, 4, 4, 6, 7, 8, 8};
    const std::size_t line[] = {0, 0, 0, 0, 1, 1, 2, 2, 2, 2};
    for (std::size_t position = 0; position < std::size(valid); ++position) {
        EXPECT_EQ(model.Valid(position), valid[position]) << position;
        EXPECT_EQ(model.LineOf(position), line[position]) << position;
    }
    EXPECT_EQ(model.LineStart(3), model.Size()) << "past the last line";
    EXPECT_EQ(model.LineLength(3), 0u);
    EXPECT_EQ(model.LineEnd(0), 2u);
    EXPECT_EQ(model.LineEnd(1), 4u);
}

TEST(Positions, EmptyTextHasOneLine) {
    TextModel model;
    EXPECT_EQ(model.LineCount(), 1u);
    EXPECT_EQ(model.LineStart(0), 0u);
    EXPECT_EQ(model.LineLength(0), 0u);
    EXPECT_EQ(model.LineOf(5), 0u);
    EXPECT_EQ(model.Valid(5), 0u);
    EXPECT_EQ(model.Substr(0, 10), u"");
}

// The index of a whole text is made in blocks of 16 units, with room
// guessed from the text's first units: lines shorter than the guess, or
// than a block, must fit too, and a break at either edge of a block counts.
TEST(Positions, WholeTextsOfShortAndLongLines) {
    const Units texts[] = {
        Repeat(u"\r\n", 1000),
        Repeat(u"a\r\n", 999) + u"tail",
        Repeat(u"abcdefghijklmnopq\r\n", 300),
        Units(5000, u'x') + u"\r\n" + Units(17, u'y'),
        Units(15, u'z') + u"\r\n",
        Units(u"\r\n"),
        Units(),
        // No break where the guess is made, then nothing but breaks.
        Units(20000, u'x') + Repeat(u"\r\n", 40000),
        // A CR as the last unit of every block, its LF in the next one.
        Units(15, u'a') + Repeat(u"\r\n" + Units(14, u'b'), 3000),
    };
    for (const Units& text : texts) {
        TextModel model;
        model.ReplaceAll(Units(text));
        ExpectIndexMatches(model);
    }
}

// Edits here and there in a text of many lines, so that edits land far from
// the one before them and each part of the index gets moved.
TEST(Positions, ScatteredEditsKeepTheIndex) {
    TextModel model;
    model.ReplaceAll(Repeat(u"line\r\n", 300));
    const std::size_t positions[] = {0, 1500, 3, 1799, 600, 601, 1200, 5, 1790, 0};
    for (std::size_t i = 0; i < std::size(positions); ++i) {
        const std::size_t at = std::min(positions[i], model.Size());
        if (i % 3 == 2) {
            model.Remove(at, 9);
        } else {
            model.Insert(at, i % 2 == 0 ? u"a\r\nb\r\n" : u"zz");
        }
        ExpectIndexMatches(model);
    }
    const Units text = model.Substr(0, model.Size());
    Units copied(text.size(), u'\0');
    model.CopyOut(0, text.size(), copied.data());
    EXPECT_EQ(copied, text);
    for (std::size_t i = 0; i < text.size(); i += 97) EXPECT_EQ(model.At(i), text[i]);
    EXPECT_EQ(model.Substr(10, 20), text.substr(10, 20));
    EXPECT_EQ(model.Text(), text);
}

// The index keeps its starts in 32 bits while the text allows and in 64 bits
// past that. Here the bound is made small, so that a text grows past it by
// typing and is built past it whole; the starts must match the text's
// throughout, and an index built wide or made wide stays wide.
TEST(Positions, StartsMadeWideWhenTheTextOutgrowsThem) {
    struct Edit {
        std::size_t position;  // never between a CR and its LF, as the model keeps it
        std::size_t removed;
        Units inserted;
        bool wideAfter;
    };
    const Edit edits[] = {
        {0, 0, u"ab\r\ncd", false},
        {4, 0, u"x\r\ny\r\n", false},
        {2, 0, Repeat(u"\r\n", 20), true},  // past 40 units: made wide
        {6, 10, u"", true},                 // shorter again, but stays wide
        {0, 1, u"\r\nz", true},
    };
    detail::LineIndex index(40);
    Units text;
    for (const Edit& e : edits) {
        const std::size_t first = index.Of(e.position);
        const std::size_t last = index.Of(e.position + e.removed);
        text.replace(e.position, e.removed, e.inserted);
        index.Edit(e.position, e.removed, e.inserted, first, last, text.size());
        EXPECT_EQ(index.Wide(), e.wideAfter);
        const std::vector<std::size_t> starts = LineStartsOf(text);
        ASSERT_EQ(index.Count(), starts.size());
        for (std::size_t line = 0; line < starts.size(); ++line) {
            EXPECT_EQ(index.Start(line), starts[line]) << "line " << line;
            EXPECT_EQ(index.Of(starts[line]), line);
        }
    }
    for (const Units& whole : {Repeat(u"a\r\n", 10), Repeat(u"a\r\n", 20)}) {
        index.Rebuild(whole);
        EXPECT_EQ(index.Wide(), whole.size() > 40);
        const std::vector<std::size_t> starts = LineStartsOf(whole);
        ASSERT_EQ(index.Count(), starts.size());
        for (std::size_t line = 0; line < starts.size(); ++line) {
            EXPECT_EQ(index.Start(line), starts[line]);
        }
    }
}

// A rebuild finds every break, whatever the pattern of breaks in a block,
// on texts whose start is dense with breaks and on those whose start is
// not, and makes room as it goes when that start promised fewer lines than
// the text has. Each text is built narrow and wide.
TEST(Positions, RebuildFindsEveryBreakWhereverItFalls) {
    // Pieces drawn in a fixed order that is not periodic, so that a break
    // lands at every place of a block, next to other breaks or alone.
    const auto mixed = [](std::size_t pieces) {
        const std::u16string_view kPieces[] = {u"\r\n", u"a", u"\r\n\r\n", u"bc", u"\r\nd"};
        Units text;
        std::uint32_t state = 12345;
        for (std::size_t i = 0; i < pieces; ++i) {
            state = state * 1103515245u + 12345u;
            text += kPieces[(state >> 16) % std::size(kPieces)];
        }
        return text;
    };
    const struct {
        const char* name;
        Units text;
    } cases[] = {
        {"breaks mixed with letters", mixed(20'000)},
        {"empty lines", Repeat(u"\r\n", 30'000)},
        {"dense with breaks where the sample is, denser after it",
         Repeat(u"abcdef\r\n", 2'500) + Repeat(u"\r\n", 40'000)},
        {"no break where the sample is, empty lines after it",
         Units(20'000, u'x') + Repeat(u"\r\n", 40'000)},
        {"breaks only past the last whole block", Units(32, u'x') + u"\r\n\r\n"},
        {"a break split by a block's end", Units(15, u'x') + u"\r\nx"},
        {"no break", Units(100, u'x')},
        {"nothing", Units()},
    };
    for (const auto& c : cases) {
        const std::vector<std::size_t> starts = LineStartsOf(c.text);
        for (const bool wide : {false, true}) {
            detail::LineIndex index(wide ? 0 : c.text.size());
            index.Rebuild(c.text);
            ASSERT_EQ(index.Wide(), wide && !c.text.empty()) << c.name;
            ASSERT_EQ(index.Count(), starts.size()) << c.name << (wide ? ", wide" : "");
            for (std::size_t line = 0; line < starts.size(); ++line) {
                ASSERT_EQ(index.Start(line), starts[line])
                    << c.name << (wide ? ", wide" : "") << ", line " << line;
            }
            EXPECT_TRUE(index.Matches(c.text)) << c.name;
        }
    }
}

// --- Whole texts and snapshots -------------------------------------------------

TEST(WholeText, EqualTextChangesNothingAndRecordsNothing) {
    TextModel model;
    ASSERT_TRUE(model.ReplaceAll(Units(u"ab\r\ncd")).whole);
    const Units* before = model.Snapshot().get();
    const Change same[] = {
        model.ReplaceAll(Units(u"ab\r\ncd")),
        model.ReplaceAll(Units(u"ab\ncd")),  // equal once in the box's form
        model.ReplaceAll(std::make_shared<const Units>(u"ab\r\ncd")),
    };
    for (const Change& change : same) {
        EXPECT_EQ(change.removed, 0u);
        EXPECT_EQ(change.inserted, 0u);
        EXPECT_FALSE(change.whole);
    }
    EXPECT_EQ(model.HistorySteps(), 1u);
    EXPECT_EQ(model.Snapshot().get(), before) << "the buffer was replaced";
    model.Undo();
    EXPECT_EQ(model.Text(), u"");
    EXPECT_FALSE(model.CanUndo());
}

TEST(WholeText, TakesTheBufferOverAndSwapsItOnUndo) {
    TextModel model;
    Units first = Repeat(u"first\r\n", 1000);
    const char16_t* firstData = first.data();
    model.ReplaceAll(std::move(first));
    EXPECT_EQ(model.Text().data(), firstData);
    EXPECT_EQ(model.Snapshot()->data(), firstData);

    Units second = Repeat(u"second\r\n", 1000);
    const char16_t* secondData = second.data();
    const Change change = model.ReplaceAll(std::move(second));
    EXPECT_TRUE(change.whole);
    EXPECT_EQ(change.removed, 7000u);
    EXPECT_EQ(change.inserted, 8000u);
    EXPECT_EQ(change.linesRemoved, 1001u);
    EXPECT_EQ(change.linesInserted, 1001u);
    EXPECT_EQ(model.Text().data(), secondData);

    const Change undo = model.Undo();
    EXPECT_TRUE(undo.whole);
    EXPECT_EQ(undo.removed, 8000u);
    EXPECT_EQ(undo.inserted, 7000u);
    EXPECT_EQ(model.Text().data(), firstData) << "undo copied the old text";
    EXPECT_EQ(model.LineCount(), 1001u);
    model.Redo();
    EXPECT_EQ(model.Text().data(), secondData) << "redo copied the new text";
    ExpectIndexMatches(model);
}

// A whole text whose breaks fall where the old one's did (a change of case)
// keeps the index in use; one of the same length with a break moved must not.
// The index is checked after the change, after typing into it (which moves
// the gap and the step of the kept index), and after undo and redo.
struct SameLinesCase {
    const char* name;
    Units before;
    Units after;
    bool sameLines;
};

class SameLines : public testing::TestWithParam<SameLinesCase> {};

TEST_P(SameLines, KeptOnlyWhereEveryBreakStays) {
    const SameLinesCase& c = GetParam();
    TextModel model;
    model.ReplaceAll(Units(c.before));
    // Edits first, so that the index has a gap and a step when it is kept.
    const std::size_t middle = model.LineStart(model.LineCount() / 2);
    model.Insert(middle, u"x\r\n");
    model.Remove(middle, 3);
    ASSERT_EQ(model.Text(), c.before);

    const Change change = model.ReplaceAll(Units(c.after));
    EXPECT_TRUE(change.whole);
    EXPECT_EQ(change.sameLines, c.sameLines);
    EXPECT_EQ(change.linesRemoved, LineStartsOf(c.before).size());
    EXPECT_EQ(change.linesInserted, LineStartsOf(c.after).size());
    ExpectIndexMatches(model);

    model.Insert(1, u"\r\n");
    ExpectIndexMatches(model);
    model.Undo();
    ExpectIndexMatches(model);
    ASSERT_EQ(model.Text(), c.after);

    const Change next = model.NextUndo();
    const Change undo = model.Undo();
    EXPECT_EQ(undo.sameLines, c.sameLines);
    EXPECT_EQ(next.sameLines, c.sameLines);
    EXPECT_EQ(next.linesInserted, undo.linesInserted);
    EXPECT_EQ(model.Text(), c.before);
    ExpectIndexMatches(model);
    model.Redo();
    EXPECT_EQ(model.Text(), c.after);
    ExpectIndexMatches(model);
}

const SameLinesCase kSameLinesCases[] = {
    {"CaseOfManyLines", Repeat(u"abc\r\n", 500), Repeat(u"AbC\r\n", 500), true},
    {"CaseOfEmptyLinesAndOneWord", Repeat(u"\r\n", 300) + u"word", Repeat(u"\r\n", 300) + u"WORD",
     true},
    // The same length, a break moved by one unit; once inside a block of
    // sixteen and once in the units after the last whole block.
    {"BreakMovedInABlock", Repeat(u"abcdefg\r\n", 40), u"abcdef\r\ng" + Repeat(u"abcdefg\r\n", 39),
     false},
    {"BreakMovedAtTheEnd", Repeat(u"abcdefg\r\n", 40) + u"xy\r\nz",
     Repeat(u"abcdefg\r\n", 40) + u"x\r\nyz", false},
    {"LongerText", Repeat(u"abc\r\n", 500), Repeat(u"abc\r\n", 500) + u"d", false},
    {"ABreakFewer", Repeat(u"abc\r\n", 40) + u"ab\r\ncd", Repeat(u"abc\r\n", 40) + u"abXYcd",
     false},
    {"ABreakMore", Repeat(u"abc\r\n", 40) + u"abXYcd", Repeat(u"abc\r\n", 40) + u"ab\r\ncd", false},
    {"NoBreaks", Units(100, u'a'), Units(100, u'B'), true},
};
INSTANTIATE_TEST_SUITE_P(Cases, SameLines, testing::ValuesIn(kSameLinesCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Pasting or deleting over everything reports an edit of the whole range,
// as any edit, but its undo step keeps the old buffer instead of a copy of
// it; typing over everything stays a group that the next key joins.
TEST(WholeText, EditOverEverythingKeepsTheOldBufferAsItIs) {
    // An edit of everything from position 0, as an edit reports it.
    const auto expectEdit = [](const Change& c, std::size_t removed, std::size_t inserted,
                               std::size_t linesRemoved, std::size_t linesInserted) {
        EXPECT_FALSE(c.whole);
        EXPECT_EQ(c.position, 0u);
        EXPECT_EQ(c.firstLine, 0u);
        EXPECT_EQ(c.removed, removed);
        EXPECT_EQ(c.inserted, inserted);
        EXPECT_EQ(c.linesRemoved, linesRemoved);
        EXPECT_EQ(c.linesInserted, linesInserted);
    };
    TextModel model;
    model.ReplaceAll(Repeat(u"first\r\n", 1000));
    model.ClearHistory();
    const std::shared_ptr<const Units> before = model.Snapshot();

    expectEdit(model.Replace(0, model.Size(), u"new\r\ntext"), 7000, 9, 1001, 2);
    EXPECT_EQ(model.Text(), u"new\r\ntext");
    EXPECT_EQ(model.HistoryUnits(), 7000u);
    ExpectIndexMatches(model);
    model.Insert(model.Size(), u"!");  // typing goes on in the new buffer
    model.Undo();

    expectEdit(model.NextUndo(), 9, 7000, 2, 1001);
    expectEdit(model.Undo(), 9, 7000, 2, 1001);
    EXPECT_EQ(model.Snapshot(), before) << "the undo step kept a copy";
    ExpectIndexMatches(model);
    EXPECT_FALSE(model.Redo().whole);
    EXPECT_EQ(model.Text(), u"new\r\ntext");
    model.Remove(0, model.Size());
    EXPECT_TRUE(model.Empty());
    model.Undo();
    EXPECT_EQ(model.Text(), u"new\r\ntext");

    // Typed over everything, then typed on: one step takes back both keys.
    model.Replace(0, model.Size(), u"a", EditKind::Typing, 0);
    model.Insert(1, u"b", EditKind::Typing, 10);
    EXPECT_EQ(model.Text(), u"ab");
    model.Undo();
    EXPECT_EQ(model.Text(), u"new\r\ntext");
}

// A paste given its own buffer: over everything the model takes the buffer
// over, even when a break had to be mended first (then in its own buffer);
// anywhere else the buffer is only read, and the text is the same either way.
TEST(WholeText, PasteGivenItsBufferTakesItOverOnlyOverEverything) {
    const Units big = Repeat(u"pasted\r\n", 500);
    TextModel model;
    model.ReplaceAll(Repeat(u"first\r\n", 100));

    Units whole = big;
    const char16_t* wholeData = whole.data();
    EXPECT_FALSE(model.ReplaceTakingOver(0, model.Size(), std::move(whole)).whole);
    EXPECT_EQ(model.Text(), big);
    EXPECT_EQ(model.Text().data(), wholeData) << "the pasted buffer was copied";
    ExpectIndexMatches(model);
    model.Undo();
    EXPECT_EQ(model.Text(), Repeat(u"first\r\n", 100));

    Units lone = Repeat(u"lf\n", 300);
    model.ReplaceTakingOver(0, model.Size(), std::move(lone));
    EXPECT_EQ(model.Text(), Repeat(u"lf\r\n", 300));
    ExpectIndexMatches(model);
    model.Undo();

    Units middle = big;
    model.ReplaceTakingOver(6, 1, std::move(middle));
    TextModel read;
    read.ReplaceAll(Repeat(u"first\r\n", 100));
    read.Replace(6, 1, big);
    EXPECT_EQ(model.Text(), read.Text());
    EXPECT_EQ(model.Text().substr(0, 11), u"firstpasted") << "the break split by the range";
    ExpectIndexMatches(model);
}

TEST(WholeText, NotNormalTextIsNormalisedInItsOwnBuffer) {
    TextModel model;
    Units text = Repeat(u"ab\0"sv, 1000);  // only drops, so no new buffer
    const char16_t* data = text.data();
    model.ReplaceAll(std::move(text));
    EXPECT_EQ(model.Text(), Repeat(u"ab", 1000));
    EXPECT_EQ(model.Text().data(), data);
    model.ReplaceAll(Units(u"a\nb"));
    EXPECT_EQ(model.Text(), u"a\r\nb");
    EXPECT_EQ(model.LineCount(), 2u);
}

TEST(WholeText, SharedBufferIsAdoptedAndNeverWritten) {
    const auto saved = std::make_shared<const Units>(Repeat(u"saved\r\n", 500));
    TextModel model;
    model.ReplaceAll(saved);
    EXPECT_EQ(model.Text().data(), saved->data());
    EXPECT_EQ(model.Snapshot(), saved);
    model.Insert(3, u"X");
    model.Remove(0, 1);
    EXPECT_EQ(*saved, Repeat(u"saved\r\n", 500));
    EXPECT_EQ(model.Substr(0, 7), u"avXed\r\n");
    model.Undo();
    model.Undo();
    EXPECT_EQ(model.Text(), *saved);

    // A text that is not in the box's form is normalised into a copy.
    const auto loose = std::make_shared<const Units>(u"a\nb");
    model.ReplaceAll(loose);
    EXPECT_EQ(model.Text(), u"a\r\nb");
    EXPECT_EQ(*loose, u"a\nb");
}

// --- Whole-text involutions ---------------------------------------------------

// Reverse's own text: accents, a flag, a ZWJ family, lines.
const std::u16string_view kMixed =
    u"e\u0301t\u00E9 \U0001F1E9\U0001F1EA\r\n\U0001F468\u200D\U0001F469\u200D\U0001F467 "
    u"x\r\n\r\nlast";

// Swaps the ASCII letters' case: an involution of another kind, in place too.
void SwapCase(std::u16string_view text, char16_t* out) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        const bool letter = (c | 0x20) >= u'a' && (c | 0x20) <= u'z';
        out[i] = letter ? static_cast<char16_t>(c ^ 0x20) : c;
    }
}

TEST(Involution, InPlaceWhenAloneAndTakenBackByMakingItAgain) {
    for (const Involution change : {&engine::ReverseTextInto, &SwapCase}) {
        TextModel model;
        model.ReplaceAll(Repeat(kMixed, 50));
        const Units before(model.Text());
        const char16_t* buffer = model.Text().data();
        Units expected(before.size(), u'\0');
        change(before, expected.data());

        const Change done = model.ApplyInvolution(change);
        EXPECT_TRUE(done.whole);
        EXPECT_EQ(done.removed, before.size());
        EXPECT_EQ(done.inserted, before.size());
        EXPECT_EQ(model.Text(), expected);
        EXPECT_EQ(model.Text().data(), buffer) << "a second buffer was made";
        EXPECT_EQ(model.HistoryUnits(), 0u) << "the step keeps a copy";
        ExpectIndexMatches(model);

        const Change preview = model.NextUndo();
        const Change undo = model.Undo();
        EXPECT_TRUE(undo.whole);
        EXPECT_EQ(preview.linesInserted, undo.linesInserted);
        EXPECT_EQ(model.Text(), before);
        EXPECT_EQ(model.Text().data(), buffer);
        ExpectIndexMatches(model);
        model.Redo();
        EXPECT_EQ(model.Text(), expected);
        ExpectIndexMatches(model);

        // Edits after it stack on it like on any step.
        model.Insert(3, u"typed", EditKind::Typing, 0);
        model.Undo();
        model.Undo();
        EXPECT_EQ(model.Text(), before);
    }
}

TEST(Involution, SharedBufferIsNeverWritten) {
    TextModel model;
    model.ReplaceAll(Repeat(kMixed, 10));
    const std::shared_ptr<const Units> snapshot = model.Snapshot();
    const Units before = *snapshot;
    model.ApplyInvolution(&engine::ReverseTextInto);
    EXPECT_EQ(*snapshot, before);
    EXPECT_EQ(model.Text(), engine::ReverseText(before));
    model.Undo();  // the reversed buffer is the model's alone again
    EXPECT_EQ(model.Text(), before);
    model.Redo();
    EXPECT_EQ(model.Text(), engine::ReverseText(before));
    EXPECT_EQ(*snapshot, before);
}

// With the buffer shared, a change known to happen lets go of what the
// history would drop anyway before the new text is made: the 5M units kept
// by the last step, more than the budget of 4M, are gone while the reversal
// runs.
TEST(Involution, SharedBufferMakesRoomFirst) {
    static TextModel* watched = nullptr;
    static std::size_t keptDuring = 0;
    TextModel model(4'000'000);
    watched = &model;
    model.ReplaceAll(Units(5'000'000, u'a'));
    model.ReplaceAll(Units(5'000'000, u'b') + u"c");
    const std::shared_ptr<const Units> snapshot = model.Snapshot();
    ASSERT_EQ(model.HistoryUnits(), 5'000'000u);
    const auto reverse = [](std::u16string_view text, char16_t* out) {
        keptDuring = watched->HistoryUnits();
        engine::ReverseTextInto(text, out);
    };
    EXPECT_TRUE(model.ApplyInvolution(reverse, &engine::ReverseWouldChange).whole);
    EXPECT_EQ(keptDuring, 0u);
    EXPECT_EQ(model.HistorySteps(), 1u);
    EXPECT_EQ(model.Text().substr(0, 2), u"cb");
    model.Undo();
    EXPECT_EQ(model.Text(), *snapshot);

    // Without the assurance the history stays whole until the text is made.
    model.Redo();
    model.ReplaceAll(Units(5'000'000, u'd') + u"e");
    const std::shared_ptr<const Units> other = model.Snapshot();
    model.ApplyInvolution(reverse);
    EXPECT_EQ(keptDuring, 5'000'001u);
    EXPECT_EQ(model.HistorySteps(), 1u);
}

// A text the change leaves as it was records nothing; one whose ends it
// leaves as they were but not its middle is changed all the same.
TEST(Involution, SameTextChangesNothing) {
    const Units ends(100, u'a');
    struct Case {
        Units text;
        bool changes;
    } cases[] = {
        {Units(), false},          {Units(u"abcba"), false},    {Units(u"ab\r\nba"), false},
        {Units(300, u'x'), false}, {ends + u"bc" + ends, true}, {ends + u"e\u0301x" + ends, true},
    };
    for (const Case& c : cases) {
        TextModel model;
        model.ReplaceAll(Units(c.text));
        model.ClearHistory();
        const Change done = model.ApplyInvolution(&engine::ReverseTextInto);
        EXPECT_EQ(done.whole, c.changes) << c.text.size();
        EXPECT_EQ(model.Text(), engine::ReverseText(c.text));
        EXPECT_EQ(model.CanUndo(), c.changes);
        model.Undo();
        EXPECT_EQ(model.Text(), c.text);
    }
}

// Swapping "a" and LF gives lone LFs, which the box's form cannot hold: the
// result is taken as a whole text that keeps the old one.
// The same where the change leaves the ends of the text as they were.
TEST(Involution, ChangeOutOfTheBoxFormIsAnOrdinaryWholeStep) {
    const Units ends(100, u'b');
    struct Case {
        Units text;
        Units expected;
    } cases[] = {
        {Units(u"bab"), Units(u"b\r\nb")},
        {ends + u"a" + ends, ends + u"\r\n" + ends},
    };
    for (const Case& c : cases) {
        TextModel model;
        model.ReplaceAll(Units(c.text));
        const Change done = model.ApplyInvolution([](std::u16string_view text, char16_t* out) {
            for (std::size_t i = 0; i < text.size(); ++i) {
                out[i] = text[i] == u'a' ? u'\n' : text[i] == u'\n' ? u'a' : text[i];
            }
        });
        EXPECT_TRUE(done.whole);
        EXPECT_EQ(model.Text(), c.expected);
        EXPECT_EQ(model.HistoryUnits(), c.text.size());
        model.Undo();
        EXPECT_EQ(model.Text(), c.text);
    }
}

TEST(Snapshots, StayAsTheyWereAcrossEdits) {
    TextModel model;
    model.ReplaceAll(Units(u"one\r\ntwo"));
    const auto first = model.Snapshot();
    EXPECT_EQ(model.Snapshot(), first) << "a second snapshot of the same text copies";
    model.Insert(3, u"X");
    const auto second = model.Snapshot();
    model.Remove(0, 2);
    model.Insert(model.Size(), u"\r\nthree");
    model.Undo();
    model.ReplaceAll(Units(u"other"));
    EXPECT_EQ(*first, u"one\r\ntwo");
    EXPECT_EQ(*second, u"oneX\r\ntwo");
    EXPECT_EQ(model.Text(), u"other");
    model.Undo();
    EXPECT_EQ(model.Text(), u"eX\r\ntwo");
}

// --- The history ---------------------------------------------------------------

// Types a text one unit at a time, `gap` milliseconds apart.
void Type(TextModel& model, std::u16string_view text, std::int64_t& clock, std::int64_t gap = 50) {
    for (const char16_t c : text) {
        const std::size_t caret = model.Size();
        model.Insert(caret, std::u16string_view(&c, 1), EditKind::Typing, clock);
        clock += gap;
    }
}

// Undoes until nothing is left, noting the text after each step.
std::vector<Units> UndoAll(TextModel& model) {
    std::vector<Units> texts;
    while (model.CanUndo()) {
        model.Undo();
        texts.emplace_back(model.Text());
    }
    return texts;
}

TEST(History, TypingGroupsByWord) {
    TextModel model;
    std::int64_t clock = 0;
    Type(model, u"one two  three\r\nfour", clock);
    EXPECT_EQ(model.HistoryUnits(), 0u) << "typing keeps nothing";
    EXPECT_EQ(UndoAll(model), (std::vector<Units>{u"one two  three", u"one two", u"one", u""}));
}

// Every White_Space unit ends a word, VT, FF and NEL as well, and the units
// that only look like space (zero width, the Mongolian vowel separator, the
// information separators) do not: Ctrl+arrows stop at the same places.
TEST(History, EveryWhiteSpaceUnitEndsAWord) {
    const struct {
        char16_t unit;
        bool space;
    } cases[] = {{u' ', true},    {u'\t', true},   {0x000B, true},  {0x000C, true},
                 {0x0085, true},  {0x00A0, true},  {0x1680, true},  {0x2000, true},
                 {0x200A, true},  {0x2028, true},  {0x2029, true},  {0x202F, true},
                 {0x205F, true},  {0x3000, true},  {0x001C, false}, {0x001F, false},
                 {0x180E, false}, {0x200B, false}, {0x2060, false}, {0xFEFF, false}};
    for (const auto& c : cases) {
        TextModel model;
        std::int64_t clock = 0;
        const Units typed = Units(u"ab") + c.unit + u"cd";
        Type(model, typed, clock);
        model.Undo();
        EXPECT_EQ(model.Text(), c.space ? u"ab" : u"")
            << "U+" << std::hex << static_cast<unsigned>(c.unit);
    }
}

TEST(History, TypingGroupsEndAtAPauseOrABreak) {
    TextModel model;
    std::int64_t clock = 0;
    Type(model, u"ab", clock);
    clock += TextModel::kTypingPauseMs;
    Type(model, u"cd", clock);
    model.BreakTypingGroup();
    Type(model, u"ef", clock);
    model.Insert(model.Size(), u"gh", EditKind::Other, clock);
    Type(model, u"ij", clock);
    EXPECT_EQ(UndoAll(model), (std::vector<Units>{u"abcdefgh", u"abcdef", u"abcd", u"ab", u""}));
}

TEST(History, TypingAwayFromTheCaretStartsAGroup) {
    TextModel model;
    model.ReplaceAll(Units(u"0123456789"));
    model.Insert(2, u"a", EditKind::Typing, 0);
    model.Insert(3, u"b", EditKind::Typing, 10);
    model.Insert(10, u"c", EditKind::Typing, 20);
    model.Insert(11, u"d", EditKind::Typing, 30);
    EXPECT_EQ(model.Text(), u"01ab234567cd89");
    model.Undo();
    EXPECT_EQ(model.Text(), u"01ab23456789");
    model.Undo();
    EXPECT_EQ(model.Text(), u"0123456789");
}

// A run of typing and a run of deleting are steps of their own, each
// taken back whole; Delete joins Backspace at the caret.
TEST(History, DeletingGroupsApartFromTyping) {
    TextModel model;
    model.ReplaceAll(Units(u"hello world"));
    std::int64_t clock = 0;
    // Backspace over "world", type, Backspace into the typing and past it.
    for (std::size_t caret = 11; caret > 6; --caret) {
        model.Remove(caret - 1, 1, EditKind::Deleting, clock += 10);
    }
    model.Insert(6, u"i", EditKind::Typing, clock += 10);
    model.Insert(7, u"n", EditKind::Typing, clock += 10);
    for (std::size_t caret = 8; caret > 5; --caret) {
        model.Remove(caret - 1, 1, EditKind::Deleting, clock += 10);
    }
    model.Insert(5, u"!", EditKind::Typing, clock += 10);
    EXPECT_EQ(model.Text(), u"hello!");
    EXPECT_EQ(model.HistoryUnits(), 8u) << "\"world\" and \" in\" are kept, the typing is not";
    EXPECT_EQ(model.HistorySteps(), 5u);
    model.Undo();
    model.Undo();
    EXPECT_EQ(model.Text(), u"hello in");
    ExpectIndexMatches(model);
    model.Redo();
    model.Redo();
    EXPECT_EQ(model.Text(), u"hello!");

    // Delete forward joins at the caret, and Backspace joins it there; a
    // Delete elsewhere does not.
    model.ReplaceAll(Units(u"abcdef"));
    model.Remove(2, 1, EditKind::Deleting, 0);
    model.Remove(2, 1, EditKind::Deleting, 10);
    model.Remove(1, 1, EditKind::Deleting, 20);
    model.Remove(2, 1, EditKind::Deleting, 30);
    EXPECT_EQ(model.Text(), u"ae");
    EXPECT_EQ(UndoAll(model), (std::vector<Units>{u"aef", u"abcdef", u"hello!", u"hello",
                                                  u"hello in", u"hello ", u"hello world", u""}));
}

// Ops on a model with a caret, as the keys make them: a run of typing, of
// Backspace or of Delete, a paste, a whole-text change, a click elsewhere, a
// pause, an undo.
struct HistoryOp {
    enum { Type, Backspace, Delete, Paste, Upper, Click, Pause, Undo } kind;
    std::u16string_view text = {};
    std::size_t count = 0;  // keys for Backspace and Delete, the caret after Click and Undo
};

struct HistoryCase {
    const char* name;
    std::u16string_view start;  // set as a whole text, so the first step
    std::vector<HistoryOp> ops;
    // The text after each undo, newest first; redo walks them back.
    std::vector<Units> undone;
};

void PrintTo(const HistoryCase& c, std::ostream* os) { *os << c.name; }

class HistoryOrder : public testing::TestWithParam<HistoryCase> {};

TEST_P(HistoryOrder, UndoAndRedoWalkTheSteps) {
    const HistoryCase& c = GetParam();
    TextModel model;
    model.ReplaceAll(Units(c.start));
    std::size_t caret = model.Size();
    std::int64_t clock = 0;
    for (const HistoryOp& op : c.ops) {
        switch (op.kind) {
            case HistoryOp::Type:
                for (const char16_t unit : op.text) {
                    model.Insert(caret++, std::u16string_view(&unit, 1), EditKind::Typing,
                                 clock += 30);
                }
                break;
            case HistoryOp::Backspace:
                for (std::size_t i = 0; i < op.count; ++i) {
                    model.Remove(--caret, 1, EditKind::Deleting, clock += 30);
                }
                break;
            case HistoryOp::Delete:
                for (std::size_t i = 0; i < op.count; ++i) {
                    model.Remove(caret, 1, EditKind::Deleting, clock += 30);
                }
                break;
            case HistoryOp::Paste:
                model.Insert(caret, op.text, EditKind::Other, clock += 30);
                caret += op.text.size();
                break;
            case HistoryOp::Upper: {
                Units upper(model.Text());
                for (char16_t& unit : upper) {
                    if (unit >= u'a' && unit <= u'z') unit = static_cast<char16_t>(unit - 32);
                }
                model.ReplaceAll(std::move(upper));
                break;
            }
            case HistoryOp::Click:
                caret = op.count;
                model.BreakTypingGroup();
                break;
            case HistoryOp::Pause:
                clock += TextModel::kTypingPauseMs;
                break;
            case HistoryOp::Undo:
                model.Undo();
                caret = op.count;
                break;
        }
    }
    const Units last(model.Text());
    std::vector<Units> texts = UndoAll(model);
    EXPECT_EQ(texts, c.undone) << "undo";
    texts.pop_back();
    std::vector<Units> redone;
    while (model.CanRedo()) {
        model.Redo();
        redone.emplace_back(model.Text());
    }
    std::vector<Units> wanted(texts.rbegin(), texts.rend());
    wanted.push_back(last);
    EXPECT_EQ(redone, wanted) << "redo";
}

using Op = HistoryOp;
INSTANTIATE_TEST_SUITE_P(
    Cases, HistoryOrder,
    testing::Values(
        HistoryCase{"TypingThenDeleting",
                    u"",
                    {{Op::Type, u"one two  three"}, {Op::Backspace, {}, 2}},
                    {u"one two  three", u"one two", u"one", u""}},
        HistoryCase{"TypingDeletingTypingAgain",
                    u"",
                    {{Op::Type, u"abc"}, {Op::Backspace, {}, 1}, {Op::Type, u"xy"}},
                    {u"ab", u"abc", u""}},
        HistoryCase{"DeletingTypingDeleting",
                    u"abcdef",
                    {{Op::Backspace, {}, 2}, {Op::Type, u"X"}, {Op::Backspace, {}, 1}},
                    {u"abcdX", u"abcd", u"abcdef", u""}},
        HistoryCase{"TypingTakenBackByBackspace",
                    u"x",
                    {{Op::Type, u"a"}, {Op::Backspace, {}, 1}},
                    {u"xa", u"x", u""}},
        HistoryCase{"DeleteForwardAfterTyping",
                    u"abcd",
                    {{Op::Click, {}, 2}, {Op::Type, u"XY"}, {Op::Delete, {}, 2}},
                    {u"abXYcd", u"abcd", u""}},
        HistoryCase{"PasteBetweenTypingRuns",
                    u"",
                    {{Op::Type, u"ab"}, {Op::Paste, u"PQ"}, {Op::Type, u"cd"}},
                    {u"abPQ", u"ab", u""}},
        HistoryCase{"WholeChangeEndsTyping",
                    u"",
                    {{Op::Type, u"ab"}, {Op::Upper}, {Op::Type, u"cd"}, {Op::Backspace, {}, 1}},
                    {u"ABcd", u"AB", u"ab", u""}},
        HistoryCase{"WholeChangeOfNothingEndsTypingToo",
                    u"",
                    {{Op::Type, u"12"}, {Op::Upper}, {Op::Type, u"3"}},
                    {u"12", u""}},
        // The caret is put where the undone run of Backspace ended, and
        // Backspace there must not join the paste now newest.
        HistoryCase{
            "UndoEndsTheGroup",
            u"abcdef",
            {{Op::Paste, u"XY"}, {Op::Backspace, {}, 2}, {Op::Undo, {}, 6}, {Op::Backspace, {}, 1}},
            {u"abcdefXY", u"abcdef", u""}},
        HistoryCase{"PauseSplitsARunOfDeleting",
                    u"abcdef",
                    {{Op::Backspace, {}, 2}, {Op::Pause}, {Op::Backspace, {}, 2}},
                    {u"abcd", u"abcdef", u""}}),
    [](const testing::TestParamInfo<HistoryCase>& info) { return std::string(info.param.name); });

void ExpectSameChange(const Change& got, const Change& want) {
    EXPECT_EQ(got.position, want.position);
    EXPECT_EQ(got.removed, want.removed);
    EXPECT_EQ(got.inserted, want.inserted);
    EXPECT_EQ(got.whole, want.whole);
    EXPECT_EQ(got.firstLine, want.firstLine);
    EXPECT_EQ(got.linesRemoved, want.linesRemoved);
    EXPECT_EQ(got.linesInserted, want.linesInserted);
}

// Each step taken back and done again, whole text, insert, remove and
// replace, with the Change foretold by NextUndo() / NextRedo().
TEST(History, UndoAndRedoOfEachKind) {
    TextModel model;
    model.ReplaceAll(Units(u"ab\r\ncd"));
    model.Insert(2, u"\r\nX");  // adds a line
    model.Remove(0, 1);
    model.Replace(1, 4, u"YZ");  // ends between CR and LF, so takes the break
    const std::vector<Units> texts = {u"", u"ab\r\ncd", u"ab\r\nX\r\ncd", u"b\r\nX\r\ncd",
                                      u"bYZcd"};
    EXPECT_EQ(model.Text(), texts[4]);
    for (std::size_t i = 4; i-- > 0;) {
        SCOPED_TRACE(i);
        const Change foretold = model.NextUndo();
        const Change change = model.Undo();
        ExpectSameChange(change, foretold);
        EXPECT_EQ(change.whole, i == 0);
        EXPECT_EQ(model.Text(), texts[i]);
        ExpectIndexMatches(model);
    }
    ExpectSameChange(model.NextUndo(), Change{});
    for (std::size_t i = 1; i < 5; ++i) {
        SCOPED_TRACE(i);
        const Change foretold = model.NextRedo();
        ExpectSameChange(model.Redo(), foretold);
        EXPECT_EQ(model.Text(), texts[i]);
        ExpectIndexMatches(model);
    }
    EXPECT_FALSE(model.CanRedo());
    ExpectSameChange(model.NextRedo(), Change{});
    ExpectSameChange(model.Redo(), Change{});
}

TEST(History, NewEditDropsWhatCouldBeRedone) {
    TextModel model;
    model.Insert(0, u"a");
    model.Insert(1, u"b");
    model.Undo();
    EXPECT_TRUE(model.CanRedo());
    model.Insert(1, u"c");
    EXPECT_FALSE(model.CanRedo());
    EXPECT_EQ(model.HistorySteps(), 2u);
    model.Undo();
    model.ReplaceAll(Units(u"whole"));
    EXPECT_FALSE(model.CanRedo());
    // An edit that changes nothing leaves the redo side alone.
    model.Undo();
    model.Insert(0, u"");
    EXPECT_TRUE(model.CanRedo());
}

TEST(History, ClearHistory) {
    TextModel model;
    model.Insert(0, u"a");
    model.Insert(1, u"b", EditKind::Typing);
    model.Undo();
    model.ClearHistory();
    EXPECT_FALSE(model.CanUndo());
    EXPECT_FALSE(model.CanRedo());
    EXPECT_EQ(model.HistorySteps(), 0u);
    model.Insert(1, u"c", EditKind::Typing);
    EXPECT_EQ(model.HistorySteps(), 1u) << "typing after a clear joins nothing";
}

TEST(History, UnitsKeptByEachKindOfStep) {
    TextModel model;
    model.ReplaceAll(Units(u"0123456789"));
    EXPECT_EQ(model.HistoryUnits(), 0u) << "the empty text replaced";
    model.Insert(10, u"abc");
    EXPECT_EQ(model.HistoryUnits(), 0u) << "an insert keeps nothing";
    model.Remove(0, 4);
    EXPECT_EQ(model.HistoryUnits(), 4u) << "a remove keeps what it took";
    model.Undo();
    model.Undo();
    EXPECT_EQ(model.HistoryUnits(), 3u) << "taking back an insert keeps its units";
    model.ReplaceAll(Units(u"xy"));
    EXPECT_EQ(model.HistoryUnits(), 10u);
}

TEST(History, BudgetKeepsTheNewestStepAndTrimsOlderOnes) {
    constexpr std::size_t kBudget = 4000;
    TextModel model(kBudget);
    for (int i = 0; i < 150; ++i) model.Insert(model.Size(), u"a");
    EXPECT_EQ(model.HistorySteps(), TextModel::kHistorySteps);
    while (model.CanUndo()) model.Undo();
    EXPECT_EQ(model.Size(), 50u) << "the oldest steps went first";

    // A step over the budget on its own is kept, but nothing older.
    const std::size_t big = kBudget + 1;
    model.ReplaceAll(Units(big, u'b'));
    model.Remove(0, 10);
    model.ReplaceAll(Units(u"small"));
    EXPECT_EQ(model.HistorySteps(), 1u);
    EXPECT_EQ(model.HistoryUnits(), big - 10);
    model.Undo();
    EXPECT_EQ(model.Size(), big - 10);

    // A deleting group that grows past the budget trims older steps too.
    TextModel grows(kBudget);
    grows.ReplaceAll(Units(5000, u'a'));
    grows.Remove(0, 1000);
    grows.Remove(3999, 1, EditKind::Deleting, 0);
    EXPECT_EQ(grows.HistorySteps(), 3u);
    grows.Remove(0, 3999, EditKind::Deleting, 10);  // a Backspace up to the caret
    EXPECT_EQ(grows.HistorySteps(), 1u);
    EXPECT_EQ(grows.HistoryUnits(), 4000u);
    grows.Undo();
    EXPECT_EQ(grows.Size(), 4000u);

    // Steps that fit together stay together.
    TextModel fits(kBudget);
    const std::size_t half = kBudget / 2;
    fits.ReplaceAll(Units(half, u'c'));
    fits.ReplaceAll(Units(half, u'd'));
    fits.ReplaceAll(Units(u"e"));
    EXPECT_EQ(fits.HistorySteps(), 3u);
    EXPECT_EQ(fits.HistoryUnits(), 2 * half);
    fits.ReplaceAll(Units(u"f"));
    EXPECT_EQ(fits.HistorySteps(), 2u) << "one unit over: the step keeping the c's went, and older";
    fits.ReplaceAll(Units(u"g"));
    fits.Insert(0, Units(half, u'h'));
    EXPECT_EQ(fits.HistorySteps(), 4u);
    fits.Remove(0, half);
    EXPECT_EQ(fits.HistorySteps(), 4u);
    EXPECT_EQ(fits.HistoryUnits(), half + 2) << "the d's went";
    while (fits.CanUndo()) fits.Undo();
    EXPECT_EQ(fits.Text(), u"e");

    // A smaller budget trims at once; with steps to redo, at the next change.
    TextModel shrinks(kBudget);
    for (const char16_t c : u"pqrs"sv) shrinks.ReplaceAll(Units(1000, c));
    EXPECT_EQ(shrinks.HistoryUnits(), 3000u);
    shrinks.Undo();
    shrinks.SetHistoryBudget(2000);
    EXPECT_EQ(shrinks.HistorySteps(), 4u) << "the step to redo stays";
    shrinks.Redo();
    shrinks.ReplaceAll(Units(u"t"));
    EXPECT_EQ(shrinks.HistoryBudget(), 2000u);
    EXPECT_EQ(shrinks.HistorySteps(), 2u) << "the newest step and one that fits";
    EXPECT_EQ(shrinks.HistoryUnits(), 2000u);
    shrinks.SetHistoryBudget(0);
    EXPECT_EQ(shrinks.HistorySteps(), 1u);
    shrinks.Undo();
    EXPECT_EQ(shrinks.Text(), Units(1000, u's'));
}

// The default budget: the smaller of 256 MB and a tenth of the memory, in
// UTF-16 units; 256 MB when the machine does not say.
TEST(History, BudgetFollowsTheMachinesMemory) {
    constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;
    const struct {
        std::uint64_t memory;
        std::size_t units;
    } cases[] = {
        {0, 134'217'728},
        {1000, 50},
        {1 * kGiB, 53'687'091},
        {2 * kGiB, 107'374'182},
        {2 * kGiB + kGiB / 2, 134'217'728},  // where a tenth is 256 MB
        {4 * kGiB, 134'217'728},
        {64 * kGiB, 134'217'728},
    };
    for (const auto& c : cases) EXPECT_EQ(HistoryBudgetFor(c.memory), c.units) << c.memory;
    EXPECT_GT(PhysicalMemoryBytes(), 64u << 20) << "this machine's memory is read";
    EXPECT_EQ(DefaultHistoryBudget(), HistoryBudgetFor(PhysicalMemoryBytes()));
    EXPECT_EQ(TextModel().HistoryBudget(), DefaultHistoryBudget());
}

// On a machine of 4 GB or more, ten whole-text steps of a 10 MB text (ten
// million units) are kept, and taken back one by one.
TEST(History, TenWholeStepsOfTenMillionUnits) {
    constexpr std::size_t kUnits = 10'000'000;
    TextModel model(HistoryBudgetFor(std::uint64_t{4} << 30));
    for (int i = 0; i <= 10; ++i) model.ReplaceAll(Units(kUnits, static_cast<char16_t>(u'a' + i)));
    EXPECT_EQ(model.HistoryUnits(), 10 * kUnits);
    for (int i = 10; i-- > 0;) {
        model.Undo();
        ASSERT_EQ(model.Size(), kUnits);
        EXPECT_EQ(model.At(kUnits / 2), static_cast<char16_t>(u'a' + i)) << i;
    }
    model.Undo();
    EXPECT_TRUE(model.Empty());
    EXPECT_FALSE(model.CanUndo());
}

TEST(History, SharedBuffersCountOnce) {
    TextModel model;
    model.ReplaceAll(Repeat(u"base\r\n", 200));  // 1200 units
    const auto saved = model.Snapshot();
    model.ReplaceAll(Units(100, u'x'));
    EXPECT_EQ(model.HistoryUnits(), 1200u);
    model.ReplaceAll(saved);  // the same buffer is shown again
    EXPECT_EQ(model.HistoryUnits(), 100u) << "the text shown counts for nothing";
    model.ReplaceAll(Units(10, u'y'));  // two steps now hold the saved buffer
    EXPECT_EQ(model.HistoryUnits(), 1300u);
    model.Insert(0, u"z");  // the shown text is copied when the saved one is alive
    EXPECT_EQ(*saved, Repeat(u"base\r\n", 200));
    EXPECT_EQ(model.HistoryUnits(), 1300u);
    while (model.CanUndo()) model.Undo();
    EXPECT_EQ(model.Text(), u"");
}

}  // namespace
}  // namespace textmodel
