// The reference for start-up figures: the least a Qt Widgets window with a
// text box of the program's size costs to start, built with the same Qt.
#include <QApplication>
#include <QPlainTextEdit>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QPlainTextEdit box;
    box.setWindowTitle(QStringLiteral("bare window"));
    box.resize(721, 696);
    box.show();
    return QApplication::exec();
}
