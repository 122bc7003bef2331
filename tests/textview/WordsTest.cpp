// One table of words, read three ways: by the boundaries themselves, by a
// double-click on the view, and by assistive technology asking for the word
// at an offset. Each row is a text with its words in brackets; whatever lies
// between two words is one item to assistive technology.
#include <QAccessible>
#include <QTest>

#include <QStyleHints>

#include <algorithm>
#include <memory>
#include <vector>

#include "textview/edit/Boundaries.h"
#include "textview/view/TextView.h"

using textview::TextView;

using namespace Qt::StringLiterals;

namespace {

struct Words {
    QString text;
    std::vector<textedit::Span> words;
};

Words Decode(const QString& marked) {
    Words out;
    std::size_t start = 0;
    for (const QChar c : marked) {
        if (c == u'[') {
            start = static_cast<std::size_t>(out.text.size());
        } else if (c == u']') {
            out.words.push_back({start, static_cast<std::size_t>(out.text.size())});
        } else {
            out.text += c;
        }
    }
    return out;
}

textmodel::Units ToUnits(const QString& text) {
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

}  // namespace

class WordsTest : public QObject {
    Q_OBJECT

private slots:
    void words_data();
    void boundaries();
    void boundaries_data() { words_data(); }
    void doubleClick();
    void doubleClick_data() { words_data(); }
    void assistiveTechnology();
    void assistiveTechnology_data() { words_data(); }
};

void WordsTest::words_data() {
    QTest::addColumn<QString>("marked");
    QTest::newRow("words and punctuation") << u"[Hello], [world]!"_s;
    QTest::newRow("letters with accents") << u"[naïve] [café] [über]"_s;
    QTest::newRow("combining marks") << u"[e\u0301te\u0301] [x]"_s;
    QTest::newRow("an apostrophe inside") << u"[don't] [stop]"_s;
    QTest::newRow("numbers") << u"[x1] [42] [3.14]"_s;
    QTest::newRow("hyphens and dashes") << u"[well]-[known] \u2014 [yes]"_s;
    QTest::newRow("no-break spaces") << u"[a]\u00A0[b]"_s;
    QTest::newRow("a word longer than a screen") << u"[x] ["_s + QString(3000, u'a') + u"] [y]"_s;
}

// Inside a word, the word; between words, the whole stretch between them.
void WordsTest::boundaries() {
    QFETCH(QString, marked);
    const Words words = Decode(marked);
    textmodel::TextModel model;
    model.ReplaceAll(ToUnits(words.text));
    std::size_t after = 0;  // the end of the word before
    for (const textedit::Span& word : words.words) {
        for (std::size_t at = word.start; at < word.end; ++at) {
            QVERIFY(textedit::WordAt(model, at) == word);
            QVERIFY(textedit::WordItemAt(model, at) == word);
        }
        if (after < word.start) {
            const textedit::Span gap{after, word.start};
            QVERIFY(textedit::WordItemAt(model, after) == gap);
            QVERIFY(textedit::WordItemAt(model, word.start - 1) == gap);
        }
        after = word.end;
    }
}

void WordsTest::doubleClick() {
    QFETCH(QString, marked);
    const Words words = Decode(marked);
    TextView view;
    QFont font = view.font();
    font.setPixelSize(18);
    view.setFont(font);
    view.resize(900, 300);
    view.setText(words.text);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    for (const textedit::Span& word : words.words) {
        view.setCursorPosition(word.start);
        view.ensureCursorVisible();
        // Near the start of a long word, which wraps past the screen.
        const std::size_t middle =
            word.start + std::min<std::size_t>((word.end - word.start) / 2, 40);
        QTest::mouseDClick(view.viewport(), Qt::LeftButton, {},
                           view.characterRect(middle).center());
        QCOMPARE(view.selectionStart(), word.start);
        QCOMPARE(view.selectionEnd(), word.end);
        // Past the double-click's interval, so that the next is no triple.
        QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 20);
    }
}

void WordsTest::assistiveTechnology() {
    QFETCH(QString, marked);
    const Words words = Decode(marked);
    TextView view;
    view.setText(words.text);
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&view);
    QVERIFY(face && face->textInterface());
    QAccessibleTextInterface* text = face->textInterface();
    for (const textedit::Span& word : words.words) {
        for (const std::size_t at : {word.start, word.end - 1}) {
            int start = -1;
            int end = -1;
            const QString item =
                text->textAtOffset(static_cast<int>(at), QAccessible::WordBoundary, &start, &end);
            QCOMPARE(start, static_cast<int>(word.start));
            QCOMPARE(end, static_cast<int>(word.end));
            QCOMPARE(item, words.text.mid(start, end - start));
        }
    }
}

QTEST_MAIN(WordsTest)
#include "WordsTest.moc"
