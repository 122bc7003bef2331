#include "ui/widgets/FramePlacement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QObject>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace {

// Where a window of the given size, frame included, stands centred in the
// area; a window too big for the area starts at its top left, so that the
// title bar stays where the user can reach it.
QPoint PlaceInside(const QRect& area, QSize frame) {
    return {area.left() + std::max(0, (area.width() - frame.width()) / 2),
            area.top() + std::max(0, (area.height() - frame.height()) / 2)};
}

// The frame around the window is the window manager's, and its size is known
// only once the window is shown and framed. Until then the window can only be
// centred by its client area; this centres the whole window, frame included,
// when it is first exposed, which is before anyone has had a chance to move it.
class FrameCentring final : public QObject {
public:
    explicit FrameCentring(QWidget* window) : QObject(window), window_(window) {
        window_->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window_ && event->type() == QEvent::Show) {
            // The native window exists from the first show on.
            if (QWindow* handle = window_->windowHandle()) handle->installEventFilter(this);
        } else if (watched != window_ && event->type() == QEvent::Expose &&
                   static_cast<QWindow*>(watched)->isExposed()) {
            centre();
            deleteLater();
        }
        return false;
    }

private:
    void centre() {
        const QScreen* display = window_->screen();
        if (display == nullptr) return;
        const QRect area = display->availableGeometry();
        // What the window manager adds around the client area.
        const QSize frame = window_->frameGeometry().size() - window_->size();
        const QSize client = window_->size().boundedTo(area.size() - frame);
        if (client != window_->size()) window_->resize(client);
        window_->move(PlaceInside(area, client + frame));
    }

    QWidget* window_;
};

}  // namespace

void CentreOnScreen(QWidget* window) {
    const QScreen* display = window->screen();
    if (display == nullptr) return;
    // The designed size, where the screen has room for it: at a large scale
    // a small screen does not, and the text area gives up what is missing.
    const QRect area = display->availableGeometry();
    window->resize(window->size().boundedTo(area.size()));
    // A Wayland compositor places every window itself and refuses a client's
    // request for a place; the program leaves the choice to it.
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) return;
    window->move(PlaceInside(area, window->size()));
    new FrameCentring(window);
}
