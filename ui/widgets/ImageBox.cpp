/*
 * Shows a picture file fitted to the widget, picking among the plain file and its larger variants.
 * setSource reads only their sizes; pixels are decoded when first needed. paintEvent checks
 * whether scaled_ matches the device pixels to fill, and if not has scale rebuild it, at once when
 * that is cheap, else from a timer after the paint. working_ keeps a reduced picture between
 * sizes, so that resizing seldom has to decode the file again.
 */
#include "ui/widgets/ImageBox.h"

#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QScreen>
#include <QTimer>

#include "ui/widgets/AccessibleFactory.h"

namespace {

// "logo.png" with factor 2 gives "logo@2x.png", the name high-density
// variants go by.
QString VariantPath(const QString& path, int factor) {
    const qsizetype dot = path.lastIndexOf(u'.');
    const qsizetype slash = path.lastIndexOf(u'/');
    // A dot counts only after the last slash: "art.d/logo" has no extension and becomes
    // "art.d/logo@2x".
    const qsizetype end = dot > slash ? dot : path.size();
    return path.left(end) + QStringLiteral("@%1x").arg(factor) + path.mid(end);
}

constexpr int kLargestVariant = 3;

// Up to this many pixels a picture is decoded in the paint that first needs
// it: it takes well under a millisecond.
constexpr qint64 kDecodeWhilePainting = 1'000'000;

QImage Decode(const QString& path) {
    QImage picture(path);
    // Premultiplied pixels are what QPainter blends fastest. A file that cannot be read stays a
    // null image for the caller to test.
    if (!picture.isNull()) picture = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return picture;
}

bool Covers(QSize picture, QSize pixels) {
    return picture.width() >= pixels.width() && picture.height() >= pixels.height();
}

}  // namespace

ImageBox::ImageBox(QWidget* parent) : QWidget(parent) {
    // A plain widget says nothing of itself to a screen reader; this one is a
    // picture, named by its accessible name and described by its hint.
    InstallAccessibleFactory<ImageBox, AccessibleInRole<ImageBox, QAccessible::Graphic>>();
}

void ImageBox::setSource(const QString& path) {
    source_ = path;
    // workingOf_ points into this list, so the two are reset together; a pointer left behind could
    // match a new variant's address and pass the old picture off as the new one.
    variants_.clear();
    working_ = QImage();
    workingOf_ = nullptr;
    scaled_ = QPixmap();
    const QSize plain = QImageReader(path).size();
    if (plain.isValid()) {
        variants_.push_back({path, plain});
        for (int factor = 2; factor <= kLargestVariant; ++factor) {
            const QString variant = VariantPath(path, factor);
            // The first gap ends the search: without an "@2x" file, an "@3x" one is not looked
            // for.
            if (!QFile::exists(variant)) break;
            const QSize size = QImageReader(variant).size();
            if (!size.isValid()) break;
            variants_.push_back({variant, size});
        }
    }
    updateGeometry();
    update();
}

void ImageBox::setOpacity(qreal opacity) {
    opacity = std::clamp(opacity, 0.0, 1.0);
    if (qFuzzyCompare(opacity, opacity_)) return;
    opacity_ = opacity;
    // The opacity is baked into scaled_, so that must be made anew; working_ is unfaded and stays
    // good.
    scaled_ = QPixmap();
    update();
}

QSize ImageBox::sizeHint() const {
    return variants_.isEmpty() ? QSize(100, 100) : variants_.front().size;
}

QRect ImageBox::pictureRect() const {
    if (variants_.isEmpty()) return {};
    // A picture of 200 by 100 in a box of 300 by 300 becomes 300 by 150, placed at 0, 75.
    const QSize fitted = variants_.front().size.scaled(size(), Qt::KeepAspectRatio);
    return {QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted};
}

const ImageBox::Variant* ImageBox::variantFor(QSize devicePixels) const {
    if (variants_.isEmpty()) return nullptr;
    // Relies on the list running from the plain picture upwards. With sizes of 100 by 50 and 200
    // by 100, a need of 150 by 75 takes the second.
    for (const Variant& variant : variants_) {
        if (Covers(variant.size, devicePixels)) return &variant;
    }
    return &variants_.back();
}

QImage ImageBox::pictureFor(QSize devicePixels) const {
    const Variant* variant = variantFor(devicePixels);
    return variant != nullptr ? Decode(variant->path) : QImage();
}

void ImageBox::scale() {
    const QRect target = pictureRect();
    if (target.isEmpty()) return;
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(target.size()) * ratio).toSize();
    const Variant* variant = variantFor(pixels);
    QImage scaled;
    if (workingOf_ == variant && Covers(working_.size(), pixels)) {
        scaled = working_.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    } else {
        const QImage picture = Decode(variant->path);
        if (picture.isNull()) return;
        scaled = picture.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // Later sizes are scaled from a copy no larger than the screen can
        // show: a window is seldom larger than its screen, and when it is the
        // picture is decoded again.
        QSize most = picture.size();
        if (const QScreen* display = screen()) {
            // A picture of 6000 by 4000 on a screen of 1920 by 1080 pixels is kept at 1620 by
            // 1080. The bounds below stop the copy from outgrowing the picture, yet keep it large
            // enough for the size wanted now.
            most = picture.size().scaled((QSizeF(display->size()) * ratio).toSize(),
                                         Qt::KeepAspectRatio);
            most = most.boundedTo(picture.size()).expandedTo(pixels);
        }
        working_ = most == picture.size()
                       ? picture
                       : picture.scaled(most, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        workingOf_ = variant;
    }
    if (opacity_ < 1.0) {
        QImage faded(pixels, QImage::Format_ARGB32_Premultiplied);
        // A new QImage starts with undefined pixels, which would show through the faded picture.
        faded.fill(Qt::transparent);
        QPainter fade(&faded);
        fade.setOpacity(opacity_);
        fade.drawImage(0, 0, scaled);
        // The painter must let go of the image before it is moved away.
        fade.end();
        scaled = std::move(faded);
    }
    scaled_ = QPixmap::fromImage(std::move(scaled));
    // Makes the pixmap draw at its logical size: at a ratio of 2, 400 pixels cover 200 units.
    scaled_.setDevicePixelRatio(ratio);
}

void ImageBox::paintEvent(QPaintEvent* /*event*/) {
    const QRect target = pictureRect();
    if (target.isEmpty()) return;
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(target.size()) * ratio).toSize();
    if (scaled_.size() != pixels || !qFuzzyCompare(scaled_.devicePixelRatio(), ratio)) {
        const Variant* variant = variantFor(pixels);
        const bool small =
            qint64(variant->size.width()) * variant->size.height() <= kDecodeWhilePainting;
        if (small || (workingOf_ == variant && Covers(working_.size(), pixels))) {
            scale();
        } else if (!scaling_) {
            // After this frame is out; until then the box shows what it had.
            scaling_ = true;
            // The flag keeps further paints from queueing more timers, and with this as context Qt
            // drops the call if the box is destroyed first.
            QTimer::singleShot(0, this, [this] {
                scaling_ = false;
                scale();
                update();
            });
        }
    }
    if (scaled_.isNull()) return;
    QPainter painter(this);
    if (scaled_.size() == pixels) {
        painter.drawPixmap(target.topLeft(), scaled_);
    } else {
        // Until the deferred scale has run, the pixmap of the former size is stretched to the new
        // place.
        painter.drawPixmap(target, scaled_);
    }
}
