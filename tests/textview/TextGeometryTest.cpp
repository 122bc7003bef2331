// What is on screen and where, on ParagraphLayouts and the TextGeometry alone,
// with a fixed-width font: every column is one advance wide, so where the
// caret is drawn, which place a point hits and how far a scroll goes can be
// worked out by hand.
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QTest>

#include <cmath>
#include <memory>

#include "textmodel/TextModel.h"
#include "textview/layout/ParagraphLayouts.h"
#include "textview/layout/TextGeometry.h"

using textlayout::ParagraphLayouts;
using textlayout::TextGeometry;

using namespace Qt::StringLiterals;

namespace {

constexpr int kMargin = TextGeometry::kMargin;

textmodel::Units ToUnits(const QString& text) {
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

// A model, its layouts and a viewport of `lines` lines at `columns`
// columns, in a fixed-width font.
struct Screen {
    textmodel::TextModel model;
    ParagraphLayouts layouts{model};
    TextGeometry viewport{model, layouts};
    qreal advance = 0;
    int height = 0;

    Screen(const QString& text, int columns, int lines) {
        QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        font.setPixelSize(16);
        advance = QFontMetricsF(font).horizontalAdvance(u'x');
        model.ReplaceAll(ToUnits(text));
        layouts.setFont(font);
        layouts.setWidth(columns * advance + 1);
        height = layouts.lineHeight();
        viewport.setHeight(lines * height);
    }

    [[nodiscard]] bool fixedWidth() const {
        const QFontMetricsF metrics(layouts.font());
        return metrics.horizontalAdvance(u'i') == metrics.horizontalAdvance(u'W');
    }
    // The middle of the cell at a column of a line shown at a row.
    [[nodiscard]] QPoint cell(int column, int row) const {
        return {kMargin + static_cast<int>(std::lround((column + 0.25) * advance)),
                kMargin + row * height + height / 2};
    }
};

QString Lines(int count) {
    QStringList lines;
    for (int i = 0; i < count; ++i) lines << u"line %1"_s.arg(i, 3, 10, QChar(u'0'));
    return lines.join(u"\r\n"_s);
}

}  // namespace

class TextGeometryTest : public QObject {
    Q_OBJECT

private slots:
    void caretRectsAndHits_data();
    void caretRectsAndHits();
    void hitsOutsideTheLines();
    void scrollsByPixels();
    void farScrollAndTheEnd();
    void revealsAPlace();
    void revealsAPlaceAboveWithoutTheScreensBelow();
    void movesByVisualLines();
    void wrappedLineEnds();
    void preeditLineKeepsTheTabStop();
};

void TextGeometryTest::caretRectsAndHits_data() {
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("row");
    // "abcd" CR LF "ef" CR LF "" CR LF "ghij"
    QTest::newRow("the start") << 0 << 0 << 0;
    QTest::newRow("inside the first line") << 2 << 2 << 0;
    QTest::newRow("a line's end") << 4 << 4 << 0;
    QTest::newRow("the next line's start") << 6 << 0 << 1;
    QTest::newRow("an empty line") << 10 << 0 << 2;
    QTest::newRow("the text's end") << 16 << 4 << 3;
}

// The caret is drawn at its column; a point a little right of a column's
// edge hits that place.
void TextGeometryTest::caretRectsAndHits() {
    QFETCH(int, position);
    QFETCH(int, column);
    QFETCH(int, row);
    Screen screen(u"abcd\r\nef\r\n\r\nghij"_s, 40, 10);
    if (!screen.fixedWidth()) QSKIP("no fixed-width font here");
    const QRect caret = screen.viewport.caretRect(static_cast<std::size_t>(position));
    QCOMPARE(caret.left(), kMargin + static_cast<int>(std::floor(column * screen.advance)));
    QCOMPARE(caret.top(), kMargin + row * screen.height);
    QCOMPARE(caret.height(), screen.height);
    QCOMPARE(screen.viewport.hitTest(screen.cell(column, row)), static_cast<std::size_t>(position));
}

void TextGeometryTest::hitsOutsideTheLines() {
    Screen screen(u"abcd\r\nef"_s, 40, 10);
    if (!screen.fixedWidth()) QSKIP("no fixed-width font here");
    // Past a line's end, its end; below the text, its last line; above the
    // first line, the first line.
    QCOMPARE(screen.viewport.hitTest(screen.cell(30, 0)), std::size_t{4});
    QCOMPARE(screen.viewport.hitTest(screen.cell(1, 8)), std::size_t{7});
    QCOMPARE(screen.viewport.hitTest(QPoint(kMargin + 2, -20)), std::size_t{0});
    // Left of the text, a line's start.
    QCOMPARE(screen.viewport.hitTest(QPoint(0, screen.cell(0, 1).y())), std::size_t{6});
}

// A scroll moves the view by exactly its pixels, from the first line's
// margin on.
void TextGeometryTest::scrollsByPixels() {
    Screen screen(Lines(100), 40, 10);
    QCOMPARE(screen.viewport.scrollY(), 0);
    QCOMPARE(screen.viewport.topLine().paragraph, std::size_t{0});
    for (const int dy : {1, 3, 16, 5 * 17 + 3, -7, 200}) {
        const std::int64_t before = screen.viewport.scrollY();
        screen.viewport.scrollBy(dy);
        QCOMPARE(screen.viewport.scrollY(), before + dy);
        // The line at the top is the one the height says.
        const std::int64_t inText = screen.viewport.scrollY() - kMargin;
        if (inText >= 0) {
            QCOMPARE(screen.viewport.topLine().paragraph,
                     static_cast<std::size_t>(inText / screen.height));
            QCOMPARE(screen.viewport.topPixel(), static_cast<int>(inText % screen.height));
        }
    }
    // Back up past the start: the top margin shows, and no more.
    screen.viewport.scrollBy(-100000);
    QCOMPARE(screen.viewport.scrollY(), 0);
}

// A jump of many screens goes through the heights; the text's end is shown
// at the viewport's bottom, never past it.
void TextGeometryTest::farScrollAndTheEnd() {
    Screen screen(Lines(1000), 40, 10);
    screen.viewport.scrollBy(500 * screen.height);
    QCOMPARE(screen.viewport.scrollY(), 500 * screen.height);
    QCOMPARE(screen.viewport.topLine().paragraph, std::size_t{499});
    screen.viewport.showEnd();
    const TextGeometry::Screen shown = screen.viewport.prepare();
    QVERIFY(shown.endShown);
    QCOMPARE(shown.lines.back().line.paragraph, std::size_t{999});
    QCOMPARE(shown.lines.back().y + screen.height + kMargin, screen.viewport.height());
    // Past the end, the view is pulled back up to it.
    screen.viewport.topFromY(screen.viewport.contentHeight());
    const TextGeometry::Screen pulled = screen.viewport.prepare();
    QCOMPARE(pulled.lines.back().y + screen.height + kMargin, screen.viewport.height());
}

// A place above the view comes to the top; one below, to the bottom; one on
// screen stays where it is.
void TextGeometryTest::revealsAPlace() {
    Screen screen(Lines(300), 40, 10);
    const auto lineStart = [&screen](std::size_t para) { return screen.model.LineStart(para); };
    screen.viewport.reveal(lineStart(200));
    QCOMPARE(screen.viewport.caretRect(lineStart(200)).bottom() + 1, screen.viewport.height());
    screen.viewport.reveal(lineStart(195));
    QCOMPARE(screen.viewport.topLine().paragraph, std::size_t{191});
    screen.viewport.reveal(lineStart(20));
    QCOMPARE(screen.viewport.topLine().paragraph, std::size_t{20});
    QCOMPARE(screen.viewport.caretRect(lineStart(20)).top(), 0);
    screen.viewport.reveal(lineStart(25));
    QCOMPARE(screen.viewport.topLine().paragraph, std::size_t{20});
}

// A place a few lines above the view, in a long paragraph, is found by
// walking up from the top: the screens below the view are not laid out on
// the way.
void TextGeometryTest::revealsAPlaceAboveWithoutTheScreensBelow() {
    QString words;
    while (words.size() < 200000) words += u"word "_s;
    Screen screen(words, 40, 10);
    screen.viewport.scrollBy(2000 * screen.height);
    screen.viewport.prepare();
    const std::size_t top = screen.viewport.topPosition();
    const std::size_t above = top - 3 * 40;
    const std::uint64_t before = screen.layouts.unitsLaidOut();
    screen.viewport.reveal(above);
    const std::uint64_t laid = screen.layouts.unitsLaidOut() - before;
    QVERIFY2(laid < 10 * 40, qPrintable(u"%1 units laid out"_s.arg(laid)));
    QCOMPARE(screen.viewport.caretRect(above).top(), 0);
}

// Up and Down aim at the x they started from, through short lines.
void TextGeometryTest::movesByVisualLines() {
    // 0 "abcdef" 6 CR LF 8 "ab" 10 CR LF 12 "abcdef" 18
    Screen screen(u"abcdef\r\nab\r\nabcdef"_s, 40, 10);
    if (!screen.fixedWidth()) QSKIP("no fixed-width font here");
    std::optional<qreal> x;
    QCOMPARE(screen.viewport.lineMove(4, 1, x), std::optional<std::size_t>(10));
    QCOMPARE(*x, 4 * screen.advance);
    QCOMPARE(screen.viewport.lineMove(10, 1, x), std::optional<std::size_t>(16));
    QCOMPARE(screen.viewport.lineMove(16, 1, x), std::nullopt);
    x.reset();
    QCOMPARE(screen.viewport.lineMove(16, -5, x), std::optional<std::size_t>(4));
    QCOMPARE(screen.viewport.lineMove(2, -1, x), std::nullopt);
}

// A wrapped line ends before the space it wrapped at, so End keeps the caret
// on it; the next line starts after that space.
void TextGeometryTest::wrappedLineEnds() {
    // "aaaa bbbb cccc" at 7 columns: "aaaa " / "bbbb " / "cccc".
    Screen screen(u"aaaa bbbb cccc"_s, 7, 10);
    if (!screen.fixedWidth()) QSKIP("no fixed-width font here");
    QCOMPARE(screen.viewport.visualLineStart(7), std::size_t{5});
    QCOMPARE(screen.viewport.visualLineEnd(7), std::size_t{9});
    QCOMPARE(screen.viewport.visualLineEnd(12), std::size_t{14});
    QCOMPARE(screen.viewport.caretRect(5).top(), kMargin + screen.height);
}

// An input method's preedit is laid out with the line, at the view's own
// tab stop.
void TextGeometryTest::preeditLineKeepsTheTabStop() {
    Screen screen(u"\tb"_s, 40, 10);
    screen.layouts.setTabStopDistance(200);
    const ParagraphLayouts::Line line = screen.layouts.lineAt(0, 0);
    const ParagraphLayouts::LaidOutLine laid = screen.layouts.laidOut(line);
    const auto withPreedit = screen.layouts.withPreedit(line, 2, u"k"_s, {});
    QCOMPARE(laid.line().cursorToX(1), 200.0);
    QCOMPARE(withPreedit->lineAt(0).cursorToX(1), 200.0);
}

QTEST_MAIN(TextGeometryTest)
#include "TextGeometryTest.moc"
