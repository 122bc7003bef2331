/*
 * Checks the accessible interface of a TextView in-process: what it reports of text, caret,
 * selection, geometry and font, and what its edits do to the view. Before each test row init()
 * makes a fresh view; a test then fills it through Show(), asks through Face() or Text(), and
 * compares the answer with the view's own state. Two ways of counting run through it all: the view
 * counts UTF-16 units with a line break as CR LF, the interface counts the same break as one LF.
 * Boundary questions go through Ask(), which gathers text and offsets into an Item. The _data()
 * functions supply the rows for the tests of the same name.
 */
#include <QAccessible>
#include <QFontInfo>
#include <QGuiApplication>
#include <QScrollBar>
#include <QTest>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "textview/view/TextView.h"

using textview::TextView;

using namespace Qt::StringLiterals;

namespace {

// The box holds a line break as the two units CR LF; assistive technology
// is shown it as one LF, as Qt's and GTK's own text boxes show it, so its
// offsets count a line break as one. The face U+1F600 is a surrogate pair.
// Offsets:
//   0 One two. Three 14 LF 15 four NBSP five SP face SP six 31 U+2029
//  32 seven! 38 LF 39 LF 40 end 43
const QString kSample = u"One two. Three\r\nfour\u00A0five \U0001F600 six\u2029seven!\r\n\r\nend"_s;
// The text an interface must give back for the whole of kSample: three breaks shrink from two
// units to one, so 46 units become 43 offsets.
const QString kSampleLf = u"One two. Three\nfour\u00A0five \U0001F600 six\u2029seven!\n\nend"_s;

// Units in the box: 0 abc 3 CR LF 5 def SP 9 face 11 SP ghi 15
// Offsets:          0 abc 3 LF 4 def SP 8 face 10 SP ghi 14
const QString kShort = u"abc\r\ndef \U0001F600 ghi"_s;
// What the interface gives for the whole of kShort, 14 characters for the view's 15 units. It also
// serves as input: writing it back over the whole text must count as no change.
const QString kShortLf = u"abc\ndef \U0001F600 ghi"_s;

// The offset assistive technology is given for a unit of kShort.
int ShortOffset(std::size_t unit) { return static_cast<int>(unit >= 5 ? unit - 1 : unit); }

// One answer to a boundary question. The text is the range from start up to but not including end.
// Both offsets at -1 mean there is no such item, while equal offsets from 0 up mean an empty item,
// such as the empty line after a final break.
struct Item {
    QString text;
    int start = -1;
    int end = -1;
};

// Unscoped on purpose of use: the data rows write +At, +Before and +After to store a plain int in
// the "which" column, and boundaries() casts it back.
enum Which { At, Before, After };

// Puts one of the three boundary questions and returns text and offsets together, so that tests
// can compare and chain answers. The offset is passed on as it is, including the special -1 (end)
// and -2 (caret).
Item Ask(QAccessibleTextInterface* text, Which which, QAccessible::TextBoundaryType type,
         int offset) {
    Item item;
    switch (which) {
        case At:
            item.text = text->textAtOffset(offset, type, &item.start, &item.end);
            break;
        case Before:
            item.text = text->textBeforeOffset(offset, type, &item.start, &item.end);
            break;
        case After:
            item.text = text->textAfterOffset(offset, type, &item.start, &item.end);
            break;
    }
    return item;
}

// Any item a boundary question answers must be the text between its offsets.
bool Consistent(QAccessibleTextInterface* text, const Item& item) {
    // With no item, both offsets have to be negative and the text empty; a start of -1 with some
    // text left over would be a contradiction.
    if (item.start < 0) return item.end < 0 && item.text.isEmpty();
    // Reads the same range back through text(), so the two ways of reading must agree on offsets
    // and on how a line break is shown.
    return item.start <= item.end && text->text(item.start, item.end) == item.text;
}

// A TextView of the window's own: it must be described like any other.
class DerivedView : public TextView {
    Q_OBJECT
public:
    using TextView::TextView;
};

}  // namespace

// The data tables keep this enum in a column and QFETCH takes it out by type, which goes through
// Qt's meta-type system. The macro has to stand at global scope, hence its place after the unnamed
// namespace.
Q_DECLARE_METATYPE(QAccessible::TextBoundaryType)

// A screen reader's view of the text box, asked in-process through the same
// interfaces the platform bridge asks. The AT-SPI test asks through the bridge.
class TextViewAccessibleTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls these two around each test function, and around each row of a data-driven one,
    // so no caret, selection or undo history carries over from row to row.
    void init();
    void cleanup();

    void describesItselfAsAnEditableText();
    void readsTheTextExactly_data();
    void readsTheTextExactly();
    void caretAndSelectionBothWays_data();
    void caretAndSelectionBothWays();
    void boundaries_data();
    void boundaries();
    void itemsFollowOneAnother_data();
    void itemsFollowOneAnother();
    void longParagraphAnsweredFromAWindow();
    void wordLongerThanTheWindow();
    void characterGeometryRoundTrip();
    void scrollsASubstringIntoView();
    void attributesAreTheBoxFont();
    void editsAreSingleUndoSteps_data();
    void editsAreSingleUndoSteps();

private:
    // Looks the interface up again on each call. QAccessible keeps ownership of what it returns,
    // so callers must not delete it, and must not use it once cleanup() has destroyed the view.
    QAccessibleInterface* Face() const {
        return QAccessible::queryAccessibleInterface(view_.get());
    }
    // Dereferences both results without a check; describesItselfAsAnEditableText() is the test
    // that verifies that neither is null.
    QAccessibleTextInterface* Text() const { return Face()->textInterface(); }
    // The default size is wide enough that no line of kSample wraps, which the line rows in
    // boundaries_data() count on. Tests that need wrapping or scrolling pass a smaller one.
    void Show(const QString& text, QSize size = {600, 300});

    // A top-level widget without a parent, so this pointer is its only owner.
    std::unique_ptr<TextView> view_;
};

void TextViewAccessibleTest::init() {
    view_ = std::make_unique<TextView>();
    QFont font(u"DejaVu Sans"_s);
    // A size in pixels keeps the layout independent of the screen's resolution. It also means that
    // the font has no point size of its own, which is why attributesAreTheBoxFont() asks QFontInfo
    // for one.
    font.setPixelSize(18);
    view_->setFont(font);
    view_->setAccessibleName(u"Text"_s);
}

void TextViewAccessibleTest::cleanup() { view_.reset(); }

// Text and size are set before the window is shown, and the wait lets the window system expose it.
// Without that, character rectangles and screen positions could be asked for before the window has
// its place.
void TextViewAccessibleTest::Show(const QString& text, QSize size) {
    view_->setText(text);
    view_->resize(size);
    view_->show();
    QVERIFY(QTest::qWaitForWindowExposed(view_.get()));
}

void TextViewAccessibleTest::describesItselfAsAnEditableText() {
    view_->setToolTip(u"Type or paste here"_s);
    Show(kShort);
    // The focused state depends on the window being active as well as on the widget having focus,
    // so both are requested and the activation awaited before any state is read.
    view_->activateWindow();
    view_->setFocus();
    QVERIFY(QTest::qWaitForWindowActive(view_.get()));

    QAccessibleInterface* face = Face();
    QVERIFY(face);
    QCOMPARE(face->role(), QAccessible::EditableText);
    QVERIFY(face->textInterface());
    QVERIFY(face->editableTextInterface());
    const QAccessible::State state = face->state();
    QVERIFY(state.editable);
    QVERIFY(state.multiLine);
    QVERIFY(state.focusable);
    QVERIFY(state.focused);
    QVERIFY(state.selectableText);
    QVERIFY(!state.readOnly);
    QCOMPARE(face->text(QAccessible::Name), u"Text"_s);
    QCOMPARE(face->text(QAccessible::Description), u"Type or paste here"_s);
    // With only a tool tip set, the tool tip served as the description. Once an explicit
    // description exists it takes precedence, though the tool tip is still there.
    view_->setAccessibleDescription(u"The text to change"_s);
    QCOMPARE(face->text(QAccessible::Description), u"The text to change"_s);

    // The value is the whole text, and setting it sets the whole text.
    QCOMPARE(face->text(QAccessible::Value), kShortLf);
    // The way in converts as well: the LF given here is held by the box as CR LF, as the next line
    // checks.
    face->setText(QAccessible::Value, u"new\nvalue"_s);
    QCOMPARE(view_->text(), u"new\r\nvalue"_s);

    // Found by the class name up the chain, and for nothing else.
    DerivedView derived;
    QAccessibleInterface* derivedFace = QAccessible::queryAccessibleInterface(&derived);
    QVERIFY(derivedFace && derivedFace->textInterface());
    QWidget plain;
    // A plain widget does get an interface from Qt, so the test is that this one has no text
    // interface, not that there is none at all.
    QAccessibleInterface* plainFace = QAccessible::queryAccessibleInterface(&plain);
    QVERIFY(plainFace && !plainFace->textInterface());
}

// Offsets are half-open: 2 to 5 of "abc LF def" is c, LF and d. Out-of-range values are clamped,
// so -4 to 3 reads from 0, with -1 as an end standing for the text's end.
void TextViewAccessibleTest::readsTheTextExactly_data() {
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<QString>("expected");

    QTest::newRow("a line's units") << 0 << 3 << u"abc"_s;
    QTest::newRow("across a line break") << 2 << 5 << u"c\nd"_s;
    QTest::newRow("the line break alone") << 3 << 4 << u"\n"_s;
    QTest::newRow("a surrogate pair") << 8 << 10 << u"\U0001F600"_s;
    // Offset 9 is the second unit of the face, 0xDE00, and 10 is the space after it. Reading cuts
    // where it is told to, unlike selecting and deleting, which take a pair whole.
    QTest::newRow("half a pair, as asked") << 9 << 11 << QString(QChar(0xDE00)) + u" "_s;
    QTest::newRow("-1 is the end") << 11 << -1 << u"ghi"_s;
    QTest::newRow("before the start") << -4 << 3 << u"abc"_s;
    QTest::newRow("past the end") << 11 << 99 << u"ghi"_s;
    // A reversed range reads as nothing, whereas deleteText() accepts one and puts it in order;
    // see "delete a reversed range".
    QTest::newRow("reversed") << 6 << 2 << QString();
    QTest::newRow("empty") << 4 << 4 << QString();
}

void TextViewAccessibleTest::readsTheTextExactly() {
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(QString, expected);

    Show(kShort);
    // kShort has 15 units; CR LF counts once, which leaves 14.
    QCOMPARE(Text()->characterCount(), 14);
    QCOMPARE(Text()->text(start, end), expected);
}

// The "call" column picks the branch in the test. Calls that take fewer than two offsets leave the
// spare ones at 0.
void TextViewAccessibleTest::caretAndSelectionBothWays_data() {
    QTest::addColumn<QString>("call");
    QTest::addColumn<int>("a");
    QTest::addColumn<int>("b");
    QTest::addColumn<int>("anchor");
    QTest::addColumn<int>("caret");

    // a and b are offsets as assistive technology gives them (units for the
    // view's own call); anchor and caret are the view's units. Before each
    // row the selection runs from 1 to 2.
    QTest::newRow("caret") << u"caret"_s << 6 << 0 << 7 << 7;
    QTest::newRow("caret on the line break") << u"caret"_s << 3 << 0 << 3 << 3;
    // Offsets 3 and 4 lie on either side of the one LF, but map to units 3 and 5: the caret never
    // lands on unit 4, between CR and LF.
    QTest::newRow("caret after the line break") << u"caret"_s << 4 << 0 << 5 << 5;
    // Offset 9 would be unit 10, between the two halves of the face. The caret goes back to unit
    // 9, in front of the pair.
    QTest::newRow("caret inside a surrogate pair") << u"caret"_s << 9 << 0 << 9 << 9;
    QTest::newRow("caret before the start") << u"caret"_s << -5 << 0 << 0 << 0;
    QTest::newRow("caret past the end") << u"caret"_s << 99 << 0 << 15 << 15;
    // Only -1 means the end. Another negative offset, such as the -5 above, is clamped to the
    // start.
    QTest::newRow("caret at -1, the end") << u"caret"_s << -1 << 0 << 15 << 15;
    QTest::newRow("selection forwards") << u"select"_s << 2 << 5 << 2 << 6;
    // The order of the offsets is kept: the first becomes the anchor and the second the caret. So
    // 5 and 2 give anchor 6 and caret 2.
    QTest::newRow("selection backwards") << u"select"_s << 5 << 2 << 6 << 2;
    QTest::newRow("a selection's end inside a pair takes it whole")
        << u"select"_s << 2 << 9 << 2 << 11;
    // The end of the range inside the pair moves outwards to unit 11 even when it is the anchor,
    // so the face is selected whole in both directions.
    QTest::newRow("backwards, inside a pair") << u"select"_s << 9 << 2 << 11 << 2;
    QTest::newRow("selection beyond both ends") << u"select"_s << -3 << 99 << 0 << 15;
    QTest::newRow("an added selection replaces the one there") << u"add"_s << 5 << 8 << 6 << 9;
    // Removing the selection from 1 to 2 drops only the highlight; the caret stays at 2, where the
    // selection's moving end was.
    QTest::newRow("removed selection leaves the caret") << u"remove"_s << 0 << 0 << 2 << 2;
    // The view has a single selection, number 0. Calls for number 1 have to leave it as it was,
    // from 1 to 2.
    QTest::newRow("a second selection is not kept") << u"select 1"_s << 5 << 8 << 1 << 2;
    QTest::newRow("removing a second one keeps the first") << u"remove 1"_s << 0 << 0 << 1 << 2;
    QTest::newRow("made in the view") << u"view"_s << 11 << 3 << 11 << 3;
}

// What the interface sets shows in the view, and what the view shows the
// interface reports.
void TextViewAccessibleTest::caretAndSelectionBothWays() {
    QFETCH(QString, call);
    QFETCH(int, a);
    QFETCH(int, b);
    QFETCH(int, anchor);
    QFETCH(int, caret);

    Show(kShort);
    // Gives each call something to replace, remove or leave alone; without it, the rows that
    // expect 1 to 2 could not tell an ignored call from an empty view.
    view_->setSelection(1, 2);
    QAccessibleTextInterface* text = Text();
    if (call == u"caret"_s) {
        text->setCursorPosition(a);
    } else if (call == u"select"_s) {
        text->setSelection(0, a, b);
    } else if (call == u"select 1"_s) {
        text->setSelection(1, a, b);
    } else if (call == u"add"_s) {
        text->addSelection(a, b);
    } else if (call == u"remove"_s) {
        text->removeSelection(0);
    } else if (call == u"remove 1"_s) {
        text->removeSelection(1);
    } else {
        // The "view" row goes past the interface, so a and b are units here and need no
        // conversion.
        view_->setSelection(static_cast<std::size_t>(a), static_cast<std::size_t>(b));
    }

    QCOMPARE(view_->anchorPosition(), static_cast<std::size_t>(anchor));
    QCOMPARE(view_->cursorPosition(), static_cast<std::size_t>(caret));
    QCOMPARE(text->cursorPosition(), ShortOffset(static_cast<std::size_t>(caret)));
    // Starting from -1 shows that the interface writes both values: with no selection it has to
    // report 0 and 0, not leave them untouched.
    int start = -1;
    int end = -1;
    text->selection(0, &start, &end);
    if (anchor == caret) {
        QCOMPARE(text->selectionCount(), 0);
        QCOMPARE(start, 0);
        QCOMPARE(end, 0);
    } else {
        QCOMPARE(text->selectionCount(), 1);
        // The interface reports the lower offset first whatever the direction. For anchor 6 and
        // caret 2 it gives 2 and 5, and the direction shows only in the caret's position.
        QCOMPARE(start, ShortOffset(static_cast<std::size_t>(std::min(anchor, caret))));
        QCOMPARE(end, ShortOffset(static_cast<std::size_t>(std::max(anchor, caret))));
        // The view's own selected text still holds CR LF, so it is brought to the interface's form
        // before the comparison.
        QCOMPARE(view_->selectedText().replace(u"\r\n"_s, u"\n"_s), text->text(start, end));
    }
    // By now start and end may hold the first selection's offsets, so the zeros checked below must
    // come from this call.
    text->selection(1, &start, &end);
    QCOMPARE(start, 0);
    QCOMPARE(end, 0);
}

// Three kinds of answer appear in the rows. An item has its text and range. An empty item has
// equal offsets, as 43 and 43 for the character at the end of kSample. No item at all is -1 and
// -1, as when asking before the start or after the last. At the very end, words, sentences and
// lines answer with the last item, while characters answer with the empty one.
void TextViewAccessibleTest::boundaries_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QAccessible::TextBoundaryType>("type");
    QTest::addColumn<int>("which");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");

    const QString s = kSample;
    const QString lf = kSampleLf;
    const QString face = u"\U0001F600"_s;
    // QTest::newRow returns a reference, which a lambda with a deduced return type would turn into
    // a copy. Returning the address keeps the row itself, hence the * in front of each use.
    const auto row = [](const char* name) { return &QTest::newRow(name); };
    using A = QAccessible;

    // Characters are graphemes: a line break and a surrogate pair are one.
    *row("char at the start") << s << A::CharBoundary << +At << 0 << u"O"_s << 0 << 1;
    *row("char at a line break") << s << A::CharBoundary << +At << 14 << u"\n"_s << 14 << 15;
    *row("char inside a pair") << s << A::CharBoundary << +At << 26 << face << 25 << 27;
    *row("char U+2029") << s << A::CharBoundary << +At << 31 << u"\u2029"_s << 31 << 32;
    *row("no char at the end") << s << A::CharBoundary << +At << 43 << QString() << 43 << 43;
    *row("-1 is the end") << s << A::CharBoundary << +At << -1 << QString() << 43 << 43;
    *row("-2 is the caret (4)") << s << A::CharBoundary << +At << -2 << u"t"_s << 4 << 5;
    *row("char before a line's start")
        << s << A::CharBoundary << +Before << 15 << u"\n"_s << 14 << 15;
    *row("char before a pair's end") << s << A::CharBoundary << +Before << 27 << face << 25 << 27;
    *row("char before the end") << s << A::CharBoundary << +Before << 43 << u"d"_s << 42 << 43;
    *row("nothing before the start")
        << s << A::CharBoundary << +Before << 0 << QString() << -1 << -1;
    *row("char after a pair") << s << A::CharBoundary << +After << 25 << u" "_s << 27 << 28;
    *row("nothing after the last char")
        << s << A::CharBoundary << +After << 42 << QString() << -1 << -1;

    // Words, and what lies between them, as one item each.
    *row("word") << s << A::WordBoundary << +At << 1 << u"One"_s << 0 << 3;
    *row("word at its end is the space") << s << A::WordBoundary << +At << 3 << u" "_s << 3 << 4;
    *row("punctuation and space") << s << A::WordBoundary << +At << 8 << u". "_s << 7 << 9;
    *row("word, the line break") << s << A::WordBoundary << +At << 14 << u"\n"_s << 14 << 15;
    *row("word, NBSP") << s << A::WordBoundary << +At << 19 << u"\u00A0"_s << 19 << 20;
    *row("word, around the face") << s << A::WordBoundary << +At << 26 << u" "_s + face + u" "_s
                                  << 24 << 28;
    *row("word, U+2029") << s << A::WordBoundary << +At << 31 << u"\u2029"_s << 31 << 32;
    *row("word, two breaks after punctuation")
        << s << A::WordBoundary << +At << 38 << u"!\n\n"_s << 37 << 40;
    *row("word at the end is the last")
        << s << A::WordBoundary << +At << 43 << u"end"_s << 40 << 43;
    *row("word before") << s << A::WordBoundary << +Before << 5 << u" "_s << 3 << 4;
    *row("word before a line's first")
        << s << A::WordBoundary << +Before << 16 << u"\n"_s << 14 << 15;
    *row("word after") << s << A::WordBoundary << +After << 10 << u"\n"_s << 14 << 15;
    *row("no word after the last") << s << A::WordBoundary << +After << 41 << QString() << -1 << -1;

    // Sentences end at a line break and at U+2029.
    *row("sentence") << s << A::SentenceBoundary << +At << 0 << u"One two. "_s << 0 << 9;
    *row("sentence to the break") << s << A::SentenceBoundary << +At << 12 << u"Three\n"_s << 9
                                  << 15;
    *row("sentence to U+2029") << s << A::SentenceBoundary << +At << 19
                               << u"four\u00A0five "_s + face + u" six\u2029"_s << 15 << 32;
    *row("sentence, an empty line") << s << A::SentenceBoundary << +At << 39 << u"\n"_s << 39 << 40;
    *row("sentence at the end") << s << A::SentenceBoundary << +At << 43 << u"end"_s << 40 << 43;
    *row("sentence before") << s << A::SentenceBoundary << +Before << 19 << u"Three\n"_s << 9 << 15;
    *row("sentence after") << s << A::SentenceBoundary << +After << 19 << u"seven!\n"_s << 32 << 39;

    // Lines as laid out (here nothing wraps); U+2029 breaks a line.
    *row("line") << s << A::LineBoundary << +At << 5 << u"One two. Three\n"_s << 0 << 15;
    *row("line to U+2029") << s << A::LineBoundary << +At << 19
                           << u"four\u00A0five "_s + face + u" six\u2029"_s << 15 << 32;
    *row("line after U+2029") << s << A::LineBoundary << +At << 32 << u"seven!\n"_s << 32 << 39;
    *row("an empty line") << s << A::LineBoundary << +At << 39 << u"\n"_s << 39 << 40;
    *row("line at the end") << s << A::LineBoundary << +At << 43 << u"end"_s << 40 << 43;
    *row("line before") << s << A::LineBoundary << +Before << 15 << u"One two. Three\n"_s << 0
                        << 15;
    *row("line after") << s << A::LineBoundary << +After << 19 << u"seven!\n"_s << 32 << 39;
    *row("no line after the last") << s << A::LineBoundary << +After << 40 << QString() << -1 << -1;

    // Paragraphs are the text's lines, U+2029 and all.
    *row("paragraph") << s << A::ParagraphBoundary << +At << 19
                      << u"four\u00A0five "_s + face + u" six\u2029seven!\n"_s << 15 << 39;
    *row("an empty paragraph") << s << A::ParagraphBoundary << +At << 39 << u"\n"_s << 39 << 40;
    *row("paragraph before") << s << A::ParagraphBoundary << +Before << 15 << u"One two. Three\n"_s
                             << 0 << 15;
    *row("paragraph after") << s << A::ParagraphBoundary << +After << 0
                            << u"four\u00A0five "_s + face + u" six\u2029seven!\n"_s << 15 << 39;
    *row("last paragraph") << s << A::ParagraphBoundary << +At << 43 << u"end"_s << 40 << 43;

    *row("the whole text") << s << A::NoBoundary << +At << 10 << lf << 0 << 43;
    *row("nothing before the whole")
        << s << A::NoBoundary << +Before << 10 << QString() << -1 << -1;
    *row("nothing after the whole") << s << A::NoBoundary << +After << 10 << QString() << -1 << -1;

    // A text that ends with a line break ends with an empty line.
    const QString broken = u"ab\r\n"_s;
    *row("line ending in a break") << broken << A::LineBoundary << +At << 1 << u"ab\n"_s << 0 << 3;
    *row("the empty last line") << broken << A::LineBoundary << +After << 1 << QString() << 3 << 3;
    *row("the empty last line, at") << broken << A::LineBoundary << +At << 3 << QString() << 3 << 3;
    *row("before the empty last line")
        << broken << A::LineBoundary << +Before << 3 << u"ab\n"_s << 0 << 3;
    *row("the empty last paragraph")
        << broken << A::ParagraphBoundary << +After << 0 << QString() << 3 << 3;

    *row("empty text, char") << QString() << A::CharBoundary << +At << 0 << QString() << 0 << 0;
    *row("empty text, word") << QString() << A::WordBoundary << +At << 0 << QString() << 0 << 0;
    *row("empty text, line") << QString() << A::LineBoundary << +At << 0 << QString() << 0 << 0;
    *row("empty text, nothing after")
        << QString() << A::LineBoundary << +After << 0 << QString() << -1 << -1;

    *row("before the start is no offset")
        << s << A::WordBoundary << +At << -5 << QString() << -1 << -1;
    *row("past the end is no offset") << s << A::CharBoundary << +At << 44 << QString() << -1 << -1;
    *row("past the end, line before")
        << s << A::LineBoundary << +Before << 97 << QString() << -1 << -1;
}

void TextViewAccessibleTest::boundaries() {
    QFETCH(QString, text);
    QFETCH(QAccessible::TextBoundaryType, type);
    QFETCH(int, which);
    QFETCH(int, offset);
    QFETCH(QString, expected);
    QFETCH(int, start);
    QFETCH(int, end);

    Show(text);
    // Rows with offset -2 ask at the caret and expect it at 4. A shorter text, such as the empty
    // one, has no position 4, so there the caret goes to the end.
    view_->setCursorPosition(std::min<std::size_t>(4, view_->model().Size()));
    const Item item = Ask(Text(), static_cast<Which>(which), type, offset);
    QCOMPARE(item.text, expected);
    QCOMPARE(item.start, start);
    QCOMPARE(item.end, end);
}

void TextViewAccessibleTest::itemsFollowOneAnother_data() {
    QTest::addColumn<QAccessible::TextBoundaryType>("type");

    QTest::newRow("chars") << QAccessible::CharBoundary;
    QTest::newRow("words") << QAccessible::WordBoundary;
    QTest::newRow("sentences") << QAccessible::SentenceBoundary;
    QTest::newRow("lines") << QAccessible::LineBoundary;
    QTest::newRow("paragraphs") << QAccessible::ParagraphBoundary;
}

// A screen reader reads on item by item: forwards from the start and
// backwards from the end, the items follow one another without a gap or an
// overlap and make up the whole text. A long paragraph is wrapped into
// several lines, each below the last.
void TextViewAccessibleTest::itemsFollowOneAnother() {
    QFETCH(QAccessible::TextBoundaryType, type);

    QString text;
    // One sentence is 52 characters with its final space, so the eight make a paragraph of 416.
    for (int i = 0; i < 8; ++i) text += u"Lorem ipsum dolor sit amet, consectetur adipiscing. "_s;
    // The break after kSample leaves an empty last line, so lines and paragraphs must stop
    // properly at an empty item too.
    text += u"\r\n"_s + kSample + u"\r\n"_s;
    // At 220 pixels wide the long paragraph has to wrap, which the line check at the end relies
    // on.
    Show(text, {220, 300});
    QAccessibleTextInterface* face = Text();
    const int size = face->characterCount();

    std::vector<Item> forwards{Ask(face, At, type, 0)};
    // Each non-empty item takes at least one offset, so there cannot be more items than
    // characters. The limit ends the walk even if the answers never run out.
    while (forwards.size() <= static_cast<std::size_t>(size) + 1) {
        // Asks from the start of the item in hand, not its end: "after" means the item following
        // the one that holds the offset, so asking from the end would skip one.
        const Item next = Ask(face, After, type, forwards.back().start);
        // Characters, words and sentences run out with -1. Lines and paragraphs first give the
        // empty last line, which adds no text and is left out of the count.
        if (next.start < 0 || next.start == next.end) break;
        QVERIFY2(Consistent(face, next), qPrintable(next.text));
        QCOMPARE(next.start, forwards.back().end);
        forwards.push_back(next);
    }
    QString joined;
    for (const Item& item : forwards) joined += item.text;
    // Matching ends and starts show there is no gap between neighbours; this shows that the items
    // also reach the end of the text.
    QCOMPARE(joined, text.replace(u"\r\n"_s, u"\n"_s));

    Item last = Ask(face, At, type, size);
    // At the end of the text some types answer with the empty item and others with the last real
    // one. Stepping back over the empty item makes both walks cover the same items.
    if (last.start == last.end) last = Ask(face, Before, type, size);
    std::vector<Item> backwards{last};
    while (backwards.size() <= static_cast<std::size_t>(size) + 1) {
        const Item previous = Ask(face, Before, type, backwards.back().start);
        if (previous.start < 0) break;
        QVERIFY2(Consistent(face, previous), qPrintable(previous.text));
        QCOMPARE(previous.end, backwards.back().start);
        backwards.push_back(previous);
    }
    // Equal counts, unbroken joins and an arrival at 0 together mean that both directions cut the
    // text into as many items and cover it all.
    QCOMPARE(backwards.size(), forwards.size());
    QCOMPARE(backwards.back().start, 0);

    if (type == QAccessible::LineBoundary) {
        int wrapped = 0;
        for (std::size_t i = 1; i < forwards.size(); ++i) {
            // The paragraph's break is at offset 416. Stopping at 400 keeps the count to line
            // starts inside the paragraph, so the short lines after it cannot pass for wrapping.
            if (forwards[i].start >= 400) break;  // the long paragraph
            QVERIFY(face->characterRect(forwards[i].start).top() >
                    face->characterRect(forwards[i - 1].start).top());
            ++wrapped;
        }
        // Counts steps from one line to the next, so 4 means at least five lines.
        QVERIFY2(wrapped >= 4, "the long paragraph did not wrap");
    }
}

// Words, sentences and characters far into a long paragraph are those a
// finder over the whole text gives, though only a window around the offset
// is looked at.
void TextViewAccessibleTest::longParagraphAnsweredFromAWindow() {
    // The mix has what makes boundaries hard: accents both precomposed and combining, an
    // apostrophe inside a word, digits, and a surrogate pair. The gaps add punctuation, a no-break
    // space and double spaces.
    static const char16_t* const kWords[] = {
        u"a",    u"to",    u"word", u"letters",         u"x1",        u"42", u"naïve",
        u"über", u"don't", u"Wörd", u"e\u0301t\u0301e", u"\U0001F600"};
    static const char16_t* const kGaps[] = {u" ",  u" ",      u" ",   u", ", u". ",
                                            u"; ", u"\u00A0", u" - ", u"? ", u"  "};
    QString text;
    // A fixed seed gives the same text on every run, so a failing offset can be looked at again.
    std::uint32_t state = 12345;
    const auto draw = [&state](std::uint32_t n) {
        // A linear congruential step; the unsigned arithmetic wraps at 32 bits by definition. The
        // lowest bits of such a sequence repeat after few steps, so the next line shifts them out
        // before taking the remainder.
        state = state * 1664525U + 1013904223U;
        return (state >> 8) % n;
    };
    while (text.size() < 40000) {
        // Word and gap are drawn in separate statements, which fixes the order of the draws and
        // with it the text.
        text += QString::fromUtf16(kWords[draw(std::size(kWords))]);
        text += QString::fromUtf16(kGaps[draw(std::size(kGaps))]);
        // One long paragraph in the middle, short ones around it.
        if ((text.size() < 10000 || text.size() > 30000) && draw(60) == 0) text += u"\r\n"_s;
    }
    Show(text);
    QAccessibleTextInterface* face = Text();
    // Offsets count a line break as one.
    text.replace(u"\r\n"_s, u"\n"_s);

    const struct {
        QAccessible::TextBoundaryType type;
        QTextBoundaryFinder::BoundaryType finder;
    } kinds[] = {{QAccessible::CharBoundary, QTextBoundaryFinder::Grapheme},
                 {QAccessible::WordBoundary, QTextBoundaryFinder::Word},
                 {QAccessible::SentenceBoundary, QTextBoundaryFinder::Sentence}};
    for (const auto& kind : kinds) {
        // Every place where an item starts or ends, over the whole text.
        std::vector<int> edges{0};
        // The finder runs over the text after its breaks became single LFs, so its positions are
        // the interface's offsets without conversion.
        QTextBoundaryFinder finder(kind.finder, text);
        while (finder.toNextBoundary() > 0) {
            const auto reasons = finder.boundaryReasons();
            // A word finder also stops at places where no word starts or ends, for instance
            // between a comma and the space after it. Those are passed over, since the interface
            // gives all that lies between two words as one item. The end of the text counts as an
            // edge in any case.
            if (finder.position() == text.size() ||
                (reasons & (QTextBoundaryFinder::StartOfItem | QTextBoundaryFinder::EndOfItem))) {
                edges.push_back(static_cast<int>(finder.position()));
            }
        }
        // A step of 37 samples the whole text without asking at each offset, and falls at varying
        // places within the items.
        for (int offset = 0; offset < text.size(); offset += 37) {
            // Finds the first edge beyond the offset; the edge before it starts the item. With
            // edges 0, 3, 4 and 7, offset 3 gives 3 to 4: an offset on an edge belongs to the item
            // that starts there. The leading 0 in edges makes the step back valid.
            const auto next = std::upper_bound(edges.begin(), edges.end(), offset);
            QVERIFY(next != edges.end());
            const int start = *(next - 1);
            const int end = *next;
            const Item item = Ask(face, At, kind.type, offset);
            if (item.start != start || item.end != end) {
                QFAIL(qPrintable(u"type %1 at %2: [%3, %4), expected [%5, %6)"_s.arg(kind.type)
                                     .arg(offset)
                                     .arg(item.start)
                                     .arg(item.end)
                                     .arg(start)
                                     .arg(end)));
            }
            QCOMPARE(item.text, text.mid(start, end - start));
        }
    }
}

// A word or a sentence far longer than a screen is read whole, whichever
// of its characters is asked about.
void TextViewAccessibleTest::wordLongerThanTheWindow() {
    // "start " takes offsets 0 to 6, the word 6 to 10006, and " end." brings the text to 10011.
    // The offsets asked about are the word's first and last characters and two well inside.
    const QString word(10000, u'x');
    const QString text = u"start "_s + word + u" end."_s;
    Show(text);
    QAccessibleTextInterface* face = Text();
    for (const auto type : {QAccessible::WordBoundary, QAccessible::SentenceBoundary}) {
        for (const int offset : {6, 3000, 5006, 10005}) {
            const Item item = Ask(face, At, type, offset);
            QVERIFY(Consistent(face, item));
            QCOMPARE(item.start, type == QAccessible::WordBoundary ? 6 : 0);
            QCOMPARE(item.end, type == QAccessible::WordBoundary ? 10006 : 10011);
        }
    }
    QCOMPARE(Ask(face, At, QAccessible::CharBoundary, 5000).text, u"x"_s);
}

// Character rectangles are on the screen where the view draws them, and the
// offset at a point inside one is that character's.
void TextViewAccessibleTest::characterGeometryRoundTrip() {
    Show(kSample);
    QAccessibleTextInterface* face = Text();
    // characterRect() answers in screen coordinates, so the viewport's rectangle is moved there
    // too before the comparison.
    const QRect screen(view_->viewport()->mapToGlobal(QPoint(0, 0)), view_->viewport()->size());
    // These offsets avoid line breaks and the second half of the face, and include the no-break
    // space (19) and the face itself (25).
    for (const int offset : {0, 1, 4, 12, 15, 19, 25, 28, 32, 37, 40, 42}) {
        const QRect rect = face->characterRect(offset);
        QVERIFY2(screen.contains(rect.center()), qPrintable(QString::number(offset)));
        QCOMPARE(face->offsetAtPoint(rect.center()), offset);
        if (rect.width() > 4) {
            // The far half of a character is still that character.
            const QPoint farHalf(rect.left() + rect.width() * 3 / 4, rect.center().y());
            // A caret placed by the mouse would go to the nearer gap, here the one after the
            // character. The interface is asked for the character under the point, so the answer
            // must not move on to the next offset.
            QCOMPARE(face->offsetAtPoint(farHalf), offset);
        }
    }
    // Lines go down the screen.
    QVERIFY(face->characterRect(15).top() > face->characterRect(0).top());
    QVERIFY(face->characterRect(32).top() > face->characterRect(15).top());

    // Neither -3 nor 47 is a place in a text of 43 characters, and -3 is not one of the special
    // values -1 and -2.
    QVERIFY(face->characterRect(-3).isNull());
    QVERIFY(face->characterRect(47).isNull());
    QCOMPARE(face->offsetAtPoint(screen.topLeft() - QPoint(10, 10)), -1);
    QCOMPARE(face->offsetAtPoint(screen.bottomRight() + QPoint(10, 10)), -1);
}

void TextViewAccessibleTest::scrollsASubstringIntoView() {
    QString text;
    for (int i = 0; i < 400; ++i) text += u"line %1\r\n"_s.arg(i);
    Show(text, {300, 200});
    view_->setCursorPosition(0);
    QAccessibleTextInterface* face = Text();
    const QRect screen(view_->viewport()->mapToGlobal(QPoint(0, 0)), view_->viewport()->size());
    // Offsets count a line break as one.
    text.replace(u"\r\n"_s, u"\n"_s);
    // The order makes the view scroll far down, on to the last numbered line, then back up to the
    // first, so both directions are covered.
    for (const int line : {300, 399, 120, 0}) {
        // The LF in the pattern makes the whole number match. It needs the text as converted
        // above, since the box itself holds CR LF.
        const int start = static_cast<int>(text.indexOf(u"line %1\n"_s.arg(line)));
        face->scrollToSubstring(start, start + 4);
        QVERIFY2(screen.contains(face->characterRect(start).center()),
                 qPrintable(u"line %1"_s.arg(line)));
    }
    // Scrolling for a reader must not move the user's caret, though it was far out of view on the
    // way.
    QCOMPARE(view_->cursorPosition(), std::size_t{0});
}

void TextViewAccessibleTest::attributesAreTheBoxFont() {
    Show(kShort);
    // -2 is neither a valid answer nor the -1 that stands for none, so a value left unwritten
    // would show.
    int start = -2;
    int end = -2;
    const QString attributes = Text()->attributes(5, &start, &end);
    // The box has one font, so the run of equal attributes around offset 5 is the whole text, 0 to
    // 14.
    QCOMPARE(start, 0);
    QCOMPARE(end, 14);
    // QFontInfo tells what is really used: the family that stands in if the one asked for is
    // absent, and a point size worked out from the pixels.
    const QFontInfo font(view_->font());
    QVERIFY2(attributes.contains(u"font-family:\"%1\";"_s.arg(font.family())),
             qPrintable(attributes));
    QVERIFY2(attributes.contains(u"font-size:%1pt;"_s.arg(QString::number(font.pointSizeF()))),
             qPrintable(attributes));
    // Every attribute has a value: the bridge splits them on ':' and ';'.
    for (const QString& pair : attributes.split(u';', Qt::SkipEmptyParts)) {
        // An empty value would leave one part after the split, and an unquoted colon within a
        // value would make three.
        QCOMPARE(pair.split(u':', Qt::SkipEmptyParts).size(), 2);
    }
    // Offset 16 is past the end at 14, so there is no run: the string is empty and both offsets
    // are -1.
    QVERIFY(Text()->attributes(16, &start, &end).isEmpty());
    QCOMPARE(start, -1);
    QCOMPARE(end, -1);
}

// The "steps" column is the number of undo steps a call may add: 1 for a real change, 0 where the
// text stays as it was. For inserts the "end" column is unused and holds 0.
void TextViewAccessibleTest::editsAreSingleUndoSteps_data() {
    QTest::addColumn<QString>("call");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<QString>("given");
    QTest::addColumn<int>("caretBefore");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("caretAfter");
    QTest::addColumn<int>("steps");

    const QString face = u"\U0001F600"_s;
    const QString tail = u" "_s + face + u" ghi"_s;  // from 8 on
    // start and end are offsets, caretBefore and caretAfter the view's units.
    QTest::newRow("insert before the caret moves it on")
        << u"insert"_s << 1 << 0 << u"XY"_s << 6 << u"aXYbc\r\ndef"_s + tail << 8 << 1;
    QTest::newRow("insert at the caret puts it after the text")
        << u"insert"_s << 1 << 0 << u"XY"_s << 1 << u"aXYbc\r\ndef"_s + tail << 3 << 1;
    // Offset 11 is the g, unit 12 in the view. The caret at 2 lies before it and does not move.
    QTest::newRow("insert after the caret")
        << u"insert"_s << 11 << 0 << u"Z"_s << 2 << u"abc\r\ndef "_s + face + u" Zghi"_s << 2 << 1;
    QTest::newRow("insert at -1 appends")
        << u"insert"_s << -1 << 0 << u"!"_s << 0 << kShort + u"!"_s << 0 << 1;
    QTest::newRow("insert past the end appends")
        << u"insert"_s << 99 << 0 << u"!"_s << 0 << kShort + u"!"_s << 0 << 1;
    QTest::newRow("insert before the start goes first")
        << u"insert"_s << -9 << 0 << u"!"_s << 15 << u"!"_s + kShort << 16 << 1;
    QTest::newRow("insert at the line break goes before it")
        << u"insert"_s << 3 << 0 << u"X"_s << 0 << u"abcX\r\ndef"_s + tail << 0 << 1;
    QTest::newRow("insert inside a pair goes before it")
        << u"insert"_s << 9 << 0 << u"X"_s << 0 << u"abc\r\ndef X"_s + face + u" ghi"_s << 0 << 1;
    // A lone LF and a lone CR each become CR LF, so the box keeps to one form of line break
    // whatever is inserted.
    QTest::newRow("inserted breaks become CR LF") << u"insert"_s << 7 << 0 << u"1\n2\r3"_s << 0
                                                  << u"abc\r\ndef1\r\n2\r\n3"_s + tail << 0 << 1;
    QTest::newRow("inserted U+2029 and U+FDD0 stay")
        << u"insert"_s << 3 << 0 << u"\u2029\uFDD0"_s << 0 << u"abc\u2029\uFDD0\r\ndef"_s + tail
        << 0 << 1;
    // NULs are dropped, which leaves nothing to insert, so no undo step may appear either.
    QTest::newRow("inserting only NULs changes nothing")
        << u"insert"_s << 3 << 0 << QString(2, QChar(0)) << 2 << kShort << 2 << 0;
    // Offsets 4 to 7 are units 5 to 8. The caret at 14 lies behind the three removed units and
    // moves to 11.
    QTest::newRow("delete a range")
        << u"delete"_s << 4 << 7 << QString() << 14 << u"abc\r\n"_s + tail << 11 << 1;
    QTest::newRow("delete a reversed range")
        << u"delete"_s << 7 << 4 << QString() << 14 << u"abc\r\n"_s + tail << 11 << 1;
    QTest::newRow("a caret inside a deleted range goes to its start")
        << u"delete"_s << 4 << 7 << QString() << 6 << u"abc\r\n"_s + tail << 5 << 1;
    // Offsets 2 to 4 take in c and the break, which is three units: CR and LF go together.
    QTest::newRow("delete across the line break")
        << u"delete"_s << 2 << 4 << QString() << 0 << u"abdef"_s + tail << 0 << 1;
    // The range covers only the second half of the face and is widened to units 9 to 11. The
    // spaces on both sides remain, hence the two in the expected text.
    QTest::newRow("delete half a pair takes all of it")
        << u"delete"_s << 9 << 10 << QString() << 0 << u"abc\r\ndef  ghi"_s << 0 << 1;
    QTest::newRow("delete an empty range changes nothing")
        << u"delete"_s << 3 << 3 << QString() << 2 << kShort << 2 << 0;
    QTest::newRow("delete beyond both ends empties the text")
        << u"delete"_s << -7 << 99 << QString() << 6 << QString() << 0 << 1;
    // Offsets 11 to 14 are units 12 to 15. The caret at 13 was inside the replaced word and ends
    // up behind the new one, 12 + 5 = 17.
    QTest::newRow("replace a word") << u"replace"_s << 11 << 14 << u"world"_s << 13
                                    << u"abc\r\ndef "_s + face + u" world"_s << 17 << 1;
    QTest::newRow("replace across the break")
        << u"replace"_s << 2 << 5 << u"-"_s << 0 << u"ab-ef"_s + tail << 0 << 1;
    QTest::newRow("replace with nothing deletes")
        << u"replace"_s << 0 << 3 << QString() << 0 << u"\r\ndef"_s + tail << 0 << 1;
    QTest::newRow("replace the whole text")
        << u"replace"_s << 0 << 14 << u"new\nline"_s << 2 << u"new\r\nline"_s << 2 << 1;
    // The text given has LF where the box holds CR LF, yet it counts as the same text: no step is
    // added and the caret stays.
    QTest::newRow("replace the whole text by itself changes nothing")
        << u"replace"_s << 0 << 14 << kShortLf << 7 << kShort << 7 << 0;
}

// Each edit through the interface is one step that Undo takes back whole,
// and the user's caret stays on its character.
void TextViewAccessibleTest::editsAreSingleUndoSteps() {
    QFETCH(QString, call);
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(QString, given);
    QFETCH(int, caretBefore);
    QFETCH(QString, expected);
    QFETCH(int, caretAfter);
    QFETCH(int, steps);

    Show(kShort);
    view_->setCursorPosition(static_cast<std::size_t>(caretBefore));
    // Taken after Show(), so that whatever history filling the box left behind does not enter into
    // the comparison.
    const std::size_t stepsBefore = view_->historySteps();
    QAccessibleEditableTextInterface* edit = Face()->editableTextInterface();
    if (call == u"insert"_s) {
        edit->insertText(start, given);
    } else if (call == u"delete"_s) {
        edit->deleteText(start, end);
    } else {
        edit->replaceText(start, end, given);
    }
    QCOMPARE(view_->text(), expected);
    // The interface must already count the edited text, with each CR LF as one, and not the length
    // from before the edit.
    QCOMPARE(Text()->characterCount(), QString(expected).replace(u"\r\n"_s, u"\n"_s).size());
    QCOMPARE(view_->cursorPosition(), static_cast<std::size_t>(caretAfter));
    QVERIFY(!view_->hasSelection());
    QCOMPARE(view_->historySteps(), stepsBefore + static_cast<std::size_t>(steps));
    if (steps > 0) {
        // One undo has to bring everything back, even for a replacement, which both removes and
        // inserts.
        view_->undo();
        QCOMPARE(view_->text(), kShort);
    }
}

// The moc output is included below because DerivedView and the test class declare Q_OBJECT in a
// .cpp file, not in a header.
QTEST_MAIN(TextViewAccessibleTest)
#include "TextViewAccessibleTest.moc"
