/*
 * Builds long strings of awkward Unicode for stress tests of a text box. Each maker takes a length
 * in UTF-16 units, and most of them tile a short pattern through one shared helper that cuts the
 * result to that length. The table at the end pairs the makers with a short name and a
 * description, so a test can pick a kind by index, call its function and log what it used.
 */
#pragma once

#include <QString>

#include <array>

// Texts that are legal Unicode but unusual, of the kinds users paste: what the
// text box must take as quickly as prose, keeping every unit. Each maker
// returns exactly `units` UTF-16 units (a pair cut at the end is cut; the
// text box keeps lone surrogates too).
struct HostileText {
    const char* name;
    const char* label;
    // Called directly by users of the table, so an entry must never leave it null.
    QString (*make)(qsizetype units);
};

namespace hostile {

// `pattern` over and over, cut to `units`.
inline QString Repeat(const QString& pattern, qsizetype units) {
    QString text;
    // The loop may overshoot by up to one pattern less a unit before the cut. "\r\n" for 5 units
    // grows to 6 and is truncated to 5, ending on a lone CR. An empty pattern would never end the
    // loop.
    text.reserve(units);
    while (text.size() < units) text += pattern;
    text.truncate(units);
    return text;
}

inline QString OneHugeCluster(qsizetype units) {
    QString text(units, QChar(0x0301));
    // Length 0 gives an empty string, which has no first unit to replace.
    if (units > 0) text[0] = u'e';
    return text;
}

// Five flags of four units make a 20-unit pattern, so 22 units end on half a flag.
inline QString Flags(qsizetype units) {
    // DE FR JP BR IT, as regional indicator pairs.
    return Repeat(QStringLiteral("\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7\U0001F1EF\U0001F1F5"
                                 "\U0001F1E7\U0001F1F7\U0001F1EE\U0001F1F9"),
                  units);
}

inline QString ZwjFamilies(qsizetype units) {
    return Repeat(QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466"
                                 "\U0001F469\U0001F3FD\u200D\U0001F4BB\U0001F44D\U0001F3FF"),
                  units);
}

inline QString HebrewLatin(qsizetype units) {
    return Repeat(QStringLiteral("a\u05D0b\u05D1c\u05D2d\u05D3 "), units);
}

inline QString NoncharactersAndParagraphs(qsizetype units) {
    return Repeat(QStringLiteral("\uFDD0\uFDD1x\uFFFE\u2029\uFDEF y\u2029"), units);
}

inline QString CjkWithoutSpaces(qsizetype units) {
    return Repeat(QStringLiteral("天地玄黄宇宙洪荒日月盈昃辰宿列张寒来暑往秋收冬藏"), units);
}

// Every embedding, override and isolate is closed within the pattern, so repeating it does not
// deepen the nesting.
inline QString BidiControls(qsizetype units) {
    return Repeat(QStringLiteral("\u202Eabc\u202C \u2067\u05E9\u05DC\u2069 \u200Fd\u200E "
                                 "\u202Ax\u202B\u05D0\u202C\u202C "),
                  units);
}

inline QString ThreeMarksPerLetter(qsizetype units) {
    return Repeat(QStringLiteral("a\u0301\u0323\u0308e\u0300\u0331\u0302 "), units);
}

inline QString ArabicWords(qsizetype units) {
    return Repeat(QStringLiteral("\u0645\u0631\u062D\u0628\u0627 \u0628\u0627\u0644\u0639\u0627"
                                 "\u0644\u0645 \u0643\u064E\u062A\u064E\u0628\u064E "),
                  units);
}

inline QString NoBreakOpportunity(qsizetype units) { return QString(units, u'x'); }

inline QString Tabs(qsizetype units) { return Repeat(QStringLiteral("a\tbc\t\t\tdef\t"), units); }

inline QString LoneSurrogates(qsizetype units) {
    // Put together unit by unit because a literal cannot hold unpaired surrogates. The order
    // matters: no high surrogate stands directly before a low one, not even where the last unit,
    // 0xD801, meets the "a" of the next repeat.
    QString pattern = QStringLiteral("ab");
    pattern += QChar(0xD800);
    pattern += u'c';
    pattern += QChar(0xDC00);
    pattern += QChar(0xDC01);
    pattern += QChar(0xD801);
    return Repeat(pattern, units);
}

inline QString EmptyLines(qsizetype units) { return Repeat(QStringLiteral("\r\n"), units); }

}  // namespace hostile

// The size must match the number of rows, as missing rows would be filled with null pointers.
inline const std::array<HostileText, 13> kHostileTexts = {{
    {"cluster", "e and one U+0301 after another: one grapheme cluster", hostile::OneHugeCluster},
    {"flags", "regional indicator pairs (flags), no spaces", hostile::Flags},
    {"zwj", "emoji ZWJ families and skin tones, no spaces", hostile::ZwjFamilies},
    {"hebrew-latin", "Hebrew and Latin letters alternating", hostile::HebrewLatin},
    {"nonchars", "noncharacters with U+2029", hostile::NoncharactersAndParagraphs},
    {"cjk", "CJK without spaces", hostile::CjkWithoutSpaces},
    {"bidi", "bidi controls", hostile::BidiControls},
    {"marks", "three combining marks per letter", hostile::ThreeMarksPerLetter},
    {"arabic", "Arabic words", hostile::ArabicWords},
    {"nobreak", "one letter, no break opportunity", hostile::NoBreakOpportunity},
    {"tabs", "tabs", hostile::Tabs},
    {"surrogates", "lone surrogates", hostile::LoneSurrogates},
    {"empty-lines", "empty lines", hostile::EmptyLines},
}};
