#include "textview/layout/TextLayoutSetup.h"

#include <QTextOption>

#include <algorithm>

#include "textmodel/ClusterSlices.h"
#include "textview/layout/EmojiStandIns.h"

namespace textlayout {

namespace {

void ShowSliceCuts(std::u16string_view context, std::size_t first, std::size_t count,
                   std::size_t lineOffset, char16_t* out) {
    using textmodel::kSliceUnits;
    const std::size_t end = lineOffset + count;
    // A cut can lie only at a multiple of kSliceUnits or one unit after it, so only those places
    // are tested. If a slice were 100 units, a stretch with lineOffset 250 and count 100 would
    // start at block 2, skip 200 and 201 as before the stretch, and test 300 and 301, where 300 is
    // index 50 of out.
    for (std::size_t block = lineOffset / kSliceUnits; block * kSliceUnits < end; ++block) {
        for (std::size_t phase = 0; phase < 2; ++phase) {
            const std::size_t offset = block * kSliceUnits + phase;
            if (offset < lineOffset || offset >= end) continue;
            const std::size_t at = first + (offset - lineOffset);
            if (!textmodel::IsSliceCut(context, at, offset)) continue;
            if (textmodel::IsLineEndingCut(context, at, offset)) {
                out[at - first] = kLineSeparator;
            } else if (phase == 1 && !QChar::isLowSurrogate(context[at - 1])) {
                // The start of the line after a line separator: a cut already.
            } else {
                out[at - first] = 0x00A0;
                // The pair is read from context because its high half in out has just been
                // overwritten. The last test keeps the write within the count units of out.
                if (QChar::isHighSurrogate(context[at]) && at + 1 < context.size() &&
                    QChar::isLowSurrogate(context[at + 1]) && offset + 1 < end) {
                    out[at + 1 - first] = 0x034F;
                }
            }
        }
    }
}

}  // namespace

bool AllLeftToRight(QStringView text, Qt::LayoutDirection direction) {
    if (direction == Qt::RightToLeft) return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // No character below U+0590 goes right to left or turns a run around.
        if (text[i].unicode() < 0x0590) continue;
        char32_t c = text[i].unicode();
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        switch (QChar::direction(c)) {
            case QChar::DirR:
            case QChar::DirAL:
            case QChar::DirAN:
            case QChar::DirRLE:
            case QChar::DirRLO:
            case QChar::DirRLI:
            // An isolate that takes its direction from its content counts as right to left,
            // without looking at that content.
            case QChar::DirFSI:
                return false;
            default:
                break;
        }
    }
    return true;
}

QString LayoutText(std::u16string_view context, std::size_t first, std::size_t count,
                   std::size_t lineOffset) {
    QString text(static_cast<qsizetype>(count), Qt::Uninitialized);
    auto* units = reinterpret_cast<char16_t*>(text.data());
    std::copy_n(context.data() + first, count, units);
    // When the stretch ends before the first multiple past zero, the search for cuts is skipped.
    if (lineOffset + count >= textmodel::kSliceUnits) {
        ShowSliceCuts(context, first, count, lineOffset, units);
    }
    // What ShowSliceCuts wrote passes through unchanged. Surrogates are left alone, since one half
    // says nothing about whether the whole code point is assigned.
    for (std::size_t i = 0; i < count; ++i) {
        const char16_t c = units[i];
        if (c == kParagraphSeparator) {
            units[i] = kLineSeparator;
        } else if (c >= 0x0378 && !QChar::isSurrogate(c) &&
                   QChar::category(c) == QChar::Other_NotAssigned) {
            units[i] = 0xFFFD;
        }
    }
    return text;
}

void LayOutText(QTextLayout& layout, const LayoutStyle& style, Qt::LayoutDirection direction,
                const std::function<void(const QTextLine&)>& eachLine) {
    layout.setFont(style.font);
    PutInEmojiStandIns(layout, direction);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTabStopDistance(style.tabStop);
    option.setTextDirection(direction);
    // QTextLayout does not mirror the alignment itself.
    option.setAlignment(direction == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft);
    layout.setTextOption(option);
    layout.beginLayout();
    for (int i = 0;; ++i) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(style.width);
        if (line.textLength() > kLongestLine) {
            // Columns count glyphs and wrap only where a line may break; a
            // run with no such place is left as wide as it came.
            const int wide = line.textLength();
            line.setNumColumns(kLongestLine, style.width);
            // If columns took in more than the width did, say 9500 units instead of 9000, the line
            // goes back to the width's break.
            if (line.textLength() > wide) line.setLineWidth(style.width);
        }
        line.setPosition(QPointF(0, i * style.lineHeight + style.ascent - line.ascent()));
        if (eachLine) eachLine(line);
    }
    layout.endLayout();
}

}  // namespace textlayout
