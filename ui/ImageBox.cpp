#include "ImageBox.h"

#include <QPainter>

ImageBox::ImageBox(QWidget* parent) : QWidget(parent) {}

void ImageBox::setPixmap(const QPixmap& pixmap) {
    source_ = pixmap;
    scaled_ = QPixmap();
    update();
}

QSize ImageBox::sizeHint() const { return source_.isNull() ? QSize(100, 100) : source_.size(); }

QRect ImageBox::pictureRect() const {
    if (source_.isNull() || source_.width() <= 0 || source_.height() <= 0) return {};
    const QSize fitted = source_.size().scaled(size(), Qt::KeepAspectRatio);
    return {QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted};
}

void ImageBox::paintEvent(QPaintEvent* /*event*/) {
    const QRect target = pictureRect();
    if (target.isEmpty()) return;
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(target.size()) * ratio).toSize();
    if (scaled_.size() != pixels || !qFuzzyCompare(scaled_.devicePixelRatio(), ratio)) {
        scaled_ = source_.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        scaled_.setDevicePixelRatio(ratio);
    }
    QPainter painter(this);
    painter.drawPixmap(target.topLeft(), scaled_);
}
