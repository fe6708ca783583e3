/*
 * Looks its image up by name at each paint, so a new name or screen density takes effect with the
 * next one.
 */
#include "updater/views/ImageView.h"

#include "updater/resources/ImageStore.h"

#include <QPainter>

namespace orv {

ImageView::ImageView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
}

void ImageView::setImageName(const QString& name) {
    imageName_ = name;
    update();
}

void ImageView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QPixmap pixmap =
        ImageStore::imageNamed(imageName_, painter.device()->devicePixelRatioF());
    if (pixmap.isNull()) {
        return;
    }
    // Logical pixels: a 120x108 pixmap of ratio 2 counts as 60x54 and fits a 60x54 frame unscaled.
    QSizeF size = pixmap.deviceIndependentSize();
    if (size.width() > width() || size.height() > height()) {
        size.scale(QSizeF(this->size()), Qt::KeepAspectRatio);
    }
    const QRectF target((width() - size.width()) / 2.0, (height() - size.height()) / 2.0,
                        size.width(), size.height());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The source rectangle is in the pixmap's own pixels; the logical size would cut a
    // high-density image.
    painter.drawPixmap(target, pixmap, QRectF(QPointF(0, 0), QSizeF(pixmap.size())));
}

}  // namespace orv
