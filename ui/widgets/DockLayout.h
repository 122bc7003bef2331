#pragma once

#include <QLayout>
#include <QList>
#include <QMargins>
#include <QObject>

// Docks child widgets to the edges of their parent the way the window was laid
// out: an edge item keeps its thickness (its height for Top and Bottom, its
// width for Left and Right) and takes a strip off the area that the items
// before it left over; a Client item fills what is left after every edge
// item; a Contents item fills the whole parent, whatever else is docked.
// Each item has its own margins. Children that were never added keep the
// place they were given, so a container can mix docked and placed controls.
class DockLayout final : public QLayout {
public:
    enum class Dock { Top, Bottom, Left, Right, Client, Contents };

    explicit DockLayout(QWidget* parent);
    ~DockLayout() override;
    DockLayout(const DockLayout&) = delete;
    DockLayout& operator=(const DockLayout&) = delete;

    void addWidget(QWidget* widget, Dock dock, QMargins margins = {});

    void addItem(QLayoutItem* item) override;  // docks as Client
    [[nodiscard]] int count() const override;
    [[nodiscard]] QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    struct Entry {
        QLayoutItem* item;
        Dock dock;
        QMargins margins;
    };

    [[nodiscard]] QSize RequiredSize(bool minimum) const;

    QList<Entry> entries_;
};

// Makes a container take the mouse only where one of its children is: a click
// on its empty parts goes to whatever lies beneath it, as if the container
// were not there, while every child keeps taking its own clicks. (Qt's
// WA_TransparentForMouseEvents would pass the children's clicks through too.)
// The container is masked to the area of its visible children, kept up to date
// as they move, resize, come, go, show or hide; a child that is such a
// container itself counts with its own mask only. A container draws nothing,
// so the mask hides nothing of it. Owned by the container.
class ChildrenTakeTheMouse final : public QObject {
    Q_OBJECT
public:
    explicit ChildrenTakeTheMouse(QWidget* container);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static ChildrenTakeTheMouse* Of(const QWidget* widget);
    void Follow(QObject* child);
    void UpdateMask();

    QWidget* container_;
};
