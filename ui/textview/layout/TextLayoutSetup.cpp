#include "TextLayoutSetup.h"

#include <QFontInfo>
#include <QRawFont>
#include <QTextCharFormat>
#include <QTextOption>

#include <vector>

#include "engine/Grapheme.h"

namespace {

constexpr char16_t kLineSeparator = 0x2028;
constexpr char16_t kParagraphSeparator = 0x2029;

void ShowPieceCuts(std::u16string_view context, std::size_t first, std::size_t count,
                   std::size_t lineOffset, char16_t* out) {
    using engine::kPieceUnits;
    const std::size_t end = lineOffset + count;
    for (std::size_t block = lineOffset / kPieceUnits; block * kPieceUnits < end; ++block) {
        for (std::size_t phase = 0; phase < 2; ++phase) {
            const std::size_t offset = block * kPieceUnits + phase;
            if (offset < lineOffset || offset >= end) continue;
            const std::size_t at = first + (offset - lineOffset);
            if (!engine::IsPieceCut(context, at, offset)) continue;
            if (engine::IsLineEndingCut(context, at, offset)) {
                out[at - first] = kLineSeparator;
            } else if (phase == 1 && !QChar::isLowSurrogate(context[at - 1])) {
                // The start of the line after a line separator: a cut already.
            } else {
                out[at - first] = 0x00A0;
                if (QChar::isHighSurrogate(context[at]) && at + 1 < context.size() &&
                    QChar::isLowSurrogate(context[at + 1]) && offset + 1 < end) {
                    out[at + 1 - first] = 0x034F;
                }
            }
        }
    }
}

// For a character its face lacks, Qt takes fontconfig's order of fallback
// faces, which offers a black-and-white symbol face before the colour emoji
// one: 😀 came out in outline, and 👍🏽 as a thumb from one face beside a
// skin-tone square from another. A cluster shown as emoji is laid out in the
// desktop's emoji face instead, and in that face alone, so that the face's
// ligatures see the whole cluster: a variation selector the face has no
// glyph for would otherwise go to another face and split the cluster.

// The face fontconfig's generic family "emoji" names; none when that is not
// an emoji face, as on a desktop with no emoji face installed, where the
// fallback stays as it was.
const QRawFont& EmojiFace() {
    static const QRawFont face = [] {
        const QString family = QFontInfo(QFont(QStringLiteral("emoji"))).family();
        QRawFont raw = QRawFont::fromFont(QFont(family));
        return raw.isValid() && raw.supportsCharacter(0x1F600U) ? raw : QRawFont();
    }();
    return face;
}

// Whether the face has every character of a cluster. A variation selector
// needs no glyph: the shaper drops it once it has chosen the glyph.
bool HasGlyphsFor(const QRawFont& face, std::u16string_view cluster) {
    for (std::size_t i = 0; i < cluster.size(); ++i) {
        char32_t c = cluster[i];
        if (QChar::isHighSurrogate(c) && i + 1 < cluster.size() &&
            QChar::isLowSurrogate(cluster[i + 1])) {
            c = QChar::surrogateToUcs4(cluster[i], cluster[i + 1]);
            ++i;
        }
        if ((c & ~0xFU) == 0xFE00) continue;
        if (!face.supportsCharacter(c)) return false;
    }
    return true;
}

// Adds to the layout's formats one that lays out each run of emoji clusters
// in the emoji face, with no fallback.
void ShowEmojiInTheirFace(QTextLayout& layout) {
    QString text = layout.text();
    if (!layout.preeditAreaText().isEmpty()) {
        text.insert(layout.preeditAreaPosition(), layout.preeditAreaText());
    }
    const std::u16string_view units(reinterpret_cast<const char16_t*>(text.utf16()),
                                    static_cast<std::size_t>(text.size()));
    const std::vector<engine::UnitSpan> clusters = engine::EmojiClusters(units);
    if (clusters.empty()) return;
    const QRawFont& face = EmojiFace();
    if (!face.isValid()) return;
    QTextCharFormat emoji;
    emoji.setFontFamilies(QStringList{face.familyName()});
    emoji.setFontStyleStrategy(QFont::NoFontMerging);
    QList<QTextLayout::FormatRange> formats = layout.formats();
    const qsizetype given = formats.size();
    for (const engine::UnitSpan& cluster : clusters) {
        if (!HasGlyphsFor(face, units.substr(cluster.start, cluster.end - cluster.start))) {
            continue;
        }
        const auto start = static_cast<int>(cluster.start);
        const auto length = static_cast<int>(cluster.end - cluster.start);
        if (formats.size() > given && formats.back().start + formats.back().length == start) {
            formats.back().length += length;
        } else {
            formats.append({start, length, emoji});
        }
    }
    if (formats.size() > given) layout.setFormats(formats);
}

}  // namespace

QString LayoutText(std::u16string_view context, std::size_t first, std::size_t count,
                   std::size_t lineOffset) {
    QString text(static_cast<qsizetype>(count), Qt::Uninitialized);
    auto* units = reinterpret_cast<char16_t*>(text.data());
    std::copy_n(context.data() + first, count, units);
    if (lineOffset + count >= engine::kPieceUnits) {
        ShowPieceCuts(context, first, count, lineOffset, units);
    }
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
    ShowEmojiInTheirFace(layout);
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
            if (line.textLength() > wide) line.setLineWidth(style.width);
        }
        line.setPosition(QPointF(0, i * style.lineHeight + style.ascent - line.ascent()));
        if (eachLine) eachLine(line);
    }
    layout.endLayout();
}
