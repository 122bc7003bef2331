#include "ImageBox.h"

#include <QAccessibleWidget>
#include <QFile>
#include <QHash>
#include <QPainter>

namespace {

// Decoded pictures by path, for the life of the process. The large logo takes
// a noticeable time to decode and every window built would otherwise do it
// again. Only touched from the GUI thread, like the widgets.
QImage LoadPicture(const QString& path) {
    static QHash<QString, QImage> pictures;
    if (const auto found = pictures.constFind(path); found != pictures.cend()) return *found;
    QImage picture(path);
    if (!picture.isNull()) picture = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    pictures.insert(path, picture);
    return picture;
}

// "logo.png" with factor 2 gives "logo@2x.png", the name high-density
// variants go by.
QString VariantPath(const QString& path, int factor) {
    const qsizetype dot = path.lastIndexOf(u'.');
    const qsizetype slash = path.lastIndexOf(u'/');
    const qsizetype end = dot > slash ? dot : path.size();
    return path.left(end) + QStringLiteral("@%1x").arg(factor) + path.mid(end);
}

constexpr int kLargestVariant = 3;

// A plain widget says nothing of itself to a screen reader; this one is a
// picture, named by its accessible name and described by its hint.
QAccessibleInterface* AccessibleImageBoxFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("ImageBox") && object != nullptr && object->isWidgetType()) {
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Graphic);
    }
    return nullptr;
}

}  // namespace

ImageBox::ImageBox(QWidget* parent) : QWidget(parent) {
    // Once per process, before anyone can ask about a picture.
    static const bool registered = [] {
        QAccessible::installFactory(AccessibleImageBoxFactory);
        return true;
    }();
    Q_UNUSED(registered);
}

void ImageBox::setSource(const QString& path) {
    source_ = path;
    picture_ = LoadPicture(path);
    scaled_ = QPixmap();
    updateGeometry();
    update();
}

void ImageBox::setOpacity(qreal opacity) {
    opacity = std::clamp(opacity, 0.0, 1.0);
    if (qFuzzyCompare(opacity, opacity_)) return;
    opacity_ = opacity;
    scaled_ = QPixmap();
    update();
}

QSize ImageBox::sizeHint() const { return picture_.isNull() ? QSize(100, 100) : picture_.size(); }

QRect ImageBox::pictureRect() const {
    if (picture_.isNull()) return {};
    const QSize fitted = picture_.size().scaled(size(), Qt::KeepAspectRatio);
    return {QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted};
}

QImage ImageBox::pictureFor(QSize devicePixels) const {
    QImage best = picture_;
    for (int factor = 2; factor <= kLargestVariant; ++factor) {
        if (best.width() >= devicePixels.width() && best.height() >= devicePixels.height()) break;
        const QString variant = VariantPath(source_, factor);
        if (!QFile::exists(variant)) break;
        const QImage larger = LoadPicture(variant);
        if (larger.isNull()) break;
        best = larger;
    }
    return best;
}

void ImageBox::paintEvent(QPaintEvent* /*event*/) {
    const QRect target = pictureRect();
    if (target.isEmpty()) return;
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(target.size()) * ratio).toSize();
    if (scaled_.size() != pixels || !qFuzzyCompare(scaled_.devicePixelRatio(), ratio)) {
        QImage scaled =
            pictureFor(pixels).scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        if (opacity_ < 1.0) {
            QImage faded(pixels, QImage::Format_ARGB32_Premultiplied);
            faded.fill(Qt::transparent);
            QPainter fade(&faded);
            fade.setOpacity(opacity_);
            fade.drawImage(0, 0, scaled);
            fade.end();
            scaled = std::move(faded);
        }
        scaled_ = QPixmap::fromImage(std::move(scaled));
        scaled_.setDevicePixelRatio(ratio);
    }
    QPainter painter(this);
    painter.drawPixmap(target.topLeft(), scaled_);
}
