#pragma once

#include <QString>
#include <QtGlobal>

// A monkey for the real window: random clicks and double-clicks anywhere but
// on Exit, typing and pasting random UTF-16, slider drags and key steps, the
// four commands besides Exit and the text box's undo keys, with what each
// command promises checked right after it. The same seed sends the same
// events, so a failure can be replayed. Needs a QApplication.
struct MonkeyOptions {
    quint64 seed = 0;
    int events = 0;

    // ZUDEZAREVOD_MONKEY_SEED and ZUDEZAREVOD_MONKEY_EVENTS when set, else a
    // fixed seed and 20,000 events.
    static MonkeyOptions FromEnvironment();
};

struct MonkeyResult {
    int eventsSent = 0;
    int commandsChecked = 0;
    QString failure;  // empty when every check held
};

MonkeyResult RunMonkeyOnWindow(const MonkeyOptions& options);
