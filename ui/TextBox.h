#pragma once

#include <QPlainTextEdit>
#include <QString>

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
// unit it stands for, and read back as that unit.
class TextBox : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TextBox(QWidget* parent = nullptr);

    [[nodiscard]] QString text() const;

    // Replaces the whole text as one undoable step. The caret, the selection
    // and the scroll position stay where they were, as far as the new text
    // reaches. A text that reads back equal to the present one changes
    // nothing at all.
    void setText(const QString& text);

    // The text that text() returns after setText(text).
    [[nodiscard]] static QString Normalised(const QString& text);
};
