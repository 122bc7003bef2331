#pragma once

// The text view's private state, shared by the files that each do one of its
// jobs: TextViewCaret, TextViewEditing, TextViewScrolling, TextViewCommands,
// TextViewMouse, TextViewDragDrop, TextViewInputMethod and TextViewPaint.

#include <QBasicTimer>
#include <QClipboard>
#include <QElapsedTimer>
#include <QInputMethodEvent>
#include <QList>
#include <QPoint>
#include <QString>
#include <QStringView>
#include <QTextLayout>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "textview/edit/Boundaries.h"
#include "textview/edit/Commands.h"
#include "textview/layout/ParagraphLayouts.h"
#include "textview/layout/TextGeometry.h"
#include "textview/layout/ToInt.h"
#include "textview/view/LfText.h"
#include "textview/view/LinePainter.h"
#include "textview/view/TextView.h"

class QContextMenuEvent;
class QDragEnterEvent;
class QDragLeaveEvent;
class QDragMoveEvent;
class QDropEvent;
class QKeyEvent;
class QMouseEvent;
class QPaintEvent;
class QWheelEvent;

namespace textview {

inline QString ToQString(std::u16string_view units) {
    return QString(reinterpret_cast<const QChar*>(units.data()),
                   static_cast<qsizetype>(units.size()));
}

inline std::u16string_view ToUnits(QStringView text) {
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

// The lines as the view lays them out, for the commands that move by them.
class ShownLines final : public textedit::VisualLines {
public:
    ShownLines(const textmodel::TextModel& model, textlayout::ParagraphLayouts& layouts,
               textlayout::TextGeometry& viewport)
        : model_(model), layouts_(layouts), geometry_(viewport) {}

    std::optional<std::size_t> lineMove(std::size_t from, std::int64_t lines,
                                        std::optional<double>& goal) override {
        const std::optional<std::size_t> to = geometry_.lineMove(from, lines, goal);
        if (!to) return std::nullopt;
        return textedit::CaretStop(model_, *to);
    }
    std::size_t lineStart(std::size_t pos) override { return geometry_.visualLineStart(pos); }
    std::size_t lineEnd(std::size_t pos) override {
        return textedit::CaretStop(model_, geometry_.visualLineEnd(pos));
    }
    std::int64_t pageLines() override { return geometry_.visibleLines(); }
    bool rightToLeft(std::size_t pos) override {
        return layouts_.direction(model_.LineOf(pos)) == Qt::RightToLeft;
    }

private:
    const textmodel::TextModel& model_;
    textlayout::ParagraphLayouts& layouts_;
    textlayout::TextGeometry& geometry_;
};

struct TextView::Impl {
    using Line = textlayout::ParagraphLayouts::Line;
    using Selection = textmodel::Selection;

    // What a drag of the mouse selects by: after a double-click, whole
    // words; after a triple-click, whole paragraphs.
    enum class Granularity { Character, Word, Paragraph };

    explicit Impl(TextView* view);

    TextView* q;
    textmodel::TextModel model;
    textlayout::ParagraphLayouts layouts;
    textlayout::TextGeometry textGeometry;
    LinePainter painter;
    ShownLines lines;

    Selection selection;
    // Where Up and Down aim, kept while they repeat.
    std::optional<double> goal;
    bool syncing = false;

    QBasicTimer blinkTimer;
    bool caretShown = true;
    // Heights are estimated again for a new width once resizing stops.
    QBasicTimer estimateTimer;
    QBasicTimer autoScrollTimer;
    QPoint lastMouse;
    QBasicTimer tripleClickTimer;
    QPoint tripleClickPoint;
    bool selecting = false;
    Granularity granularity = Granularity::Character;
    std::size_t pickedStart = 0;
    std::size_t pickedEnd = 0;
    bool dragPending = false;
    QPoint pressPoint;
    bool droppedInside = false;
    std::optional<std::size_t> dropPosition;

    QString preedit;
    QList<QInputMethodEvent::Attribute> preeditAttributes;
    int preeditCursor = 0;
    bool preeditCursorShown = true;

    QElapsedTimer clock;
    // What a high-resolution wheel turned that did not make a whole pixel.
    qreal wheelRest = 0;

    // --- Positions -----------------------------------------------------------
    [[nodiscard]] int lineHeight() const { return layouts.lineHeight(); }
    [[nodiscard]] std::size_t stop(std::size_t pos) const {
        return textedit::CaretStop(model, pos);
    }
    [[nodiscard]] textedit::State state() const { return {model, selection, goal}; }
    // The viewport, told the widget's height as it is now.
    textlayout::TextGeometry& geometry();

    [[nodiscard]] QString slice(std::size_t start, std::size_t end) const {
        return ToQString(model.Substr(start, end - start));
    }
    // Positions and text as assistive technology is told them.
    [[nodiscard]] int offset(std::size_t pos) const {
        return textlayout::ToInt(ToLfOffset(model, pos));
    }
    [[nodiscard]] QString accessibleSlice(std::size_t start, std::size_t end) const {
        return LfSlice(model, start, end);
    }

    // --- Caret and selection (TextViewCaret.cpp) -----------------------------
    void setCaret(Selection wanted, bool typing = false);
    void updatePrimarySelection();
    void restartBlink();

    // --- Edits and history (TextViewEditing.cpp) -----------------------------
    // Everything derived from the text follows a change; the caret is the
    // caller's to place.
    void followChange(const textmodel::Change& change, const std::optional<QString>& removedText);
    // Makes a command's edit, if it has one, and puts the caret and the
    // selection where it says, whether or not the edit changed the text
    // (typing a selected "a" over itself still leaves the caret after it).
    void apply(textedit::Transaction done, bool reveal);
    // A whole-text change or step: the caret, the selection and the top stay
    // as far as the new text reaches.
    void afterWholeChange(const textmodel::Change& change, std::optional<QString> oldText);
    [[nodiscard]] std::optional<QString> textForAccessibility() const;
    void replaceWhole(const std::function<textmodel::Change()>& change);
    void stepHistory(bool back);

    // --- Scrolling (TextViewScrolling.cpp) -----------------------------------
    void installWheelScrolling();
    bool wheel(QWheelEvent* event);
    void scrollBy(std::int64_t dy);
    // The bar's range is the text's height as estimated; with the text's
    // end on screen, the bar ends where the view is.
    void syncScrollBar(bool endShown = false);
    // The scroll bar moved by `dy` pixels, by the user's hand.
    void followScrollBar(int dy);
    void ensureVisible(std::size_t pos);
    // A page up or down scrolls the view by a page too, keeping the caret
    // where it was on the screen when the text allows.
    void pageMove(textedit::Command command);
    // Where the first line below the top that the view does not show whole
    // starts; past the text when it shows every line below the top whole.
    std::size_t firstLineNotWhole();
    // A page starts with a whole line, as QPlainTextEdit's do: the line
    // partly shown at the top is shown whole, or, when it was seen whole
    // before the page down (`seen`), the line after it; the other way when
    // that would push the caret off the screen. A page that shows the text's
    // end keeps it at the bottom instead.
    void showTopLineWhole(bool seen);

    // --- Commands, keys, clipboard, menu (TextViewCommands.cpp) --------------
    void run(textedit::Command command);
    bool handleKey(const QKeyEvent* event);
    void insertFromClipboard(QClipboard::Mode mode);
    void contextMenu(QContextMenuEvent* event);
    void showMenu(QPoint globalPos);

    // --- Mouse (TextViewMouse.cpp) -------------------------------------------
    std::size_t hitTest(QPoint point);
    [[nodiscard]] textedit::Span paragraphAt(std::size_t pos) const;
    void extendTo(std::size_t pos);
    void selectParagraphAt(std::size_t pos);
    void autoScroll();
    void mousePress(QMouseEvent* event);
    void mouseMove(QMouseEvent* event);
    void mouseRelease(QMouseEvent* event);
    void mouseDoubleClick(QMouseEvent* event);

    // --- Drag and drop (TextViewDragDrop.cpp) --------------------------------
    void startDrag();
    void dragEnter(QDragEnterEvent* event);
    void dragMove(QDragMoveEvent* event);
    void dragLeave(QDragLeaveEvent* event);
    void drop(QDropEvent* event);

    // --- Input method (TextViewInputMethod.cpp) ------------------------------
    // The stretch of the caret's paragraph that input methods see.
    [[nodiscard]] std::pair<std::size_t, std::size_t> inputWindow() const;
    // The caret's line laid out again with the preedit text in it.
    std::unique_ptr<QTextLayout> preeditLayout(const Line& line);
    void inputMethod(QInputMethodEvent* event);
    // What the view answers itself; nothing for what its base class does.
    std::optional<QVariant> inputMethodQuery(Qt::InputMethodQuery query);

    // --- Painting (TextViewPaint.cpp) ----------------------------------------
    void paint(QPaintEvent* event);
};

}  // namespace textview
