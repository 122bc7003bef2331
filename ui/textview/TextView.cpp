/*
 * Shows and edits a text held in a TextModel, laying out just the lines near the screen so that
 * very long texts stay usable. Input events enter through the TextView handlers, which hand them
 * to Impl as caret moves or edits; a change goes to the model first, then the layouts, the view's
 * top and the accessibility events follow it, and the caret is placed after that. The view's place
 * is a text position plus a pixel offset, because the heights of paragraphs not yet laid out are
 * estimates, and the scroll bar is derived from that place. Geometry may be asked for after a
 * model change once the layouts have been told of it, not before.
 */
#include "TextView.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QBasicTimer>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDrag>
#include <QElapsedTimer>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleHints>
#include <QTextBoundaryFinder>
#include <QTimerEvent>
#include <QWheelEvent>

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "ParagraphLayouts.h"
#include "TextMimeData.h"
#include "TextViewAccessible.h"

namespace {

using textmodel::Change;
using textmodel::EditKind;
using Line = ParagraphLayouts::Line;

// Space around the text, as QPlainTextEdit's document margin.
constexpr int kMargin = 4;
// Text looked at around the caret to find a character's or a word's
// bounds, and given to input methods: never a whole paragraph, which may be
// millions of units long.
constexpr std::size_t kGraphemeWindow = 256;
// A longer word is crossed in several steps: nextWord() reads at most this far ahead, so in a run
// of 5000 letters Ctrl+Right stops at 2048, at 4096 and then at 5000.
constexpr std::size_t kWordWindow = 2048;
// Counted on either side of the caret, so an input method is shown up to 1024 units.
constexpr std::size_t kInputWindow = 512;
// Selections up to this size are copied for the clipboard; bigger ones
// share the text's buffer (which the model copies, if it must, when the text
// is next edited).
constexpr std::size_t kSmallCopy = std::size_t{1} << 16;
// In milliseconds: about 20 steps a second while the mouse is held past the top or bottom edge.
constexpr int kAutoScrollInterval = 50;
// In milliseconds, counted afresh from each resize that changes the width, so a window being
// dragged wider does not set off the pass over the paragraphs until it rests.
constexpr int kEstimateDelay = 200;
constexpr int kCaretWidth = 1;

// Makes a copy, so the result outlives the units it came from. The cast relies on QChar holding
// exactly one UTF-16 unit.
QString ToQString(std::u16string_view units) {
    return QString(reinterpret_cast<const QChar*>(units.data()),
                   static_cast<qsizetype>(units.size()));
}

// Makes a view, not a copy: it is good only while the string behind it lives. Callers pass it on
// within the same call for that reason, and setText() builds its own buffer from it.
std::u16string_view ToUnits(QStringView text) {
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

// Qt's scroll bars and accessibility events count in int, while the text and its height may exceed
// that. Too big a number is held at the limit, where a plain cast could turn it negative.
int ToInt(std::int64_t n) {
    return static_cast<int>(std::clamp<std::int64_t>(n, INT_MIN, INT_MAX));
}
int ToInt(std::size_t n) {
    return n > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(n);
}

// UTF-16 writes a character above U+FFFF as a unit from this range followed by one from the next:
// U+1F600 is D83D DE00. The caret and the deletions must not part the two.
bool IsHigh(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLow(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Punctuation that Ctrl+arrows step over as a word of its own, as Qt's own
// text boxes do.
bool IsWordSeparator(char16_t c) {
    // The underscore is not here, so foo_bar is crossed as one word, while Ctrl+Right through
    // foo-bar stops at 3, at 4 and at 7.
    switch (c) {
        case u'.':
        case u',':
        case u'?':
        case u'!':
        case u'@':
        case u'#':
        case u'$':
        case u':':
        case u';':
        case u'-':
        case u'<':
        case u'>':
        case u'[':
        case u']':
        case u'(':
        case u')':
        case u'{':
        case u'}':
        case u'=':
        case u'/':
        case u'+':
        case u'%':
        case u'&':
        case u'^':
        case u'*':
        case u'\'':
        case u'"':
        case u'`':
        case u'~':
        case u'|':
        case u'\\':
            return true;
        default:
            return false;
    }
}

bool IsSpace(char16_t c) { return QChar::isSpace(c); }

enum class HistoryKey { None, Back, Forward };

// Asked both by claims() and by handleKey(), so that a chord taken from the window's shortcuts is
// also the one acted on here. Undo is tested first and wins if a key scheme gives both meanings to
// one chord.
HistoryKey HistoryKeyOf(const QKeyEvent* event) {
    if (event->matches(QKeySequence::Undo)) return HistoryKey::Back;
    // Both common redo chords, whatever the desktop's own key scheme says.
    const QKeyCombination chord = event->keyCombination();
    // The chords are compared whole, modifiers included: with Alt held as well, Ctrl+Y is no
    // longer equal to the one named here.
    if (event->matches(QKeySequence::Redo) || chord == (Qt::ControlModifier | Qt::Key_Y) ||
        chord == (Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_Z)) {
        return HistoryKey::Forward;
    }
    return HistoryKey::None;
}

// A key that types its text: printable, a format character (ZWJ and the
// like), a private-use character or a surrogate pair; not with Ctrl alone.
bool IsTypedText(const QKeyEvent* event) {
    // Many keys, such as the arrows, carry no text at all; leaving here keeps at(0) below within
    // the string.
    const QString text = event->text();
    if (text.isEmpty()) return false;
    const QChar c = text.at(0);
    // Comes before the test of the modifiers, so a format character counts even when Ctrl was part
    // of the chord that produced it. isPrint() further down would refuse it, as it does every
    // character of the Other categories.
    if (c.category() == QChar::Other_Format) return true;
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    // An equality, not a test for the Ctrl bit: AltGr reaches programs as Ctrl+Alt on some
    // platforms, and the characters it gives must still be typed.
    if (modifiers == Qt::ControlModifier ||
        modifiers == (Qt::ShiftModifier | Qt::ControlModifier)) {
        return false;
    }
    if (c.isPrint() || c.category() == QChar::Other_PrivateUse) return true;
    // A character above U+FFFF arrives as two units, and the first alone counts as a surrogate,
    // not as printable. Both halves are required, so half a pair is not taken for text.
    return c.isHighSurrogate() && text.size() > 1 && text.at(1).isLowSurrogate();
}

// What a key asks of the caret. Left, Right and their word forms mean a direction on the screen
// until move() turns them into back or forward in the text, by the direction of the caret's
// paragraph.
enum class Move {
    Left,
    Right,
    WordLeft,
    WordRight,
    Up,
    Down,
    LineStart,
    LineEnd,
    DocumentStart,
    DocumentEnd,
    PageUp,
    PageDown,
};

// With select set, move() leaves the anchor where it is and the selection grows or shrinks;
// without it the anchor goes along with the caret.
struct KeyMove {
    QKeySequence::StandardKey key;
    Move move;
    bool select;
};

// Walked by claims() and by handleKey(), so a row added here is both kept from the window's
// shortcuts and acted on. handleKey() takes the first row that matches.
constexpr KeyMove kKeyMoves[] = {
    {QKeySequence::MoveToNextChar, Move::Right, false},
    {QKeySequence::MoveToPreviousChar, Move::Left, false},
    {QKeySequence::SelectNextChar, Move::Right, true},
    {QKeySequence::SelectPreviousChar, Move::Left, true},
    {QKeySequence::MoveToNextWord, Move::WordRight, false},
    {QKeySequence::MoveToPreviousWord, Move::WordLeft, false},
    {QKeySequence::SelectNextWord, Move::WordRight, true},
    {QKeySequence::SelectPreviousWord, Move::WordLeft, true},
    {QKeySequence::MoveToNextLine, Move::Down, false},
    {QKeySequence::MoveToPreviousLine, Move::Up, false},
    {QKeySequence::SelectNextLine, Move::Down, true},
    {QKeySequence::SelectPreviousLine, Move::Up, true},
    {QKeySequence::MoveToStartOfLine, Move::LineStart, false},
    {QKeySequence::MoveToEndOfLine, Move::LineEnd, false},
    {QKeySequence::SelectStartOfLine, Move::LineStart, true},
    {QKeySequence::SelectEndOfLine, Move::LineEnd, true},
    {QKeySequence::MoveToStartOfDocument, Move::DocumentStart, false},
    {QKeySequence::MoveToEndOfDocument, Move::DocumentEnd, false},
    {QKeySequence::SelectStartOfDocument, Move::DocumentStart, true},
    {QKeySequence::SelectEndOfDocument, Move::DocumentEnd, true},
    {QKeySequence::MoveToNextPage, Move::PageDown, false},
    {QKeySequence::MoveToPreviousPage, Move::PageUp, false},
    {QKeySequence::SelectNextPage, Move::PageDown, true},
    {QKeySequence::SelectPreviousPage, Move::PageUp, true},
};

// The context menu's entries, named and worded as Qt's own text boxes name
// and word them (and translated with Qt's translations when loaded).
QString MenuText(const char* text, std::optional<QKeySequence::StandardKey> key) {
    // The context name is the one Qt's own text control translates under; with another, Qt's
    // translation files would not be found to hold these words.
    QString label = QCoreApplication::translate("QWidgetTextControl", text);
    if (!key || QCoreApplication::testAttribute(Qt::AA_DontShowShortcutsInContextMenus) ||
        !QGuiApplication::styleHints()->showShortcutsInContextMenus()) {
        return label;
    }
    // A menu shows what follows a tab in its shortcut column. Given as text, it registers no live
    // shortcut on the action, so the key itself still goes through claims() and handleKey().
    const QString shortcut = QKeySequence(*key).toString(QKeySequence::NativeText);
    if (!shortcut.isEmpty()) label += u'\t' + shortcut;
    return label;
}

// Wheels and touchpads scroll the view by pixels (touchpads give them), not
// by the scroll bar's steps. The viewport's events reach here first.
class WheelFilter final : public QObject {
public:
    // Belongs to parent like any QObject, so it needs no deleting. The handler is called for as
    // long as the filter lives, and what it captures must last as long.
    WheelFilter(QObject* parent, std::function<bool(QWheelEvent*)> handle)
        : QObject(parent), handle_(std::move(handle)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // True from the handler ends the event here, and the scroll area does not turn the wheel
        // into steps of its bar; false lets the event go on to the viewport as if there were no
        // filter.
        if (event->type() == QEvent::Wheel) return handle_(static_cast<QWheelEvent*>(event));
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<bool(QWheelEvent*)> handle_;
};

}  // namespace

// Places in the text are offsets in UTF-16 units, counted from the start of the whole text, while
// a Line counts from the start of its paragraph; absolute() turns the second into the first.
// Between a change of the model and the placing of the caret that follows it, anchor and position
// still refer to the old text and may lie past the new end.
struct TextView::Impl {
    // How much extendTo() adds at a time while the mouse is dragged: a single click sets
    // Character, a double click Word, a triple click Line. A Line here is a whole paragraph with
    // its break, not a line as wrapped on screen.
    enum class Unit { Character, Word, Line };
    // A line on screen and the height of its top in the viewport, which is negative for a first
    // line scrolled partly out of sight.
    struct Shown {
        Line line;
        int y;
    };

    // layouts is built from model, and members are made in the order they are declared, so model
    // has to stay above layouts. The clock gives the edits a running time in milliseconds since
    // the view was made.
    explicit Impl(TextView* view) : q(view), layouts(model) { clock.start(); }

    TextView* q;
    textmodel::TextModel model;
    ParagraphLayouts layouts;

    // The end of the selection that stays put; position is the end that moves and carries the
    // caret. Either may be the smaller, and when they are equal nothing is selected.
    std::size_t anchor = 0;
    std::size_t position = 0;
    // Where Up and Down aim, kept while they repeat.
    std::optional<qreal> wantedX;

    // The viewport's top: a place in the line shown at the top, and how far
    // below that line's top the viewport starts (negative before the first
    // line, in the margin above it).
    std::size_t topPosition = 0;
    // From 0 to one less than the line height, except in the text's first line, where it may go
    // down to -4 to show the margin. setTop() holds it to that.
    int topPixel = -kMargin;
    // True while syncScrollBar() sets the bar. The bar answers by calling scrollContentsBy(),
    // which must then do nothing, or the view would be moved by its own report.
    bool syncing = false;

    // Turns caretShown over at half the flash time. It runs while the view has the focus and the
    // platform lets carets blink.
    QBasicTimer blinkTimer;
    bool caretShown = true;
    // Heights are estimated again for a new width once resizing stops.
    QBasicTimer estimateTimer;
    // Drives autoScroll() from lastMouse, since a mouse held still outside the viewport sends no
    // more move events.
    QBasicTimer autoScrollTimer;
    QPoint lastMouse;
    // Running from a double click until the time for a third one is over. A press near
    // tripleClickPoint in that time selects the paragraph.
    QBasicTimer tripleClickTimer;
    QPoint tripleClickPoint;
    bool selecting = false;
    Unit unit = Unit::Character;
    // The word or paragraph that the double or triple click took. extendTo() keeps this stretch
    // selected whichever way the mouse then goes.
    std::size_t unitStart = 0;
    std::size_t unitEnd = 0;
    // The left button went down inside the selection and has not yet moved far enough to be a
    // drag. Releasing it in this state is an ordinary click.
    bool dragPending = false;
    QPoint pressPoint;
    // Set by dropEvent() when what was dragged from this view lands in it, and read by startDrag()
    // once the drag is over, so that text already moved is not removed a second time.
    bool droppedInside = false;
    // Where a drag hovering over the view would drop, drawn by paint() as a second caret; empty
    // while no drag is over it.
    std::optional<std::size_t> dropPosition;

    // Text still being composed in an input method. It is not in the model, so positions, history
    // and text() know nothing of it; paint() shows it through preeditLayout().
    QString preedit;
    QList<QInputMethodEvent::Attribute> preeditAttributes;
    int preeditCursor = 0;
    bool preeditCursorShown = true;

    QElapsedTimer clock;
    // What a high-resolution wheel turned that did not make a whole pixel.
    qreal wheelRest = 0;

    bool wheel(QWheelEvent* event) {
        // Ctrl and Shift keep their meaning from the scroll area (none
        // here) rather than scroll.
        if (event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier)) return false;
        qreal dy = 0;
        if (!event->pixelDelta().isNull()) {
            dy = -event->pixelDelta().y();
        } else {
            const qreal lines = event->angleDelta().y() / 120.0 * QApplication::wheelScrollLines();
            dy = -lines * lineHeight();
        }
        // The cast drops the fraction towards zero and the rest is carried with its sign. Two
        // turns of 2.6 pixels scroll 2 and keep 0.6, then make 3.2, scroll 3 and keep 0.2, so slow
        // turning is not lost.
        dy += wheelRest;
        const auto whole = static_cast<std::int64_t>(dy);
        wheelRest = dy - static_cast<qreal>(whole);
        scrollBy(whole);
        event->accept();
        return true;
    }

    // --- Positions -----------------------------------------------------------
    [[nodiscard]] std::size_t selStart() const { return std::min(anchor, position); }
    [[nodiscard]] std::size_t selEnd() const { return std::max(anchor, position); }
    [[nodiscard]] bool hasSelection() const { return anchor != position; }
    [[nodiscard]] int lineHeight() const { return layouts.lineHeight(); }

    // A place the caret may be: in the text, not between CR and LF, not
    // between the two halves of a surrogate pair.
    [[nodiscard]] std::size_t valid(std::size_t pos) const {
        // Too big a place is first brought down to the text's end, and the model settles the one
        // inside a break. For a text of the letter a and the pair D83D DE00, place 2 lies inside
        // the pair and becomes 1.
        pos = model.Valid(std::min(pos, model.size()));
        if (pos > 0 && pos < model.size() && IsLow(model.at(pos)) && IsHigh(model.at(pos - 1))) {
            --pos;
        }
        return pos;
    }

    [[nodiscard]] QString slice(std::size_t start, std::size_t end) const {
        return ToQString(model.Substr(start, end - start));
    }

    [[nodiscard]] std::size_t paraOf(std::size_t pos) const { return model.LineOf(pos); }

    // The line as wrapped on screen that holds a place. This may lay out part of the paragraph,
    // unlike paraOf(), which asks the model alone.
    Line lineOf(std::size_t pos) {
        const std::size_t para = paraOf(pos);
        return layouts.lineAt(para, pos - model.LineStart(para));
    }

    [[nodiscard]] std::size_t absolute(const Line& line, std::size_t offset) const {
        return model.LineStart(line.para) + offset;
    }

    // The next and previous places for the caret, a whole character (a
    // grapheme cluster) away, found in a window around the caret.
    std::size_t nextCharacter(std::size_t pos) const {
        if (pos >= model.size()) return model.size();
        const std::size_t para = paraOf(pos);
        const std::size_t lineStart = model.LineStart(para);
        const std::size_t lineEnd = model.LineEnd(para);
        // At a paragraph's end the next place is the start of the one after, so a CR LF is crossed
        // in one step. At the end of the last paragraph the caret stays.
        if (pos >= lineEnd) return para + 1 < model.LineCount() ? model.LineStart(para + 1) : pos;
        // The window reaches back as well as ahead, since where a character ends can depend on
        // what stands before it, as with the paired letters of flags. The comparison with the
        // window's size keeps the unsigned subtraction from wrapping near the start of the text.
        const std::size_t from =
            std::max(lineStart, pos > kGraphemeWindow ? pos - kGraphemeWindow : 0);
        const std::size_t to = std::min(lineEnd, pos + kGraphemeWindow);
        const QString window = slice(from, to);
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, window);
        finder.setPosition(static_cast<qsizetype>(pos - from));
        const qsizetype next = finder.toNextBoundary();
        // With no boundary ahead the window's end is taken, so the caret still moves on.
        return next < 0 ? to : from + static_cast<std::size_t>(next);
    }

    std::size_t previousCharacter(std::size_t pos) const {
        if (pos == 0) return 0;
        const std::size_t para = paraOf(pos);
        const std::size_t lineStart = model.LineStart(para);
        // There is a paragraph before this one: pos is greater than 0 and not past this line's
        // start, so the start is greater than 0 too. The caret lands before the break, not inside
        // it.
        if (pos <= lineStart) return model.LineEnd(para - 1);
        const std::size_t lineEnd = model.LineEnd(para);
        const std::size_t from =
            std::max(lineStart, pos > kGraphemeWindow ? pos - kGraphemeWindow : 0);
        const std::size_t to = std::min(lineEnd, pos + kGraphemeWindow);
        const QString window = slice(from, to);
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, window);
        finder.setPosition(static_cast<qsizetype>(pos - from));
        const qsizetype previous = finder.toPreviousBoundary();
        return previous < 0 ? from : from + static_cast<std::size_t>(previous);
    }

    // One code point back, as Backspace takes it (so that an accent typed
    // after its letter can be taken back alone).
    std::size_t previousCodePoint(std::size_t pos) const {
        if (pos == 0) return 0;
        const std::size_t para = paraOf(pos);
        // Backspace at a paragraph's start removes from here to pos, which is the whole break, and
        // so joins the two paragraphs.
        if (pos <= model.LineStart(para)) return model.LineEnd(para - 1);
        // Both halves of a pair go together; taking one unit would leave the other alone in the
        // text.
        if (pos >= 2 && IsLow(model.at(pos - 1)) && IsHigh(model.at(pos - 2))) return pos - 2;
        return pos - 1;
    }

    // Ctrl+arrows: over a word or a run of punctuation, then over the spaces
    // after it; a paragraph's end and start are stops of their own.
    std::size_t nextWord(std::size_t pos) const {
        if (pos >= model.size()) return model.size();
        const std::size_t para = paraOf(pos);
        const std::size_t lineEnd = model.LineEnd(para);
        // A following paragraph exists, because pos is at the end of this one and still short of
        // the text's end. The stop is its start, with the spaces there not skipped.
        if (pos >= lineEnd) return model.LineStart(para + 1);
        const std::size_t to = std::min(lineEnd, pos + kWordWindow);
        const textmodel::Units units = model.Substr(pos, to - pos);
        std::size_t i = 0;
        const std::size_t n = units.size();
        // There is at least one unit to look at, as pos is before lineEnd. In "ab, c" the stops
        // from 0 are 2, before the comma, and 4, since the comma is passed together with the space
        // after it.
        if (IsWordSeparator(units[0])) {
            while (i < n && IsWordSeparator(units[i])) ++i;
        } else {
            while (i < n && !IsSpace(units[i]) && !IsWordSeparator(units[i])) ++i;
        }
        while (i < n && IsSpace(units[i])) ++i;
        return valid(pos + i);
    }

    // The mirror of nextWord(), with the spaces passed first and then the word or the run of
    // punctuation before them. In "ab, c" the stops from 5 are 4, then 2, then 0, so going back
    // gives the same places as going forward.
    std::size_t previousWord(std::size_t pos) const {
        if (pos == 0) return 0;
        const std::size_t para = paraOf(pos);
        const std::size_t lineStart = model.LineStart(para);
        if (pos <= lineStart) return model.LineEnd(para - 1);
        const std::size_t from = std::max(lineStart, pos > kWordWindow ? pos - kWordWindow : 0);
        const textmodel::Units units = model.Substr(from, pos - from);
        std::size_t i = units.size();
        while (i > 0 && IsSpace(units[i - 1])) --i;
        if (i > 0 && IsWordSeparator(units[i - 1])) {
            while (i > 0 && IsWordSeparator(units[i - 1])) --i;
        } else {
            while (i > 0 && !IsSpace(units[i - 1]) && !IsWordSeparator(units[i - 1])) --i;
        }
        return valid(from + i);
    }

    // The word around a place, as a double-click selects it.
    std::pair<std::size_t, std::size_t> wordAt(std::size_t pos) const {
        const std::size_t para = paraOf(pos);
        const std::size_t lineStart = model.LineStart(para);
        const std::size_t lineEnd = model.LineEnd(para);
        const std::size_t from = std::max(lineStart, pos > kWordWindow ? pos - kWordWindow : 0);
        const std::size_t to = std::min(lineEnd, pos + kWordWindow);
        // An empty paragraph has no word, and an empty range at pos makes the double click just
        // place the caret.
        if (from == to) return {pos, pos};
        const QString window = slice(from, to);
        QTextBoundaryFinder finder(QTextBoundaryFinder::Word, window);
        const auto at = static_cast<qsizetype>(pos - from);
        finder.setPosition(at);
        qsizetype start = at;
        // A place that already starts a word is kept; otherwise the finder goes back to the
        // boundary before it. In "one two" a click at 5 goes back to 4 and then forward to 7,
        // which selects two.
        if (!finder.isAtBoundary() ||
            !(finder.boundaryReasons() & QTextBoundaryFinder::StartOfItem)) {
            start = finder.toPreviousBoundary();
            if (start < 0) start = 0;
        }
        finder.setPosition(start);
        qsizetype end = finder.toNextBoundary();
        if (end < 0) end = window.size();
        // A click on the space after a word's end takes that word, as Qt's
        // own boxes do, unless it is on a word.
        if (at == end && at > 0) return {from + static_cast<std::size_t>(start), pos};
        return {from + static_cast<std::size_t>(start), from + static_cast<std::size_t>(end)};
    }

    // --- Geometry ------------------------------------------------------------
    Line topLine() { return lineOf(topPosition); }

    // Takes the start of the line, so topPosition is a place in the text that survives a new width
    // or a changed estimate. A pixel beyond the line is cut off, not carried over to a neighbour:
    // whoever scrolls farther has to find the right line first, as walk() does.
    void setTop(const Line& line, std::int64_t pixel) {
        topPosition = absolute(line, line.start);
        const bool first = line.para == 0 && line.start == 0;
        topPixel = static_cast<int>(
            std::clamp<std::int64_t>(pixel, first ? -kMargin : 0, lineHeight() - 1));
    }

    // Counts in whole lines, all of one height: with 10 lines before the paragraph, the third line
    // in it (number 2) and a height of 16, the result is 4 + 12 * 16 = 196. Where the paragraphs
    // above were not laid out, it is as good as their estimates.
    [[nodiscard]] std::int64_t contentY(const Line& line) const {
        return kMargin + (layouts.heights().prefix(line.para) + line.number) * lineHeight();
    }

    // How far the view is scrolled, as the bar counts it. At the very top this is 4 + 0 - 4 = 0,
    // the margin being taken back by the negative topPixel.
    std::int64_t scrollY() { return contentY(topLine()) + topPixel; }

    std::int64_t viewportY(const Line& line) { return contentY(line) - scrollY(); }

    // Moves the top by a few screens at most, laying out only the lines
    // passed over.
    void walk(std::int64_t dy) {
        // Positive moves the view down the text. With topPixel 10, a height of 16 and dy -30 the
        // pixel starts at -20, becomes -4 and then 12 as two lines are passed upwards. No
        // estimated height comes into it, so the distance on screen is exact.
        Line line = topLine();
        std::int64_t pixel = topPixel + dy;
        const int height = lineHeight();
        while (pixel >= height) {
            const auto next = layouts.next(line);
            if (!next) {
                // Past the text's end: its last line at the viewport's
                // bottom, as far as the text reaches.
                setTop(line, 0);
                walk(kMargin + height - q->viewport()->height());
                return;
            }
            line = *next;
            pixel -= height;
        }
        while (pixel < 0) {
            // At the first line the pixel may stay negative: setTop() then allows the margin and
            // cuts off the rest.
            if (line.para == 0 && line.start == 0) break;
            const auto previous = layouts.previous(line);
            if (!previous) break;
            line = *previous;
            pixel += height;
        }
        setTop(line, pixel);
    }

    // Puts the top at a height of the whole text, found through the heights
    // (estimated where nothing was laid out).
    void topFromY(std::int64_t y) {
        const std::int64_t inText = y - kMargin;
        if (inText < 0) {
            setTop(layouts.lineAt(0, 0), inText);
            return;
        }
        const int height = lineHeight();
        const std::int64_t index = inText / height;
        const std::size_t para = layouts.heights().find(index);
        const Line line = layouts.lineNumbered(para, index - layouts.heights().prefix(para));
        setTop(line, inText % height);
    }

    // Starts from the last line and walks up by what the viewport has room for. In a viewport of
    // 100 pixels with lines of 16 that is 80: the last line then ends at 96 and the margin fills
    // the rest. The bar is left to the caller.
    void showEnd() {
        const std::size_t last = model.LineCount() - 1;
        setTop(layouts.lineAt(last, model.LineLength(last)), 0);
        walk(kMargin + lineHeight() - q->viewport()->height());
    }

    void scrollBy(std::int64_t dy) {
        if (dy == 0) return;
        // Up to three screens the lines in between are walked, which is exact; farther than that,
        // laying them out would cost more than it is worth, and the heights give the place.
        if (std::abs(dy) <= 3 * std::max(1, q->viewport()->height())) {
            walk(dy);
        } else {
            topFromY(scrollY() + dy);
        }
        syncScrollBar();
        q->viewport()->update();
    }

    // The bar's range is the text's height as estimated; with the text's
    // end on screen, the bar ends where the view is.
    void syncScrollBar(bool endShown = false) {
        // Rebuilds the bar from the view's place and does not move the view. Needed after whatever
        // changes the top, the heights or the size of the viewport, or the handle shows a stale
        // place.
        const int viewHeight = q->viewport()->height();
        const std::int64_t total = 2 * kMargin + layouts.heights().total() * lineHeight();
        const std::int64_t y = scrollY();
        // The view's own place is part of the maximum, because too low an estimate could otherwise
        // put the end of the range above what is shown, and the bar would clip its value. For 1000
        // lines of 16 pixels in a viewport of 400 the maximum is 16008 - 400 = 15608.
        const std::int64_t maximum =
            endShown ? y : std::max({std::int64_t{0}, total - viewHeight, y});
        QScrollBar* bar = q->verticalScrollBar();
        syncing = true;
        bar->setRange(0, ToInt(maximum));
        bar->setPageStep(std::max(1, viewHeight));
        bar->setSingleStep(lineHeight());
        bar->setValue(ToInt(y));
        syncing = false;
    }

    // Lays out the lines on screen, from the top down; moves the top up
    // when the text ends above the viewport's bottom and there is more
    // above.
    std::vector<Shown> prepare() {
        const int viewHeight = q->viewport()->height();
        const int height = lineHeight();
        std::vector<Shown> shown;
        bool endShown = false;
        // Moving the top changes which lines are on screen, so they are gathered again. The number
        // of tries is bounded, so that a repaint comes to an end even if the top keeps shifting.
        for (int attempt = 0; attempt < 4; ++attempt) {
            shown.clear();
            Line line = topLine();
            int y = -topPixel;
            bool ended = false;
            for (;;) {
                // Added before the height is tested, so the list holds at least the top line,
                // however low the viewport is.
                shown.push_back({line, y});
                y += height;
                if (y >= viewHeight) break;
                const auto next = layouts.next(line);
                if (!next) {
                    ended = true;
                    break;
                }
                line = *next;
            }
            // The empty pixels left under the text and its margin. With a viewport of 100 and the
            // last line ending at 64 this is 32, and the top goes up by 32 if there is text above
            // to show.
            const int room = viewHeight - (y + kMargin);
            const Line top = topLine();
            const bool atTop = top.para == 0 && top.start == 0 && topPixel <= -kMargin;
            endShown = ended && room >= 0;
            if (!ended || room <= 0 || atTop) break;
            walk(-room);
        }
        syncScrollBar(endShown);
        return shown;
    }

    // The caret's rectangle in the viewport.
    QRect caretRect(std::size_t pos) {
        const Line line = lineOf(pos);
        const ParagraphLayouts::Laid laid = layouts.laid(line);
        // A line without a layout gives an empty rectangle, which the drawing code does not need
        // to treat apart.
        if (!laid.layout) return {};
        // The layout may begin later than the paragraph does, so the offset in the paragraph is
        // translated with toLayout() before the line is asked for its x.
        const std::size_t offset = pos - model.LineStart(line.para);
        const qreal x = laid.line().cursorToX(laid.toLayout(offset));
        return {kMargin + static_cast<int>(std::floor(x)), ToInt(viewportY(line)), kCaretWidth,
                lineHeight()};
    }

    // The caret's rectangle for input methods, which ask whenever the caret
    // moves: a caret far from the screen (Select All puts it at the end of
    // the text) is said to be off the screen without laying out its line.
    QRect inputCaretRect(std::size_t pos) {
        constexpr std::size_t kFarUnits = 16384;
        constexpr std::size_t kFarParagraphs = 128;
        // Taken with the larger first, since these are unsigned. Both measures count: a near place
        // can be many short paragraphs away, and a far one can be in the same paragraph.
        const std::size_t distance = pos > topPosition ? pos - topPosition : topPosition - pos;
        const std::size_t para = paraOf(pos);
        const std::size_t topPara = paraOf(topPosition);
        const std::size_t paragraphs = para > topPara ? para - topPara : topPara - para;
        if (distance <= kFarUnits && paragraphs <= kFarParagraphs) return caretRect(pos);
        // One line below the viewport or two above it, which tells the input method on which side
        // the caret is without its true distance.
        const int y =
            pos > topPosition ? q->viewport()->height() + lineHeight() : -2 * lineHeight();
        return {kMargin, y, kCaretWidth, lineHeight()};
    }

    // The place nearest a point of the viewport, through the lines on
    // screen (the first or the last of them above or below the viewport).
    std::size_t hitTest(QPoint point) {
        Line line = topLine();
        int y = -topPixel;
        const int height = lineHeight();
        // The mouse may be far below the window during a drag. Stopping a few lines past the
        // bottom keeps one event from laying out everything down to there.
        const int limit = q->viewport()->height() + 4 * height;
        while (y + height <= point.y() && y < limit) {
            const auto next = layouts.next(line);
            if (!next) break;
            line = *next;
            y += height;
        }
        const ParagraphLayouts::Laid laid = layouts.laid(line);
        if (!laid.layout) return absolute(line, line.start);
        const int at =
            laid.line().xToCursor(point.x() - kMargin, QTextLine::CursorBetweenCharacters);
        // The result is held to the line that was hit, since the layout can hold more than that
        // line. valid() then moves a place that fell inside a break or a pair.
        const std::int64_t offset =
            std::clamp<std::int64_t>(at + laid.layoutStart, static_cast<std::int64_t>(line.start),
                                     static_cast<std::int64_t>(line.end));
        return valid(absolute(line, static_cast<std::size_t>(offset)));
    }

    // Where the line holding a place is on screen, found by walking the
    // lines from the top within a few screens (which lays out what lies
    // between, so that heights estimated there do not mislead); nothing when
    // it is farther.
    std::optional<std::int64_t> nearY(std::size_t pos) {
        const std::size_t para = paraOf(pos);
        const std::size_t offset = pos - model.LineStart(para);
        const auto holds = [para, offset](const Line& line) {
            // Where a paragraph wraps, the end of one line is also the start of the next, and
            // belongs to the next. With lines from 0 to 40 and 40 to 70, offset 40 is on the
            // second; 70 is on it too, as it is the last.
            return line.para == para && line.start <= offset &&
                   (offset < line.end || (line.last && offset <= line.end));
        };
        const int height = lineHeight();
        const std::int64_t reach = 3 * std::max(q->viewport()->height(), height);
        Line line = topLine();
        std::int64_t y = -topPixel;
        for (; y <= reach; y += height) {
            if (holds(line)) return y;
            const auto next = layouts.next(line);
            if (!next) break;
            line = *next;
        }
        // The search upwards starts again from the top line and steps before it tests, as the top
        // line was already tried on the way down.
        line = topLine();
        for (y = -topPixel; y >= -reach;) {
            const auto previous = layouts.previous(line);
            if (!previous) break;
            line = *previous;
            y -= height;
            if (holds(line)) return y;
        }
        return std::nullopt;
    }

    void ensureVisible(std::size_t pos) {
        const int viewHeight = q->viewport()->height();
        const int height = lineHeight();
        // Walked to only when the heights say it is near: a jump to the
        // text's end need not lay out the screens below the top first.
        const std::int64_t guess = viewportY(lineOf(pos));
        const std::int64_t screens = std::max(viewHeight, height);
        // The wide window, from five screens above to six below, makes up for a guess based on
        // estimates: a line that is really near should not be treated as far. If nearY() then does
        // not find it, the jump below is used.
        const std::optional<std::int64_t> near =
            guess > -5 * screens && guess < 6 * screens ? nearY(pos) : std::nullopt;
        if (near) {
            // Already wholly on screen: nothing is moved or redrawn, so a caret moving within the
            // view leaves it still.
            if (*near >= 0 && *near + height <= viewHeight) return;
            // The smallest move that shows the line: to the top edge when it is above, to the
            // bottom edge when below. With a viewport of 400, a height of 16 and the line at 410,
            // the walk is 26 and the line ends at 400. If the viewport is no taller than a line,
            // its top is what is shown.
            if (*near < 0 || height >= viewHeight) {
                walk(*near);
            } else {
                walk(*near + height - viewHeight);
            }
        } else {
            // Far away: the caret's line at the top when it lies above, at
            // the bottom when below, laying out only the lines on screen.
            const Line line = lineOf(pos);
            // Has to be worked out before setTop(), which overwrites topPosition with the caret's
            // own line.
            const bool below = pos > topPosition;
            setTop(line, line.para == 0 && line.start == 0 ? -kMargin : 0);
            if (below && height < viewHeight) walk(height - viewHeight);
        }
        syncScrollBar();
        q->viewport()->update();
    }

    // --- Caret, selection and what they tell ---------------------------------
    void setCaret(std::size_t newAnchor, std::size_t newPosition, bool typing = false) {
        // Every ordinary move of the caret comes through here. The new places are made valid
        // first, the members are set next, and the signals go out last, so that a slot that asks
        // for the caret or the selection gets the new state.
        newAnchor = valid(newAnchor);
        newPosition = valid(newPosition);
        const std::size_t oldStart = selStart();
        const std::size_t oldEnd = selEnd();
        const bool had = hasSelection();
        const bool moved = newPosition != position;
        anchor = newAnchor;
        position = newPosition;
        // A caret that moves with nothing selected before or after is not a change of selection,
        // though both of its ends move.
        const bool selectionChanged =
            (had || hasSelection()) && (oldStart != selStart() || oldEnd != selEnd());
        // Ends the run of typing that one undo takes back, so text typed after a click or an arrow
        // key becomes a step of its own. edit() passes typing as true for typed and deleted text
        // to keep that run going.
        if (!typing) model.BreakTypingGroup();
        restartBlink();
        q->viewport()->update();
        // A selection that has just been cleared is told as well, with equal ends, so a screen
        // reader does not go on believing in the old one.
        if (selectionChanged) {
            updatePrimarySelection();
            if (QAccessible::isActive()) {
                QAccessibleTextSelectionEvent event(q, ToInt(selStart()), ToInt(selEnd()));
                event.setCursorPosition(ToInt(position));
                QAccessible::updateAccessibility(&event);
            }
        }
        if (moved && QAccessible::isActive()) {
            QAccessibleTextCursorEvent event(q, ToInt(position));
            QAccessible::updateAccessibility(&event);
        }
        if (moved || selectionChanged) {
            // Makes the input method ask again for the caret's place and the text around it;
            // without it a list of candidates could stay where the caret was.
            if (q->hasFocus()) q->updateMicroFocus();
        }
        if (moved) emit q->cursorPositionChanged();
        if (selectionChanged) emit q->selectionChanged();
    }

    void updatePrimarySelection() {
        QClipboard* clipboard = QGuiApplication::clipboard();
        // An emptied selection leaves the old content in place. The middle click depends on this:
        // it first puts the caret where it was pressed, which drops the selection, and then pastes
        // what had been selected.
        if (!hasSelection() || !clipboard->supportsSelection()) return;
        clipboard->setMimeData(q->createMimeData(selStart(), selEnd()), QClipboard::Selection);
    }

    // Shows the caret at once and starts the time anew, so that it does not vanish while it is
    // being moved. With a flash time of 1000 it changes every 500 milliseconds; with 0, or without
    // the focus, the timer stops.
    void restartBlink() {
        caretShown = true;
        const int flash = QGuiApplication::styleHints()->cursorFlashTime();
        if (q->hasFocus() && flash > 0) {
            blinkTimer.start(flash / 2, q);
        } else {
            blinkTimer.stop();
        }
    }

    // --- Edits ---------------------------------------------------------------
    static std::size_t shifted(std::size_t pos, const Change& change, bool toEnd) {
        // Carries a place across an edit. If 5 units at 10 give way to 3, then 8 stays, 20 becomes
        // 18, and 12, which was inside, becomes 10 or, with toEnd, 13. For a pure insertion a
        // place right at it goes behind the new text.
        if (pos < change.position) return pos;
        if (pos >= change.position + change.removed) {
            return pos - change.removed + change.inserted;
        }
        return change.position + (toEnd ? change.inserted : 0);
    }

    // Everything derived from the text follows a change; the caret is the
    // caller's to place.
    void followChange(const Change& change, const std::optional<QString>& removedText) {
        // First of all, because the layouts still describe the old text and the steps below
        // measure with them. The top may end up in the middle of a line here; topLine() finds the
        // line around it.
        layouts.applyChange(change);
        if (change.whole) {
            topPosition = valid(topPosition);
        } else {
            topPosition = valid(shifted(topPosition, change, false));
        }
        // The texts for these events are copied out, which for a whole change means the entire
        // text, so it is done just when some assistive program listens.
        if (QAccessible::isActive()) {
            if (change.whole) {
                QAccessibleTextUpdateEvent event(q, 0, removedText.value_or(QString()),
                                                 ToQString(model.Text()));
                QAccessible::updateAccessibility(&event);
            } else {
                // Cut out of the model after the change rather than taken from what was asked for,
                // so that it is the text as the model stored it.
                const QString inserted = slice(change.position, change.position + change.inserted);
                const QString removed = removedText.value_or(QString());
                if (change.removed > 0 && change.inserted > 0) {
                    QAccessibleTextUpdateEvent event(q, ToInt(change.position), removed, inserted);
                    QAccessible::updateAccessibility(&event);
                } else if (change.removed > 0) {
                    QAccessibleTextRemoveEvent event(q, ToInt(change.position), removed);
                    QAccessible::updateAccessibility(&event);
                } else {
                    QAccessibleTextInsertEvent event(q, ToInt(change.position), inserted);
                    QAccessible::updateAccessibility(&event);
                }
            }
        }
        syncScrollBar();
        q->viewport()->update();
    }

    // Replaces [start, start + count) as one edit; the caret goes after the
    // new text.
    Change edit(std::size_t start, std::size_t count, std::u16string_view text, EditKind kind) {
        std::optional<QString> removedText;
        // Must be taken before the model changes, as the units are gone afterwards.
        if (QAccessible::isActive()) removedText = slice(start, start + count);
        const Change change = model.Replace(start, count, text, kind, clock.elapsed());
        // An edit that changes nothing leaves the caret and the selection alone and sends no
        // signal.
        if (change.removed == 0 && change.inserted == 0) return change;
        if (removedText && (change.position != start || change.removed != count)) {
            removedText.reset();  // the model took the whole break; say nothing wrong
        }
        followChange(change, removedText);
        // Worked out from what the model reports, not from the length of text: the model may have
        // taken in more than was asked for, or stored the new text in another form.
        const std::size_t caret = change.position + change.inserted;
        setCaret(caret, caret, kind == EditKind::Typing || kind == EditKind::Deleting);
        emit q->textChanged();
        return change;
    }

    // Over the selection, or at the caret.
    void type(QStringView text) {
        // Typing over a selection is given as Other, so it is not merged with the typing before
        // it: undoing brings the replaced text back as a step.
        const bool over = hasSelection();
        edit(selStart(), selEnd() - selStart(), ToUnits(text),
             over ? EditKind::Other : EditKind::Typing);
        wantedX.reset();
        q->ensureCursorVisible();
    }

    void removeRange(std::size_t start, std::size_t end, EditKind kind) {
        // Backspace at the text's start and Delete at its end come here with an empty range, and
        // are ignored.
        if (start >= end) return;
        edit(start, end - start, {}, kind);
        wantedX.reset();
        q->ensureCursorVisible();
    }

    // A whole-text change or step: the caret, the selection and the top stay
    // as far as the new text reaches.
    void afterWholeChange(const Change& change, std::optional<QString> oldText) {
        followChange(change, oldText);
        // followChange() leaves the two caret places alone, so these are still the old ones. A
        // caret at 900 comes to 500 when the new text has 500 units, and then counts as moved; one
        // at 300 stays and sends no caret signal.
        const std::size_t oldAnchor = anchor;
        const std::size_t oldPosition = position;
        anchor = valid(anchor);
        position = valid(position);
        const bool moved = position != oldPosition;
        const bool selectionMoved = anchor != oldAnchor || moved;
        syncScrollBar();
        // Goes out before the caret's signals here, while edit() sends it after them. The caret is
        // in place in both cases.
        emit q->textChanged();
        if (moved) {
            if (QAccessible::isActive()) {
                QAccessibleTextCursorEvent event(q, ToInt(position));
                QAccessible::updateAccessibility(&event);
            }
            emit q->cursorPositionChanged();
        }
        if (selectionMoved) emit q->selectionChanged();
        if (q->hasFocus()) q->updateMicroFocus();
    }

    // Called ahead of the change, since the old text can no longer be read afterwards. Without an
    // assistive program it returns nothing, which spares a copy of the whole text.
    std::optional<QString> textForAccessibility() const {
        if (!QAccessible::isActive()) return std::nullopt;
        return ToQString(model.Text());
    }

    // The change is passed in as a function so that the old text can be read before it runs. It is
    // called once, before this returns, so it may refer to the caller's variables. A change that
    // did nothing ends here without a signal.
    void replaceWhole(const std::function<Change()>& change) {
        std::optional<QString> oldText = textForAccessibility();
        const Change done = change();
        if (done.removed == 0 && done.inserted == 0) return;
        afterWholeChange(done, std::move(oldText));
    }

    void stepHistory(bool back) {
        if (back ? !model.CanUndo() : !model.CanRedo()) return;
        std::optional<std::shared_ptr<const textmodel::Units>> before;
        // Where in the text the step will act is not known until it is done, so the whole old text
        // is held on to as a shared buffer, and the removed part is cut out of it afterwards.
        if (QAccessible::isActive()) before = model.Snapshot();
        const Change change = back ? model.Undo() : model.Redo();
        // A whole-text step is carried on with even when its counts are zero.
        if (change.removed == 0 && change.inserted == 0 && !change.whole) return;
        std::optional<QString> removed;
        if (before) {
            const textmodel::Units& units = **before;
            const std::size_t start = change.whole ? 0 : change.position;
            const std::size_t count = change.whole ? units.size() : change.removed;
            removed = ToQString(std::u16string_view(units).substr(start, count));
        }
        if (change.whole) {
            afterWholeChange(change, std::move(removed));
        } else {
            followChange(change, removed);
            // Behind the text that was put back, or at the place where text was taken out.
            const std::size_t caret = change.position + change.inserted;
            setCaret(caret, caret);
            emit q->textChanged();
            // What was put back is shown; a whole-text step keeps the view
            // instead, like the change it takes back.
            q->ensureCursorVisible();
        }
        wantedX.reset();
    }

    // --- Moves ----------------------------------------------------------------
    // The caret one line up or down, aiming at the same x.
    std::size_t lineMove(std::size_t from, std::int64_t lines) {
        Line line = lineOf(from);
        // Measured at the first step up or down and kept for the next ones, so a caret passing
        // through a short line returns to its old column in a longer one. Moves sideways, edits
        // and clicks clear it.
        if (!wantedX) {
            const ParagraphLayouts::Laid laid = layouts.laid(line);
            wantedX = laid.layout
                          ? laid.line().cursorToX(laid.toLayout(from - model.LineStart(line.para)))
                          : 0.0;
        }
        std::int64_t moved = 0;
        // Stops at the first or last line if the text ends sooner, so Page Down with five lines
        // left goes down five.
        while (moved < std::abs(lines)) {
            const auto next = lines > 0 ? layouts.next(line) : layouts.previous(line);
            if (!next) break;
            line = *next;
            ++moved;
        }
        if (moved == 0) return from;  // no line further: the caret stays, as in QPlainTextEdit
        const ParagraphLayouts::Laid laid = layouts.laid(line);
        if (!laid.layout) return absolute(line, line.start);
        const int at = laid.line().xToCursor(*wantedX, QTextLine::CursorBetweenCharacters);
        const std::int64_t offset =
            std::clamp<std::int64_t>(at + laid.layoutStart, static_cast<std::int64_t>(line.start),
                                     static_cast<std::int64_t>(line.end));
        return valid(absolute(line, static_cast<std::size_t>(offset)));
    }

    std::size_t lineEndOf(std::size_t pos) {
        const Line line = lineOf(pos);
        std::size_t end = line.end;
        // With "hello world" wrapped after its space, the first line runs from 0 to 6 and End goes
        // to 5, because 6 is where the second line starts.
        if (!line.last && end > line.start) {
            // Before the space the line wrapped at (or its U+2028), so that
            // the caret stays on this line.
            if (IsSpace(model.at(absolute(line, end - 1)))) --end;
        }
        return valid(absolute(line, end));
    }

    // At least one, so that the page keys still move in a viewport lower than a line.
    int visibleLines() const { return std::max(1, q->viewport()->height() / lineHeight()); }

    void move(Move op, bool select) {
        const bool rtl = layouts.direction(paraOf(position)) == Qt::RightToLeft;
        // In a paragraph written from right to left the text goes on towards the left, so the left
        // arrow means forward there. The swap comes before the switch, and the cases below think
        // in text order.
        if (op == Move::Left || op == Move::WordLeft) {
            op = rtl ? (op == Move::Left ? Move::Right : Move::WordRight) : op;
        } else if (op == Move::Right || op == Move::WordRight) {
            op = rtl ? (op == Move::Right ? Move::Left : Move::WordLeft) : op;
        }
        const bool keepX =
            op == Move::Up || op == Move::Down || op == Move::PageUp || op == Move::PageDown;
        if (!keepX) wantedX.reset();
        std::size_t target = position;
        switch (op) {
            case Move::Left:
                // With something selected and Shift up, the arrow drops the selection and stays at
                // its near end instead of stepping one character on.
                target = !select && hasSelection() ? selStart() : previousCharacter(position);
                break;
            case Move::Right:
                target = !select && hasSelection() ? selEnd() : nextCharacter(position);
                break;
            case Move::WordLeft:
                target = previousWord(position);
                break;
            case Move::WordRight:
                target = nextWord(position);
                break;
            case Move::Up:
                target = lineMove(position, -1);
                break;
            case Move::Down:
                target = lineMove(position, 1);
                break;
            case Move::LineStart: {
                const Line line = lineOf(position);
                target = absolute(line, line.start);
                break;
            }
            case Move::LineEnd:
                target = lineEndOf(position);
                break;
            case Move::DocumentStart:
                target = 0;
                break;
            case Move::DocumentEnd:
                target = model.size();
                break;
            case Move::PageUp:
            case Move::PageDown: {
                const int lines = visibleLines();
                const int sign = op == Move::PageDown ? 1 : -1;
                // Taken before the caret and the view move, to put the caret back at the same
                // height on screen afterwards.
                const QRect before = caretRect(position);
                target = lineMove(position, sign * lines);
                // Kept aside across setCaret(), whose signals may lead a slot to set the caret
                // itself and so clear the column. The next Page Down would then aim from a shorter
                // line.
                const std::optional<qreal> x = wantedX;
                scrollBy(static_cast<std::int64_t>(sign) * lines * lineHeight());
                setCaret(select ? anchor : target, target);
                wantedX = x;
                // The caret where it was on the screen, when the text allows.
                const QRect after = caretRect(position);
                // At the ends of the text the scroll and the caret may cover different distances.
                // A caret now at 120 that was at 100 makes the view walk 20 down; a difference of
                // a screen or more is left alone, as is a caret that started above the view.
                if (before.top() >= 0 && after.top() != before.top() &&
                    std::abs(after.top() - before.top()) < q->viewport()->height()) {
                    walk(after.top() - before.top());
                    syncScrollBar();
                }
                q->ensureCursorVisible();
                return;
            }
        }
        const std::optional<qreal> x = wantedX;
        setCaret(select ? anchor : target, target);
        wantedX = x;
        q->ensureCursorVisible();
    }

    // --- Input method -------------------------------------------------------
    // The stretch of the caret's paragraph that input methods see.
    std::pair<std::size_t, std::size_t> inputWindow() const {
        // Recomputed from the caret at each query, so offsets counted in it go stale when the
        // caret moves. Both ends stay inside the paragraph and are made valid, so the text handed
        // out does not begin or end with half a pair.
        const std::size_t para = paraOf(position);
        const std::size_t lineStart = model.LineStart(para);
        const std::size_t lineEnd = model.LineEnd(para);
        const std::size_t from =
            std::max(lineStart, position > kInputWindow ? position - kInputWindow : 0);
        return {valid(from), valid(std::min(lineEnd, position + kInputWindow))};
    }

    // The caret's line laid out again with the preedit text in it.
    std::unique_ptr<QTextLayout> preeditLayout(const Line& line) {
        // Lays out the one line, not its paragraph, which keeps composing quick in a very long
        // paragraph; lines below are moved down by paint() if this one now wraps.
        const std::size_t paraStart = model.LineStart(line.para);
        QString text = slice(paraStart + line.start, paraStart + line.end);
        // One unit for one, so offsets in this text still agree with the model.
        text.replace(QChar(0x2029), QChar(0x2028));
        auto layout = std::make_unique<QTextLayout>(text, layouts.font());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        option.setTabStopDistance(80);
        const Qt::LayoutDirection direction = layouts.direction(line.para);
        option.setTextDirection(direction);
        option.setAlignment(direction == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft);
        layout->setTextOption(option);
        const int at = static_cast<int>(position - paraStart - line.start);
        // The preedit area is shown in the layout without being part of its text. Its formats are
        // counted from the start of the preedit, hence the shift by at below.
        layout->setPreeditArea(at, preedit);
        QList<QTextLayout::FormatRange> formats;
        for (const QInputMethodEvent::Attribute& a : preeditAttributes) {
            if (a.type != QInputMethodEvent::TextFormat) continue;
            const QTextCharFormat format = qvariant_cast<QTextFormat>(a.value).toCharFormat();
            if (!format.isValid()) continue;
            formats.append({at + a.start, a.length, format});
        }
        layout->setFormats(formats);
        layout->beginLayout();
        const QFontMetricsF metrics(layouts.font());
        for (int i = 0;; ++i) {
            QTextLine l = layout->createLine();
            if (!l.isValid()) break;
            l.setLineWidth(layouts.width());
            // Puts the baselines at a fixed distance whatever fonts the line mixes. Where the
            // view's font has an ascent of 12 and the line, through a taller fallback font, has
            // 15, the line is set 3 pixels higher.
            l.setPosition(QPointF(0, i * lineHeight() + metrics.ascent() - l.ascent()));
        }
        layout->endLayout();
        return layout;
    }

    // --- Painting ---------------------------------------------------------------
    QList<QTextLayout::FormatRange> selectionFormats(const Line& line,
                                                     const ParagraphLayouts::Laid& laid) const {
        if (!hasSelection()) return {};
        const QPalette& palette = q->palette();
        QTextCharFormat format;
        format.setBackground(palette.brush(QPalette::Highlight));
        format.setForeground(palette.brush(QPalette::HighlightedText));
        const auto paraStart = static_cast<std::int64_t>(model.LineStart(line.para));
        const std::int64_t paraEnd =
            paraStart + static_cast<std::int64_t>(model.LineLength(line.para));
        const std::int64_t base = paraStart + laid.layoutStart;
        const auto textLength = static_cast<std::int64_t>(laid.layout->text().size());
        // Signed on purpose: a selection that begins before this layout gives a negative start,
        // which the clamp below brings to 0.
        std::int64_t from = static_cast<std::int64_t>(selStart()) - base;
        std::int64_t to = static_cast<std::int64_t>(selEnd()) - base;
        // The paragraph's break, when the selection covers it, is shown
        // selected past the last line's end.
        const bool layoutReachesEnd = base + textLength == paraEnd;
        // Starting exactly at the paragraph's end counts too, for a selection that holds nothing
        // but the break.
        const bool breakSelected = static_cast<std::int64_t>(selStart()) <= paraEnd &&
                                   static_cast<std::int64_t>(selEnd()) > paraEnd;
        // For a paragraph of 10 units selected with its break the limit is 11, so the range goes
        // one past the text and is drawn as a selected space after it. A selection of the break
        // alone gives the range from 10 to 11.
        const std::int64_t limit = textLength + (layoutReachesEnd && breakSelected ? 1 : 0);
        from = std::clamp<std::int64_t>(from, 0, textLength);
        to = std::clamp<std::int64_t>(to, 0, limit);
        if (from >= to) return {};
        return {{static_cast<int>(from), static_cast<int>(to - from), format}};
    }

    // Lines as drawn, kept while their layout lives: a repaint after a key
    // or a scroll draws again only the lines that changed, and copies the
    // rest.
    struct LineImage {
        // The map's key holds a bare address, which a new layout may get after the old one is
        // gone. Comparing through this pointer tells the two apart, and it does not keep the
        // layout alive.
        std::weak_ptr<const QTextLayout> layout;
        std::pair<int, int> selection;
        QRgb colours = 0;  // of what was drawn, mixed
        // Null for a line that has been drawn straight to the screen once; that is how drawLine()
        // knows that the next time is the second.
        QImage image;
        std::uint64_t used = 0;
    };

    // The colours a line is drawn in, as one number that changes when any
    // of them does (the window going inactive may change them).
    [[nodiscard]] QRgb colours(bool selected) const {
        // Each colour gets a factor of its own, so that equal colours in different roles do not
        // cancel out in the XOR. The highlight colours are mixed in for lines with a selection,
        // which spares the images of the others when just those change.
        const QPalette& palette = q->palette();
        QRgb mixed =
            palette.color(QPalette::Base).rgba() ^ (palette.color(QPalette::Text).rgba() * 31u);
        if (selected) {
            mixed ^= palette.color(QPalette::Highlight).rgba() * 961u;
            mixed ^= palette.color(QPalette::HighlightedText).rgba() * 29791u;
        }
        return mixed;
    }
    std::map<std::pair<const QTextLayout*, int>, LineImage> images;
    // The total of the images in the map. Whatever adds or removes an entry has to change this as
    // well, or trimImages() works from a wrong sum.
    std::size_t imageBytes = 0;
    std::uint64_t frame = 0;

    // Draws a line at a height of the viewport: from its image when it has
    // one as it should look now; else straight from its layout, the first
    // time it is drawn so (a screen scrolled to once need not pay for
    // images), and into an image the second.
    void drawLine(QPainter& painter, int top, const Line& line,
                  const ParagraphLayouts::Laid& laid) {
        const QList<QTextLayout::FormatRange> formats = selectionFormats(line, laid);
        // The selected part of this line, as the layout counts, the line's
        // break included.
        std::pair<int, int> selected{-1, -1};
        if (!formats.isEmpty()) {
            const QTextLine textLine = laid.line();
            const int from = textLine.textStart();
            const int to = from + textLine.textLength() + 1;
            const int start = std::max(from, formats[0].start);
            const int end = std::min(to, formats[0].start + formats[0].length);
            // The layout may hold many lines and the formats cover them together. Cut down to this
            // line, the range stays the same while the selection grows elsewhere, and the image of
            // this line is still good.
            if (start < end) selected = {start, end};
        }
        const qreal ratio = q->viewport()->devicePixelRatio();
        const int width = q->viewport()->width();
        // In device pixels, so that on a screen of ratio 2 the text is as sharp as when drawn
        // directly. Moving to a screen with another ratio changes the size, and the line is drawn
        // again.
        const QSize size = QSize(width, lineHeight()) * ratio;
        const QRgb drawnIn = colours(selected.first >= 0);
        const std::pair<const QTextLayout*, int> key{laid.layout.get(), laid.index};
        const auto found = images.find(key);
        bool seen = false;
        if (found != images.end()) {
            LineImage& kept = found->second;
            const bool same = kept.layout.lock() == laid.layout && kept.selection == selected &&
                              kept.colours == drawnIn;
            if (same && kept.image.size() == size) {
                kept.used = frame;
                painter.drawImage(QPoint(0, top), kept.image);
                return;
            }
            seen = same && kept.image.isNull();
            // An image that no longer fits is taken off the total before it goes; a null one
            // counts as 0 bytes.
            imageBytes -= static_cast<std::size_t>(kept.image.sizeInBytes());
            images.erase(found);
        }
        LineImage made;
        made.layout = laid.layout;
        made.selection = selected;
        made.colours = drawnIn;
        made.used = frame;
        const QRect box(0, 0, width, lineHeight());
        if (!seen) {
            painter.fillRect(box.translated(0, top), q->palette().brush(QPalette::Base));
            painter.save();
            painter.setClipRect(box.translated(0, top));
            laid.layout->draw(&painter, QPointF(kMargin, top - laid.index * lineHeight()), formats,
                              QRectF(box.translated(0, top)));
            painter.restore();
        } else {
            // Opaque, so that drawing it is a copy rather than a blend.
            made.image = QImage(size, QImage::Format_RGB32);
            made.image.setDevicePixelRatio(ratio);
            const QPalette& palette = q->palette();
            made.image.fill(palette.color(QPalette::Base));
            {
                // In a block of its own, so that the painter has finished with the image before
                // the image is drawn and moved into the map.
                QPainter linePainter(&made.image);
                linePainter.setPen(palette.color(QPalette::Text));
                linePainter.setClipRect(box);
                laid.layout->draw(&linePainter, QPointF(kMargin, -laid.index * lineHeight()),
                                  formats, QRectF(box));
            }
            imageBytes += static_cast<std::size_t>(made.image.sizeInBytes());
            painter.drawImage(QPoint(0, top), made.image);
        }
        // Stored even when there is no image yet: the entry is what marks the line as seen.
        images.insert_or_assign(key, std::move(made));
    }

    // A few screens of lines are kept; those not drawn for longest go first.
    void trimImages() {
        const QSize screen = q->viewport()->size() * q->viewport()->devicePixelRatio();
        // Three screens at 4 bytes a pixel, and not under 4 MiB. A viewport of 1920 by 1080 device
        // pixels gives 24,883,200 bytes.
        const auto budget = std::max<std::size_t>(
            std::size_t{4} << 20, 3 * static_cast<std::size_t>(screen.width()) *
                                      static_cast<std::size_t>(screen.height()) * 4);
        constexpr std::size_t kMaxLines = 4096;
        // The number of entries is limited as well, since those without an image take no bytes and
        // the budget would not catch them.
        if (imageBytes <= budget && images.size() <= kMaxLines) return;
        std::vector<std::pair<std::uint64_t, std::pair<const QTextLayout*, int>>> order;
        for (auto& [key, line] : images) {
            order.push_back({line.layout.expired() ? 0 : line.used, key});
        }
        std::sort(order.begin(), order.end());
        for (const auto& [used, key] : order) {
            // Goes down to half of each limit, so that the sort is not repeated at every frame
            // once the limit is reached. Entries whose layout is gone sort first with 0, and
            // reaching one drawn in this frame ends the loop.
            if ((imageBytes <= budget / 2 && images.size() <= kMaxLines / 2) || used == frame)
                break;
            const auto it = images.find(key);
            imageBytes -= static_cast<std::size_t>(it->second.image.sizeInBytes());
            images.erase(it);
        }
    }

    void forgetImages() {
        images.clear();
        imageBytes = 0;
    }

    void paint(QPaintEvent* event) {
        ++frame;
        layouts.nextFrame();
        // prepare() may still move the top and set the bar, so it comes before the drawing, which
        // then keeps to the heights in this list.
        const std::vector<Shown> shown = prepare();
        QPainter painter(q->viewport());
        const QPalette& palette = q->palette();
        painter.setPen(palette.color(QPalette::Text));
        const int width = q->viewport()->width();
        const int height = lineHeight();
        const QRect area = event->rect();
        const bool composing = !preedit.isEmpty();
        // While composing, the caret's line is drawn with the preedit in it.
        const Line caretLine = composing ? lineOf(position) : Line{};
        const auto isCaretLine = [&](const Line& line) {
            return composing && line.para == caretLine.para && line.start == caretLine.start;
        };
        const QBrush& base = palette.brush(QPalette::Base);
        // The margin above the first line.
        if (!shown.empty() && shown.front().y > 0) {
            painter.fillRect(QRect(0, 0, width, shown.front().y), base);
        }
        // The additional height of the composed line, added to the lines below it. If the preedit
        // makes that line wrap into three, the rest moves down by two lines; the model and the
        // heights do not change.
        int extra = 0;
        int bottom = shown.empty() ? 0 : shown.front().y;
        std::size_t i = 0;
        while (i < shown.size()) {
            const Shown& first = shown[i];
            const int top = first.y + extra;
            if (top >= area.bottom() + 1) break;
            bottom = top + height;
            if (isCaretLine(first.line)) {
                const auto layout = preeditLayout(first.line);
                const int lines = std::max(1, layout->lineCount());
                painter.fillRect(QRect(0, top, width, lines * height), base);
                bottom = top + lines * height;
                painter.save();
                painter.setClipRect(QRect(0, top, width, layout->lineCount() * height) & area);
                layout->draw(&painter, QPointF(kMargin, top));
                if (preeditCursorShown && q->hasFocus()) {
                    // The layout counts the preedit as part of the line, so the cursor's place is
                    // the caret's offset in the line plus the cursor's offset in the preedit.
                    const int at =
                        static_cast<int>(position - absolute(first.line, first.line.start)) +
                        preeditCursor;
                    layout->drawCursor(&painter, QPointF(kMargin, top), at, kCaretWidth);
                }
                painter.restore();
                extra += (std::max(1, layout->lineCount()) - 1) * height;
                ++i;
                continue;
            }
            // Lines above the area to repaint are passed over without being drawn, though they
            // still count for the heights.
            if (top + height > area.top()) {
                const ParagraphLayouts::Laid laid = layouts.laid(first.line);
                if (laid.layout) {
                    drawLine(painter, top, first.line, laid);
                } else {
                    painter.fillRect(QRect(0, top, width, height), base);
                }
            }
            ++i;
        }
        // Below the text's end.
        if (bottom < area.bottom() + 1) {
            painter.fillRect(QRect(0, bottom, width, area.bottom() + 1 - bottom), base);
        }
        trimImages();
        // Drawn over the finished lines and kept out of their images, so a blink does not make an
        // image stale. While composing, the cursor was already drawn with the preedit.
        if (!composing && caretShown && q->hasFocus()) {
            const QRect caret = caretRect(position);
            if (caret.intersects(area)) painter.fillRect(caret, palette.color(QPalette::Text));
        }
        if (dropPosition) {
            const QRect caret = caretRect(*dropPosition);
            painter.fillRect(caret, palette.color(QPalette::Text));
        }
    }

    // --- Mouse -------------------------------------------------------------------
    void extendTo(std::size_t pos) {
        switch (unit) {
            case Unit::Character:
                setCaret(anchor, pos);
                break;
            case Unit::Word: {
                const auto [start, end] = wordAt(pos);
                // With the word from 10 to 15 double-clicked, dragging back into one from 2 to 6
                // selects from 15 to 2, and dragging on into one from 20 to 25 selects from 10 to
                // 25. The anchor changes sides so that the first word stays selected.
                if (pos < unitStart) {
                    setCaret(unitEnd, start);
                } else {
                    setCaret(unitStart, std::max(end, unitEnd));
                }
                break;
            }
            case Unit::Line: {
                const std::size_t para = paraOf(pos);
                const std::size_t start = model.LineStart(para);
                const std::size_t end =
                    para + 1 < model.LineCount() ? model.LineStart(para + 1) : model.size();
                if (pos < unitStart) {
                    setCaret(unitEnd, start);
                } else {
                    setCaret(unitStart, std::max(end, unitEnd));
                }
                break;
            }
        }
    }

    // Takes the break along, so the caret lands at the start of the next paragraph; the last
    // paragraph has no break and ends with the text. The ends are kept for a drag that follows.
    void selectLineAt(std::size_t pos) {
        const std::size_t para = paraOf(pos);
        unitStart = model.LineStart(para);
        unitEnd = para + 1 < model.LineCount() ? model.LineStart(para + 1) : model.size();
        unit = Unit::Line;
        setCaret(unitStart, unitEnd);
    }

    void autoScroll() {
        const int viewHeight = q->viewport()->height();
        int dy = 0;
        if (lastMouse.y() < 0) {
            dy = lastMouse.y();
        } else if (lastMouse.y() >= viewHeight) {
            // The first row outside is viewHeight itself, hence the 1: without it the mouse on
            // that row would count as inside.
            dy = lastMouse.y() - viewHeight + 1;
        }
        if (dy == 0) {
            autoScrollTimer.stop();
            return;
        }
        // Faster the farther the mouse is past the edge.
        const int step = std::clamp(std::abs(dy), 1, 6 * lineHeight());
        scrollBy(dy < 0 ? -step : step);
        // Brought back to the edge row, so that the selection reaches the line the scroll has just
        // brought into view and not one farther out.
        const QPoint inside(lastMouse.x(), std::clamp(lastMouse.y(), 0, viewHeight - 1));
        extendTo(hitTest(inside));
    }

    void startDrag() {
        dragPending = false;
        const std::size_t start = selStart();
        const std::size_t end = selEnd();
        auto* drag = new QDrag(q);
        drag->setMimeData(q->createMimeData(start, end));
        droppedInside = false;
        const std::size_t sizeBefore = model.size();
        // Runs an event loop until the drop, and in it this view's own dropEvent() may edit the
        // text. The selection's ends were therefore read before it.
        const Qt::DropAction action = drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
        // The text is removed here only for a move that ended elsewhere and if its size is the
        // same as before the drag; after a change of size the old ends could point at other text.
        if (action == Qt::MoveAction && !droppedInside && model.size() == sizeBefore &&
            start < end) {
            // Moved to another program: the text goes from here.
            setCaret(start, end);
            removeRange(start, end, EditKind::Other);
        }
    }

    // --- Clipboard -----------------------------------------------------------------
    void insertFromClipboard(QClipboard::Mode mode) {
        const QMimeData* data = QGuiApplication::clipboard()->mimeData(mode);
        if (data == nullptr || !data->hasText()) return;
        const QString text = data->text();
        // Leaving here keeps the selection: an edit with an empty text would delete it.
        if (text.isEmpty()) return;
        edit(selStart(), selEnd() - selStart(), ToUnits(text), EditKind::Other);
        wantedX.reset();
        q->ensureCursorVisible();
    }

    void showMenu(QPoint globalPos) {
        auto* menu = new QMenu(q);
        // popup() returns while the menu is still open, so the menu cannot live on the stack; this
        // frees it once it closes.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        const auto add = [menu](const char* text, std::optional<QKeySequence::StandardKey> key,
                                const char* name, bool enabled, auto&& slot) {
            QAction* action = menu->addAction(MenuText(text, key));
            action->setObjectName(QLatin1String(name));
            action->setEnabled(enabled);
            // The menu is the context of the connection, so the lambda, which holds this Impl,
            // goes away with the menu.
            QObject::connect(action, &QAction::triggered, menu, slot);
            return action;
        };
        const bool canPaste = [] {
            const QMimeData* data = QGuiApplication::clipboard()->mimeData();
            return data != nullptr && data->hasText();
        }();
        add("&Undo", QKeySequence::Undo, "edit-undo", model.CanUndo(), [this] { q->undo(); });
        add("&Redo", QKeySequence::Redo, "edit-redo", model.CanRedo(), [this] { q->redo(); });
        menu->addSeparator();
        add("Cu&t", QKeySequence::Cut, "edit-cut", hasSelection(), [this] { q->cut(); });
        add("&Copy", QKeySequence::Copy, "edit-copy", hasSelection(), [this] { q->copy(); });
        add("&Paste", QKeySequence::Paste, "edit-paste", canPaste, [this] { q->paste(); });
        add("Delete", std::nullopt, "edit-delete", hasSelection(),
            [this] { q->deleteSelection(); });
        menu->addSeparator();
        add("Select All", QKeySequence::SelectAll, "select-all", !model.empty(),
            [this] { q->selectAll(); });
        menu->popup(globalPos);
    }

    // --- Keys ------------------------------------------------------------------
    bool claims(const QKeyEvent* event) const {
        if (HistoryKeyOf(event) != HistoryKey::None) return true;
        const QKeyCombination chord = event->keyCombination();
        if (chord == (Qt::ShiftModifier | Qt::Key_Delete) ||
            chord == (Qt::ShiftModifier | Qt::Key_Insert) ||
            chord == (Qt::ControlModifier | Qt::Key_Insert) ||
            chord == (Qt::ControlModifier | Qt::Key_Backspace) ||
            chord == (Qt::ControlModifier | Qt::Key_Delete)) {
            return true;
        }
        static constexpr QKeySequence::StandardKey kClaimed[] = {
            QKeySequence::Copy,
            QKeySequence::Paste,
            QKeySequence::Cut,
            QKeySequence::SelectAll,
            QKeySequence::DeleteStartOfWord,
            QKeySequence::DeleteEndOfWord,
        };
        for (const QKeySequence::StandardKey key : kClaimed) {
            if (event->matches(key)) return true;
        }
        for (const KeyMove& move : kKeyMoves) {
            if (event->matches(move.key)) return true;
        }
        // Enter and the arrows on the keypad carry this modifier, and would not count as plain
        // keys with it.
        const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
        if (modifiers == Qt::NoModifier || modifiers == Qt::ShiftModifier) {
            switch (event->key()) {
                case Qt::Key_Return:
                case Qt::Key_Enter:
                case Qt::Key_Delete:
                case Qt::Key_Backspace:
                case Qt::Key_Home:
                case Qt::Key_End:
                case Qt::Key_Left:
                case Qt::Key_Right:
                case Qt::Key_Up:
                case Qt::Key_Down:
                case Qt::Key_Tab:
                    return true;
                default:
                    break;
            }
        }
        return IsTypedText(event);
    }

    bool handleKey(QKeyEvent* event) {
        // Returns true once a key was used; with false keyPressEvent() passes it to the base
        // class. The order matters: chords are tried before plain keys, and typed text comes last,
        // so that a command is not typed as its letter.
        switch (HistoryKeyOf(event)) {
            case HistoryKey::Back:
                q->undo();
                return true;
            case HistoryKey::Forward:
                q->redo();
                return true;
            case HistoryKey::None:
                break;
        }
        const QKeyCombination chord = event->keyCombination();
        if (event->matches(QKeySequence::SelectAll)) {
            q->selectAll();
            return true;
        }
        if (event->matches(QKeySequence::Copy) || chord == (Qt::ControlModifier | Qt::Key_Insert)) {
            q->copy();
            return true;
        }
        if (event->matches(QKeySequence::Cut) || chord == (Qt::ShiftModifier | Qt::Key_Delete)) {
            q->cut();
            return true;
        }
        if (event->matches(QKeySequence::Paste) || chord == (Qt::ShiftModifier | Qt::Key_Insert)) {
            q->paste();
            return true;
        }
        for (const KeyMove& m : kKeyMoves) {
            if (event->matches(m.key)) {
                move(m.move, m.select);
                return true;
            }
        }
        if (event->matches(QKeySequence::DeleteStartOfWord) ||
            chord == (Qt::ControlModifier | Qt::Key_Backspace)) {
            // With a selection, the four deleting keys remove just that and do not look at the
            // word or character next to it. It is given as Other, so it does not join a run of
            // single deletions.
            if (hasSelection()) {
                removeRange(selStart(), selEnd(), EditKind::Other);
            } else {
                removeRange(previousWord(position), position, EditKind::Other);
            }
            return true;
        }
        if (event->matches(QKeySequence::DeleteEndOfWord) ||
            chord == (Qt::ControlModifier | Qt::Key_Delete)) {
            if (hasSelection()) {
                removeRange(selStart(), selEnd(), EditKind::Other);
            } else {
                removeRange(position, nextWord(position), EditKind::Other);
            }
            return true;
        }
        const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
        const bool plain = modifiers == Qt::NoModifier || modifiers == Qt::ShiftModifier;
        if (event->matches(QKeySequence::Backspace) ||
            (plain && event->key() == Qt::Key_Backspace)) {
            if (hasSelection()) {
                removeRange(selStart(), selEnd(), EditKind::Other);
            } else {
                // Takes one code point, while Delete below takes a whole character. For an e
                // followed by a combining accent, Backspace removes the accent and leaves the e;
                // Delete in front of them removes both.
                removeRange(previousCodePoint(position), position, EditKind::Deleting);
            }
            return true;
        }
        if (event->matches(QKeySequence::Delete) || (plain && event->key() == Qt::Key_Delete)) {
            if (hasSelection()) {
                removeRange(selStart(), selEnd(), EditKind::Other);
            } else {
                removeRange(position, nextCharacter(position), EditKind::Deleting);
            }
            return true;
        }
        if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
            // Put in as one edit, so that the break is whole and undo does not take back half of
            // it.
            type(u"\r\n");
            return true;
        }
        if (modifiers == Qt::NoModifier && event->key() == Qt::Key_Tab) {
            type(u"\t");
            return true;
        }
        if (IsTypedText(event)) {
            type(event->text());
            return true;
        }
        return false;
    }
};

// --- TextView --------------------------------------------------------------------

TextView::TextView(QWidget* parent)
    : QAbstractScrollArea(parent), d_(std::make_unique<Impl>(this)) {
    InstallTextViewAccessibility();
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    // Keeps Qt from joining several waiting key presses into one event, so that each is handled by
    // itself.
    setAttribute(Qt::WA_KeyCompression, false);
    setAttribute(Qt::WA_MacShowFocusRect);
    // Lines wrap at the viewport's width, so there is nothing to scroll sideways.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    viewport()->setBackgroundRole(QPalette::Base);
    // The lines paint the background they cover, and paint() the rest.
    viewport()->setAutoFillBackground(false);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->installEventFilter(
        new WheelFilter(this, [this](QWheelEvent* event) { return d_->wheel(event); }));
    // Font, direction and width decide how many lines a paragraph takes, so they are set before
    // the bar asks for the heights. The width is kept to at least 1 for a viewport narrower than
    // its margins.
    d_->layouts.setFont(font());
    d_->layouts.setDefaultDirection(layoutDirection());
    d_->layouts.setWidth(std::max(1, viewport()->width() - 2 * kMargin));
    d_->syncScrollBar();
}

TextView::~TextView() = default;

const textmodel::TextModel& TextView::model() const { return d_->model; }

QString TextView::text() const { return ToQString(d_->model.Text()); }

void TextView::setText(QStringView text) {
    textmodel::Units units(ToUnits(text));
    replaceText(std::move(units));
}

// The lambda refers to the parameter, which is fine because replaceWhole() calls it before
// returning. The buffer is moved on to the model, so the caller's is spent afterwards.
void TextView::replaceText(textmodel::Units&& text) {
    d_->replaceWhole([this, &text] { return d_->model.ReplaceAll(std::move(text)); });
}

// Hands over a share of the buffer instead of a copy. The units are const, so the other holders
// may keep reading theirs.
void TextView::replaceText(std::shared_ptr<const textmodel::Units> text) {
    d_->replaceWhole([this, &text] { return d_->model.ReplaceAll(std::move(text)); });
}

std::size_t TextView::cursorPosition() const { return d_->position; }
std::size_t TextView::anchorPosition() const { return d_->anchor; }
std::size_t TextView::selectionStart() const { return d_->selStart(); }
std::size_t TextView::selectionEnd() const { return d_->selEnd(); }
bool TextView::hasSelection() const { return d_->hasSelection(); }

QString TextView::selectedText() const { return d_->slice(d_->selStart(), d_->selEnd()); }

// Does not scroll: a caller who wants the caret seen has to call ensureCursorVisible() as well. A
// place past the end or inside a pair is corrected by setCaret().
void TextView::setCursorPosition(std::size_t position) {
    d_->wantedX.reset();
    d_->setCaret(position, position);
}

void TextView::setSelection(std::size_t anchor, std::size_t position) {
    d_->wantedX.reset();
    d_->setCaret(anchor, position);
}

void TextView::selectAll() {
    // Neither scrolls nor lays anything out: the caret goes to the end
    // wherever the view is.
    d_->setCaret(0, d_->model.size());
}

// Replaces the selection and leaves the view where it is, unlike paste(), which scrolls to the
// caret.
void TextView::insertText(QStringView text) {
    d_->edit(d_->selStart(), d_->selEnd() - d_->selStart(), ToUnits(text), EditKind::Other);
    d_->wantedX.reset();
}

// Does not go through edit(), which would drop the selection and put the caret behind the new
// text. Here both ends keep to the text they were at: with 10 to 14 selected, putting 5 units in
// place of those from 2 to 4 makes it 13 to 17. An end inside the replaced stretch goes behind the
// new text.
void TextView::replaceRange(std::size_t start, std::size_t end, QStringView text) {
    const std::size_t size = d_->model.size();
    start = std::min(start, size);
    end = std::clamp(end, start, size);
    const std::size_t oldAnchor = d_->anchor;
    const std::size_t oldPosition = d_->position;
    std::optional<QString> removedText;
    if (QAccessible::isActive()) removedText = d_->slice(start, end);
    const Change change =
        d_->model.Replace(start, end - start, ToUnits(text), EditKind::Other, d_->clock.elapsed());
    if (change.removed == 0 && change.inserted == 0) return;
    if (removedText && (change.position != start || change.removed != end - start)) {
        removedText.reset();
    }
    d_->followChange(change, removedText);
    d_->setCaret(Impl::shifted(oldAnchor, change, true), Impl::shifted(oldPosition, change, true));
    emit textChanged();
}

void TextView::deleteSelection() {
    if (!d_->hasSelection()) return;
    d_->edit(d_->selStart(), d_->selEnd() - d_->selStart(), {}, EditKind::Other);
}

void TextView::cut() {
    if (!d_->hasSelection()) return;
    // Before the deletion, which leaves no selection to copy from. The clipboard's data is a copy
    // or holds the old buffer, so it outlasts the text here.
    copy();
    deleteSelection();
    ensureCursorVisible();
}

void TextView::copy() {
    if (!d_->hasSelection()) return;
    QGuiApplication::clipboard()->setMimeData(createMimeData(d_->selStart(), d_->selEnd()));
}

void TextView::paste() { d_->insertFromClipboard(QClipboard::Clipboard); }

void TextView::undo() { d_->stepHistory(true); }
void TextView::redo() { d_->stepHistory(false); }

void TextView::copyAll() {
    selectAll();
    // An empty text leaves the clipboard as it was instead of emptying it.
    if (d_->model.empty()) return;
    QGuiApplication::clipboard()->setMimeData(createMimeData(0, d_->model.size()));
}

// The caller owns the result; the clipboard and QDrag take it over when it is set on them. The
// ends are brought into the text and into order, so a start past the end gives empty data.
QMimeData* TextView::createMimeData(std::size_t start, std::size_t end) const {
    const std::size_t size = d_->model.size();
    start = std::min(start, size);
    end = std::clamp(end, start, size);
    if (end - start <= kSmallCopy) {
        auto units = std::make_shared<const textmodel::Units>(d_->model.Substr(start, end - start));
        return new TextMimeData(std::move(units), 0, end - start);
    }
    // The whole text's buffer is shared along with the range, and so stays in memory for as long
    // as the clipboard holds this. A selection of up to 65,536 units is copied above so as not to
    // keep a big text alive.
    return new TextMimeData(d_->model.Snapshot(), start, end - start);
}

QRect TextView::characterRect(std::size_t position) {
    position = std::min(position, d_->model.size());
    const Line line = d_->lineOf(position);
    const ParagraphLayouts::Laid laid = d_->layouts.laid(line);
    const int top = ToInt(d_->viewportY(line));
    if (!laid.layout) return {kMargin, top, kCaretWidth, d_->lineHeight()};
    const std::size_t paraStart = d_->model.LineStart(line.para);
    const std::size_t offset = position - paraStart;
    const QTextLine textLine = laid.line();
    const qreal x1 = textLine.cursorToX(laid.toLayout(offset));
    qreal x2 = x1;
    // At the line's end there is no character to measure, and the width falls back to that of the
    // caret. The next place is held to the line's end, as it may be on the line below.
    if (offset < line.end) {
        const std::size_t next = std::min(d_->nextCharacter(position) - paraStart, line.end);
        x2 = textLine.cursorToX(laid.toLayout(next));
    }
    // In text running from right to left the character's end lies left of its start, hence the
    // smaller of the two here. Rounding outwards covers the whole character.
    const int left = kMargin + static_cast<int>(std::floor(std::min(x1, x2)));
    const int right = kMargin + static_cast<int>(std::ceil(std::max(x1, x2)));
    return {left, top, std::max(kCaretWidth, right - left), d_->lineHeight()};
}

std::size_t TextView::positionAt(QPoint viewportPoint) { return d_->hitTest(viewportPoint); }

// Either pointer may be null when just one end is wanted. For a wrapped line the end includes the
// space it wrapped at and is the start of the next line.
void TextView::visualLineBounds(std::size_t position, std::size_t* start, std::size_t* end) {
    position = std::min(position, d_->model.size());
    const Line line = d_->lineOf(position);
    const std::size_t paraStart = d_->model.LineStart(line.para);
    if (start != nullptr) *start = paraStart + line.start;
    if (end != nullptr) *end = paraStart + line.end;
}

void TextView::ensureCursorVisible() { d_->ensureVisible(d_->position); }

std::size_t TextView::historySteps() const { return d_->model.HistorySteps(); }
std::size_t TextView::historyUnits() const { return d_->model.HistoryUnits(); }

bool TextView::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::ShortcutOverride: {
            auto* key = static_cast<QKeyEvent*>(event);
            // Accepting the override makes Qt deliver the key here as a plain press instead of
            // running a window shortcut with the same chord.
            if (d_->claims(key)) {
                key->accept();
                return true;
            }
            break;
        }
        case QEvent::KeyPress: {
            // Tab is typed, not a move to the next widget.
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Tab && key->modifiers() == Qt::NoModifier) {
                keyPressEvent(key);
                return true;
            }
            break;
        }
        default:
            break;
    }
    return QAbstractScrollArea::event(event);
}

void TextView::paintEvent(QPaintEvent* event) { d_->paint(event); }

void TextView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    const qreal width = std::max(1, viewport()->width() - 2 * kMargin);
    // A change of height alone does not alter the wrapping, so the layouts are kept and the bar is
    // just set anew.
    if (width != d_->layouts.width()) {
        // What is on screen is laid out at once; the rest of the heights,
        // a pass over every paragraph, wait until the resizing stops.
        d_->layouts.setWidthEstimatingLater(width);
        d_->estimateTimer.start(kEstimateDelay, this);
    }
    d_->syncScrollBar();
    viewport()->update();
}

void TextView::scrollContentsBy(int, int dy) {
    // The bar was set to follow the view, so there is nothing to move.
    if (d_->syncing) return;
    // A step moves from what is on screen, whatever heights were corrected
    // since the bar last heard of them; a far jump goes where the bar says.
    QScrollBar* bar = verticalScrollBar();
    if (bar->value() == bar->maximum() && bar->maximum() > 0) {
        // The bar pulled to its end shows the text's end, however the
        // heights not yet laid out were estimated.
        d_->showEnd();
    } else if (std::abs(dy) <= 3 * std::max(1, viewport()->height())) {
        // Qt gives dy as the way the content moves, which is negative when the bar goes down,
        // while walk() counts the way the view moves.
        d_->walk(-dy);
    } else {
        d_->topFromY(bar->value());
    }
    d_->syncScrollBar();
    viewport()->update();
}

void TextView::keyPressEvent(QKeyEvent* event) {
    if (d_->handleKey(event)) {
        event->accept();
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

void TextView::mousePressEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    d_->lastMouse = point;
    if (event->button() == Qt::MiddleButton) {
        if (QGuiApplication::clipboard()->supportsSelection()) {
            const std::size_t at = d_->hitTest(point);
            // The selection is dropped first, so the text is put in at the pointer and not over
            // what was selected.
            d_->setCaret(at, at);
            d_->insertFromClipboard(QClipboard::Selection);
        }
        event->accept();
        return;
    }
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    const std::size_t at = d_->hitTest(point);
    d_->wantedX.reset();
    // The third press comes as an ordinary one, after the double click. It counts if it is in time
    // and near; otherwise it falls through to the cases below.
    if (d_->tripleClickTimer.isActive() &&
        (point - d_->tripleClickPoint).manhattanLength() < QApplication::startDragDistance()) {
        d_->tripleClickTimer.stop();
        d_->selectLineAt(at);
        d_->selecting = true;
        event->accept();
        return;
    }
    if (event->modifiers() & Qt::ShiftModifier) {
        d_->unit = Impl::Unit::Character;
        // The anchor stays and the selection is stretched to the click, by characters even if it
        // was made by words before.
        d_->setCaret(d_->anchor, at);
        d_->selecting = true;
        event->accept();
        return;
    }
    if (d_->hasSelection() && at >= d_->selStart() && at < d_->selEnd()) {
        // Maybe a drag of the selection; a click without one places the
        // caret on release.
        d_->dragPending = true;
        d_->pressPoint = point;
        event->accept();
        return;
    }
    d_->unit = Impl::Unit::Character;
    d_->setCaret(at, at);
    d_->selecting = true;
    event->accept();
}

void TextView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    d_->lastMouse = point;
    if (!(event->buttons() & Qt::LeftButton)) return;
    if (d_->dragPending) {
        // Small tremors of the hand are not a drag: the press waits until the mouse has gone the
        // distance the platform asks for.
        if ((point - d_->pressPoint).manhattanLength() >= QApplication::startDragDistance()) {
            d_->startDrag();
        }
        return;
    }
    if (!d_->selecting) return;
    const int viewHeight = viewport()->height();
    if (point.y() < 0 || point.y() >= viewHeight) {
        // Started only when it is not running: starting it anew at each move would put off its
        // next tick for as long as the mouse keeps moving.
        if (!d_->autoScrollTimer.isActive()) d_->autoScrollTimer.start(kAutoScrollInterval, this);
    } else {
        d_->autoScrollTimer.stop();
    }
    d_->extendTo(d_->hitTest(point));
    ensureCursorVisible();
}

void TextView::mouseReleaseEvent(QMouseEvent* event) {
    d_->autoScrollTimer.stop();
    if (event->button() == Qt::LeftButton) {
        // No drag came of it, so the click that was held back at the press is carried out now and
        // drops the selection.
        if (d_->dragPending) {
            d_->dragPending = false;
            const std::size_t at = d_->hitTest(event->position().toPoint());
            d_->setCaret(at, at);
        }
        d_->selecting = false;
    }
    event->accept();
}

void TextView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    const QPoint point = event->position().toPoint();
    const std::size_t at = d_->hitTest(point);
    const auto [start, end] = d_->wordAt(at);
    d_->unit = Impl::Unit::Word;
    d_->unitStart = start;
    d_->unitEnd = end;
    // A word has now been selected, and the moves that follow should extend it rather than start
    // dragging it.
    d_->dragPending = false;
    d_->selecting = true;
    d_->setCaret(start, end);
    d_->tripleClickPoint = point;
    d_->tripleClickTimer.start(QGuiApplication::styleHints()->mouseDoubleClickInterval(), this);
    event->accept();
}

void TextView::contextMenuEvent(QContextMenuEvent* event) {
    QPoint global = event->globalPos();
    // The menu key has no pointer to go by, so the menu opens just below the caret.
    if (event->reason() == QContextMenuEvent::Keyboard) {
        const QRect caret = d_->caretRect(d_->position);
        global = viewport()->mapToGlobal(caret.bottomLeft());
    }
    d_->showMenu(global);
    event->accept();
}

void TextView::focusInEvent(QFocusEvent* event) {
    d_->restartBlink();
    viewport()->update();
    QAbstractScrollArea::focusInEvent(event);
}

void TextView::focusOutEvent(QFocusEvent* event) {
    d_->blinkTimer.stop();
    // Hides the caret at once, whatever phase of the blink it was in; focusInEvent() shows it
    // again through restartBlink().
    d_->caretShown = false;
    viewport()->update();
    QAbstractScrollArea::focusOutEvent(event);
}

void TextView::inputMethodEvent(QInputMethodEvent* event) {
    // Read before the commit moves the caret and the window with it, because the Selection
    // attributes further down are counted from this start.
    const auto [windowStart, windowEnd] = d_->inputWindow();
    Q_UNUSED(windowEnd);
    const bool commits = !event->commitString().isEmpty() || event->replacementLength() > 0;
    if (commits) {
        std::size_t start = d_->selStart();
        std::size_t end = d_->selEnd();
        if (!d_->hasSelection() &&
            (event->replacementStart() != 0 || event->replacementLength() > 0)) {
            // The stretch to replace is given relative to the caret and often lies before it: at
            // 20, a start of -3 and a length of 3 replace the units from 17 to 20. It is worked
            // out signed, so a start before the text can be brought to 0. An existing selection is
            // replaced instead.
            const auto from = static_cast<std::int64_t>(d_->position) + event->replacementStart();
            start = d_->valid(static_cast<std::size_t>(std::max<std::int64_t>(0, from)));
            end = d_->valid(std::max(
                start, start + static_cast<std::size_t>(std::max(0, event->replacementLength()))));
        }
        d_->edit(start, end - start, ToUnits(event->commitString()),
                 start == end ? EditKind::Typing : EditKind::Other);
    }
    // Set after the commit, as one event may both commit a word and begin the next. An empty
    // string ends the composing, and paint() goes back to the ordinary line.
    d_->preedit = event->preeditString();
    d_->preeditAttributes = event->attributes();
    d_->preeditCursor = static_cast<int>(d_->preedit.size());
    d_->preeditCursorShown = true;
    for (const QInputMethodEvent::Attribute& a : event->attributes()) {
        if (a.type == QInputMethodEvent::Cursor) {
            d_->preeditCursor = a.start;
            // A length of 0 is how an input method asks for the cursor to be hidden while it
            // composes.
            d_->preeditCursorShown = a.length != 0;
        } else if (a.type == QInputMethodEvent::Selection && d_->preedit.isEmpty()) {
            // The length may be negative, which puts the caret before the anchor; each end is
            // therefore held at the window's start by itself.
            const std::size_t from = windowStart + static_cast<std::size_t>(std::max(0, a.start));
            const std::size_t to =
                windowStart + static_cast<std::size_t>(std::max(0, a.start + a.length));
            d_->setCaret(from, to);
        }
    }
    d_->wantedX.reset();
    d_->restartBlink();
    ensureCursorVisible();
    viewport()->update();
    updateMicroFocus();
    event->accept();
}

QVariant TextView::inputMethodQuery(Qt::InputMethodQuery query) const {
    Impl& d = *d_;
    // Rectangles are measured in the viewport, while Qt asks for them in the coordinates of the
    // whole widget, frame included.
    const QPoint offset = viewport()->pos();
    switch (query) {
        case Qt::ImEnabled:
            return true;
        case Qt::ImHints:
            return static_cast<int>(inputMethodHints() | Qt::ImhMultiLine);
        case Qt::ImFont:
            return font();
        case Qt::ImCursorRectangle: {
            QRect rect = d.inputCaretRect(d.position);
            // The caret's rectangle comes from the model's text, which lacks the preedit; the
            // width of the preedit up to its cursor is added so that the candidates open there.
            if (!d.preedit.isEmpty()) {
                const QFontMetrics metrics(font());
                rect.translate(metrics.horizontalAdvance(d.preedit.left(d.preeditCursor)), 0);
            }
            return rect.translated(offset);
        }
        case Qt::ImAnchorRectangle:
            return d.inputCaretRect(d.anchor).translated(offset);
        case Qt::ImCursorPosition:
        case Qt::ImAnchorPosition:
        case Qt::ImSurroundingText:
        case Qt::ImCurrentSelection:
        case Qt::ImTextBeforeCursor:
        case Qt::ImTextAfterCursor: {
            const auto [from, to] = d.inputWindow();
            // Input methods count from the start of the window. With the caret at 1000 in a long
            // paragraph the window starts at 488 and the caret is told as 512; an anchor at 0 lies
            // outside and is told as 0.
            const auto local = [from = from, to = to](std::size_t pos) {
                return static_cast<int>(std::clamp(pos, from, to) - from);
            };
            switch (query) {
                case Qt::ImCursorPosition:
                    return local(d.position);
                case Qt::ImAnchorPosition:
                    return local(d.anchor);
                case Qt::ImSurroundingText:
                    return d.slice(from, to);
                case Qt::ImCurrentSelection:
                    return d.slice(std::clamp(d.selStart(), from, to),
                                   std::clamp(d.selEnd(), from, to));
                case Qt::ImTextBeforeCursor:
                    return d.slice(from, d.position);
                default:
                    return d.slice(d.position, to);
            }
        }
        case Qt::ImMaximumTextLength:
            return QVariant();
        default:
            return QAbstractScrollArea::inputMethodQuery(query);
    }
}

void TextView::dragEnterEvent(QDragEnterEvent* event) {
    if (!event->mimeData()->hasText()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    d_->dropPosition = d_->hitTest(event->position().toPoint());
    viewport()->update();
}

void TextView::dragMoveEvent(QDragMoveEvent* event) {
    if (!event->mimeData()->hasText()) {
        event->ignore();
        return;
    }
    const QPoint point = event->position().toPoint();
    d_->dropPosition = d_->hitTest(point);
    // Near the edges the text scrolls, so that a drop can reach any place.
    const int height = viewport()->height();
    const int edge = d_->lineHeight();
    // Half a line for each move event while the pointer is within a line's height of the top or
    // bottom edge.
    if (point.y() < edge) {
        d_->scrollBy(-edge / 2);
    } else if (point.y() > height - edge) {
        d_->scrollBy(edge / 2);
    }
    const bool inside = event->source() == this || event->source() == viewport();
    if (inside && d_->hasSelection() && *d_->dropPosition > d_->selStart() &&
        *d_->dropPosition < d_->selEnd()) {
        event->ignore(QRect());  // not into itself
    } else {
        event->acceptProposedAction();
    }
    viewport()->update();
}

void TextView::dragLeaveEvent(QDragLeaveEvent* event) {
    d_->dropPosition.reset();
    viewport()->update();
    event->accept();
}

void TextView::dropEvent(QDropEvent* event) {
    d_->dropPosition.reset();
    const QMimeData* data = event->mimeData();
    if (data == nullptr || !data->hasText()) {
        event->ignore();
        return;
    }
    std::size_t at = d_->hitTest(event->position().toPoint());
    const bool inside = event->source() == this || event->source() == viewport();
    const std::size_t start = d_->selStart();
    const std::size_t end = d_->selEnd();
    if (inside && event->dropAction() == Qt::MoveAction && start < end) {
        // Set before the early return below as well: a drop onto the selection itself changes
        // nothing, and startDrag() must not take it for a move to another program.
        d_->droppedInside = true;
        event->acceptProposedAction();
        if (at >= start && at <= end) {
            viewport()->update();
            return;
        }
        // One edit over the stretch from the selection to the drop point, so
        // that one Ctrl+Z takes the move back.
        textmodel::Units moved;
        std::size_t from = 0;
        std::size_t to = 0;
        const textmodel::Units piece = d_->model.Substr(start, end - start);
        // With cd selected in "abcdef" and the drop at 0, the units from 0 to 4 become cdab, and
        // the caret goes to 2, behind the moved text. With the drop at 6, the units from 2 to 6
        // become efcd and the caret goes to 6.
        if (at < start) {
            from = at;
            to = end;
            moved = piece + d_->model.Substr(at, start - at);
        } else {
            from = start;
            to = at;
            moved = d_->model.Substr(end, at - end) + piece;
        }
        const Change change = d_->edit(from, to - from, moved, EditKind::Other);
        const std::size_t caret =
            at < start ? at + piece.size() : change.position + change.inserted;
        d_->setCaret(caret, caret);
        ensureCursorVisible();
        return;
    }
    const QString text = data->text();
    event->acceptProposedAction();
    if (inside) d_->droppedInside = true;
    // Puts the text in at the drop point and drops the selection without deleting it, for text
    // from elsewhere as well as for a copy within the view.
    d_->setCaret(at, at);
    d_->edit(at, 0, ToUnits(text), EditKind::Other);
    ensureCursorVisible();
    // A drag from another window leaves that one active, so the focus is fetched here for typing
    // to go on after the dropped text.
    activateWindow();
    setFocus(Qt::OtherFocusReason);
}

void TextView::timerEvent(QTimerEvent* event) {
    if (event->timerId() == d_->blinkTimer.timerId()) {
        d_->caretShown = !d_->caretShown;
        // Repaints just the caret, with a pixel to spare on both sides, so a blink does not redraw
        // the screen.
        viewport()->update(d_->caretRect(d_->position).adjusted(-1, 0, 1, 0));
    } else if (event->timerId() == d_->autoScrollTimer.timerId()) {
        d_->autoScroll();
    } else if (event->timerId() == d_->estimateTimer.timerId()) {
        // These timers repeat until stopped, and one pass over the estimates is enough for a
        // resize.
        d_->estimateTimer.stop();
        d_->layouts.refreshEstimates();
        d_->syncScrollBar();
        viewport()->update();
    } else if (event->timerId() == d_->tripleClickTimer.timerId()) {
        // The time for a third click is over, and the next press is an ordinary one.
        d_->tripleClickTimer.stop();
    } else {
        QAbstractScrollArea::timerEvent(event);
    }
}

void TextView::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    switch (event->type()) {
        case QEvent::FontChange:
            // A new font changes the line height and the wrapping, and with them the range of the
            // bar.
            d_->layouts.setFont(font());
            d_->syncScrollBar();
            viewport()->update();
            break;
        case QEvent::StyleChange:
            // The style may change how things are drawn without changing a line's layout or
            // colours, so the kept images cannot be told to be stale and are dropped.
            d_->forgetImages();
            d_->restartBlink();
            viewport()->update();
            break;
        case QEvent::LayoutDirectionChange:
            d_->layouts.setDefaultDirection(layoutDirection());
            d_->syncScrollBar();
            viewport()->update();
            break;
        case QEvent::PaletteChange:
            d_->forgetImages();
            viewport()->update();
            break;
        case QEvent::ActivationChange:
            // An active and an inactive window may use different highlight colours. Nothing is
            // dropped here: the colours kept with each image show which lines need drawing again.
            viewport()->update();
            break;
        default:
            break;
    }
}
