#pragma once

// Rows of editing that hold on a model alone and in a shown view alike: a
// text with its caret marked as '|' (and, when something is selected, the
// selection's anchor as '^'), what is done to it, and the text and marks it
// leaves. The commands test runs the commands on a model, the editing test
// presses the keys bound to them in a view: one table, so that the two
// cannot drift apart. Up and Down move within paragraphs of one line each
// here, which a view of any font lays out alike.

#include <string>
#include <vector>

#include "textview/edit/Commands.h"

namespace marked {

// One thing done on the model: a command, or a text typed.
struct Action {
    Action(textedit::Command what)  // NOLINT: rows read better without the type's name
        : command(what) {}
    Action(const char16_t* text)  // NOLINT
        : typed(text) {}
    textedit::Command command{};
    const char16_t* typed = nullptr;
};

struct Row {
    const char* name;
    std::u16string before;
    const char* keys;  // as Qt writes them, space apart; ':' and a text to type it
    std::vector<Action> actions;
    std::u16string after;
};

inline const std::vector<Row>& TypingRows() {
    using textedit::Command;
    static const std::vector<Row> rows = {
        {"typing", u"ab|c", ":xy", {u"xy"}, u"abxy|c"},
        {"typing over a selection", u"a^bc|d", ":x", {u"x"}, u"ax|d"},
        {"Enter", u"ab|cd", "Return", {Command::InsertNewline}, u"ab\r\n|cd"},
        {"Enter over a selection", u"a^bc|d", "Return", {Command::InsertNewline}, u"a\r\n|d"},
        {"Tab", u"ab|", "Tab", {Command::InsertTab}, u"ab\t|"},
    };
    return rows;
}

inline const std::vector<Row>& DeletingRows() {
    using textedit::Command;
    static const std::vector<Row> rows = {
        {"Backspace", u"ab|c", "Backspace", {Command::DeleteBackward}, u"a|c"},
        {"Backspace at the start", u"|ab", "Backspace", {Command::DeleteBackward}, u"|ab"},
        {"Backspace joins lines", u"ab\r\n|cd", "Backspace", {Command::DeleteBackward}, u"ab|cd"},
        {"Backspace takes a surrogate pair",
         u"a\U0001F600|b",
         "Backspace",
         {Command::DeleteBackward},
         u"a|b"},
        {"Backspace takes one code point of a cluster",
         u"ae\u0301|x",
         "Backspace",
         {Command::DeleteBackward},
         u"ae|x"},
        {"Delete takes a whole cluster", u"a|e\u0301x", "Del", {Command::DeleteForward}, u"a|x"},
        {"Delete joins lines", u"ab|\r\ncd", "Del", {Command::DeleteForward}, u"ab|cd"},
        {"Delete a selection", u"a^bc|d", "Del", {Command::DeleteForward}, u"a|d"},
        {"Ctrl+Backspace takes punctuation and spaces",
         u"ab cd, |",
         "Ctrl+Backspace",
         {Command::DeleteWordBackward},
         u"ab cd|"},
        {"Ctrl+Backspace at a line's start",
         u"ab cd\r\n|ef",
         "Ctrl+Backspace",
         {Command::DeleteWordBackward},
         u"ab cd|ef"},
        {"Ctrl+Delete takes a word and its spaces",
         u"|ab  cd",
         "Ctrl+Del",
         {Command::DeleteWordForward},
         u"|cd"},
    };
    return rows;
}

inline const std::vector<Row>& MoveRows() {
    using textedit::Command;
    static const std::vector<Row> rows = {
        {"Left over a line break", u"ab\r\n|c", "Left", {Command::MoveLeft}, u"ab|\r\nc"},
        {"Right over a line break", u"ab|\r\nc", "Right", {Command::MoveRight}, u"ab\r\n|c"},
        {"Right over a surrogate pair",
         u"a|\U0001F600b",
         "Right",
         {Command::MoveRight},
         u"a\U0001F600|b"},
        {"Right over a ZWJ sequence",
         u"a|\U0001F469\u200D\U0001F4BBb",
         "Right",
         {Command::MoveRight},
         u"a\U0001F469\u200D\U0001F4BB|b"},
        {"Left to the selection's start", u"a^bc|d", "Left", {Command::MoveLeft}, u"a|bcd"},
        {"Right to the selection's end", u"a|bc^d", "Right", {Command::MoveRight}, u"abc|d"},
        {"Shift+Left back over the anchor",
         u"a^b|c",
         "Shift+Left Shift+Left",
         {Command::SelectLeft, Command::SelectLeft},
         u"|a^bc"},
        {"Ctrl+Right", u"|ab cd", "Ctrl+Right", {Command::MoveWordRight}, u"ab |cd"},
        {"Ctrl+Right over punctuation",
         u"ab|, cd",
         "Ctrl+Right",
         {Command::MoveWordRight},
         u"ab, |cd"},
        {"Ctrl+Right at a line's end goes over the break",
         u"ab|\r\ncd",
         "Ctrl+Right",
         {Command::MoveWordRight},
         u"ab\r\n|cd"},
        {"Ctrl+Left at a line's start goes over the break",
         u"ab\r\n|cd",
         "Ctrl+Left",
         {Command::MoveWordLeft},
         u"ab|\r\ncd"},
        {"Ctrl+Shift+Left", u"ab cd|", "Ctrl+Shift+Left", {Command::SelectWordLeft}, u"ab |cd^"},
        {"Ctrl+Shift+End", u"a|b\r\ncd", "Ctrl+Shift+End", {Command::SelectTextEnd}, u"a^b\r\ncd|"},
        {"Ctrl+A", u"a|b\r\nc", "Ctrl+A", {Command::SelectAll}, u"^ab\r\nc|"},
    };
    return rows;
}

inline const std::vector<Row>& LineRows() {
    using textedit::Command;
    static const std::vector<Row> rows = {
        {"Down", u"a|b\r\ncd", "Down", {Command::MoveDown}, u"ab\r\nc|d"},
        {"Up and Down keep the column",
         u"abcdef\r\nab\r\nabcd|ef",
         "Up Up",
         {Command::MoveUp, Command::MoveUp},
         u"abcd|ef\r\nab\r\nabcdef"},
        {"Up on the first line stays", u"a|b\r\ncd", "Up", {Command::MoveUp}, u"a|b\r\ncd"},
        {"Down on the last line stays", u"ab\r\nc|d", "Down", {Command::MoveDown}, u"ab\r\nc|d"},
        {"Shift+Down", u"a|b\r\ncd", "Shift+Down", {Command::SelectDown}, u"a^b\r\nc|d"},
    };
    return rows;
}

// The faults found against a stock QPlainTextEdit, the same keys on both.
inline const std::vector<Row>& FaultRows() {
    using textedit::Command;
    static const std::vector<Row> rows = [] {
        const std::u16string word(3000, u'a');
        return std::vector<Row>{
            {"A: typing the selected text over itself moves on",
             u"|abc",
             "Shift+Right :a :Z",
             {Command::SelectRight, u"a", u"Z"},
             u"aZ|bc"},
            {"A: Enter over a selected line break moves on",
             u"ab^\r\n|cd",
             "Return :x",
             {Command::InsertNewline, u"x"},
             u"ab\r\nx|cd"},
            {"B: Ctrl+Right over a long word",
             u"|" + word,
             "Ctrl+Right",
             {Command::MoveWordRight},
             word + u"|"},
            {"B: Ctrl+Delete takes a long word",
             u"|" + word,
             "Ctrl+Del",
             {Command::DeleteWordForward},
             u"|"},
            // The same letters on both lines, so that the place aimed at is the
            // same in every font.
            {"C: Up after Ctrl+A aims at the caret",
             u"|ab\r\nab",
             "Down Ctrl+A Shift+Up",
             {Command::MoveDown, Command::SelectAll, Command::SelectUp},
             u"^ab|\r\nab"},
            {"D: Shift+Up on the first line", u"b|", "Shift+Up", {Command::SelectUp}, u"|b^"},
            {"D: Shift+Down on the last line", u"|b", "Shift+Down", {Command::SelectDown}, u"^b|"},
            {"E: Up with nowhere to go keeps the selection",
             u"a^b|\r\ncd",
             "Up",
             {Command::MoveUp},
             u"a^b|\r\ncd"},
            {"E: PgDown with nowhere to go keeps the selection",
             u"ab\r\nc^d|",
             "PgDown",
             {Command::MovePageDown},
             u"ab\r\nc^d|"},
        };
    }();
    return rows;
}

// Every table above, for a test that runs them all.
inline std::vector<const std::vector<Row>*> AllRows() {
    return {&TypingRows(), &DeletingRows(), &MoveRows(), &LineRows(), &FaultRows()};
}

}  // namespace marked
