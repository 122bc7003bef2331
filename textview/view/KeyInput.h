#pragma once

#include <QKeySequence>
#include <QList>

#include <optional>

#include "textview/edit/Commands.h"

class QKeyEvent;

namespace textview {

// A key as the text box takes it: the command of the key map's first row
// the key matches; or typing, for a key that types its text (printable, a
// format character such as ZWJ, a private-use character or a surrogate
// pair; not with Ctrl alone); or nothing, and the key is not the box's.
struct KeyInput {
    std::optional<textedit::Command> command;
    bool types = false;
    [[nodiscard]] bool claimed() const { return command || types; }
};

[[nodiscard]] KeyInput ReadKey(const QKeyEvent& event);

// Every chord the key map gives `command`, a standard key as this desktop
// has it: for shortcuts that reach the text box from elsewhere in a window.
[[nodiscard]] QList<QKeySequence> KeySequencesFor(textedit::Command command);

}  // namespace textview
