#include "textview/view/TextView.h"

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
#include <QTimerEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "textview/edit/Boundaries.h"
#include "textview/edit/Commands.h"
#include "textview/layout/ParagraphLayouts.h"
#include "textview/layout/TextGeometry.h"
#include "textview/layout/ToInt.h"
#include "textview/view/KeyInput.h"
#include "textview/view/LfText.h"
#include "textview/view/LinePainter.h"
#include "textview/view/TextMimeData.h"
#include "textview/view/TextViewAccessible.h"

namespace textview {

namespace {

using textedit::Command;
using textedit::Transaction;
using textmodel::Change;
using textmodel::EditKind;
using textmodel::Selection;
using Line = textlayout::ParagraphLayouts::Line;

constexpr int kMargin = textlayout::TextGeometry::kMargin;
constexpr int kCaretWidth = textlayout::TextGeometry::kCaretWidth;
// Text given to input methods around the caret: never a whole paragraph,
// which may be millions of units long.
constexpr std::size_t kInputWindow = 512;
// Selections up to this size are copied for the clipboard; bigger ones
// share the text's buffer (which the model copies, if it must, when the text
// is next edited).
constexpr std::size_t kSmallCopy = std::size_t{1} << 16;
constexpr int kAutoScrollInterval = 50;
constexpr int kEstimateDelay = 200;

QString ToQString(std::u16string_view units) {
    return QString(reinterpret_cast<const QChar*>(units.data()),
                   static_cast<qsizetype>(units.size()));
}

std::u16string_view ToUnits(QStringView text) {
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

using textlayout::ToInt;

// The context menu's entries, named and worded as Qt's own text boxes name
// and word them (and translated with Qt's translations when loaded).
QString MenuText(const char* text, std::optional<QKeySequence::StandardKey> key) {
    QString label = QCoreApplication::translate("QWidgetTextControl", text);
    if (!key || QCoreApplication::testAttribute(Qt::AA_DontShowShortcutsInContextMenus) ||
        !QGuiApplication::styleHints()->showShortcutsInContextMenus()) {
        return label;
    }
    const QString shortcut = QKeySequence(*key).toString(QKeySequence::NativeText);
    if (!shortcut.isEmpty()) label += u'\t' + shortcut;
    return label;
}

// Wheels and touchpads scroll the view by pixels (touchpads give them), not
// by the scroll bar's steps. The viewport's events reach here first.
class WheelFilter final : public QObject {
public:
    WheelFilter(QObject* parent, std::function<bool(QWheelEvent*)> handle)
        : QObject(parent), handle_(std::move(handle)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Wheel) return handle_(static_cast<QWheelEvent*>(event));
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<bool(QWheelEvent*)> handle_;
};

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

// What the accessibility interface asks of a view, through its public face.
class AccessibleView final : public AccessibleText {
public:
    explicit AccessibleView(TextView* view) : view_(view) {}

    const textmodel::TextModel& model() const override { return view_->model(); }
    Selection selection() const override {
        return {view_->anchorPosition(), view_->cursorPosition()};
    }
    void select(Selection selection) override {
        view_->setSelection(selection.anchor, selection.position);
        view_->ensureCursorVisible();
    }
    void replaceRange(std::size_t start, std::size_t end, QStringView text) override {
        view_->replaceRange(start, end, text);
    }
    void setText(QStringView text) override { view_->setText(text); }
    QRect characterRect(std::size_t pos) override { return view_->characterRect(pos); }
    std::size_t positionAt(QPoint point) override { return view_->positionAt(point); }
    textedit::Span visualLine(std::size_t pos) override {
        textedit::Span span;
        view_->visualLineBounds(pos, &span.start, &span.end);
        return span;
    }
    QWidget* viewport() const override { return view_->viewport(); }
    bool scrollBy(int dy) override {
        QScrollBar* bar = view_->verticalScrollBar();
        const int before = bar->value();
        bar->setValue(before + dy);
        return bar->value() != before;
    }

private:
    TextView* view_;
};

QAccessibleInterface* AccessibleFactory(const QString& className, QObject* object) {
    if (className != QLatin1String(TextView::staticMetaObject.className())) return nullptr;
    auto* view = qobject_cast<TextView*>(object);
    if (view == nullptr) return nullptr;
    return MakeTextViewAccessible(view, std::make_unique<AccessibleView>(view));
}

void InstallAccessibility() {
    static const bool installed = [] {
        QAccessible::installFactory(AccessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

}  // namespace

struct TextView::Impl {
    // What a drag of the mouse selects by: after a double-click, whole
    // words; after a triple-click, whole paragraphs.
    enum class Granularity { Character, Word, Paragraph };

    explicit Impl(TextView* view)
        : q(view),
          layouts(model),
          textGeometry(model, layouts),
          painter(model),
          lines(model, layouts, textGeometry) {
        layouts.setCharacterStart([](const textmodel::TextModel& text, std::size_t pos) {
            return textedit::ClusterAt(text, pos).start;
        });
        clock.start();
    }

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

    bool wheel(QWheelEvent* event) {
        // Ctrl and Shift keep their meaning from the scroll area (none
        // here) rather than scroll.
        if (event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier)) return false;
        qreal dy = 0;
        if (!event->pixelDelta().isNull()) {
            dy = -event->pixelDelta().y();
        } else {
            const qreal count = event->angleDelta().y() / 120.0 * QApplication::wheelScrollLines();
            dy = -count * lineHeight();
        }
        dy += wheelRest;
        const auto whole = static_cast<std::int64_t>(dy);
        wheelRest = dy - static_cast<qreal>(whole);
        scrollBy(whole);
        event->accept();
        return true;
    }

    // --- Positions -----------------------------------------------------------
    [[nodiscard]] int lineHeight() const { return layouts.lineHeight(); }
    [[nodiscard]] std::size_t stop(std::size_t pos) const {
        return textedit::CaretStop(model, pos);
    }
    [[nodiscard]] textedit::State state() const { return {model, selection, goal}; }
    // The viewport, told the widget's height as it is now.
    textlayout::TextGeometry& geometry() {
        textGeometry.setHeight(q->viewport()->height());
        return textGeometry;
    }

    [[nodiscard]] QString slice(std::size_t start, std::size_t end) const {
        return ToQString(model.Substr(start, end - start));
    }
    // Positions and text as assistive technology is told them.
    [[nodiscard]] int offset(std::size_t pos) const { return ToInt(ToLfOffset(model, pos)); }
    [[nodiscard]] QString accessibleSlice(std::size_t start, std::size_t end) const {
        return LfSlice(model, start, end);
    }

    // --- Scrolling -----------------------------------------------------------
    void scrollBy(std::int64_t dy) {
        if (dy == 0) return;
        geometry().scrollBy(dy);
        syncScrollBar();
        q->viewport()->update();
    }

    // The bar's range is the text's height as estimated; with the text's
    // end on screen, the bar ends where the view is.
    void syncScrollBar(bool endShown = false) {
        const int viewHeight = q->viewport()->height();
        const std::int64_t total = geometry().contentHeight();
        const std::int64_t y = geometry().scrollY();
        const std::int64_t maximum =
            endShown ? y : std::max({std::int64_t{0}, total - viewHeight, y});
        QScrollBar* bar = q->verticalScrollBar();
        syncing = true;
        bar->setRange(0, ToInt(std::max<std::int64_t>(0, maximum)));
        bar->setPageStep(std::max(1, viewHeight));
        bar->setSingleStep(lineHeight());
        bar->setValue(ToInt(std::max<std::int64_t>(0, y)));
        syncing = false;
    }

    void ensureVisible(std::size_t pos) {
        geometry().reveal(pos);
        syncScrollBar();
        q->viewport()->update();
    }

    // --- Caret, selection and what they tell ---------------------------------
    void setCaret(Selection wanted, bool typing = false) {
        wanted = {stop(wanted.anchor), stop(wanted.position)};
        const Selection old = selection;
        const bool moved = wanted.position != old.position;
        selection = wanted;
        const bool selectionChanged =
            (!old.empty() || !selection.empty()) &&
            (old.start() != selection.start() || old.end() != selection.end());
        if (!typing) model.BreakTypingGroup();
        restartBlink();
        q->viewport()->update();
        // The caret first, as Qt's own text boxes tell it: a screen reader
        // reads what the caret moved over by the selection it then hears of.
        if (moved && QAccessible::isActive()) {
            QAccessibleTextCursorEvent event(q, offset(selection.position));
            QAccessible::updateAccessibility(&event);
        }
        if (selectionChanged) {
            updatePrimarySelection();
            if (QAccessible::isActive()) {
                QAccessibleTextSelectionEvent event(q, offset(selection.start()),
                                                    offset(selection.end()));
                event.setCursorPosition(offset(selection.position));
                QAccessible::updateAccessibility(&event);
            }
        }
        if (moved || selectionChanged) {
            if (q->hasFocus()) q->updateMicroFocus();
        }
        if (moved) emit q->cursorPositionChanged();
        if (selectionChanged) emit q->selectionChanged();
    }

    void updatePrimarySelection() {
        QClipboard* clipboard = QGuiApplication::clipboard();
        if (selection.empty() || !clipboard->supportsSelection()) return;
        clipboard->setMimeData(q->createMimeData(selection.start(), selection.end()),
                               QClipboard::Selection);
    }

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
    // Everything derived from the text follows a change; the caret is the
    // caller's to place.
    void followChange(const Change& change, const std::optional<QString>& removedText) {
        layouts.applyChange(change);
        geometry().follow(change);
        if (QAccessible::isActive()) {
            if (change.whole) {
                QAccessibleTextUpdateEvent event(q, 0, removedText.value_or(QString()),
                                                 WithLfLineBreaks(model.Text()));
                QAccessible::updateAccessibility(&event);
            } else {
                // The text before the change is the same before and after
                // it, and so is the change's offset.
                const int at = offset(change.position);
                const QString inserted =
                    accessibleSlice(change.position, change.position + change.inserted);
                const QString removed = removedText.value_or(QString());
                if (change.removed > 0 && change.inserted > 0) {
                    QAccessibleTextUpdateEvent event(q, at, removed, inserted);
                    QAccessible::updateAccessibility(&event);
                } else if (change.removed > 0) {
                    QAccessibleTextRemoveEvent event(q, at, removed);
                    QAccessible::updateAccessibility(&event);
                } else {
                    QAccessibleTextInsertEvent event(q, at, inserted);
                    QAccessible::updateAccessibility(&event);
                }
            }
        }
        syncScrollBar();
        q->viewport()->update();
    }

    // Makes a command's edit, if it has one, and puts the caret and the
    // selection where it says, whether or not the edit changed the text
    // (typing a selected "a" over itself still leaves the caret after it).
    void apply(Transaction done, bool reveal) {
        Selection after = done.selection;
        bool typing = false;
        bool changed = false;
        if (done.edit) {
            textedit::Edit& e = *done.edit;
            const std::size_t count = e.end - e.start;
            const std::size_t inserted = e.text.size();
            typing = e.kind != EditKind::Other;
            std::optional<QString> removedText;
            if (QAccessible::isActive()) removedText = accessibleSlice(e.start, e.end);
            const Change change =
                model.ReplaceTakingOver(e.start, count, std::move(e.text), e.kind, clock.elapsed());
            changed = change.removed != 0 || change.inserted != 0;
            if (changed) {
                const bool asAsked = change.position == e.start && change.removed == count &&
                                     change.inserted == inserted;
                // The model took a whole line break the range split: say
                // nothing wrong, and put the caret after what went in.
                if (!asAsked) {
                    removedText.reset();
                    after = Selection::Caret(change.position + change.inserted);
                }
                followChange(change, removedText);
            }
        }
        setCaret(after, typing);
        goal = done.goal;
        if (changed) emit q->textChanged();
        if (reveal) q->ensureCursorVisible();
    }

    // A whole-text change or step: the caret, the selection and the top stay
    // as far as the new text reaches.
    void afterWholeChange(const Change& change, std::optional<QString> oldText) {
        followChange(change, oldText);
        const Selection old = selection;
        selection = {stop(selection.anchor), stop(selection.position)};
        const bool moved = selection.position != old.position;
        const bool selectionMoved = selection.anchor != old.anchor || moved;
        syncScrollBar();
        emit q->textChanged();
        if (moved) {
            if (QAccessible::isActive()) {
                QAccessibleTextCursorEvent event(q, offset(selection.position));
                QAccessible::updateAccessibility(&event);
            }
            emit q->cursorPositionChanged();
        }
        if (selectionMoved) emit q->selectionChanged();
        if (q->hasFocus()) q->updateMicroFocus();
    }

    std::optional<QString> textForAccessibility() const {
        if (!QAccessible::isActive()) return std::nullopt;
        return WithLfLineBreaks(model.Text());
    }

    void replaceWhole(const std::function<Change()>& change) {
        std::optional<QString> oldText = textForAccessibility();
        const Change done = change();
        if (done.removed == 0 && done.inserted == 0) return;
        afterWholeChange(done, std::move(oldText));
    }

    void stepHistory(bool back) {
        if (back ? !model.CanUndo() : !model.CanRedo()) return;
        // What the step will take out is read before it goes, without a
        // snapshot: one would make the step copy the whole text.
        std::optional<QString> removed;
        if (QAccessible::isActive()) {
            const Change next = back ? model.NextUndo() : model.NextRedo();
            const std::size_t start = next.whole ? 0 : next.position;
            const std::size_t count = next.whole ? model.size() : next.removed;
            removed = accessibleSlice(start, start + count);
        }
        const Change change = back ? model.Undo() : model.Redo();
        if (change.removed == 0 && change.inserted == 0 && !change.whole) return;
        if (change.whole) {
            afterWholeChange(change, std::move(removed));
        } else {
            followChange(change, removed);
            setCaret(Selection::Caret(change.position + change.inserted));
            emit q->textChanged();
            // What was put back is shown; a whole-text step keeps the view
            // instead, like the change it takes back.
            q->ensureCursorVisible();
        }
        goal.reset();
    }

    // --- Commands ------------------------------------------------------------
    void run(Command command) {
        switch (command) {
            case Command::Undo:
                q->undo();
                return;
            case Command::Redo:
                q->redo();
                return;
            case Command::Copy:
                q->copy();
                return;
            case Command::Cut:
                q->cut();
                return;
            case Command::Paste:
                q->paste();
                return;
            case Command::SelectAll:
                q->selectAll();
                return;
            case Command::MovePageUp:
            case Command::MovePageDown:
            case Command::SelectPageUp:
            case Command::SelectPageDown:
                pageMove(command);
                return;
            default:
                break;
        }
        geometry();
        const Transaction done = textedit::Run(command, state(), &lines);
        if (textedit::Idle(state(), done)) return;
        apply(done, true);
    }

    // A page up or down scrolls the view by a page too, keeping the caret
    // where it was on the screen when the text allows.
    void pageMove(Command command) {
        geometry();
        const Transaction done = textedit::Run(command, state(), &lines);
        if (textedit::Idle(state(), done)) return;
        const bool down = command == Command::MovePageDown || command == Command::SelectPageDown;
        const std::size_t notWhole = down ? firstLineNotWhole() : 0;
        const QRect before = geometry().caretRect(selection.position);
        scrollBy((down ? 1 : -1) * geometry().visibleLines() * lineHeight());
        apply(done, false);
        const QRect after = geometry().caretRect(selection.position);
        if (before.top() >= 0 && after.top() != before.top() &&
            std::abs(after.top() - before.top()) < q->viewport()->height()) {
            geometry().walk(after.top() - before.top());
            syncScrollBar();
        }
        const Line top = geometry().topLine();
        showTopLineWhole(down && geometry().absolute(top, top.start) < notWhole);
        q->ensureCursorVisible();
    }

    // Where the first line below the top that the view does not show whole
    // starts; past the text when it shows every line below the top whole.
    std::size_t firstLineNotWhole() {
        const int height = lineHeight();
        Line line = geometry().topLine();
        for (int y = -geometry().topPixel(); y + height <= geometry().height(); y += height) {
            const std::optional<Line> next = layouts.next(line);
            if (!next) return model.size() + 1;
            line = *next;
        }
        return geometry().absolute(line, line.start);
    }

    // A page starts with a whole line, as QPlainTextEdit's do: the line
    // partly shown at the top is shown whole, or, when it was seen whole
    // before the page down (`seen`), the line after it; the other way when
    // that would push the caret off the screen. A page that shows the text's
    // end keeps it at the bottom instead.
    void showTopLineWhole(bool seen) {
        const int pixel = geometry().topPixel();
        if (pixel <= 0 || geometry().prepare().endShown) return;
        const int height = lineHeight();
        const QRect caret = geometry().caretRect(selection.position);
        const bool fitsDown = caret.top() + height + pixel <= geometry().height();
        const bool fitsUp = caret.top() >= height - pixel;
        const bool up = seen ? fitsUp || !fitsDown : !fitsDown && fitsUp;
        geometry().walk(up ? height - pixel : -pixel);
        syncScrollBar();
        q->viewport()->update();
    }

    // --- Input method -------------------------------------------------------
    // The stretch of the caret's paragraph that input methods see.
    std::pair<std::size_t, std::size_t> inputWindow() const {
        const std::size_t position = selection.position;
        const std::size_t para = model.LineOf(position);
        const std::size_t lineStart = model.LineStart(para);
        const std::size_t lineEnd = model.LineEnd(para);
        const std::size_t from =
            std::max(lineStart, position > kInputWindow ? position - kInputWindow : 0);
        return {stop(from), stop(std::min(lineEnd, position + kInputWindow))};
    }

    // The caret's line laid out again with the preedit text in it.
    std::unique_ptr<QTextLayout> preeditLayout(const Line& line) {
        const int at = static_cast<int>(selection.position - geometry().absolute(line, line.start));
        QList<QTextLayout::FormatRange> formats;
        for (const QInputMethodEvent::Attribute& a : preeditAttributes) {
            if (a.type != QInputMethodEvent::TextFormat) continue;
            const QTextCharFormat format = qvariant_cast<QTextFormat>(a.value).toCharFormat();
            if (!format.isValid()) continue;
            formats.append({at + a.start, a.length, format});
        }
        return layouts.withPreedit(line, at, preedit, formats);
    }

    // --- Painting ---------------------------------------------------------------
    void paint(QPaintEvent* event) {
        painter.nextFrame();
        layouts.nextFrame();
        const textlayout::TextGeometry::Screen screen = geometry().prepare();
        syncScrollBar(screen.endShown);
        const std::vector<textlayout::TextGeometry::Shown>& shown = screen.lines;
        QPainter p(q->viewport());
        const QPalette& palette = q->palette();
        p.setPen(palette.color(QPalette::Text));
        const int width = q->viewport()->width();
        const int height = lineHeight();
        const QRect area = event->rect();
        const bool composing = !preedit.isEmpty();
        // While composing, the caret's line is drawn with the preedit in it.
        const Line caretLine = composing ? geometry().lineOf(selection.position) : Line{};
        const auto isCaretLine = [&](const Line& line) {
            return composing && line.para == caretLine.para && line.start == caretLine.start;
        };
        const QBrush& base = palette.brush(QPalette::Base);
        // The margin above the first line.
        if (!shown.empty() && shown.front().y > 0) {
            p.fillRect(QRect(0, 0, width, shown.front().y), base);
        }
        const LinePainter::Target target{&p, width, height, q->viewport()->devicePixelRatio(),
                                         &palette};
        int extra = 0;
        int bottom = shown.empty() ? 0 : shown.front().y;
        for (const textlayout::TextGeometry::Shown& first : shown) {
            const int top = first.y + extra;
            if (top >= area.bottom() + 1) break;
            bottom = top + height;
            if (isCaretLine(first.line)) {
                const auto layout = preeditLayout(first.line);
                const int count = std::max(1, layout->lineCount());
                p.fillRect(QRect(0, top, width, count * height), base);
                bottom = top + count * height;
                p.save();
                p.setClipRect(QRect(0, top, width, layout->lineCount() * height) & area);
                layout->draw(&p, QPointF(kMargin, top));
                if (preeditCursorShown && q->hasFocus()) {
                    const int at =
                        static_cast<int>(selection.position -
                                         geometry().absolute(first.line, first.line.start)) +
                        preeditCursor;
                    layout->drawCursor(&p, QPointF(kMargin, top), at, kCaretWidth);
                }
                p.restore();
                extra += (count - 1) * height;
                continue;
            }
            if (top + height > area.top()) {
                const textlayout::ParagraphLayouts::LaidOutLine laid = layouts.laidOut(first.line);
                if (laid.layout) {
                    painter.draw(target, top, first.line, laid, selection);
                } else {
                    p.fillRect(QRect(0, top, width, height), base);
                }
            }
        }
        // Below the text's end.
        if (bottom < area.bottom() + 1) {
            p.fillRect(QRect(0, bottom, width, area.bottom() + 1 - bottom), base);
        }
        painter.trim(q->viewport()->size() * q->viewport()->devicePixelRatio());
        if (!composing && caretShown && q->hasFocus()) {
            const QRect caret = geometry().caretRect(selection.position);
            if (caret.intersects(area)) p.fillRect(caret, palette.color(QPalette::Text));
        }
        if (dropPosition) {
            const QRect caret = geometry().caretRect(*dropPosition);
            p.fillRect(caret, palette.color(QPalette::Text));
        }
    }

    // --- Mouse -------------------------------------------------------------------
    std::size_t hitTest(QPoint point) { return stop(geometry().hitTest(point)); }

    textedit::Span paragraphAt(std::size_t pos) const {
        const std::size_t para = model.LineOf(pos);
        const std::size_t start = model.LineStart(para);
        return {start, para + 1 < model.LineCount() ? model.LineStart(para + 1) : model.size()};
    }

    void extendTo(std::size_t pos) {
        if (granularity == Granularity::Character) {
            setCaret({selection.anchor, pos});
            return;
        }
        const textedit::Span picked =
            granularity == Granularity::Word ? textedit::WordAt(model, pos) : paragraphAt(pos);
        if (pos < pickedStart) {
            setCaret({pickedEnd, picked.start});
        } else {
            setCaret({pickedStart, std::max(picked.end, pickedEnd)});
        }
    }

    void selectParagraphAt(std::size_t pos) {
        const textedit::Span paragraph = paragraphAt(pos);
        pickedStart = paragraph.start;
        pickedEnd = paragraph.end;
        granularity = Granularity::Paragraph;
        setCaret({pickedStart, pickedEnd});
    }

    void autoScroll() {
        const int viewHeight = q->viewport()->height();
        int dy = 0;
        if (lastMouse.y() < 0) {
            dy = lastMouse.y();
        } else if (lastMouse.y() >= viewHeight) {
            dy = lastMouse.y() - viewHeight + 1;
        }
        if (dy == 0) {
            autoScrollTimer.stop();
            return;
        }
        // Faster the farther the mouse is past the edge.
        const int step = std::clamp(std::abs(dy), 1, 6 * lineHeight());
        scrollBy(dy < 0 ? -step : step);
        const QPoint inside(lastMouse.x(), std::clamp(lastMouse.y(), 0, viewHeight - 1));
        extendTo(hitTest(inside));
    }

    void startDrag() {
        dragPending = false;
        const std::size_t start = selection.start();
        const std::size_t end = selection.end();
        auto* drag = new QDrag(q);
        drag->setMimeData(q->createMimeData(start, end));
        droppedInside = false;
        const std::size_t sizeBefore = model.size();
        const Qt::DropAction action = drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
        if (action == Qt::MoveAction && !droppedInside && model.size() == sizeBefore &&
            start < end) {
            // Moved to another program: the text goes from here.
            setCaret({start, end});
            apply(textedit::DeleteSelection(state()), true);
        }
    }

    // --- Clipboard -----------------------------------------------------------------
    void insertFromClipboard(QClipboard::Mode mode) {
        const QMimeData* data = QGuiApplication::clipboard()->mimeData(mode);
        if (data == nullptr || !data->hasText()) return;
        const QString text = data->text();
        if (text.isEmpty()) return;
        apply(textedit::Paste(state(), ToUnits(text)), true);
    }

    void showMenu(QPoint globalPos) {
        auto* menu = new QMenu(q);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        const auto add = [menu](const char* text, std::optional<QKeySequence::StandardKey> key,
                                const char* name, bool enabled, auto&& slot) {
            QAction* action = menu->addAction(MenuText(text, key));
            action->setObjectName(QLatin1String(name));
            action->setEnabled(enabled);
            QObject::connect(action, &QAction::triggered, menu, slot);
            return action;
        };
        const bool canPaste = [] {
            const QMimeData* data = QGuiApplication::clipboard()->mimeData();
            return data != nullptr && data->hasText();
        }();
        const bool selected = !selection.empty();
        add("&Undo", QKeySequence::Undo, "edit-undo", model.CanUndo(), [this] { q->undo(); });
        add("&Redo", QKeySequence::Redo, "edit-redo", model.CanRedo(), [this] { q->redo(); });
        menu->addSeparator();
        add("Cu&t", QKeySequence::Cut, "edit-cut", selected, [this] { q->cut(); });
        add("&Copy", QKeySequence::Copy, "edit-copy", selected, [this] { q->copy(); });
        add("&Paste", QKeySequence::Paste, "edit-paste", canPaste, [this] { q->paste(); });
        add("Delete", std::nullopt, "edit-delete", selected, [this] { q->deleteSelection(); });
        menu->addSeparator();
        add("Select All", QKeySequence::SelectAll, "select-all", !model.empty(),
            [this] { q->selectAll(); });
        menu->popup(globalPos);
    }

    // --- Keys ------------------------------------------------------------------
    bool handleKey(const QKeyEvent* event) {
        const KeyInput key = ReadKey(*event);
        if (key.command) {
            run(*key.command);
            return true;
        }
        if (key.types) {
            apply(textedit::Type(state(), ToUnits(event->text())), true);
            return true;
        }
        return false;
    }
};

// --- TextView --------------------------------------------------------------------

TextView::TextView(QWidget* parent)
    : QAbstractScrollArea(parent), d_(std::make_unique<Impl>(this)) {
    InstallAccessibility();
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    setAttribute(Qt::WA_KeyCompression, false);
    setAttribute(Qt::WA_MacShowFocusRect);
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

void TextView::replaceText(textmodel::Units&& text) {
    d_->replaceWhole([this, &text] { return d_->model.ReplaceAll(std::move(text)); });
}

void TextView::replaceText(std::shared_ptr<const textmodel::Units> text) {
    d_->replaceWhole([this, &text] { return d_->model.ReplaceAll(std::move(text)); });
}

void TextView::applyInvolution(textmodel::Involution change,
                               textmodel::SurelyChanges surelyChanges) {
    d_->replaceWhole(
        [this, change, surelyChanges] { return d_->model.ApplyInvolution(change, surelyChanges); });
}

std::size_t TextView::cursorPosition() const { return d_->selection.position; }
std::size_t TextView::anchorPosition() const { return d_->selection.anchor; }
std::size_t TextView::selectionStart() const { return d_->selection.start(); }
std::size_t TextView::selectionEnd() const { return d_->selection.end(); }
bool TextView::hasSelection() const { return !d_->selection.empty(); }

QString TextView::selectedText() const {
    return d_->slice(d_->selection.start(), d_->selection.end());
}

void TextView::setCursorPosition(std::size_t position) {
    d_->goal.reset();
    d_->setCaret(Selection::Caret(position));
}

void TextView::setSelection(std::size_t anchor, std::size_t position) {
    d_->goal.reset();
    d_->setCaret({anchor, position});
}

void TextView::selectAll() {
    // Neither scrolls nor lays anything out: the caret goes to the end
    // wherever the view is.
    d_->apply(textedit::Run(Command::SelectAll, d_->state()), false);
}

void TextView::insertText(QStringView text) {
    d_->apply(textedit::Paste(d_->state(), ToUnits(text)), false);
}

void TextView::replaceRange(std::size_t start, std::size_t end, QStringView text) {
    d_->apply(textedit::ReplaceRange(d_->state(), start, end, ToUnits(text)), false);
}

void TextView::deleteSelection() {
    if (d_->selection.empty()) return;
    d_->apply(textedit::DeleteSelection(d_->state()), false);
}

void TextView::cut() {
    if (d_->selection.empty()) return;
    copy();
    deleteSelection();
    ensureCursorVisible();
}

void TextView::copy() {
    if (d_->selection.empty()) return;
    QGuiApplication::clipboard()->setMimeData(
        createMimeData(d_->selection.start(), d_->selection.end()));
}

void TextView::paste() { d_->insertFromClipboard(QClipboard::Clipboard); }

void TextView::undo() { d_->stepHistory(true); }
void TextView::redo() { d_->stepHistory(false); }

void TextView::copyAll() {
    selectAll();
    if (d_->model.empty()) return;
    QGuiApplication::clipboard()->setMimeData(createMimeData(0, d_->model.size()));
}

QMimeData* TextView::createMimeData(std::size_t start, std::size_t end) const {
    const std::size_t size = d_->model.size();
    start = std::min(start, size);
    end = std::clamp(end, start, size);
    if (end - start <= kSmallCopy) {
        auto units = std::make_shared<const textmodel::Units>(d_->model.Substr(start, end - start));
        return new TextMimeData(std::move(units), 0, end - start);
    }
    return new TextMimeData(d_->model.Snapshot(), start, end - start);
}

QRect TextView::characterRect(std::size_t position) {
    position = std::min(position, d_->model.size());
    return d_->geometry().characterRect(position, textedit::NextCluster(d_->model, position));
}

std::size_t TextView::positionAt(QPoint viewportPoint) { return d_->hitTest(viewportPoint); }

void TextView::visualLineBounds(std::size_t position, std::size_t* start, std::size_t* end) {
    position = std::min(position, d_->model.size());
    const Line line = d_->geometry().lineOf(position);
    const std::size_t paraStart = d_->model.LineStart(line.para);
    if (start != nullptr) *start = paraStart + line.start;
    if (end != nullptr) *end = paraStart + line.end;
}

void TextView::ensureCursorVisible() { d_->ensureVisible(d_->selection.position); }

std::size_t TextView::historySteps() const { return d_->model.HistorySteps(); }
std::size_t TextView::historyUnits() const { return d_->model.HistoryUnits(); }

std::uint64_t TextView::unitsLaidOut() const { return d_->layouts.unitsLaidOut(); }

void TextView::clearHistory() { d_->model.ClearHistory(); }

void TextView::setHistoryBudget(std::size_t units) { d_->model.SetHistoryBudget(units); }

bool TextView::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::ShortcutOverride: {
            auto* key = static_cast<QKeyEvent*>(event);
            if (ReadKey(*key).claimed()) {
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
    if (d_->syncing) return;
    // A step moves from what is on screen, whatever heights were corrected
    // since the bar last heard of them; a far jump goes where the bar says.
    QScrollBar* bar = verticalScrollBar();
    if (bar->value() == bar->maximum() && bar->maximum() > 0) {
        // The bar pulled to its end shows the text's end, however the
        // heights not yet laid out were estimated.
        d_->geometry().showEnd();
    } else if (std::abs(dy) <= 3 * std::max(1, viewport()->height())) {
        d_->geometry().walk(-dy);
    } else {
        d_->geometry().topFromY(bar->value());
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
            d_->setCaret(Selection::Caret(at));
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
    d_->goal.reset();
    if (d_->tripleClickTimer.isActive() &&
        (point - d_->tripleClickPoint).manhattanLength() < QApplication::startDragDistance()) {
        d_->tripleClickTimer.stop();
        d_->selectParagraphAt(at);
        d_->selecting = true;
        event->accept();
        return;
    }
    if (event->modifiers() & Qt::ShiftModifier) {
        d_->granularity = Impl::Granularity::Character;
        d_->setCaret({d_->selection.anchor, at});
        d_->selecting = true;
        event->accept();
        return;
    }
    if (!d_->selection.empty() && at >= d_->selection.start() && at < d_->selection.end()) {
        // Maybe a drag of the selection; a click without one places the
        // caret on release.
        d_->dragPending = true;
        d_->pressPoint = point;
        event->accept();
        return;
    }
    d_->granularity = Impl::Granularity::Character;
    d_->setCaret(Selection::Caret(at));
    d_->selecting = true;
    event->accept();
}

void TextView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    d_->lastMouse = point;
    if (!(event->buttons() & Qt::LeftButton)) return;
    if (d_->dragPending) {
        if ((point - d_->pressPoint).manhattanLength() >= QApplication::startDragDistance()) {
            d_->startDrag();
        }
        return;
    }
    if (!d_->selecting) return;
    const int viewHeight = viewport()->height();
    if (point.y() < 0 || point.y() >= viewHeight) {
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
        if (d_->dragPending) {
            d_->dragPending = false;
            const std::size_t at = d_->hitTest(event->position().toPoint());
            d_->setCaret(Selection::Caret(at));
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
    const textedit::Span word = textedit::WordAt(d_->model, at);
    d_->granularity = Impl::Granularity::Word;
    d_->pickedStart = word.start;
    d_->pickedEnd = word.end;
    d_->dragPending = false;
    d_->selecting = true;
    d_->setCaret({word.start, word.end});
    d_->tripleClickPoint = point;
    d_->tripleClickTimer.start(QGuiApplication::styleHints()->mouseDoubleClickInterval(), this);
    event->accept();
}

void TextView::contextMenuEvent(QContextMenuEvent* event) {
    QPoint global = event->globalPos();
    if (event->reason() == QContextMenuEvent::Keyboard) {
        const QRect caret = d_->geometry().caretRect(d_->selection.position);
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
    d_->caretShown = false;
    viewport()->update();
    QAbstractScrollArea::focusOutEvent(event);
}

void TextView::inputMethodEvent(QInputMethodEvent* event) {
    const auto [windowStart, windowEnd] = d_->inputWindow();
    Q_UNUSED(windowEnd);
    const bool commits = !event->commitString().isEmpty() || event->replacementLength() > 0;
    if (commits) {
        Selection over = d_->selection;
        if (over.empty() && (event->replacementStart() != 0 || event->replacementLength() > 0)) {
            const auto from = static_cast<std::int64_t>(over.position) + event->replacementStart();
            const std::size_t start =
                d_->stop(static_cast<std::size_t>(std::max<std::int64_t>(0, from)));
            const std::size_t end = d_->stop(std::max(
                start, start + static_cast<std::size_t>(std::max(0, event->replacementLength()))));
            over = {start, end};
        }
        const textedit::State state{d_->model, over, std::nullopt};
        d_->apply(textedit::Type(state, ToUnits(event->commitString())), false);
    }
    d_->preedit = event->preeditString();
    d_->preeditAttributes = event->attributes();
    d_->preeditCursor = static_cast<int>(d_->preedit.size());
    d_->preeditCursorShown = true;
    for (const QInputMethodEvent::Attribute& a : event->attributes()) {
        if (a.type == QInputMethodEvent::Cursor) {
            d_->preeditCursor = a.start;
            d_->preeditCursorShown = a.length != 0;
        } else if (a.type == QInputMethodEvent::Selection && d_->preedit.isEmpty()) {
            const std::size_t from = windowStart + static_cast<std::size_t>(std::max(0, a.start));
            const std::size_t to =
                windowStart + static_cast<std::size_t>(std::max(0, a.start + a.length));
            d_->setCaret({from, to});
        }
    }
    d_->goal.reset();
    d_->restartBlink();
    ensureCursorVisible();
    viewport()->update();
    updateMicroFocus();
    event->accept();
}

QVariant TextView::inputMethodQuery(Qt::InputMethodQuery query) const {
    Impl& d = *d_;
    const QPoint offset = viewport()->pos();
    switch (query) {
        case Qt::ImEnabled:
            return true;
        case Qt::ImHints:
            return static_cast<int>(inputMethodHints() | Qt::ImhMultiLine);
        case Qt::ImFont:
            return font();
        case Qt::ImCursorRectangle: {
            QRect rect = d.geometry().roughCaretRect(d.selection.position);
            if (!d.preedit.isEmpty()) {
                const QFontMetrics metrics(font());
                rect.translate(metrics.horizontalAdvance(d.preedit.left(d.preeditCursor)), 0);
            }
            return rect.translated(offset);
        }
        case Qt::ImAnchorRectangle:
            return d.geometry().roughCaretRect(d.selection.anchor).translated(offset);
        case Qt::ImCursorPosition:
        case Qt::ImAnchorPosition:
        case Qt::ImSurroundingText:
        case Qt::ImCurrentSelection:
        case Qt::ImTextBeforeCursor:
        case Qt::ImTextAfterCursor: {
            const auto [from, to] = d.inputWindow();
            const auto local = [from = from, to = to](std::size_t pos) {
                return static_cast<int>(std::clamp(pos, from, to) - from);
            };
            switch (query) {
                case Qt::ImCursorPosition:
                    return local(d.selection.position);
                case Qt::ImAnchorPosition:
                    return local(d.selection.anchor);
                case Qt::ImSurroundingText:
                    return d.slice(from, to);
                case Qt::ImCurrentSelection:
                    return d.slice(std::clamp(d.selection.start(), from, to),
                                   std::clamp(d.selection.end(), from, to));
                case Qt::ImTextBeforeCursor:
                    return d.slice(from, d.selection.position);
                default:
                    return d.slice(d.selection.position, to);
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
    if (point.y() < edge) {
        d_->scrollBy(-edge / 2);
    } else if (point.y() > height - edge) {
        d_->scrollBy(edge / 2);
    }
    const bool inside = event->source() == this || event->source() == viewport();
    if (inside && !d_->selection.empty() && *d_->dropPosition > d_->selection.start() &&
        *d_->dropPosition < d_->selection.end()) {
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
    const std::size_t at = d_->hitTest(event->position().toPoint());
    const bool inside = event->source() == this || event->source() == viewport();
    if (inside && event->dropAction() == Qt::MoveAction && !d_->selection.empty()) {
        d_->droppedInside = true;
        event->acceptProposedAction();
        // One edit over the stretch from the selection to the drop point, so
        // that one Ctrl+Z takes the move back.
        const Transaction moved = textedit::MoveSelectionTo(d_->state(), at);
        if (textedit::Idle(d_->state(), moved)) {
            viewport()->update();
            return;
        }
        d_->apply(moved, true);
        return;
    }
    const QString text = data->text();
    event->acceptProposedAction();
    if (inside) d_->droppedInside = true;
    d_->setCaret(Selection::Caret(at));
    d_->apply(textedit::Paste(d_->state(), ToUnits(text)), true);
    activateWindow();
    setFocus(Qt::OtherFocusReason);
}

void TextView::timerEvent(QTimerEvent* event) {
    if (event->timerId() == d_->blinkTimer.timerId()) {
        d_->caretShown = !d_->caretShown;
        viewport()->update(d_->geometry().caretRect(d_->selection.position).adjusted(-1, 0, 1, 0));
    } else if (event->timerId() == d_->autoScrollTimer.timerId()) {
        d_->autoScroll();
    } else if (event->timerId() == d_->estimateTimer.timerId()) {
        d_->estimateTimer.stop();
        d_->layouts.refreshEstimates();
        d_->syncScrollBar();
        viewport()->update();
    } else if (event->timerId() == d_->tripleClickTimer.timerId()) {
        d_->tripleClickTimer.stop();
    } else {
        QAbstractScrollArea::timerEvent(event);
    }
}

void TextView::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    switch (event->type()) {
        case QEvent::FontChange:
            d_->layouts.setFont(font());
            d_->syncScrollBar();
            viewport()->update();
            break;
        case QEvent::StyleChange:
            d_->painter.forget();
            d_->restartBlink();
            viewport()->update();
            break;
        case QEvent::LayoutDirectionChange:
            d_->layouts.setDefaultDirection(layoutDirection());
            d_->syncScrollBar();
            viewport()->update();
            break;
        case QEvent::PaletteChange:
            d_->painter.forget();
            viewport()->update();
            break;
        case QEvent::ActivationChange:
            viewport()->update();
            break;
        default:
            break;
    }
}

}  // namespace textview
