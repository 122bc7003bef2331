#include "textview/layout/EmojiStandIns.h"

#include <QFontInfo>
#include <QHash>
#include <QRawFont>
#include <QTextCharFormat>

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "textview/layout/TextLayoutSetup.h"
#include "unicode/Emoji.h"
#include "unicode/Flags.h"
#include "unicode/Grapheme.h"

namespace textlayout {

namespace {

// On a stand-in's format: the units it stands for.
constexpr int kStandInProperty = QTextFormat::UserProperty + 0x5A;
// On a stand-in's format: set where every character of the layout goes left
// to right, so that its clusters lie side by side in the order of the text.
constexpr int kInLeftToRightProperty = QTextFormat::UserProperty + 0x5B;
constexpr char16_t kGraphemeJoiner = 0x034F;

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
bool HasGlyphsFor(const QRawFont& face, QStringView cluster) {
    for (qsizetype i = 0; i < cluster.size(); ++i) {
        char32_t c = cluster[i].unicode();
        if (cluster[i].isHighSurrogate() && i + 1 < cluster.size() &&
            cluster[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(cluster[i], cluster[i + 1]);
            ++i;
        }
        if ((c & ~0xFU) == 0xFE00) continue;
        if (!face.supportsCharacter(c)) return false;
    }
    return true;
}

QTextCharFormat InEmojiFace() {
    QTextCharFormat format;
    format.setFontFamilies(QStringList{EmojiFace().familyName()});
    format.setFontStyleStrategy(QFont::NoFontMerging);
    return format;
}

QTextCharFormat StandIn(qreal spacing) {
    QTextCharFormat format;
    format.setFontStyleStrategy(QFont::NoFontMerging);
    format.setForeground(Qt::transparent);
    if (spacing != 0) {
        format.setFontLetterSpacingType(QFont::AbsoluteSpacing);
        format.setFontLetterSpacing(spacing);
    }
    return format;
}

// The stand-in's units for a cluster: its first character, or a flag's two
// regional indicators, and joiners for the rest.
QString StandInText(QStringView cluster) {
    QString shown = cluster.toString();
    qsizetype kept = 0;
    for (int characters = 0; kept < shown.size() && characters < 2; ++characters) {
        const char32_t c = shown[kept].isHighSurrogate() && kept + 1 < shown.size()
                               ? QChar::surrogateToUcs4(shown[kept], shown[kept + 1])
                               : shown[kept].unicode();
        if (characters == 1 && !unicode::IsRegionalIndicator(c)) break;
        kept += c > 0xFFFF ? 2 : 1;
        if (!unicode::IsRegionalIndicator(c)) break;
    }
    for (qsizetype i = kept; i < shown.size(); ++i) shown[i] = QChar(kGraphemeJoiner);
    return shown;
}

qreal Advance(const QString& text, const QFont& font, const QTextCharFormat& format) {
    QTextLayout layout(text, font);
    layout.setFormats({{0, static_cast<int>(text.size()), format}});
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    return line.horizontalAdvance();
}

// How a layout shows one cluster shown as emoji: in the emoji face, as a
// stand-in spaced out by `spacing`, or (where the stand-in cannot be made as
// wide, which no face seen so far needs) in the emoji face itself.
struct EmojiLook {
    enum Kind : std::uint8_t { kText, kStandIn, kInFace } kind = kText;
    qreal spacing = 0;
};

EmojiLook Look(const QString& cluster, const QFont& font) {
    if (!HasGlyphsFor(EmojiFace(), cluster)) return {};
    const qreal wide = Advance(cluster, font, InEmojiFace());
    const QString standIn = StandInText(cluster);
    const qreal bare = Advance(standIn, font, StandIn(0));
    const EmojiLook look{EmojiLook::kStandIn, wide - bare};
    if (qAbs(Advance(standIn, font, StandIn(look.spacing)) - wide) < 1.0 / 64) return look;
    return {EmojiLook::kInFace, 0};
}

// The looks measured so far, by font and cluster. The clusters a text uses
// are few; a text of thousands of different ones starts the tables afresh
// now and then.
class Looks {
public:
    explicit Looks(const QFont& font) : font_(font), ofFont_(all()[font.key()]) {}

    EmojiLook operator()(QStringView cluster) {
        const QString key = cluster.toString();
        const auto found = ofFont_.constFind(key);
        if (found != ofFont_.constEnd()) return *found;
        constexpr qsizetype kMostLooks = 4096;
        if (++count() > kMostLooks) {
            for (auto& looks : all()) looks.clear();
            count() = 1;
        }
        return *ofFont_.insert(key, Look(key, font_));
    }

private:
    static QHash<QString, QHash<QString, EmojiLook>>& all() {
        static QHash<QString, QHash<QString, EmojiLook>> looks;
        return looks;
    }
    static qsizetype& count() {
        static qsizetype looks = 0;
        return looks;
    }

    QFont font_;
    QHash<QString, EmojiLook>& ofFont_;
};

}  // namespace

// Neighbours that look alike share one range, so that they are shaped as one
// run; a cluster in the preedit, the input method's text, keeps the emoji face.
void PutInEmojiStandIns(QTextLayout& layout, Qt::LayoutDirection direction) {
    QString text = layout.text();
    const int preeditAt = layout.preeditAreaPosition();
    const auto preeditLength = static_cast<int>(layout.preeditAreaText().size());
    if (preeditLength > 0) text.insert(preeditAt, layout.preeditAreaText());
    const std::u16string_view units(reinterpret_cast<const char16_t*>(text.utf16()),
                                    static_cast<std::size_t>(text.size()));
    const std::vector<unicode::UnitSpan> clusters = unicode::EmojiClusters(units);
    if (clusters.empty() || !EmojiFace().isValid()) return;
    QString shown = layout.text();
    QList<QTextLayout::FormatRange> formats = layout.formats();
    const qsizetype given = formats.size();
    Looks looks(layout.font());
    EmojiLook last;
    QString stoodFor;
    // A range is one run for the shaper, and Qt finds an x in a line by
    // walking its run from where the run starts: a run of a few emoji keeps
    // that walk short where a line of them is painted.
    constexpr int kMostInRange = 16;
    int inRange = 0;
    const bool leftToRight = AllLeftToRight(text, direction);
    const auto finishRange = [&] {
        if (formats.size() > given && last.kind == EmojiLook::kStandIn) {
            formats.back().format.setProperty(kStandInProperty, stoodFor);
            if (leftToRight) formats.back().format.setProperty(kInLeftToRightProperty, true);
        }
    };
    for (const unicode::UnitSpan& cluster : clusters) {
        const auto start = static_cast<int>(cluster.start);
        const auto length = static_cast<int>(cluster.end - cluster.start);
        const QStringView units16 = QStringView(text).mid(start, length);
        EmojiLook look = looks(units16);
        if (look.kind == EmojiLook::kText) continue;
        if (preeditLength > 0 && start < preeditAt + preeditLength && start + length > preeditAt) {
            look = {EmojiLook::kInFace, 0};
        }
        if (look.kind == EmojiLook::kStandIn) {
            const int at = preeditLength > 0 && start >= preeditAt ? start - preeditLength : start;
            const QString standIn = StandInText(units16);
            std::copy(standIn.cbegin(), standIn.cend(), shown.begin() + at);
        }
        if (formats.size() > given && formats.back().start + formats.back().length == start &&
            look.kind == last.kind && look.spacing == last.spacing && inRange < kMostInRange) {
            formats.back().length += length;
            if (look.kind == EmojiLook::kStandIn) stoodFor += units16;
            ++inRange;
            continue;
        }
        finishRange();
        inRange = 1;
        formats.append({start, length,
                        look.kind == EmojiLook::kStandIn ? StandIn(look.spacing) : InEmojiFace()});
        stoodFor = units16.toString();
        last = look;
    }
    finishRange();
    if (formats.size() == given) return;
    if (shown != layout.text()) layout.setText(shown);
    layout.setFormats(formats);
}

std::vector<EmojiStandIn> EmojiStandIns(const QTextLayout& layout, int from, int to) {
    std::vector<EmojiStandIn> found;
    for (const QTextLayout::FormatRange& range : layout.formats()) {
        if (!range.format.hasProperty(kStandInProperty)) continue;
        // The stand-ins come in the order of the text.
        if (range.start >= to) break;
        if (range.start + range.length <= from) continue;
        found.push_back({range.start, range.format.stringProperty(kStandInProperty),
                         range.format.boolProperty(kInLeftToRightProperty)});
    }
    return found;
}

void LayOutInEmojiFace(QTextLayout& layout) {
    if (EmojiFace().isValid()) {
        layout.setFormats({{0, static_cast<int>(layout.text().size()), InEmojiFace()}});
    }
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
}

}  // namespace textlayout
