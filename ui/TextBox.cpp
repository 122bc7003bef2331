#include "TextBox.h"

#include <QAbstractUndoItem>
#include <QAction>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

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

// A step taken back or redone in place leaves the text it replaces in the
// document, which never lets go of old text while it records its own undo.
// Past this much old text, the step is applied by building the document
// afresh instead.
constexpr qsizetype kStoreSlack = 4'000'000;

// glibc gives a block above its mmap threshold a mapping of its own, which
// goes back to the system the moment the block is freed; but it raises the
// threshold to the size of each such block freed, after which the buffers of
// a big text come from the heap, where those freed in the middle stay
// resident. How much the process then holds beyond its texts, by one or two
// of them, depended on the order of past events. With a fixed threshold every
// buffer of a big text has its mapping; the text box is what makes and drops
// such buffers, so the first one made fixes it for the process.
void KeepBigBuffersMapped() {
#if defined(__GLIBC__)
    static const bool fixed = mallopt(M_MMAP_THRESHOLD, 4 * 1024 * 1024) == 1;
    Q_UNUSED(fixed);
#endif
}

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

// Already what the text box gives back: no NUL, no U+2029, every CR directly
// followed by an LF and every LF directly preceded by a CR.
bool IsNormal(QStringView text) {
    const char16_t* units = text.utf16();
    const qsizetype size = text.size();
    if (size == 0) return true;
    if (units[0] == kLF || units[size - 1] == kCR) return false;
    // Each unit is judged with the one after it, without a branch, so that
    // the compiler makes vector compares of the loop; a CR and an LF are in
    // order exactly when each stands where the other says it must. Blocks let
    // a text that is not normal stop early.
    constexpr qsizetype kBlock = 4096;
    for (qsizetype start = 0; start + 1 < size; start += kBlock) {
        const qsizetype end = std::min(size - 1, start + kBlock);
        unsigned bad = 0;
        for (qsizetype i = start; i < end; ++i) {
            const char16_t c = units[i];
            bad |= unsigned{c == 0} | unsigned{c == kParagraphSeparator} |
                   (unsigned{c == kCR} ^ unsigned{units[i + 1] == kLF});
        }
        if (bad != 0) return false;
    }
    const char16_t last = units[size - 1];
    return last != 0 && last != kParagraphSeparator;
}

bool HasFrameMarker(QStringView text) {
    // No early way out, so that the loop becomes vector compares.
    const char16_t* units = text.utf16();
    const qsizetype size = text.size();
    unsigned found = 0;
    for (qsizetype i = 0; i < size; ++i) found |= unsigned{(units[i] & 0xFFFE) == kBeginningOfFrame};
    return found != 0;
}

// Inserts a text in the text box's form at the cursor, over its selection,
// as one edit; an empty text changes nothing. The document makes a block break of every CR LF by
// itself; the frame markers go in as tagged stand-ins, everything else as it
// is.
void InsertUnits(QTextCursor& cursor, const QString& text) {
    const QTextCharFormat plainFormat;
    if (!HasFrameMarker(text)) {
        if (!text.isEmpty()) cursor.insertText(text, plainFormat);
        return;
    }
    // One edit for the document however many pieces: otherwise each piece
    // would have its line laid out again, and a text with markers in every
    // line would take minutes.
    cursor.beginEditBlock();
    QTextCharFormat tagged[2];
    tagged[0].setProperty(kStandsFor, int{kBeginningOfFrame});
    tagged[1].setProperty(kStandsFor, int{kEndOfFrame});
    const QString standIn(1, QChar(kStandIn));
    const qsizetype size = text.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i <= size; ++i) {
        const char16_t c = i < size ? text[i].unicode() : 0;
        if (i < size && !IsFrameMarker(c)) continue;
        if (i > start) cursor.insertText(text.mid(start, i - start), plainFormat);
        if (i < size) cursor.insertText(standIn, tagged[c == kEndOfFrame ? 1 : 0]);
        start = i + 1;
    }
    cursor.endEditBlock();
}

enum class HistoryKey { None, Back, Forward };

HistoryKey HistoryKeyOf(const QKeyEvent* event) {
    if (event->matches(QKeySequence::Undo)) return HistoryKey::Back;
    // Both common redo chords, whatever the desktop's own key scheme says.
    const QKeyCombination chord = event->keyCombination();
    if (event->matches(QKeySequence::Redo) || chord == (Qt::ControlModifier | Qt::Key_Y) ||
        chord == (Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_Z)) {
        return HistoryKey::Forward;
    }
    return HistoryKey::None;
}

}  // namespace

// The whole-text steps, and what the text box needs to keep them in step with
// the document's own undo stack, which holds one entry for each of them.
struct TextBox::History {
    struct Step {
        QString before;
        QString after;
    };

    TextBox* box = nullptr;
    std::vector<Step> steps;  // oldest first
    std::size_t applied = 0;  // steps[0, applied) are in effect
    // The text as the last whole-text change or step left it: what typing
    // since then started from.
    QString base;
    // Units the document has taken in since it was last built; all but the
    // text on screen is old text kept for its undo.
    qsizetype storeUnits = 0;

    bool rebuilding = false;          // the document drops its entries: keep the steps
    bool muted = false;               // entries move on the document's stack without acting
    bool deferLarge = false;          // a key or menu entry is stepping: it can rebuild
    bool stepped = false;             // an entry of ours acted since the flag was cleared
    std::optional<QString> deferred;  // the text to rebuild with, when deferred

    // The units of the texts kept for one step. A step's after is the next
    // step's before, or the text on screen, as long as nobody typed in
    // between; a text shared so counts once, the text on screen not at all.
    [[nodiscard]] qsizetype Held(std::size_t index, const QString& onScreen) const {
        const QString& next = index + 1 < steps.size() ? steps[index + 1].before : onScreen;
        const QString& after = steps[index].after;
        const bool shared = after.isNull() || after.constData() == next.constData();
        return steps[index].before.size() + (shared ? 0 : after.size());
    }

    // The document drops entries that nothing can reach any more: those that
    // could be redone when something new is done, all of them when cleared.
    void Forget(std::size_t index) {
        if (rebuilding) return;
        if (index < steps.size()) steps.resize(index);
        applied = std::min(applied, index);
    }
};

class TextBox::StepItem final : public QAbstractUndoItem {
public:
    StepItem(std::weak_ptr<History> history, std::size_t index)
        : history_(std::move(history)), index_(index) {}
    ~StepItem() override {
        if (const auto history = history_.lock()) history->Forget(index_);
    }
    StepItem(const StepItem&) = delete;
    StepItem& operator=(const StepItem&) = delete;

    void undo() override { Apply(true); }
    void redo() override { Apply(false); }

private:
    void Apply(bool back) {
        const auto history = history_.lock();
        if (history && !history->muted) history->box->ApplyStep(index_, back);
    }

    std::weak_ptr<History> history_;
    std::size_t index_;
};

TextBox::TextBox(QWidget* parent) : QPlainTextEdit(parent), history_(std::make_shared<History>()) {
    KeepBigBuffersMapped();
    history_->box = this;
    connect(document(), &QTextDocument::contentsChange, this,
            [this](int, int, int added) { history_->storeUnits += added; });
}

TextBox::~TextBox() {
    // The document outlives this part of the object; its entries must find
    // nothing to call back into.
    disconnect(document(), nullptr, this, nullptr);
    history_.reset();
}

QString TextBox::text() const {
    const int revision = document()->revision();
    if (revision != textRevision_) {
        text_ = ReadDocument();
        textRevision_ = revision;
    }
    return text_;
}

QString TextBox::ReadDocument() const {
    // The document's raw text holds every unit as stored, with U+2029 between
    // blocks; only the stand-ins need their fragments' formats.
    const QString raw = document()->toRawText();
    if (raw.contains(QChar(kStandIn))) {
        const QTextDocument* doc = document();
        QString out;
        out.reserve(raw.size() + doc->blockCount());
        for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
            if (block != doc->begin()) out += u"\r\n";
            for (auto it = block.begin(); !it.atEnd(); ++it) AppendFragment(out, it.fragment());
        }
        return out;
    }
    const qsizetype breaks = raw.count(QChar(kParagraphSeparator));
    if (breaks == 0) return raw;
    QString out(raw.size() + breaks, Qt::Uninitialized);
    QChar* write = out.data();
    for (const QChar c : raw) {
        if (c.unicode() == kParagraphSeparator) {
            *write++ = QChar(kCR);
            *write++ = QChar(kLF);
        } else {
            *write++ = c;
        }
    }
    return out;
}

QString TextBox::Normalised(QStringView text) {
    if (IsNormal(text)) return text.toString();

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

void TextBox::setText(QStringView text) {
    // Most texts are already in the text box's form and are only looked at
    // until the old document is gone.
    QString normalised;
    if (!IsNormal(text)) {
        normalised = Normalised(text);
        text = normalised;
    }
    const QString present = this->text();
    if (text == present) return;

    const View view = CurrentView();
    FoldTyping(present);
    PushStep(present);
    ClearDocument();
    history_->steps.back().after = normalised.isNull() ? text.toString() : std::move(normalised);
    FillDocument(history_->steps.back().after);
    RestoreView(view);
}

void TextBox::ReplaceText(const std::function<QString(const QString& present)>& make) {
    const QString present = this->text();
    const View view = CurrentView();
    // The document's own record of the typing goes with it.
    FoldTyping(present);
    ClearDocument();
    QString wanted;
    try {
        wanted = make(present);
    } catch (...) {
        Rebuild(present);
        RestoreView(view);
        throw;
    }
    if (!IsNormal(wanted)) wanted = Normalised(wanted);
    if (wanted == present) {
        Rebuild(present);
    } else {
        PushStep(present);
        history_->steps.back().after = std::move(wanted);
        FillDocument(history_->steps.back().after);
    }
    RestoreView(view);
}

void TextBox::FoldTyping(const QString& present) {
    History& history = *history_;
    if (present == history.base) return;
    history.steps.resize(history.applied);
    history.steps.push_back({history.base, present});
    history.applied = history.steps.size();
}

void TextBox::PushStep(const QString& present) {
    History& history = *history_;
    history.steps.resize(history.applied);          // nothing taken back can be redone after this
    history.steps.push_back({present, QString()});  // its after is the text on screen
    history.applied = history.steps.size();
    TrimHistory();
}

int TextBox::historySteps() const { return static_cast<int>(history_->steps.size()); }

qsizetype TextBox::historyUnits() const {
    qsizetype units = 0;
    for (std::size_t i = 0; i < history_->steps.size(); ++i) units += history_->Held(i, text_);
    return units;
}

void TextBox::TrimHistory() {
    std::vector<History::Step>& steps = history_->steps;
    // The newest step stays whatever it holds; older ones while they fit.
    std::size_t keep = 0;
    qsizetype held = 0;
    for (std::size_t i = steps.size(); i-- > 0 && keep < kHistorySteps;) {
        const qsizetype units = history_->Held(i, steps.back().after);
        if (keep > 0 && held + units > kHistoryUnits) break;
        held += units;
        ++keep;
    }
    steps.erase(steps.begin(), steps.end() - static_cast<std::ptrdiff_t>(keep));
    history_->applied = steps.size();
}

void TextBox::Rebuild(const QString& text) {
    ClearDocument();
    FillDocument(text);
}

void TextBox::ClearDocument() {
    // Cleared while undo is still on, so that the old text is let go of at
    // once rather than first compacted. The document drops its entries for
    // the steps, which stay.
    history_->rebuilding = true;
    document()->clear();
}

void TextBox::FillDocument(const QString& text) {
    History& history = *history_;
    QTextDocument* doc = document();
    history.rebuilding = true;
    doc->setUndoRedoEnabled(false);
    QTextCursor cursor(doc);
    InsertUnits(cursor, text);
    doc->setUndoRedoEnabled(true);
    // The document's undo stack gets an entry for every step, and those that
    // were taken back move over to its redo side.
    for (std::size_t i = 0; i < history.steps.size(); ++i) {
        doc->appendUndoItem(new StepItem(history_, i));
    }
    history.muted = true;
    for (std::size_t i = history.steps.size(); i > history.applied; --i) doc->undo();
    history.muted = false;
    history.rebuilding = false;

    history.storeUnits = text.size();
    history.base = text;
    text_ = text;
    textRevision_ = doc->revision();
}

void TextBox::ApplyStep(std::size_t index, bool back) {
    History& history = *history_;
    if (index >= history.steps.size()) return;
    const QString target = back ? history.steps[index].before : history.steps[index].after;
    history.applied = back ? index : index + 1;
    history.stepped = true;
    if (history.deferLarge && history.storeUnits > kStoreSlack) {
        history.deferred = target;
        return;
    }
    // Inside the document's own undo, which records nothing of this.
    QTextCursor cursor(document());
    cursor.select(QTextCursor::Document);
    cursor.removeSelectedText();
    InsertUnits(cursor, target);
    history.base = target;
    text_ = target;
    textRevision_ = document()->revision();
}

void TextBox::StepThroughHistory(bool back) {
    History& history = *history_;
    const View view = CurrentView();
    history.stepped = false;
    history.deferred.reset();
    history.deferLarge = true;
    if (back) {
        undo();
    } else {
        redo();
    }
    history.deferLarge = false;
    if (!history.stepped) return;  // typing, which the document took back itself
    if (history.deferred) Rebuild(*std::exchange(history.deferred, std::nullopt));
    // A whole-text step keeps the view, like the change it takes back.
    RestoreView(view);
}

bool TextBox::event(QEvent* event) {
    // Claimed before any shortcut of the window could take them.
    if (event->type() == QEvent::ShortcutOverride && !isReadOnly() &&
        HistoryKeyOf(static_cast<QKeyEvent*>(event)) != HistoryKey::None) {
        event->accept();
        return true;
    }
    return QPlainTextEdit::event(event);
}

void TextBox::keyPressEvent(QKeyEvent* event) {
    const HistoryKey key = isReadOnly() ? HistoryKey::None : HistoryKeyOf(event);
    if (key == HistoryKey::None) {
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    event->accept();
    StepThroughHistory(key == HistoryKey::Back);
}

void TextBox::insertFromMimeData(const QMimeData* source) {
    // The document's own paste and drop would make line breaks of U+FDD0 and
    // U+FDD1; everything else goes in just as it would there.
    if (source == nullptr || !source->hasText()) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    QTextCursor cursor = textCursor();
    InsertUnits(cursor, source->text());
    setTextCursor(cursor);
    ensureCursorVisible();
}

void TextBox::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = createStandardContextMenu(event->pos());
    for (QAction* action : menu->actions()) {
        const QString name = action->objectName();
        if (name != u"edit-undo" && name != u"edit-redo") continue;
        const bool back = name == u"edit-undo";
        disconnect(action, &QAction::triggered, nullptr, nullptr);
        connect(action, &QAction::triggered, this, [this, back] { StepThroughHistory(back); });
    }
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

TextBox::View TextBox::CurrentView() const {
    const QTextCursor caret = textCursor();
    return {caret.anchor(), caret.position(), verticalScrollBar()->value(),
            horizontalScrollBar()->value()};
}

void TextBox::RestoreView(const View& view) {
    const int last = document()->characterCount() - 1;
    QTextCursor caret(document());
    caret.setPosition(std::min(view.anchor, last));
    caret.setPosition(std::min(view.position, last), QTextCursor::KeepAnchor);
    setTextCursor(caret);
    verticalScrollBar()->setValue(view.top);
    horizontalScrollBar()->setValue(view.left);
}
