#include <QApplication>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPainter>
#include <QRawFont>
#include <QScrollBar>
#include <QTest>
#include <QTextLayout>
#include <QWheelEvent>

#include <algorithm>
#include <climits>
#include <memory>
#include <numeric>
#include <random>
#include <set>

#include "textmodel/TextModel.h"
#include "textview/edit/Boundaries.h"
#include "textview/layout/EmojiStandIns.h"
#include "textview/layout/HeightMap.h"
#include "textview/layout/ParagraphLayouts.h"
#include "textview/layout/TextLayoutSetup.h"
#include "textview/view/TextView.h"
#include "unicode/Emoji.h"

using textlayout::EmojiStandIn;
using textlayout::EmojiStandIns;
using textlayout::HeightMap;
using textlayout::LayOutInEmojiFace;
using textlayout::LayoutStyle;
using textlayout::LayoutText;
using textlayout::ParagraphLayouts;
using textview::TextView;

using namespace Qt::StringLiterals;

namespace {

QFont TextFont() {
    QFont font;
    font.setPixelSize(18);
    return font;
}

textmodel::Units ToUnits(const QString& text) {
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

// Words of varied lengths, punctuation, now and then a tab or a very long
// word, in the given scripts.
QString Prose(std::size_t units, unsigned seed, const QStringList& alphabets) {
    std::mt19937 random(seed);
    QString text;
    while (static_cast<std::size_t>(text.size()) < units) {
        const QString& letters = alphabets[static_cast<qsizetype>(random() % alphabets.size())];
        const int length = random() % 50 == 0 ? 40 + static_cast<int>(random() % 60)
                                              : 1 + static_cast<int>(random() % 11);
        for (int i = 0; i < length; ++i) {
            text += letters[static_cast<qsizetype>(random() % letters.size())];
        }
        switch (random() % 12) {
            case 0:
                text += u", "_s;
                break;
            case 1:
                text += u". "_s;
                break;
            case 2:
                text += u'\t';
                break;
            default:
                text += u' ';
                break;
        }
    }
    text.truncate(static_cast<qsizetype>(units));
    return text;
}

const QString kLatin = u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"_s;

// Emoji of every kind the view draws from pictures, and a sign asked for as
// text: after every few words of `prose`, or back to back when it is empty.
QString WithEmoji(const QString& prose, std::size_t units) {
    static const QString kEmoji[] = {u"\U0001F600"_s,
                                     u"\U0001F44D\U0001F3FD"_s,
                                     u"\U0001F468\u200D\U0001F469\u200D\U0001F467"_s,
                                     u"\U0001F1E9\U0001F1EA"_s,
                                     u"1\uFE0F\u20E3"_s,
                                     u"\u2764\uFE0F"_s,
                                     u"\u00A9"_s};
    QString text;
    std::size_t next = 0;
    int words = 0;
    for (qsizetype i = 0; static_cast<std::size_t>(text.size()) < units; ++i) {
        if (prose.isEmpty() || (i < prose.size() && prose[i] == u' ' && ++words % 4 == 0)) {
            text += kEmoji[next++ % std::size(kEmoji)];
        }
        if (i < prose.size()) text += prose[i];
    }
    // Whole clusters only.
    while (static_cast<std::size_t>(text.size()) > units && !text.isEmpty()) text.chop(1);
    if (!text.isEmpty() && text.back().isHighSurrogate()) text.chop(1);
    return text;
}
const QString kHebrew =
    u"\u05D0\u05D1\u05D2\u05D3\u05D4\u05D5\u05D6\u05D7\u05D8\u05D9\u05DA\u05DB"_s;
const QString kArabic = u"\u0627\u0628\u062A\u062B\u062C\u062D\u062E\u062F\u0630\u0631\u0632"_s;

// The line starts one QTextLayout of the whole paragraph gives.
std::set<std::size_t> WholeLayoutStarts(const QString& paragraph, qreal width,
                                        Qt::LayoutDirection direction) {
    const std::u16string_view units(reinterpret_cast<const char16_t*>(paragraph.utf16()),
                                    static_cast<std::size_t>(paragraph.size()));
    QTextLayout layout(LayoutText(units, 0, units.size(), 0));
    LayoutStyle style;
    style.font = TextFont();
    style.width = width;
    std::set<std::size_t> starts;
    LayOutText(layout, style, direction, [&starts](const QTextLine& line) {
        starts.insert(static_cast<std::size_t>(line.textStart()));
    });
    return starts;
}

struct LaidParagraph {
    textmodel::TextModel model;
    std::unique_ptr<ParagraphLayouts> layouts;

    LaidParagraph(const QString& text, qreal width) {
        model.ReplaceAll(ToUnits(text));
        layouts = std::make_unique<ParagraphLayouts>(model);
        layouts->setCharacterStart([](const textmodel::TextModel& text, std::size_t pos) {
            return textedit::ClusterAt(text, pos).start;
        });
        layouts->setFont(TextFont());
        layouts->setWidth(width);
    }

    // The starts of at most `count` lines of paragraph `para`, from the one
    // holding an offset in it on.
    std::vector<std::size_t> walkIn(std::size_t para, std::size_t offset, int count) {
        std::vector<std::size_t> starts;
        ParagraphLayouts::Line line = layouts->lineAt(para, offset);
        for (int i = 0; i < count; ++i) {
            starts.push_back(line.start);
            const auto next = layouts->next(line);
            if (!next || next->paragraph != para) break;
            line = *next;
        }
        return starts;
    }

    // The starts of `count` lines from the one holding an offset, walking
    // forward (or backward).
    std::vector<std::size_t> walk(std::size_t offset, int count, bool forward = true) {
        std::vector<std::size_t> starts;
        ParagraphLayouts::Line line = layouts->lineAt(0, offset);
        for (int i = 0; i < count; ++i) {
            starts.push_back(line.start);
            const auto next = forward ? layouts->next(line) : layouts->previous(line);
            if (!next || next->paragraph != 0) break;
            line = *next;
        }
        return starts;
    }
};

QString Missing(const std::vector<std::size_t>& starts, const std::set<std::size_t>& exact) {
    QStringList wrong;
    for (const std::size_t start : starts) {
        if (!exact.contains(start)) wrong << QString::number(start);
    }
    return wrong.join(u", "_s);
}

std::unique_ptr<TextView> ShownView(const QString& text, QSize size = {420, 260}) {
    auto view = std::make_unique<TextView>();
    view->setFont(TextFont());
    view->resize(size);
    view->setText(text);
    view->show();
    if (!QTest::qWaitForWindowExposed(view.get())) qWarning("the view was not shown");
    return view;
}

}  // namespace

class LayoutTest : public QObject {
    Q_OBJECT

private slots:
    void wrapMatchesOneLayout_data();
    void wrapMatchesOneLayout();
    void farJumpComesBackInStep_data();
    void farJumpComesBackInStep();
    void farJumpLaysOutAboutAScreen_data();
    void farJumpLaysOutAboutAScreen();
    void farJumpPairsFlags();
    void layoutTextShowsUnitsOneForOne_data();
    void layoutTextShowsUnitsOneForOne();
    void emojiInTheColourFace_data();
    void emojiInTheColourFace();
    void emojiStandInsOfALine_data();
    void emojiStandInsOfALine();
    void emojiDrawnOverTheirStandIns_data();
    void emojiDrawnOverTheirStandIns();
    void editsKeepExactBreaks_data();
    void editsKeepExactBreaks();
    void linesAddedOrJoined_data();
    void linesAddedOrJoined();
    void caseChangeLaysOutAnew();
    void typingInALongParagraphLaysOutLittle();
    void linesAreNumberedWithoutGaps();
    void rightToLeftParagraph();
    void heightMapMatchesPlainSums();
    void editAboveKeepsTheCaretLine();
    void heightCorrectionsAboveKeepTheCaretLine();
    void linesLookTheSameFromTheirImages();
    void wheelScrollsByPixels();
    void resizeReflows();
    void farScrollAndBack();
};

void LayoutTest::wrapMatchesOneLayout_data() {
    QTest::addColumn<QString>("paragraph");
    QTest::addColumn<qreal>("width");

    for (const qreal width : {300.0, 677.0}) {
        const auto row = [width](const char* name) -> QTestData& {
            return QTest::addRow("%s at %d px", name, static_cast<int>(width));
        };
        row("short prose") << Prose(2000, 1, {kLatin}) << width;
        row("prose in chunks") << Prose(30000, 2, {kLatin}) << width;
        row("words with no break") << QString(20000, u'm') << width;
        row("long words among short ones")
            << Prose(9000, 3, {kLatin}).replace(u' ', u'x').replace(u'\t', u' ') << width;
        row("tabs") << Prose(12000, 4, {kLatin}).replace(u' ', u'\t') << width;
        row("right to left with some Latin")
            << Prose(15000, 5, {kHebrew, kHebrew, kLatin}) << width;
        row("Arabic") << Prose(12000, 6, {kArabic}) << width;
        row("paragraph and line separators") << Prose(14000, 7, {kLatin})
                                                    .replace(u". "_s, u".\u2029"_s)
                                                    .replace(u", "_s, u",\u2028"_s)
                                             << width;
        QString accents(20000, QChar(0x0301));
        accents[0] = u'e';
        row("a letter with 19,999 accents") << accents << width;
        row("zero-width spaces") << QString(20000, QChar(0x200B)) << width;
        row("emoji among words") << WithEmoji(Prose(20000, 9, {kLatin}), 20000) << width;
        row("emoji back to back") << WithEmoji(QString(), 20000) << width;
        row("odd units") << Prose(10000, 8,
                                  {kLatin, u"\uFDD0\uFDD1\u00A0\u200D"_s, QString(QChar(0xD800))})
                         << width;
    }
}

// The lines shown for a paragraph laid out in chunks are those one layout
// of the whole paragraph gives.
void LayoutTest::wrapMatchesOneLayout() {
    QFETCH(QString, paragraph);
    QFETCH(qreal, width);
    LaidParagraph laid(paragraph, width);
    const auto exact = WholeLayoutStarts(paragraph, width, laid.layouts->direction(0));
    std::vector<std::size_t> starts;
    ParagraphLayouts::Line line = laid.layouts->lineAt(0, 0);
    for (;;) {
        starts.push_back(line.start);
        QCOMPARE(line.number, static_cast<std::int64_t>(starts.size()) - 1);
        const auto next = laid.layouts->next(line);
        if (!next) break;
        line = *next;
    }
    const std::vector<std::size_t> expected(exact.begin(), exact.end());
    QCOMPARE(starts, expected);
    QVERIFY(laid.layouts->heights().exact(0));
    QCOMPARE(laid.layouts->heights().height(0), static_cast<std::int32_t>(expected.size()));
}

void LayoutTest::farJumpComesBackInStep_data() {
    QTest::addColumn<QString>("paragraph");
    QTest::newRow("prose") << Prose(400000, 11, {kLatin});
    QTest::newRow("right to left") << Prose(300000, 12, {kHebrew, kLatin});
    QTest::newRow("tabs and long words") << Prose(300000, 13, {kLatin}).replace(u". "_s, u".\t"_s);
    QString accents(300000, QChar(0x0301));
    accents[0] = u'e';
    QTest::newRow("a letter with 299,999 accents") << accents;
}

// A stretch laid out in the middle of a long paragraph, with nothing laid
// out near it, shows the very lines a layout from the start would: reached
// by the scroll bar, by a place with the lines after it shown, and by one
// with the lines before it shown, each in a part of the text of its own.
void LayoutTest::farJumpComesBackInStep() {
    QFETCH(QString, paragraph);
    const qreal width = 500;
    LaidParagraph laid(paragraph, width);
    const auto exact = WholeLayoutStarts(paragraph, width, laid.layouts->direction(0));
    const std::int64_t middle = laid.layouts->heights().height(0) / 2;
    const ParagraphLayouts::Line jump = laid.layouts->lineNumbered(0, middle);
    QVERIFY(jump.start > 100000);
    QVERIFY(laid.layouts->unitsLaidOut() < 4 * ParagraphLayouts::kChunk);
    const auto size = static_cast<std::size_t>(paragraph.size());
    const ParagraphLayouts::Line places[] = {
        jump,
        laid.layouts->lineAt(0, size / 5),
        laid.layouts->lineAt(0, size / 5 * 4, ParagraphLayouts::Toward::Start),
    };
    for (const ParagraphLayouts::Line& place : places) {
        const auto forward = laid.walk(place.start, 120);
        QCOMPARE(forward.size(), std::size_t{120});
        QCOMPARE(Missing(forward, exact), QString());
        const auto backward = laid.walk(place.start, 120, false);
        QCOMPARE(backward.size(), std::size_t{120});
        QCOMPARE(Missing(backward, exact), QString());
        // Lines walked over are numbered one after the other.
        const ParagraphLayouts::Line first = laid.layouts->lineAt(0, backward.back());
        const ParagraphLayouts::Line last = laid.layouts->lineAt(0, forward.back());
        QCOMPARE(last.number - first.number, std::int64_t{238});
    }
}

void LayoutTest::farJumpLaysOutAboutAScreen_data() {
    QTest::addColumn<QString>("paragraph");
    QTest::addColumn<bool>("linesBefore");
    // Words of much the same length, whose lines nothing brings into step
    // (the lines shown are estimates, and checking them is soon given up),
    // and a script with no spaces. Prose with long words now and then comes
    // into step only at one of those, which can take half a screen of lines
    // and a second layout over them: it is not held to this.
    QString even;
    std::mt19937 random(21);
    while (even.size() < 400000) {
        even += QString(static_cast<qsizetype>(3 + random() % 5), u'n') + u' ';
    }
    QTest::newRow("even words, lines after") << even << false;
    QTest::newRow("even words, lines before") << even << true;
    QTest::newRow("no spaces") << QString(400000, QChar(0x4E00)) << false;
}

// A far place shown with a screen of lines after it (or before it) lays
// out those lines, a few lines before them, and what it takes to find where
// the paragraph's lines fall into step (about a screen at most), however
// long the paragraph: not several screens around the place.
void LayoutTest::farJumpLaysOutAboutAScreen() {
    QFETCH(QString, paragraph);
    QFETCH(bool, linesBefore);
    constexpr int kScreen = 30;
    LaidParagraph laid(paragraph, 500);
    laid.layouts->setScreenLines(kScreen);
    // The first far places teach the layouts how dense the text is and
    // whether its lines come into step.
    for (const double share : {0.1, 0.15, 0.2}) {
        laid.layouts->lineAt(
            0, static_cast<std::size_t>(share * static_cast<double>(paragraph.size())));
    }
    for (const double share : {0.3, 0.55, 0.8}) {
        const auto offset = static_cast<std::size_t>(share * static_cast<double>(paragraph.size()));
        const std::uint64_t before = laid.layouts->unitsLaidOut();
        const ParagraphLayouts::Line place = laid.layouts->lineAt(
            0, offset,
            linesBefore ? ParagraphLayouts::Toward::Start : ParagraphLayouts::Toward::End);
        const std::vector<std::size_t> starts = laid.walk(place.start, kScreen, !linesBefore);
        const std::size_t shown = linesBefore
                                      ? place.end - starts.back()
                                      : laid.layouts->lineAt(0, starts.back()).end - place.start;
        const std::uint64_t units = laid.layouts->unitsLaidOut() - before;
        QVERIFY2(units <= 3 * shown,
                 qPrintable(u"%1 units laid out for %2 shown"_s.arg(units).arg(shown)));
    }
}

// With no space to start at, a stretch laid out in the middle of a run of
// flags starts where a flag starts: started between the two letters of one,
// it would pair every flag after it wrongly.
void LayoutTest::farJumpPairsFlags() {
    QString flags;
    while (flags.size() < 300000) flags += u"\U0001F1EB\U0001F1F7\U0001F1E9\U0001F1EA"_s;
    flags.prepend(u'x');
    LaidParagraph laid(flags, 500);
    for (const double share : {0.3, 0.5, 0.77}) {
        const auto height = laid.layouts->heights().height(0);
        const ParagraphLayouts::Line jump =
            laid.layouts->lineNumbered(0, static_cast<std::int64_t>(share * height));
        QVERIFY(jump.start > 50000);
        for (const bool forward : {true, false}) {
            for (const std::size_t start : laid.walk(jump.start, 60, forward)) {
                QVERIFY2((start - 1) % 4 == 0, qPrintable(QString::number(start)));
            }
        }
    }
}

void LayoutTest::layoutTextShowsUnitsOneForOne_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("shown");
    const auto marks = [](int n) { return QString(n, QChar(0x0301)); };
    QTest::newRow("prose") << u"Hello, world"_s << u"Hello, world"_s;
    QTest::newRow("paragraph separator") << u"a\u2029b"_s << u"a\u2028b"_s;
    QTest::newRow("noncharacters and unassigned")
        << u"\uFDD0x\uFFFE\u0378\uFDEF"_s << u"\uFFFDx\uFFFD\uFFFD\uFFFD"_s;
    const QString kept = u"\uE000"_s + QChar(0xD800) + u"x"_s + QChar(0xDC00);
    QTest::newRow("private use and lone surrogates kept") << kept << kept;
    QTest::newRow("30 marks: no cut") << u"e"_s + marks(30) << u"e"_s + marks(30);
    QTest::newRow("40 marks: cut at 32")
        << u"e"_s + marks(40) << u"e"_s + marks(31) + u"\u00A0"_s + marks(8);
    QTest::newRow("70 marks: a cut that ends a line at 64")
        << u"e"_s + marks(70)
        << u"e"_s + marks(31) + u"\u00A0"_s + marks(31) + u"\u2028"_s + marks(6);
}

// What a layout gets: the line's units one for one, some shown otherwise.
void LayoutTest::layoutTextShowsUnitsOneForOne() {
    QFETCH(QString, line);
    QFETCH(QString, shown);
    const textmodel::Units units = ToUnits(line);
    QCOMPARE(LayoutText(units, 0, units.size(), 0), shown);
    // A stretch from the middle, with the context before it, shows the same.
    if (units.size() > 40) {
        QCOMPARE(LayoutText(units, 33, units.size() - 33, 33), shown.mid(33));
    }
}

void LayoutTest::emojiInTheColourFace_data() {
    QTest::addColumn<QString>("cluster");
    QTest::addColumn<bool>("colour");
    QTest::newRow("thumb with a skin tone") << u"\U0001F44D\U0001F3FD"_s << true;
    QTest::newRow("family") << u"\U0001F468\u200D\U0001F469\u200D\U0001F467"_s << true;
    QTest::newRow("flag") << u"\U0001F1E9\U0001F1EA"_s << true;
    QTest::newRow("keycap") << u"1\uFE0F\u20E3"_s << true;
    QTest::newRow("heart asked for as emoji") << u"\u2764\uFE0F"_s << true;
    QTest::newRow("face") << u"\U0001F600"_s << true;
    QTest::newRow("copyright sign") << u"\u00A9"_s << false;
    QTest::newRow("heart asked for as text") << u"\u2764\uFE0E"_s << false;
}

QString ColourFace() {
    const QString face = QFontInfo(QFont(u"emoji"_s)).family();
    return QRawFont::fromFont(QFont(face)).supportsCharacter(0x1F600U) ? face : QString();
}

// A cluster shown as emoji is drawn as the desktop's colour face alone draws
// it: one glyph where the face has the ligature, not a base from one face
// and its skin tone or variation selector from another. The layout holds a
// stand-in exactly as wide, and no glyph of the colour face: measuring one
// there decodes its picture. Characters asked for as text keep the text's
// faces.
void LayoutTest::emojiInTheColourFace() {
    QFETCH(QString, cluster);
    QFETCH(bool, colour);
    const QString face = ColourFace();
    if (face.isEmpty()) QSKIP("no colour emoji face is installed (Debian: fonts-noto-color-emoji)");
    // The face alone, with no fallback.
    QFont alone(face);
    alone.setPixelSize(TextFont().pixelSize());
    alone.setStyleStrategy(QFont::NoFontMerging);
    QTextLayout reference(cluster, alone);
    reference.beginLayout();
    reference.createLine();
    reference.endLayout();
    QCOMPARE(reference.glyphRuns().size(), 1);
    const QList<quint32> expected = reference.glyphRuns().first().glyphIndexes();

    const textmodel::Units units = ToUnits(u"x"_s + cluster + u"x"_s);
    QTextLayout layout(LayoutText(units, 0, units.size(), 0));
    LayoutStyle style;
    style.font = TextFont();
    style.width = 1000;
    LayOutText(layout, style, Qt::LeftToRight);
    for (const QGlyphRun& run : layout.glyphRuns()) {
        QVERIFY2(run.rawFont().familyName() != face, qPrintable(face));
    }
    const std::vector<EmojiStandIn> standIns =
        EmojiStandIns(layout, 0, static_cast<int>(layout.text().size()));
    if (!colour) {
        QVERIFY(standIns.empty());
        return;
    }
    QCOMPARE(standIns.size(), std::size_t{1});
    QCOMPARE(standIns[0].start, 1);
    QCOMPARE(standIns[0].standsFor, cluster);
    const QTextLine line = layout.lineAt(0);
    QCOMPARE(line.cursorToX(1 + static_cast<int>(cluster.size())) - line.cursorToX(1),
             reference.lineAt(0).horizontalAdvance());

    QTextLayout picture(cluster, TextFont());
    LayOutInEmojiFace(picture);
    QCOMPARE(picture.glyphRuns().size(), 1);
    QCOMPARE(picture.glyphRuns().first().rawFont().familyName(), face);
    QCOMPARE(picture.glyphRuns().first().glyphIndexes(), expected);
}

void LayoutTest::emojiStandInsOfALine_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<Qt::LayoutDirection>("direction");
    QTest::addColumn<int>("preeditAt");  // none where negative
    QTest::addColumn<QString>("preedit");
    // Runs of up to 16 stand-ins share a range, so that a narrow layout has
    // ranges that start on one line and end on another.
    const QString backToBack = WithEmoji(QString(), 300);
    const QString amongWords = WithEmoji(Prose(600, 5, {kLatin}), 600);
    QTest::newRow("back to back") << backToBack << Qt::LeftToRight << -1 << QString();
    QTest::newRow("among words") << amongWords << Qt::LeftToRight << -1 << QString();
    QTest::newRow("among Hebrew words")
        << WithEmoji(Prose(600, 6, {kHebrew}), 600) << Qt::RightToLeft << -1 << QString();
    QTest::newRow("back to back, right to left")
        << backToBack << Qt::RightToLeft << -1 << QString();
    // The preedit's units count in the layout's places, and an emoji in it
    // is shaped in the emoji face, with no stand-in.
    QTest::newRow("after a preedit") << backToBack << Qt::LeftToRight << 40 << u"ab"_s;
    QTest::newRow("in a preedit") << backToBack << Qt::LeftToRight << 40 << u"a\U0001F600b"_s;
}

// What the painter draws over a line: each run of stand-ins that reaches
// into it, at the units it stands for, and every emoji of the line in one.
void LayoutTest::emojiStandInsOfALine() {
    QFETCH(QString, text);
    QFETCH(Qt::LayoutDirection, direction);
    QFETCH(int, preeditAt);
    QFETCH(QString, preedit);
    if (ColourFace().isEmpty()) {
        QSKIP("no colour emoji face is installed (Debian: fonts-noto-color-emoji)");
    }
    const textmodel::Units units = ToUnits(text);
    QTextLayout layout(LayoutText(units, 0, units.size(), 0));
    QString shown = text;
    if (preeditAt >= 0) {
        layout.setPreeditArea(preeditAt, preedit);
        shown.insert(preeditAt, preedit);
    }
    LayoutStyle style;
    style.font = TextFont();
    style.width = 150;
    LayOutText(layout, style, direction);
    QVERIFY(layout.lineCount() > 4);
    const bool leftToRight = textlayout::AllLeftToRight(shown, direction);
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        const int from = line.textStart();
        const int to = from + line.textLength();
        std::vector<int> expected;
        for (const unicode::UnitSpan& cluster : unicode::EmojiClusters(ToUnits(shown))) {
            const auto start = static_cast<int>(cluster.start);
            const auto end = static_cast<int>(cluster.end);
            const bool inPreedit =
                preeditAt >= 0 && start < preeditAt + preedit.size() && end > preeditAt;
            if (start >= from && start < to && !inPreedit) expected.push_back(start);
        }
        std::vector<int> found;
        for (const EmojiStandIn& standIn : EmojiStandIns(layout, from, to)) {
            QVERIFY2(
                standIn.start < to && standIn.end() > from,
                qPrintable(u"line %1 got [%2, %3)"_s.arg(i).arg(standIn.start).arg(standIn.end())));
            QCOMPARE(standIn.standsFor, shown.mid(standIn.start, standIn.standsFor.size()));
            QCOMPARE(standIn.leftToRight, leftToRight);
            for (const unicode::UnitSpan& cluster :
                 unicode::EmojiClusters(ToUnits(standIn.standsFor))) {
                const int start = standIn.start + static_cast<int>(cluster.start);
                if (start >= from && start < to) found.push_back(start);
            }
        }
        QCOMPARE(found, expected);
    }
}

void LayoutTest::emojiDrawnOverTheirStandIns_data() {
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("cluster");
    QTest::addColumn<QString>("after");
    QTest::addColumn<bool>("selected");
    struct Row {
        const char* name;
        QString before;
        QString cluster;
        QString after;
    };
    const QString thumb = u"\U0001F44D\U0001F3FD"_s;
    const Row rows[] = {
        {"thumb with a skin tone", u"x"_s, thumb, u"x"_s},
        {"family", u"x"_s, u"\U0001F468\u200D\U0001F469\u200D\U0001F467"_s, u"x"_s},
        {"flag", u"x"_s, u"\U0001F1E9\U0001F1EA"_s, u"x"_s},
        {"keycap", u"x"_s, u"1\uFE0F\u20E3"_s, u"x"_s},
        {"third of a row", u"x\U0001F600\U0001F1E9\U0001F1EA"_s, thumb, u"\U0001F600x"_s},
        {"in a right-to-left line", u"\u05D0"_s, thumb, u"\u05D1"_s},
        {"third of a row, right to left", u"\u05D0\U0001F600\U0001F1E9\U0001F1EA"_s, thumb,
         u"\U0001F600\u05D1"_s},
        // Adlam, a right-to-left script beyond the BMP: the pictures go where
        // the layout puts the clusters, whichever way it orders them.
        {"second of a row between Adlam letters", u"x \U0001E900\U0001F600"_s, thumb,
         u"\U0001E901 x"_s}};
    for (const Row& row : rows) {
        QTest::addRow("%s", row.name) << row.before << row.cluster << row.after << false;
        QTest::addRow("%s, selected", row.name) << row.before << row.cluster << row.after << true;
    }
}

// On screen an emoji is the colour face's drawing of it, where its stand-in
// lies, with nothing of the stand-in showing, in the text's colour or the
// selection's.
void LayoutTest::emojiDrawnOverTheirStandIns() {
    QFETCH(QString, before);
    QFETCH(QString, cluster);
    QFETCH(QString, after);
    QFETCH(bool, selected);
    const QString face = ColourFace();
    if (face.isEmpty()) QSKIP("no colour emoji face is installed (Debian: fonts-noto-color-emoji)");
    const QString text = before + cluster + after;
    const auto view = ShownView(text);
    const QColor green(0, 255, 0);
    QPalette palette = view->palette();
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Text, green);
    palette.setColor(QPalette::Highlight, Qt::black);
    palette.setColor(QPalette::HighlightedText, green);
    view->setPalette(palette);
    if (selected) view->setSelection(0, static_cast<std::size_t>(text.size()));
    const QImage shot = view->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect cell = view->characterRect(static_cast<std::size_t>(before.size())) & shot.rect();
    QVERIFY(cell.width() > 4);

    // The cluster as the colour face alone draws it, on the line's ground.
    const QColor ground = selected ? Qt::black : Qt::white;
    QImage expected(cell.size(), QImage::Format_RGB32);
    expected.fill(ground);
    {
        QFont alone(face);
        alone.setPixelSize(TextFont().pixelSize());
        alone.setStyleStrategy(QFont::NoFontMerging);
        QTextLayout reference(cluster, alone);
        reference.beginLayout();
        const QTextLine line = reference.createLine();
        reference.endLayout();
        QPainter painter(&expected);
        reference.draw(&painter, QPointF(0, QFontMetricsF(TextFont()).ascent() - line.ascent()));
    }
    int inTheTextsColour = 0;
    for (int y = 0; y < cell.height(); ++y) {
        for (int x = 0; x < cell.width(); ++x) {
            const QColor c = shot.pixelColor(cell.left() + x, cell.top() + y);
            if (c.green() > 200 && c.red() < 90 && c.blue() < 90) ++inTheTextsColour;
        }
    }
    // Compared a pixel off either way at most, as the view places it on
    // whole pixels.
    int unlike = INT_MAX;
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            int count = 0;
            for (int y = 0; y < cell.height(); ++y) {
                for (int x = 0; x < cell.width(); ++x) {
                    const QColor c = shot.pixelColor(cell.left() + x, cell.top() + y);
                    const QPoint from(x + dx, y + dy);
                    const QColor e =
                        expected.rect().contains(from) ? expected.pixelColor(from) : ground;
                    if (std::max({std::abs(c.red() - e.red()), std::abs(c.green() - e.green()),
                                  std::abs(c.blue() - e.blue())}) > 64) {
                        ++count;
                    }
                }
            }
            unlike = std::min(unlike, count);
        }
    }
    QCOMPARE(inTheTextsColour, 0);
    QVERIFY2(unlike < cell.width() * cell.height() / 20,
             qPrintable(u"%1 of %2 x %3 pixels unlike the colour face's drawing"_s.arg(unlike)
                            .arg(cell.width())
                            .arg(cell.height())));
}

void LayoutTest::editsKeepExactBreaks_data() {
    QTest::addColumn<int>("where");  // per mille of the paragraph
    QTest::addColumn<int>("removed");
    QTest::addColumn<QString>("inserted");
    QTest::addColumn<bool>("laidOutFromStart");

    QTest::newRow("typing at the start") << 0 << 0 << u"x"_s << true;
    QTest::newRow("typing in the middle") << 500 << 0 << u"x"_s << true;
    QTest::newRow("typing at the end") << 1000 << 0 << u"x"_s << true;
    QTest::newRow("a space splits a word") << 500 << 0 << u" "_s << true;
    QTest::newRow("Backspace in the middle") << 500 << 1 << QString() << true;
    QTest::newRow("a long word pasted") << 300 << 0 << QString(300, u'w') << true;
    QTest::newRow("a stretch removed") << 400 << 2500 << QString() << true;
    QTest::newRow("typing after a far jump") << 600 << 0 << u"abc "_s << false;
    QTest::newRow("Backspace after a far jump") << 600 << 3 << QString() << false;
    QTest::newRow("a line separator typed") << 550 << 0 << u"\u2028"_s << false;
}

// After an edit, the lines around it and after it are what a layout of the
// whole new paragraph gives.
void LayoutTest::editsKeepExactBreaks() {
    QFETCH(int, where);
    QFETCH(int, removed);
    QFETCH(QString, inserted);
    QFETCH(bool, laidOutFromStart);
    const qreal width = 420;
    const QString paragraph = Prose(60000, 21, {kLatin});
    LaidParagraph laid(paragraph, width);
    const auto offset = static_cast<std::size_t>(paragraph.size() * where / 1000);
    if (laidOutFromStart) {
        laid.walk(0, 3000);
    } else {
        laid.layouts->lineNumbered(0, laid.layouts->heights().height(0) * where / 1000);
    }
    laid.walk(offset, 30);
    laid.walk(offset, 30, false);

    const textmodel::Change change =
        laid.model.Replace(offset, static_cast<std::size_t>(removed), ToUnits(inserted));
    laid.layouts->applyChange(change);
    QString after = paragraph;
    after.replace(static_cast<qsizetype>(offset), removed, inserted);
    const auto exact = WholeLayoutStarts(after, width, Qt::LeftToRight);

    const std::size_t around = offset > 3000 ? offset - 3000 : 0;
    QCOMPARE(Missing(laid.walk(around, 150), exact), QString());
    QCOMPARE(Missing(laid.walk(std::min<std::size_t>(offset + 1, after.size()), 60, false), exact),
             QString());
    if (laidOutFromStart) {
        // Everything from the start is known exactly, numbers included.
        const ParagraphLayouts::Line line = laid.layouts->lineAt(0, around);
        const auto before =
            static_cast<std::int64_t>(std::distance(exact.begin(), exact.lower_bound(line.start)));
        QCOMPARE(line.number, before);
    }
}

void LayoutTest::linesAddedOrJoined_data() {
    QTest::addColumn<int>("where");  // per mille of the text
    QTest::addColumn<int>("removed");
    QTest::addColumn<QString>("inserted");

    QTest::newRow("Enter in the first paragraph") << 250 << 0 << u"\r\n"_s;
    QTest::newRow("Enter near a paragraph's start") << 501 << 0 << u"\r\n"_s;
    QTest::newRow("lines pasted") << 700 << 0 << u"one\r\ntwo\r\nthree "_s;
    QTest::newRow("two paragraphs joined") << 500 << 2 << QString();
    QTest::newRow("a stretch over the break replaced") << 480 << 3000 << u"x"_s;
}

// Lines added or taken away inside long paragraphs: every paragraph the
// change touched shows the lines a layout of it whole gives.
void LayoutTest::linesAddedOrJoined() {
    QFETCH(int, where);
    QFETCH(int, removed);
    QFETCH(QString, inserted);
    const qreal width = 450;
    const QString text = Prose(40000, 61, {kLatin}) + u"\r\n"_s + Prose(40000, 62, {kLatin});
    LaidParagraph laid(text, width);
    auto offset = static_cast<std::size_t>(text.size() * where / 1000);
    if (where == 500) offset = 40000;  // just before the break
    const std::size_t para = laid.model.LineOf(offset);
    const std::size_t inPara = offset - laid.model.LineStart(para);
    for (int i = -40; i <= 40; i += 20) {
        laid.walk(static_cast<std::size_t>(
                      std::max<std::int64_t>(0, static_cast<std::int64_t>(inPara) + i * 80)),
                  20);
    }
    const textmodel::Change change =
        laid.model.Replace(offset, static_cast<std::size_t>(removed), ToUnits(inserted));
    laid.layouts->applyChange(change);
    for (std::size_t p = 0; p < laid.model.LineCount(); ++p) {
        const textmodel::Units units =
            laid.model.Substr(laid.model.LineStart(p), laid.model.LineLength(p));
        const QString paragraph = QString::fromStdU16String(units);
        const auto exact = WholeLayoutStarts(paragraph, width, Qt::LeftToRight);
        // Around the change's place in this paragraph, and at its start.
        const std::size_t near = std::min<std::size_t>(
            units.size(), offset > laid.model.LineStart(p) ? offset - laid.model.LineStart(p) : 0);
        const std::vector<std::size_t> starts = laid.walkIn(p, near > 2000 ? near - 2000 : 0, 80);
        QCOMPARE(Missing(starts, exact), QString());
    }
}

// A change of case keeps every line's place in the text but not its width:
// heights measured before are only guesses after it, and every paragraph
// shows the lines a layout of its new text gives, upper case being wider.
void LayoutTest::caseChangeLaysOutAnew() {
    const qreal width = 300;
    QString text;
    for (int i = 0; i < 30; ++i) text += Prose(150 + 40 * i, 70 + i, {kLatin}) + u"\r\n"_s;
    text += Prose(20000, 99, {kLatin});
    LaidParagraph laid(text, width);
    const std::size_t paras = laid.model.LineCount();
    for (std::size_t p = 0; p < paras; ++p) laid.layouts->lineAt(p, 0);
    QVERIFY(laid.layouts->heights().exact(paras / 2));
    laid.walk(0, 400);

    const QString upper = text.toUpper();
    const textmodel::Change change = laid.model.ReplaceAll(ToUnits(upper));
    QVERIFY(change.sameLines);
    laid.layouts->applyChange(change);
    for (std::size_t p = 0; p < paras; ++p) QVERIFY(!laid.layouts->heights().exact(p));

    std::int64_t total = 0;
    for (std::size_t p = 0; p < paras; ++p) {
        const QString paragraph = QString::fromStdU16String(
            laid.model.Substr(laid.model.LineStart(p), laid.model.LineLength(p)));
        const auto exact = WholeLayoutStarts(paragraph, width, Qt::LeftToRight);
        const std::vector<std::size_t> starts = laid.walkIn(p, 0, 300);
        QCOMPARE(Missing(starts, exact), QString());
        if (p + 1 < paras) {
            QCOMPARE(starts.size(), exact.size());
            QCOMPARE(laid.layouts->heights().height(p), static_cast<std::int32_t>(exact.size()));
            total += laid.layouts->heights().height(p);
        }
    }
    QCOMPARE(laid.layouts->heights().prefix(paras - 1), total);
}

// A key typed in the middle of a paragraph of a million units lays out a
// few chunks, not the paragraph.
void LayoutTest::typingInALongParagraphLaysOutLittle() {
    const QString paragraph = Prose(1000000, 31, {kLatin});
    LaidParagraph laid(paragraph, 600);
    const std::size_t middle = 500000;
    laid.walk(middle, 40);
    for (int key = 0; key < 5; ++key) {
        const std::uint64_t before = laid.layouts->unitsLaidOut();
        const textmodel::Change change =
            laid.model.Insert(middle + static_cast<std::size_t>(key), u"k");
        laid.layouts->applyChange(change);
        laid.walk(middle - 2000, 60);
        QVERIFY2(laid.layouts->unitsLaidOut() - before <= 3 * ParagraphLayouts::kChunk,
                 qPrintable(QString::number(laid.layouts->unitsLaidOut() - before)));
    }
}

// Heights and line numbers agree: walking the lines of a text one by one
// passes every number of every paragraph once.
void LayoutTest::linesAreNumberedWithoutGaps() {
    QStringList paragraphs;
    for (int i = 0; i < 40; ++i)
        paragraphs << Prose(static_cast<std::size_t>(i * 37 % 400), 40 + i, {kLatin});
    paragraphs << Prose(50000, 99, {kLatin});
    paragraphs << u""_s << u"end"_s;
    LaidParagraph laid(paragraphs.join(u"\r\n"_s), 350);
    ParagraphLayouts::Line line = laid.layouts->lineAt(0, 0);
    std::int64_t expected = 0;
    std::size_t para = 0;
    std::int64_t total = 0;
    for (;;) {
        QCOMPARE(line.paragraph, para);
        QCOMPARE(line.number, expected);
        ++total;
        const auto next = laid.layouts->next(line);
        if (!next) break;
        if (next->paragraph != para) {
            QCOMPARE(laid.layouts->heights().height(para), static_cast<std::int32_t>(expected + 1));
            ++para;
            expected = 0;
        } else {
            ++expected;
        }
        line = *next;
    }
    QCOMPARE(para + 1, laid.layouts->heights().size());
    QCOMPARE(laid.layouts->heights().total(), total);
}

void LayoutTest::rightToLeftParagraph() {
    const QString hebrew = u"\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD"_s;  // 9 units
    const auto view = ShownView(hebrew + u"\r\nabc "_s + hebrew);
    view->setFocus();
    QWidget* port = view->viewport();
    // Right-aligned, read from the right.
    const QRect first = view->characterRect(0);
    const QRect last = view->characterRect(8);
    QVERIFY(first.left() > port->width() / 2);
    QVERIFY(last.left() < first.left());
    // Left moves on through the text, Right back.
    view->setCursorPosition(0);
    QTest::keyClick(view.get(), Qt::Key_Left);
    QCOMPARE(view->cursorPosition(), std::size_t{1});
    QTest::keyClick(view.get(), Qt::Key_Left, Qt::ControlModifier);
    QCOMPARE(view->cursorPosition(), std::size_t{5});
    QTest::keyClick(view.get(), Qt::Key_Right);
    QCOMPARE(view->cursorPosition(), std::size_t{4});
    QTest::keyClick(view.get(), Qt::Key_End);
    QCOMPARE(view->cursorPosition(), std::size_t{9});
    QTest::keyClick(view.get(), Qt::Key_Home);
    QCOMPARE(view->cursorPosition(), std::size_t{0});
    // A click at the line's right end is its start, at the left its end.
    const int y = first.center().y();
    QCOMPARE(view->positionAt(QPoint(port->width() - 2, y)), std::size_t{0});
    QCOMPARE(view->positionAt(QPoint(2, y)), std::size_t{9});
    // A left-to-right paragraph with Hebrew in it stays left to right.
    QVERIFY(view->characterRect(11).left() < port->width() / 4);
    view->setCursorPosition(11);
    QTest::keyClick(view.get(), Qt::Key_Right);
    QCOMPARE(view->cursorPosition(), std::size_t{12});
    view->viewport()->repaint();
}

void LayoutTest::heightMapMatchesPlainSums() {
    std::mt19937 random(7);
    HeightMap map;
    std::vector<std::int32_t> plain;
    const auto heightOf = [](std::size_t i) { return static_cast<std::int32_t>(1 + i % 5); };
    const auto fill = [&heightOf](std::size_t first, std::size_t count, std::int32_t* out) {
        for (std::size_t i = 0; i < count; ++i) out[i] = heightOf(first + i);
    };
    map.assign(5000, fill);
    for (std::size_t i = 0; i < 5000; ++i) plain.push_back(heightOf(i));
    for (int step = 0; step < 3000; ++step) {
        const std::size_t at = plain.empty() ? 0 : random() % (plain.size() + 1);
        switch (random() % 4) {
            case 0: {
                const std::size_t count = random() % 3 == 0 ? random() % 5000 : random() % 4;
                map.insert(at, count, fill);
                for (std::size_t i = 0; i < count; ++i) {
                    plain.insert(plain.begin() + static_cast<std::ptrdiff_t>(at + i),
                                 heightOf(at + i));
                }
                break;
            }
            case 1: {
                const std::size_t count = std::min<std::size_t>(
                    plain.size() - at, random() % 3 == 0 ? random() % 3000 : random() % 4);
                map.erase(at, count);
                plain.erase(plain.begin() + static_cast<std::ptrdiff_t>(at),
                            plain.begin() + static_cast<std::ptrdiff_t>(at + count));
                break;
            }
            default:
                if (at < plain.size()) {
                    const auto height = static_cast<std::int32_t>(1 + random() % 40);
                    map.set(at, height, true);
                    plain[at] = height;
                }
                break;
        }
        QCOMPARE(map.size(), plain.size());
        if (plain.empty()) continue;
        const std::size_t probe = random() % plain.size();
        std::int64_t sum = 0;
        for (std::size_t i = 0; i < probe; ++i) sum += plain[i];
        QCOMPARE(map.prefix(probe), sum);
        QCOMPARE(map.height(probe), plain[probe]);
        const std::int64_t y =
            sum + static_cast<std::int64_t>(random() % static_cast<unsigned>(plain[probe]));
        QCOMPARE(map.find(y), probe);
    }
    std::int64_t total = 0;
    for (const std::int32_t h : plain) total += h;
    QCOMPARE(map.total(), total);

    // Estimated again except what was laid out (every seventh).
    std::vector<std::size_t> kept;
    for (std::size_t i = 0; i < plain.size(); i += 7) kept.push_back(i);
    map.reestimate(
        [](std::size_t first, std::size_t count, std::int32_t* out) {
            for (std::size_t i = 0; i < count; ++i)
                out[i] = static_cast<std::int32_t>(2 + (first + i) % 3);
        },
        kept);
    total = 0;
    std::int64_t half = 0;
    for (std::size_t i = 0; i < plain.size(); ++i) {
        const auto expected = i % 7 == 0 ? plain[i] : static_cast<std::int32_t>(2 + i % 3);
        QCOMPARE(map.height(i), expected);
        QCOMPARE(map.exact(i), i % 7 == 0);
        total += expected;
        if (i < plain.size() / 2) half += expected;
    }
    QCOMPARE(map.total(), total);
    QCOMPARE(map.prefix(plain.size() / 2), half);
}

// Two lines added above the viewport: what is on screen stays where it is.
void LayoutTest::editAboveKeepsTheCaretLine() {
    QStringList lines;
    for (int i = 0; i < 400; ++i) lines << u"line %1 of a text with some words"_s.arg(i);
    const auto view = ShownView(lines.join(u"\r\n"_s));
    const auto caret = static_cast<std::size_t>(lines.mid(0, 200).join(u"\r\n"_s).size() + 3);
    view->setCursorPosition(caret);
    view->ensureCursorVisible();
    view->viewport()->repaint();
    const int before = view->characterRect(caret).top();
    const int scrolled = view->verticalScrollBar()->value();
    QVERIFY(before >= 0 && before < view->viewport()->height());
    view->replaceRange(0, 0, u"new\r\nlines\r\n"_s);
    view->viewport()->repaint();
    QCOMPARE(view->cursorPosition(), caret + 12);
    QCOMPARE(view->characterRect(view->cursorPosition()).top(), before);
    QCOMPARE(view->verticalScrollBar()->value(), scrolled + 2 * view->characterRect(0).height());
}

// Paragraphs above the viewport are laid out after a jump (their heights
// were estimated); what is on screen does not move.
void LayoutTest::heightCorrectionsAboveKeepTheCaretLine() {
    QStringList paragraphs;
    for (int i = 0; i < 3000; ++i) {
        paragraphs << (i % 2 == 0 ? QString(60 + i % 40, u'i')
                                  : Prose(150, static_cast<unsigned>(i), {u"W"_s}));
    }
    const auto view = ShownView(paragraphs.join(u"\r\n"_s));
    QScrollBar* bar = view->verticalScrollBar();
    bar->setValue(bar->maximum() / 2);
    view->viewport()->repaint();
    const std::size_t caret = view->positionAt(QPoint(30, view->viewport()->height() / 2));
    view->setCursorPosition(caret);
    const int before = view->characterRect(caret).top();
    // Laying out what lies above corrects its heights.
    std::size_t start = 0;
    std::size_t end = 0;
    view->visualLineBounds(caret, &start, &end);
    for (std::size_t pos = 0; pos < start; pos += 997) static_cast<void>(view->characterRect(pos));
    view->viewport()->repaint();
    QCOMPARE(view->characterRect(caret).top(), before);
    // And scrolling a line up and down again comes back to the same place.
    bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    view->viewport()->repaint();
    QCOMPARE(view->characterRect(caret).top(), before);
}

// A line is drawn straight from its layout the first time and from an image
// of it later: both must give the very same pixels.
void LayoutTest::linesLookTheSameFromTheirImages() {
    const QString text = Prose(3000, 71, {kLatin, kHebrew}) + u"\r\n\r\n\t\u2029x"_s;
    const auto view = ShownView(text);
    view->setSelection(100, 700);
    const QImage first = view->viewport()->grab().toImage();
    const QImage second = view->viewport()->grab().toImage();
    const QImage third = view->viewport()->grab().toImage();
    QCOMPARE(second, first);
    QCOMPARE(third, first);
}

void LayoutTest::wheelScrollsByPixels() {
    QStringList lines;
    for (int i = 0; i < 300; ++i) lines << u"line %1"_s.arg(i);
    const auto view = ShownView(lines.join(u"\r\n"_s));
    QScrollBar* bar = view->verticalScrollBar();
    const QPoint at(20, 20);
    const auto turn = [&](QPoint pixels, QPoint angle) {
        QWheelEvent wheel(at, view->viewport()->mapToGlobal(at), pixels, angle, Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(view->viewport(), &wheel);
    };
    turn(QPoint(0, -30), QPoint(0, -24));  // a touchpad: its pixels count
    QCOMPARE(bar->value(), 30);
    turn(QPoint(), QPoint(0, -120));  // a wheel's notch: lines
    const int line = view->characterRect(0).height();
    QCOMPARE(bar->value(), 30 + QApplication::wheelScrollLines() * line);
    turn(QPoint(), QPoint(0, 60));  // half a notch back, from a fine wheel
    QVERIFY(std::abs(bar->value() - (30 + QApplication::wheelScrollLines() * line / 2)) <= 1);
    turn(QPoint(0, 10000), QPoint(0, 10000));  // past the start
    QCOMPARE(bar->value(), 0);
    QCOMPARE(view->positionAt(QPoint(5, 6)), std::size_t{0});
}

void LayoutTest::resizeReflows() {
    const QString paragraph = Prose(3000, 51, {kLatin});
    const auto view = ShownView(paragraph, {400, 300});
    std::size_t start = 0;
    std::size_t narrow = 0;
    view->visualLineBounds(0, &start, &narrow);
    const int lowNarrow = view->characterRect(2500).top();
    view->resize(800, 300);
    view->viewport()->repaint();
    std::size_t wide = 0;
    view->visualLineBounds(0, &start, &wide);
    QVERIFY(wide > narrow);
    QVERIFY(view->characterRect(2500).top() < lowNarrow);
    const auto exact = WholeLayoutStarts(paragraph, view->viewport()->width() - 8, Qt::LeftToRight);
    QVERIFY(exact.contains(wide));
}

// Dragging the scroll bar far into a big text and back shows the text's
// start again, with nothing in between laid out.
void LayoutTest::farScrollAndBack() {
    QStringList paragraphs;
    for (int i = 0; i < 20000; ++i) paragraphs << Prose(120, static_cast<unsigned>(i), {kLatin});
    paragraphs.insert(10000, Prose(300000, 5, {kLatin}));
    const auto view = ShownView(paragraphs.join(u"\r\n"_s));
    QScrollBar* bar = view->verticalScrollBar();
    for (const int permille : {500, 480, 999, 1000, 250, 0}) {
        bar->setValue(static_cast<int>(static_cast<qint64>(bar->maximum()) * permille / 1000));
        view->viewport()->repaint();
        const std::size_t top = view->positionAt(QPoint(5, 6));
        const QRect rect = view->characterRect(top);
        QVERIFY2(rect.top() <= 6 && rect.bottom() >= 6, qPrintable(QString::number(permille)));
    }
    QCOMPARE(view->positionAt(QPoint(5, 5)), std::size_t{0});
    bar->setValue(bar->maximum());
    view->viewport()->repaint();
    // At the end, the last line is on screen.
    const QRect end = view->characterRect(view->model().Size());
    QVERIFY(end.bottom() < view->viewport()->height());
    QVERIFY(end.top() >= 0);
}

QTEST_MAIN(LayoutTest)
#include "LayoutTest.moc"
