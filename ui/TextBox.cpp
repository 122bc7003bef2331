#include "TextBox.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>

#include <algorithm>

namespace {

constexpr char16_t kCR = u'\r';
constexpr char16_t kLF = u'\n';
constexpr char16_t kParagraphSeparator = u'\u2029';
constexpr char16_t kBeginningOfFrame = u'\uFDD0';
constexpr char16_t kEndOfFrame = u'\uFDD1';
// Another noncharacter, so it is drawn the same way as the units it stands
// for, and so nobody types it by chance next to one of them (typed text takes
// the tag of the unit before it; only the stand-in itself is read back).
constexpr char16_t kStandIn = u'\uFDD2';
constexpr int kStandsFor = QTextFormat::UserProperty + 1;

bool IsFrameMarker(char16_t c) { return c == kBeginningOfFrame || c == kEndOfFrame; }

void AppendFragment(QString& out, const QTextFragment& fragment) {
    const QVariant original = fragment.charFormat().property(kStandsFor);
    if (!original.isValid()) {
        out += fragment.text();
        return;
    }
    QString units = fragment.text();
    units.replace(QChar(kStandIn), QChar(static_cast<char16_t>(original.toInt())));
    out += units;
}

}  // namespace

TextBox::TextBox(QWidget* parent) : QPlainTextEdit(parent) {}

QString TextBox::text() const {
    const QTextDocument* doc = document();
    QString out;
    out.reserve(doc->characterCount() + doc->blockCount());
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        if (block != doc->begin()) out += u"\r\n";
        for (auto it = block.begin(); !it.atEnd(); ++it) AppendFragment(out, it.fragment());
    }
    return out;
}

QString TextBox::Normalised(const QString& text) {
    const bool plain = std::none_of(text.cbegin(), text.cend(), [](QChar c) {
        const char16_t u = c.unicode();
        return u == 0 || u == kCR || u == kLF || u == kParagraphSeparator;
    });
    if (plain) return text;

    QString out;
    out.reserve(text.size() + text.size() / 8);
    const qsizetype size = text.size();
    bool endsInLoneBreak = false;
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = text[i].unicode();
        if (c == 0) continue;  // dropped before anything else, so CR NUL LF is one pair
        endsInLoneBreak = false;
        if (c == kCR) {
            qsizetype next = i + 1;
            while (next < size && text[next].unicode() == 0) ++next;
            if (next < size && text[next].unicode() == kLF) {
                i = next;
            } else {
                endsInLoneBreak = true;
            }
            out += u"\r\n";
        } else if (c == kLF || c == kParagraphSeparator) {
            endsInLoneBreak = true;
            out += u"\r\n";
        } else {
            out += QChar(c);
        }
    }
    if (endsInLoneBreak) out.chop(2);
    return out;
}

void TextBox::setText(const QString& text) {
    const QString wanted = Normalised(text);
    if (wanted == this->text()) return;

    const QTextCursor before = textCursor();
    const int anchor = before.anchor();
    const int position = before.position();
    const int top = verticalScrollBar()->value();
    const int left = horizontalScrollBar()->value();

    // The document makes a block break of every LF; the frame markers go in
    // as tagged stand-ins, everything else as it is.
    const QTextCharFormat plainFormat;
    QTextCursor cursor(document());
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    cursor.removeSelectedText();
    const qsizetype size = wanted.size();
    qsizetype start = 0;
    QString run;
    for (qsizetype i = 0; i <= size; ++i) {
        const char16_t c = i < size ? wanted[i].unicode() : 0;
        if (i < size && !IsFrameMarker(c)) continue;
        run = wanted.mid(start, i - start);
        run.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        if (!run.isEmpty()) cursor.insertText(run, plainFormat);
        if (i < size) {
            QTextCharFormat tagged;
            tagged.setProperty(kStandsFor, int{c});
            cursor.insertText(QString(QChar(kStandIn)), tagged);
        }
        start = i + 1;
    }
    cursor.endEditBlock();

    const int last = document()->characterCount() - 1;
    QTextCursor after(document());
    after.setPosition(std::min(anchor, last));
    after.setPosition(std::min(position, last), QTextCursor::KeepAnchor);
    setTextCursor(after);
    verticalScrollBar()->setValue(top);
    horizontalScrollBar()->setValue(left);
}
