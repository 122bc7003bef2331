#pragma once

#include <QFont>
#include <QTextLayout>

#include <cstddef>
#include <functional>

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

// U+2029 stays a unit of its paragraph and shows as a line break: the layout
// gets U+2028 in its place, which it breaks at, and which has the same
// length, so positions map one to one.
void ShowParagraphSeparators(char16_t* units, std::size_t count);
void ShowParagraphSeparators(QString& text);

// Sets up a layout that holds its text (and any preedit and formats) for a
// paragraph of `direction`, and lays it out in lines of the style's width
// and height; `eachLine` sees every line as it is made.
void LayOutText(QTextLayout& layout, const LayoutStyle& style, Qt::LayoutDirection direction,
                const std::function<void(const QTextLine&)>& eachLine = {});
