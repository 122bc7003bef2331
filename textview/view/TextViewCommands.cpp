/*
 * Turns keys, clipboard text and the context menu into edits and caret moves. A key becomes a
 * command or typed text; a command goes to one of the view's public methods, to pageMove(), or to
 * textedit::Run(), whose transaction is handed to apply(). Typing and pasting build their
 * transactions from state() in the same way. The menu's entries call the public methods directly.
 */
#include "textview/view/TextViewImpl.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMimeData>
#include <QStyleHints>

#include <optional>
#include <utility>

#include "textview/view/KeyInput.h"

namespace textview {

namespace {

using textedit::Command;
using textedit::Transaction;

// The context menu's entries, named and worded as Qt's own text boxes name
// and word them (and translated with Qt's translations when loaded).
QString MenuText(const char* text, std::optional<QKeySequence::StandardKey> key) {
    QString label = QCoreApplication::translate("QWidgetTextControl", text);
    if (!key || QCoreApplication::testAttribute(Qt::AA_DontShowShortcutsInContextMenus) ||
        !QGuiApplication::styleHints()->showShortcutsInContextMenus()) {
        return label;
    }
    const QString shortcut = QKeySequence(*key).toString(QKeySequence::NativeText);
    // QMenu shows what follows a tab in its shortcut column. It is only text here, so the entry
    // itself binds no key.
    if (!shortcut.isEmpty()) label += u'\t' + shortcut;
    return label;
}

}  // namespace

void TextView::Impl::run(Command command) {
    // The commands that go through the widget's own public face, so that they
    // do what the same call from the window does.
    static constexpr std::pair<Command, void (TextView::*)()> kPublic[] = {
        {Command::Undo, &TextView::undo},   {Command::Redo, &TextView::redo},
        {Command::Copy, &TextView::copy},   {Command::Cut, &TextView::cut},
        {Command::Paste, &TextView::paste}, {Command::SelectAll, &TextView::selectAll},
    };
    for (const auto& [which, call] : kPublic) {
        if (which == command) {
            (q->*call)();
            return;
        }
    }
    if (command == Command::MovePageUp || command == Command::MovePageDown ||
        command == Command::SelectPageUp || command == Command::SelectPageDown) {
        pageMove(command);
        return;
    }
    // Called for its effect, as the result is dropped; it has to come before Run(), which is given
    // `lines`.
    geometry();
    const Transaction done = textedit::Run(command, state(), &lines);
    if (textedit::Idle(state(), done)) return;
    apply(done, true);
}

bool TextView::Impl::handleKey(const QKeyEvent* event) {
    const KeyInput key = ReadKey(*event);
    // A command wins over text, so a key that ReadKey() reports as both types nothing.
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

void TextView::Impl::insertFromClipboard(QClipboard::Mode mode) {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData(mode);
    if (data == nullptr || !data->hasText()) return;
    const QString text = data->text();
    // An empty text ends here, so pasting it leaves the selection as it is.
    if (text.isEmpty()) return;
    apply(textedit::Paste(state(), ToUnits(text)), true);
}

void TextView::Impl::showMenu(QPoint globalPos) {
    // popup() returns while the menu is still open, so the menu can't live on the stack. It
    // deletes itself when closed, and until then the view owns it as its parent.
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
    // Read once while the menu is built: a clipboard that changes while the menu is open doesn't
    // alter the entry.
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
    add("Select All", QKeySequence::SelectAll, "select-all", !model.Empty(),
        [this] { q->selectAll(); });
    menu->popup(globalPos);
}

void TextView::Impl::contextMenu(QContextMenuEvent* event) {
    QPoint global = event->globalPos();
    // A menu asked for by key opens at the caret's lower left corner, wherever the mouse is. The
    // caret's rectangle is in viewport coordinates, while popup() needs global ones.
    if (event->reason() == QContextMenuEvent::Keyboard) {
        const QRect caret = geometry().caretRect(selection.position);
        global = q->viewport()->mapToGlobal(caret.bottomLeft());
    }
    showMenu(global);
    event->accept();
}

}  // namespace textview
