#pragma once

#include <QAbstractScrollArea>
#include <QString>
#include <QStringView>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "textmodel/TextModel.h"

class QMimeData;

namespace textview {

// The window's multi-line text box: a word-wrapping, editable view of a
// textmodel::TextModel that lays out only what is on screen. Positions are
// unit offsets into the model's text (a line break is the two units CR LF).
class TextView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit TextView(QWidget* parent = nullptr);
    ~TextView() override;
    TextView(const TextView&) = delete;
    TextView& operator=(const TextView&) = delete;

    [[nodiscard]] const textmodel::TextModel& model() const;

    // The whole text in the box's form, copied out. Commands read model().Text()
    // instead, which copies nothing.
    [[nodiscard]] QString text() const;

    // Whole-text changes, each one undo step that keeps the replaced text by
    // move. The caret, the selection and the scroll position stay where they
    // were, as far as the new text reaches. A result equal to the present
    // text leaves everything untouched: no relayout and no history step.
    void setText(QStringView text);
    void replaceText(textmodel::Units&& text);
    void replaceText(std::shared_ptr<const textmodel::Units> text);
    // A whole-text change that is its own inverse (Reverse), made in place
    // when it can; its undo step keeps no copy of the text, and undo and redo
    // make the change again. Otherwise as above. `surelyChanges`, when given,
    // lets the history make room before a new text is made.
    void applyInvolution(textmodel::Involution change,
                         textmodel::SurelyChanges surelyChanges = nullptr);

    // Caret and selection. The anchor is where the selection started, the
    // position where the caret is; they are equal when nothing is selected.
    [[nodiscard]] std::size_t cursorPosition() const;
    [[nodiscard]] std::size_t anchorPosition() const;
    [[nodiscard]] std::size_t selectionStart() const;
    [[nodiscard]] std::size_t selectionEnd() const;
    [[nodiscard]] bool hasSelection() const;
    [[nodiscard]] QString selectedText() const;
    void setCursorPosition(std::size_t position);
    void setSelection(std::size_t anchor, std::size_t position);
    void selectAll();

    // Editing, as the keys and the context menu do it. insertText() replaces
    // the selection with a piece of text as one undo step.
    void insertText(QStringView text);
    // Replaces the units [start, end) as one undo step, wherever the caret
    // is; the caret and the selection move with the text around them. A
    // range never splits a line break or a surrogate pair: an empty one goes
    // before the pair, another takes it whole.
    void replaceRange(std::size_t start, std::size_t end, QStringView text);
    void deleteSelection();
    void cut();
    void copy();
    void paste();
    void undo();
    void redo();

    // The window's Copy: selects everything and puts the whole text on the
    // clipboard, exactly and without laying anything out. With an empty text
    // the clipboard keeps what it held.
    void copyAll();
    // Clipboard data for the units [start, end): a snapshot, turned into a
    // QString only when somebody asks for it.
    [[nodiscard]] QMimeData* createMimeData(std::size_t start, std::size_t end) const;

    // Geometry, in viewport coordinates; both may lay out a stretch of text.
    [[nodiscard]] QRect characterRect(std::size_t position);
    [[nodiscard]] std::size_t positionAt(QPoint viewportPoint);
    // The visual line (as laid out at the present width) around a position.
    void visualLineBounds(std::size_t position, std::size_t* start, std::size_t* end);
    void ensureCursorVisible();

    [[nodiscard]] std::size_t historySteps() const;
    [[nodiscard]] std::size_t historyUnits() const;
    // Units handed to QTextLayout so far, for benchmarks: what a step laid
    // out, set against what it shows.
    [[nodiscard]] std::uint64_t unitsLaidOut() const;
    // Forgets every undo and redo step, as a text newly opened has none.
    void clearHistory();
    // The units of text the undo history may keep besides its newest step
    // (by default textmodel::DefaultHistoryBudget(), from the machine's memory).
    void setHistoryBudget(std::size_t units);

signals:
    void textChanged();
    void cursorPositionChanged();
    void selectionChanged();

protected:
    // Each hands its event to the part of the view that owns it (TextViewImpl.h).
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    [[nodiscard]] QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

}  // namespace textview
