#include <QApplication>
#include <QIcon>

#include "engine/Engine.h"
#include "ui/Unit1.h"
#include "ui/entry/ProcessHeap.h"

int main(int argc, char* argv[]) {
    KeepBigBuffersMapped();
    // Seeded once, before anything of the window exists; every Wumble of this
    // run continues the one sequence.
    engine::DefaultRandomSource random(engine::ClockSeed());

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("zudezarevod"));
    QApplication::setApplicationVersion(QStringLiteral("1.0.0.0"));
    // Lets a desktop match the window to the installed entry and its icon.
    QApplication::setDesktopFileName(QStringLiteral("example.quillmarsh.zudezarevod"));

    TForm1 Form1(random);
    QApplication::setWindowIcon(Form1.windowIcon());
    Form1.show();
    // Closing the window, by Exit or by its frame, ends the loop.
    return QApplication::exec();
}
