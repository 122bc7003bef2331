// The editing commands run on a model alone, with no window: each row is a
// text with its caret marked as '|' (and, when something is selected, the
// selection's anchor as '^'), the commands or typed texts run on it one
// after another, and the text and marks they leave. Without laid-out lines
// a paragraph is one line and a unit one column, which is all Up and Down
// need here.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "textmodel/Selection.h"
#include "textmodel/TextModel.h"
#include "textview/edit/Boundaries.h"
#include "textview/edit/Commands.h"

#include "MarkedRows.h"
#include "textmodel/ClusterSlices.h"

namespace {

using textedit::Command;
using textedit::State;
using textedit::Transaction;
using textmodel::Selection;
using textmodel::TextModel;
using textmodel::Units;

// A text with its marks taken out, and the places they stood at. Both ends of the selection are
// offsets in UTF-16 units into the unmarked text, so they can go to the model as they are.
struct Marked {
    Units text;
    Selection selection;
};

// Each mark is recorded as the length of the text gathered so far, so marks don't count towards
// offsets: "a^bc| d" gives the text "abc d", anchor 1 and caret 3. A row's text can't contain '|'
// or '^' as characters of its own, and without a '|' the caret is at 0.
Marked Decode(std::u16string_view marked) {
    Marked out;
    // npos stands for "no '^' seen"; 0 wouldn't do, since a selection may well start at the
    // beginning of the text.
    std::size_t anchor = Units::npos;
    std::size_t caret = 0;
    for (const char16_t c : marked) {
        if (c == u'|') {
            caret = out.text.size();
        } else if (c == u'^') {
            anchor = out.text.size();
        } else {
            out.text += c;
        }
    }
    // With no '^' the anchor falls on the caret, which makes the selection empty.
    out.selection = {anchor == Units::npos ? caret : anchor, caret};
    return out;
}

// The inverse of Decode, so that a result can be compared with a row's marked text as one string.
// An empty selection gets just '|', so an expected text must not put '^' beside the caret to say
// that nothing is selected.
Units Encode(std::u16string_view text, Selection selection) {
    Units out(text);
    if (selection.empty()) return out.insert(selection.position, 1, u'|');
    // The later mark first, so the earlier one's place stays.
    if (selection.anchor > selection.position) {
        return out.insert(selection.anchor, 1, u'^').insert(selection.position, 1, u'|');
    }
    // With anchor 1 and caret 3 in "abc d", '|' goes in at 3 and then '^' at 1, giving "a^bc| d".
    // The other way round, '^' would push the rest along and '|' would land before the 'c'.
    return out.insert(selection.position, 1, u'|').insert(selection.anchor, 1, u'^');
}

// One thing done to the state: a command, or typing a text.
struct Step {
    // Implicit, like the constructor for typed text below, so a row can list commands and literals
    // side by side, as in {Command::InsertTab, u"x"}.
    Step(Command command)  // NOLINT: rows read better without the type's name
        : name("command"),
          run([command](const State& state) { return textedit::Run(command, state); }) {}
    // The closure keeps the pointer, not a copy of the text, so the text must outlive the step.
    // String literals do.
    Step(const char16_t* typed)  // NOLINT
        : name("typing"),
          run([typed](const State& state) { return textedit::Type(state, typed); }) {}
    Step(const char* what, std::function<Transaction(const State&)> how)
        : name(what), run(std::move(how)) {}
    const char* name;
    // Works out a transaction from a state it can't change; RunRow is what applies it to the
    // model.
    std::function<Transaction(const State&)> run;
};

const Step kDeleteSelection{"delete the selection", textedit::DeleteSelection};
Step Pasted(const char16_t* text) {
    return {"paste", [text](const State& state) { return textedit::Paste(state, text); }};
}
// The offsets count units of the text as it is when the step runs, without the marks: a line break
// is two units, and so is a character outside the BMP.
Step Replaced(std::size_t start, std::size_t end, const char16_t* text) {
    return {"replace a range",
            [=](const State& state) { return textedit::ReplaceRange(state, start, end, text); }};
}
// The offset is in the text before the selection is taken out of it. Dropping "ab" of "abcde" at 4
// puts it before the 'e', which is offset 2 once "ab" is gone.
Step DroppedAt(std::size_t at) {
    return {"drop the selection",
            [at](const State& state) { return textedit::MoveSelectionTo(state, at); }};
}

struct Row {
    const char* name;
    Units before;
    std::vector<Step> steps;
    Units after;
};

// Runs the steps as the view does: the edit goes into the model, the
// selection and the aim of Up and Down are taken from the transaction.
Units RunRow(const Row& row) {
    const Marked start = Decode(row.before);
    TextModel model;
    model.ReplaceAll(Units(start.text));
    Selection selection = start.selection;
    // Empty at first, as no Up or Down has run yet. Afterwards it is whatever the last transaction
    // left, so a command that should end the aim has to return it empty.
    std::optional<double> goal;
    for (const Step& step : row.steps) {
        const Transaction done = step.run(State{model, selection, goal});
        // Moves and commands with nothing to do carry no edit, and the model is left alone. An
        // edit's range is in the text before it, while the transaction's selection is in the text
        // after it, so the selection can be taken over without shifting.
        if (done.edit) {
            model.Replace(done.edit->start, done.edit->end - done.edit->start, done.edit->text,
                          done.edit->kind);
        }
        selection = done.selection;
        goal = done.goal;
    }
    return Encode(model.Text(), selection);
}

void Check(const std::vector<Row>& rows) {
    for (const Row& row : rows) {
        const Units got = RunRow(row);
        // EXPECT rather than ASSERT, so the rows after a failed one still run. The failure message
        // carries the row's name and not the two texts, so names should be distinct within a test.
        EXPECT_TRUE(got == row.after) << row.name;
    }
}

// The rows the editing test runs in a view too, then this test's own.
std::vector<Row> With(const std::vector<marked::Row>& shared, std::vector<Row> own) {
    std::vector<Row> rows;
    for (const marked::Row& row : shared) {
        std::vector<Step> steps;
        for (const marked::Action& action : row.actions) {
            // An action holds either a typed text or a command, and a null text is what marks a
            // command.
            steps.push_back(action.typed != nullptr ? Step(action.typed) : Step(action.command));
        }
        rows.push_back({row.name, row.before, std::move(steps), row.after});
    }
    rows.insert(rows.end(), own.begin(), own.end());
    return rows;
}

Units Repeated(char16_t c, std::size_t n) { return Units(n, c); }

TEST(Commands, Typing) {
    Check(With(marked::TypingRows(),
               {
                   {"a line break typed becomes CR LF", u"a|b", {u"\n"}, u"a\r\n|b"},
                   {"paste over a selection", u"a|bc^d", {Pasted(u"x\ny")}, u"ax\r\ny|d"},
               }));
}

TEST(Commands, Deleting) {
    Check(With(
        marked::DeletingRows(),
        {
            {"Delete takes a flag", u"|\U0001F1EB\U0001F1F7x", {Command::DeleteForward}, u"|x"},
            {"Delete at the end", u"ab|", {Command::DeleteForward}, u"ab|"},
            {"Ctrl+Backspace takes a word", u"ab |cd", {Command::DeleteWordBackward}, u"|cd"},
            {"Ctrl+Delete at a line's end", u"ab|\r\ncd", {Command::DeleteWordForward}, u"ab|cd"},
            {"Ctrl+Backspace takes a selection",
             u"a^bc| d",
             {Command::DeleteWordBackward},
             u"a| d"},
        }));
}

// Flags, one after another: France, Germany, France...
Units FlagRun(std::size_t flags) {
    // A flag is two regional indicators, four units in all. France falls on even places, so a run
    // may be written as two joined parts if the first has an even count: FlagRun(298) + FlagRun(2)
    // equals FlagRun(300). After an odd count the second part would start with the wrong flag.
    Units out;
    for (std::size_t i = 0; i < flags; ++i) {
        out += i % 2 == 0 ? u"\U0001F1EB\U0001F1F7" : u"\U0001F1E9\U0001F1EA";
    }
    return out;
}

TEST(Commands, MovesByCharacterAndWord) {
    // The row with the lone indicator has 10001 indicators, so pairing from the start leaves the
    // last one single. The first Left passes that one, the second a pair made of the R of a French
    // flag and the D of the German flag after it. Hence the caret ends up between F and R; pairing
    // from the end would have put it between flags.
    Check(With(marked::MoveRows(),
               {
                   {"Right over combining marks",
                    u"a|e\u0301\u0323x",
                    {Command::MoveRight},
                    u"ae\u0301\u0323|x"},
                   {"Left over a ZWJ sequence",
                    u"a\U0001F469\u200D\U0001F4BB|b",
                    {Command::MoveLeft},
                    u"a|\U0001F469\u200D\U0001F4BBb"},
                   {"Right over one flag of two",
                    u"|\U0001F1EB\U0001F1F7\U0001F1E9\U0001F1EA",
                    {Command::MoveRight},
                    u"\U0001F1EB\U0001F1F7|\U0001F1E9\U0001F1EA"},
                   {"Left over one flag of two",
                    u"\U0001F1EB\U0001F1F7\U0001F1E9\U0001F1EA|",
                    {Command::MoveLeft},
                    u"\U0001F1EB\U0001F1F7|\U0001F1E9\U0001F1EA"},
                   {"Left over a flag after a long run of flags",
                    FlagRun(300) + u"|",
                    {Command::MoveLeft, Command::MoveLeft},
                    FlagRun(298) + u"|" + FlagRun(2)},
                   // Pairs counted from the run's start, blocks of units away.
                   {"Left at the end of a run of flags longer than a block, after a lone indicator",
                    u"\U0001F1E9" + FlagRun(5000) + u"|",
                    {Command::MoveLeft, Command::MoveLeft},
                    u"\U0001F1E9" + FlagRun(4998) + u"\U0001F1EB|\U0001F1F7\U0001F1E9\U0001F1EA"},
                   {"Right from inside a long run of flags",
                    FlagRun(150) + u"|" + FlagRun(150),
                    {Command::MoveRight, Command::MoveRight},
                    FlagRun(152) + u"|" + FlagRun(148)},
                   {"Right over an emoji with its skin tone",
                    u"|\U0001F44B\U0001F3FDx",
                    {Command::MoveRight},
                    u"\U0001F44B\U0001F3FD|x"},
                   // Qt's own finder stopped between the halves of the skin tone here.
                   {"Right over a letter and a skin tone that follows it",
                    u"\t|\u0915\U0001F3FDx",
                    {Command::MoveRight},
                    u"\t\u0915\U0001F3FD|x"},
                   {"Ctrl+Right stops at a line's end",
                    u"a|b\r\ncd",
                    {Command::MoveWordRight},
                    u"ab|\r\ncd"},
                   {"Ctrl+Left stops at a line's start",
                    u"ab\r\nc|d",
                    {Command::MoveWordLeft},
                    u"ab\r\n|cd"},
                   {"Home and End of a paragraph",
                    u"ab\r\nc|d\r\nef",
                    {Command::MoveLineStart, Command::SelectLineEnd},
                    u"ab\r\n^cd|\r\nef"},
               }));
}

TEST(Commands, MovesByLine) {
    Check(With(marked::LineRows(), {
                                       {"Page down as far as the text goes",
                                        u"a|b\r\ncd",
                                        {Command::MovePageDown},
                                        u"ab\r\nc|d"},
                                   }));
}

// The six faults found against a stock QPlainTextEdit and a screen reader;
// the last, the screen reader's, is the accessibility test's.
// Those the editing test presses keys for too; the rest are below.
TEST(Commands, FaultsTheViewShowsToo) { Check(With(marked::FaultRows(), {})); }

TEST(Commands, FaultA_TypingTheSelectedTextOverItselfMovesOn) {
    // Replacing a selection with the same text leaves the document as it was, but the caret must
    // still go after it and the selection must end. The second step shows this: were "a" still
    // selected, typing Z would give "Z|bc" instead of "aZ|bc".
    Check({
        {"pasted", u"^a|bc", {Pasted(u"a"), u"Z"}, u"aZ|bc"},
        {"Tab", u"a^\t|b", {Command::InsertTab, u"x"}, u"a\tx|b"},
    });
}

TEST(Commands, FaultB_WordsLongerThanAnyWindow) {
    const Units word = Repeated(u'a', 3000);
    Check({
        {"Ctrl+Left", word + u"|", {Command::MoveWordLeft}, u"|" + word},
        {"Ctrl+Backspace", word + u" |x", {Command::DeleteWordBackward}, u"|x"},
        {"Ctrl+Right from the middle",
         word + u"|" + word + u" b",
         {Command::MoveWordRight},
         word + word + u" |b"},
    });
}

// A cluster of any length is moved over in slices once it has run on for
// kSliceUnits units, cut where its line's offsets are multiples of that; one
// of ordinary length (up to 30 marks) is never cut.
TEST(Commands, OverlongClustersInSlices) {
    // The counts of marks below are worked out for slices of 32 units; with another size they must
    // be worked out anew.
    static_assert(textedit::kSliceUnits == 32);
    const Units acute = Repeated(0x0301, 1);
    const Units marks30 = Repeated(0x0301, 30);
    // With the 'e' before them these make exactly 32 units, the longest cluster here that is still
    // passed in one move. One more mark and there is a stop at offset 32.
    const Units marks31 = Repeated(0x0301, 31);
    const Units marks100 = Repeated(0x0301, 100);
    // After a one-unit 'a' the pairs start at odd offsets, so offset 32 falls between the halves
    // of the pair at 31. The caret goes on to 33, that is 'a' and 32 units of stems.
    Units astral;  // U+1D165, a combining stem, 20 times: 40 units
    for (int i = 0; i < 20; ++i) astral += u"\U0001D165";
    // The thumb takes two units, so the pairs start at even offsets and the cut at 32 falls
    // between two of them: the thumb and 30 units of tones.
    Units tones;  // 20 skin tones after a thumb
    for (int i = 0; i < 20; ++i) tones += u"\U0001F3FD";
    // Offsets count from the line's start, not the cluster's. In "ab|e" with 100 marks the cluster
    // starts at 2, and offset 34 would be 32 units into it, but the caret goes on to 64, the next
    // multiple: "abe" and 61 marks. Going left from 101, the first cut is 96, the 'e' and 95
    // marks. In the rows about a line's end, three moves take the caret from 224 to 288 and two
    // bring it back to 256, so there is one more stop between 256 and 288.
    Check({
        {"Right over 30 marks",
         u"|e" + marks30 + u"x",
         {Command::MoveRight},
         u"e" + marks30 + u"|x"},
        {"Right over 31 marks",
         u"|e" + marks31 + u"x",
         {Command::MoveRight},
         u"e" + marks31 + u"|x"},
        {"32 marks: the last is a slice of its own",
         u"|e" + marks31 + acute + u"x",
         {Command::MoveRight},
         u"e" + marks31 + u"|" + acute + u"x"},
        {"cuts fall by the line's offsets, 32 units into the cluster",
         u"ab|e" + marks100,
         {Command::MoveRight},
         u"abe" + Repeated(0x0301, 61) + u"|" + Repeated(0x0301, 39)},
        {"Right into 100 marks stops at the first cut",
         u"|e" + marks100 + u"x",
         {Command::MoveRight},
         u"e" + marks31 + u"|" + Repeated(0x0301, 69) + u"x"},
        {"Right from a cut to the next",
         u"e" + marks31 + u"|" + Repeated(0x0301, 69) + u"x",
         {Command::MoveRight},
         u"e" + marks31 + Repeated(0x0301, 32) + u"|" + Repeated(0x0301, 37) + u"x"},
        {"Left from after 100 marks stops at the last cut",
         u"e" + marks100 + u"|x",
         {Command::MoveLeft},
         u"e" + Repeated(0x0301, 95) + u"|" + Repeated(0x0301, 5) + u"x"},
        {"Delete in 100 marks takes a slice",
         u"e" + marks31 + u"|" + Repeated(0x0301, 69),
         {Command::DeleteForward},
         u"e" + marks31 + u"|" + Repeated(0x0301, 37)},
        {"Backspace still takes one mark",
         u"e" + marks100 + u"|",
         {Command::DeleteBackward},
         u"e" + Repeated(0x0301, 99) + u"|"},
        {"a cut inside a surrogate pair moves one unit on",
         u"|a" + astral,
         {Command::MoveRight},
         u"a" + astral.substr(0, 32) + u"|" + astral.substr(32)},
        {"a cut before a surrogate pair stays",
         u"|\U0001F44D" + tones,
         {Command::MoveRight},
         u"\U0001F44D" + tones.substr(0, 30) + u"|" + tones.substr(30)},
        {"a cut that ends a line is followed by another, where the next line starts",
         u"e" + Repeated(0x0301, 223) + u"|" + Repeated(0x0301, 100),
         {Command::MoveRight, Command::MoveRight, Command::MoveRight},
         u"e" + Repeated(0x0301, 287) + u"|" + Repeated(0x0301, 36)},
        {"Left back over the line's end",
         u"e" + Repeated(0x0301, 287) + u"|" + Repeated(0x0301, 36),
         {Command::MoveLeft, Command::MoveLeft},
         u"e" + Repeated(0x0301, 255) + u"|" + Repeated(0x0301, 68)},
        {"Right over a long word of short clusters is not cut",
         u"|" + Repeated(u'a', 40) + acute,
         {Command::MoveRight},
         u"a|" + Repeated(u'a', 39) + acute},
    });
}

TEST(Commands, FaultB_DoubleClickTakesALongWordWhole) {
    const Units word = Repeated(u'a', 5000);
    TextModel model;
    model.ReplaceAll(u"x " + word + u" y");
    // The word starts at 2, after "x ", and the span's end is exclusive, so neither space belongs
    // to it. The offsets asked about lie deep inside the word and near its start, and both must
    // give the same whole word.
    EXPECT_EQ(textedit::WordAt(model, 2 + 4000), (textedit::Span{2, 2 + word.size()}));
    EXPECT_EQ(textedit::WordItemAt(model, 2 + 100), (textedit::Span{2, 2 + word.size()}));
}

TEST(Commands, FaultC_UpAndDownAimAtTheCaretAfterOtherCommands) {
    // Shift+Up aims at column 6 and stops at the end of "xy", column 2. Deleting the selection
    // must drop that aim: the Up after it then goes to column 2 of "12345", where the old aim
    // would have taken it to the line's end.
    Check({
        {"after a selection is deleted",
         u"12345\r\nxy\r\nabcdef|",
         {Command::SelectUp, kDeleteSelection, Command::MoveUp},
         u"12|345\r\nxy"},
    });
}

TEST(Commands, FaultD_SelectingUpFromTheFirstLineAndDownFromTheLast) {
    // The first Shift+Down keeps column 1 and reaches "c|d". The second has no line to go to and
    // takes the caret to the end of the text, while the anchor stays after the 'a'.
    Check({
        {"Shift+Down from the line before",
         u"a|b\r\ncd",
         {Command::SelectDown, Command::SelectDown},
         u"a^b\r\ncd|"},
    });
}

TEST(Commands, FaultE_AMoveThatGoesNowhereKeepsTheSelection) {
    // A plain move normally drops the selection. Here the caret is already on the last line, or
    // the first for PageUp, and can't go further that way, so the anchor must stay as well.
    Check({
        {"Down", u"ab\r\nc^d|", {Command::MoveDown}, u"ab\r\nc^d|"},
        {"PageUp", u"a^b|\r\ncd", {Command::MovePageUp}, u"a^b|\r\ncd"},
        {"Shift+PageDown", u"ab\r\nc^d|", {Command::SelectPageDown}, u"ab\r\nc^d|"},
    });
}

TEST(Commands, ReplaceRangeKeepsTheSelection) {
    // Marks after the range shift by the change in length: "xyz" for one unit moves 2 and 4 to 4
    // and 6. A caret inside the range goes to the end of the new text. An offset that splits a
    // line break or a surrogate pair is moved to its start for an insertion, so 3 in "ab\r\ncd"
    // becomes 2, and the range 2 to 3 there grows to take both units of the break.
    Check({
        {"before the selection", u"ab^cd|e", {Replaced(0, 1, u"xyz")}, u"xyzb^cd|e"},
        {"after the selection", u"a^b|cde", {Replaced(3, 5, u"")}, u"a^b|c"},
        {"over the caret", u"ab|cde", {Replaced(1, 3, u"x")}, u"ax|de"},
        {"an insertion at the caret goes before it", u"ab|c", {Replaced(2, 2, u"x")}, u"abx|c"},
        {"never into a line break", u"a|b\r\ncd", {Replaced(3, 3, u"x")}, u"a|bx\r\ncd"},
        {"takes a split line break whole", u"a|b\r\ncd", {Replaced(2, 3, u"")}, u"a|bcd"},
        {"never into a surrogate pair", u"|a\U0001F600", {Replaced(2, 2, u"x")}, u"|ax\U0001F600"},
    });
}

TEST(Commands, DropMovesTheSelection) {
    // After a drop the caret stands behind the moved text with nothing selected. A drop inside the
    // selection, such as at 2 in the range 1 to 4, must leave both the text and the selection as
    // they were.
    Check({
        {"forward", u"^ab|cde", {DroppedAt(4)}, u"cdab|e"},
        {"backward", u"abc^de|", {DroppedAt(1)}, u"ade|bc"},
        {"into itself does nothing", u"a^bcd|e", {DroppedAt(2)}, u"a^bcd|e"},
    });
}

}  // namespace
