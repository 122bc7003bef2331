#pragma once

#include <QPlainTextEdit>
#include <QString>

#include <functional>
#include <memory>

// The multi-line text box. Its whole text, as the commands read and write it,
// is its lines joined by CR LF, with every other unit kept exactly: QTextEdit's
// own toPlainText() turns no-break spaces into spaces and U+2028 into line
// feeds, so it is never used for that.
//
// Setting a text drops every NUL and makes a line break of each CR LF pair,
// lone CR, lone LF and U+2029 (the document has no way to hold U+2029 as a
// character). A break at the very end stays only when it is a CR LF pair.
//
// QTextDocument also takes U+FDD0 and U+FDD1 for frame markers and would turn
// them into line breaks; they are stored as a stand-in unit tagged with the
// unit it stands for, and read back as that unit, whether set, pasted or
// dropped.
//
// History. Ctrl+Z takes back, and Ctrl+Shift+Z or Ctrl+Y redoes, typing as
// the document records it and each whole-text change (setText() and
// ReplaceText(), which the commands use) as one step; the context menu's Undo
// and Redo do the same. A whole-text change builds the document afresh, which
// is as fast as QPlainTextEdit::setPlainText() and lets go of all the old text
// the document kept for its own undo. So the typing since the previous
// whole-text change becomes one step of its own, and typing that had been
// taken back can no longer be redone. The history keeps its newest step
// however big, older ones only while the texts it holds for them, the one on
// screen not counted, come to at most kHistoryUnits, and never more than
// kHistorySteps steps: with a text of millions of units only the last change
// can be taken back, and the history never holds more than that one text.
// Taking back or redoing a step leaves the replaced text in the document;
// once that would pass a few million units, the step builds the document
// afresh as well, with the same loss of typing taken back.
class TextBox : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TextBox(QWidget* parent = nullptr);
    ~TextBox() override;
    TextBox(const TextBox&) = delete;
    TextBox& operator=(const TextBox&) = delete;

    // Kept from one call to the next while nobody edits, so reading a big
    // text twice costs nothing the second time.
    [[nodiscard]] QString text() const;

    // Replaces the whole text as one undoable step. The caret, the selection
    // and the scroll position stay where they were, as far as the new text
    // reaches. A text that reads back equal to the present one changes
    // nothing at all. The units are copied once, after the old document is
    // gone, so a caller may hand over a view of its own buffer.
    void setText(QStringView text);

    // Replaces the whole text with what make() returns for the present text,
    // like setText(). The old document is let go of before make() runs, so
    // that it and whatever make() builds are never held at once; the present
    // text is put back as it was when make() returns it unchanged or throws.
    // make() must not read the text box.
    void ReplaceText(const std::function<QString(const QString& present)>& make);

    // The text that text() returns after setText(text).
    [[nodiscard]] static QString Normalised(QStringView text);

    // The whole-text steps the history holds, and the UTF-16 units of the
    // texts it keeps for them, the text on screen not counted.
    [[nodiscard]] int historySteps() const;
    [[nodiscard]] qsizetype historyUnits() const;

    // What the history may hold besides its newest step, in UTF-16 units, and
    // the most steps it keeps: each costs a little whenever the document is
    // built afresh.
    static constexpr qsizetype kHistoryUnits = 4'000'000;
    static constexpr std::size_t kHistorySteps = 100;

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    struct History;
    class StepItem;
    struct View {
        int anchor;
        int position;
        int top;
        int left;
    };

    // Ctrl+Z (back) or Ctrl+Shift+Z, Ctrl+Y, and the context menu's entries.
    void StepThroughHistory(bool back);
    // Called by a history entry that the document takes back or redoes.
    void ApplyStep(std::size_t index, bool back);
    void Rebuild(const QString& text);
    void ClearDocument();
    void FillDocument(const QString& text);
    // The history's side of a whole-text change: the typing since the last
    // one becomes a step, then the change itself.
    void FoldTyping(const QString& present);
    void PushStep(const QString& present);
    void TrimHistory();
    [[nodiscard]] View CurrentView() const;
    void RestoreView(const View& view);
    [[nodiscard]] QString ReadDocument() const;

    std::shared_ptr<History> history_;
    // text() as last read or set, valid while the document's revision stays.
    mutable QString text_;
    mutable int textRevision_ = -1;
};
