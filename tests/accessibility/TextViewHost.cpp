#include <QApplication>
#include <QFont>
#include <QVBoxLayout>
#include <QWidget>

#include "textview/view/TextView.h"

using textview::TextView;

// A window holding one text view and nothing else, for a screen reader's
// client to drive through the platform's accessibility bridge.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Text view host"));
    auto* layout = new QVBoxLayout(&window);
    auto* view = new TextView(&window);
    view->setObjectName(QStringLiteral("Memo_Text"));
    view->setAccessibleName(QStringLiteral("Text"));
    QFont font = view->font();
    font.setPixelSize(18);
    view->setFont(font);
    layout->addWidget(view);
    window.resize(480, 320);
    window.show();
    window.activateWindow();
    view->setFocus();
    return QApplication::exec();
}
