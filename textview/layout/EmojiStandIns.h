#pragma once

#include <QString>
#include <QTextLayout>

#include <vector>

namespace textlayout {

// A cluster shown as emoji is laid out as a stand-in in the text's face and
// drawn over from a picture: Qt 6.4 caches no glyphs of a colour bitmap
// face. See docs/emoji.md.

// A run of neighbouring stand-ins in a layout: the units of its text from
// `start` on, as many as the clusters they stand for have.
struct EmojiStandIn {
    int start = 0;
    QString standsFor;
    // Set where every character of the layout goes left to right: its
    // clusters then lie side by side, each its advance in the emoji face wide.
    bool leftToRight = false;

    [[nodiscard]] int end() const { return start + static_cast<int>(standsFor.size()); }
};

// The stand-ins of a layout set up by LayOutText that overlap [from, to) of
// its text, in the order of the text.
[[nodiscard]] std::vector<EmojiStandIn> EmojiStandIns(const QTextLayout& layout, int from, int to);

// Gives each cluster of a layout's text shown as emoji its stand-in, or the
// emoji face itself, before the layout is laid out (LayOutText does this).
void PutInEmojiStandIns(QTextLayout& layout, Qt::LayoutDirection direction);

// Lays out a layout holding one cluster shown as emoji, in its font's size,
// in one line, as the desktop's emoji face draws it: what a stand-in stands
// for.
void LayOutInEmojiFace(QTextLayout& layout);

}  // namespace textlayout
