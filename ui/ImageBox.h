#pragma once

#include <QImage>
#include <QList>
#include <QPixmap>
#include <QString>
#include <QWidget>

// Shows one picture scaled to fit the widget, keeping its proportions, centred.
//
// The picture is named by its path (a resource or a file). Pictures saved
// beside it under the same name with "@2x" or "@3x" before the suffix, at that
// many times its pixels, are drawn instead when the screen needs more pixels
// than the plain picture has, so the picture stays sharp on high-density
// screens. The plain picture sets the proportions and the size hint.
//
// A picture is decoded only when it is first drawn, not when it is named. A
// big one (the faded logo is 1825 x 2683) is decoded and scaled just after
// the frame that first shows the box, so the window appears without waiting
// for it; it then keeps only a copy reduced to what its screen can show, from
// which later sizes are scaled, and lets the full picture go.
//
// The scaled copy, already faded to the box's opacity, is kept until the
// size, the opacity or the screen's scale changes, so a repaint (the faded
// logo is repainted with everything drawn in the text box beneath it) costs
// one blend of the part repainted. A graphics effect would instead draw the
// whole widget into a fresh pixmap on every repaint.
//
// To assistive technology an ImageBox is a picture.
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
