#pragma once

#include <QPixmap>
#include <QWidget>

// Shows one picture scaled to fit the widget, keeping its proportions, centred.
// The scaled copy is kept until the size or the screen's scale changes, so a
// repaint (the faded logo is repainted with every caret blink beneath it)
// costs one blit.
class ImageBox : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QPixmap pixmap READ pixmap WRITE setPixmap)
public:
    explicit ImageBox(QWidget* parent = nullptr);

    [[nodiscard]] QPixmap pixmap() const { return source_; }
    void setPixmap(const QPixmap& pixmap);

    [[nodiscard]] QSize sizeHint() const override;

    // Where the picture is drawn, in the widget's own coordinates.
    [[nodiscard]] QRect pictureRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap source_;
    QPixmap scaled_;
};
