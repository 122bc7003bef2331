#pragma once

#include <QImage>
#include <QList>
#include <QPixmap>
#include <QString>
#include <QWidget>

// Shows one picture scaled to fit the widget, keeping its proportions,
// centred; "@2x"/"@3x" files keep it sharp, and the scaled, faded copy is
// kept so a repaint costs one blend. See docs/window.md, "The picture box".
class ImageBox : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString source READ source WRITE setSource)
    Q_PROPERTY(qreal opacity READ opacity WRITE setOpacity)
public:
    explicit ImageBox(QWidget* parent = nullptr);

    [[nodiscard]] QString source() const { return source_; }
    void setSource(const QString& path);

    // 0 (not drawn) to 1 (as the picture is).
    [[nodiscard]] qreal opacity() const { return opacity_; }
    void setOpacity(qreal opacity);

    [[nodiscard]] QSize sizeHint() const override;

    // Where the picture is drawn, in the widget's own coordinates.
    [[nodiscard]] QRect pictureRect() const;

    // The picture that is scaled down (or, failing a large enough one, up) to
    // cover the given number of device pixels: the smallest that has at least
    // as many, else the largest there is.
    [[nodiscard]] QImage pictureFor(QSize devicePixels) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Variant {
        QString path;
        QSize size;
    };
    [[nodiscard]] const Variant* variantFor(QSize devicePixels) const;
    // Makes scaled_ for the box's present size and screen.
    void scale();

    QString source_;
    // The plain picture first, then the larger ones, sizes read from their
    // headers alone.
    QList<Variant> variants_;
    // A variant reduced to cover at most the screen, and the variant it is of.
    QImage working_;
    const Variant* workingOf_ = nullptr;
    QPixmap scaled_;
    qreal opacity_ = 1.0;
    bool scaling_ = false;  // a deferred scale() is on its way
};
