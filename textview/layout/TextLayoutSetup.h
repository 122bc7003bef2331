#pragma once

#include <QFont>
#include <QStringView>
#include <QTextLayout>

#include <cstddef>
#include <functional>
#include <string_view>

namespace textlayout {

// How the text box lays out its text. Every QTextLayout the view makes is set
// up here, so that the layouts it keeps, the input method's line and the
// tests all wrap, tab and place lines alike.
struct LayoutStyle {
    QFont font;
    qreal width = 100;
    qreal tabStop = 80;
    // Every line has the font's height and its baseline in the same place,
    // whatever fallback fonts it holds.
    int lineHeight = 1;
    qreal ascent = 0;
};

// The characters a layout breaks a line at within a paragraph.
inline constexpr char16_t kLineSeparator = 0x2028;
inline constexpr char16_t kParagraphSeparator = 0x2029;

// The units a layout gets for [first, first + count) of `context`, units of
// one line holding what IsSliceCut asks for around them; `lineOffset` is
// where `first` lies in its line. Same length, so that positions map one to
// one, with these characters shown otherwise:
// - U+2029 stays a unit of its paragraph and shows as a line break: the
//   layout gets U+2028, which it breaks at;
// - where an overlong grapheme cluster is cut (textmodel::IsSliceCut), the
//   cut's character becomes a no-break space, which starts a cluster of its
//   own for the layout and carries the marks that follow it, so that the
//   layout breaks, hit-tests and shapes the cluster in slices; a cut that
//   ends a line becomes a line separator; where the cut's character is a
//   surrogate pair, its low half becomes a combining grapheme joiner, which
//   shows nothing and keeps the slice whole;
// - a noncharacter or a code point Unicode has not assigned has a glyph in
//   no font, and Qt looks for one through every fallback font each time it
//   lays one out (about 5 us apiece with a desktop's fonts): the layout gets
//   U+FFFD, the replacement character, which shows that something is there.
[[nodiscard]] QString LayoutText(std::u16string_view context, std::size_t first, std::size_t count,
                                 std::size_t lineOffset);

// Sets up a layout that holds its text (and any preedit and formats) for a
// paragraph of `direction`, and lays it out in lines of the style's width
// and height; `eachLine` sees every line as it is made. A cluster shown as
// emoji gets a stand-in the painter draws over (EmojiStandIns.h). A line is also
// cut at kLongestLine units, which only a run of characters that take no
// width (marks, joiners, format controls) reaches: such a run would
// otherwise be one line however long it is.
inline constexpr int kLongestLine = 8192;
void LayOutText(QTextLayout& layout, const LayoutStyle& style, Qt::LayoutDirection direction,
                const std::function<void(const QTextLine&)>& eachLine = {});

// Whether every character of a text laid out in `direction` goes left to
// right, so that its places lie left to right in the order of the text.
[[nodiscard]] bool AllLeftToRight(QStringView text, Qt::LayoutDirection direction);

}  // namespace textlayout
