#pragma once

#include <QLayout>
#include <QList>
#include <QMargins>
#include <QObject>

// Docks child widgets to their parent's edges as the window was designed, each
// with its own margins; children never added keep their place (docs/window.md).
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

    [[nodiscard]] QSize requiredSize(bool minimum) const;

    QList<Entry> entries_;
};

// A click on a container's empty parts goes to what lies beneath, while its
// children keep theirs: Qt's WA_TransparentForMouseEvents would pass both on.
// Masks the container to its visible children (docs/window.md). Owned by it.
class ChildrenTakeTheMouse final : public QObject {
    Q_OBJECT
public:
    explicit ChildrenTakeTheMouse(QWidget* container);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static ChildrenTakeTheMouse* of(const QWidget* widget);
    void follow(QObject* child);
    void updateMask();

    QWidget* container_;
};
