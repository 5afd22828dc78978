/*
 * Draws a cover cropped to fill a rounded rectangle, or a faint fill in its place. The widget's
 * paintEvent calls the static paint, which gets its pixels from filledImage, so other painters can
 * draw covers without a widget. Scaled results sit in one cache shared by all callers; it has no
 * lock, so calls belong on one thread.
 */
#include "projects/CoverView.h"

#include <QCache>
#include <QDateTime>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>

#include "TesselKit/ui/KitTheme.h"

namespace corvane {

CoverView::CoverView(std::optional<QString> localPath, double imgWidth, double imgHeight, double cornerR,
                     QWidget* parent)
    : QWidget(parent), localPath_(std::move(localPath)), imgWidth_(imgWidth), imgHeight_(imgHeight), cornerR_(cornerR) {
    setFixedSize(sizeHint());
}

void CoverView::setLocalPath(std::optional<QString> localPath) {
    localPath_ = std::move(localPath);
    update();
}

QSize CoverView::sizeHint() const { return QSize(qRound(imgWidth_), qRound(imgHeight_)); }

QImage CoverView::filledImage(const std::optional<QString>& localPath, const QSize& size) {
    if (!localPath || localPath->isEmpty() || size.isEmpty())
        return {};
    const QFileInfo info(*localPath);
    if (!info.isFile())
        return {};
    // Entries are inserted at the default cost of 1, so the limit is 400 images, whatever their
    // size in bytes.
    static QCache<QString, QImage> cache(400);
    // The file's length is part of the key too, so a rewrite that keeps the timestamp but changes
    // the length is still noticed.
    const QString key = QStringLiteral("%1|%2x%3|%4|%5")
                            .arg(*localPath)
                            .arg(size.width())
                            .arg(size.height())
                            .arg(info.lastModified().toMSecsSinceEpoch())
                            .arg(info.size());
    if (QImage* hit = cache.object(key))
        return *hit;
    QImageReader reader(*localPath);
    // Applies the orientation stored in the file before scaling, so the crop works on the upright
    // image.
    reader.setAutoTransform(true);
    const QImage src = reader.read();
    if (src.isNull())
        return {};
    // Scales until both sides cover the target and cuts the excess evenly. A 400 by 300 image for
    // 100 by 100 becomes 133 by 100, and the crop starts at x = 33 / 2 = 16.
    const QImage scaled = src.scaled(size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    const QImage cropped = scaled.copy((scaled.width() - size.width()) / 2, (scaled.height() - size.height()) / 2,
                                       size.width(), size.height());
    cache.insert(key, new QImage(cropped));
    return cropped;
}

void CoverView::paint(QPainter& painter, const QRectF& rect, const std::optional<QString>& localPath, double cornerR) {
    // The image is asked for in device pixels: a 60 by 90 rectangle at a ratio of 2 loads 120 by
    // 180 and is drawn back into 60 by 90.
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QImage img = filledImage(localPath, (rect.size() * dpr).toSize());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(rect, cornerR, cornerR);
    painter.setClipPath(clip);
    if (!img.isNull())
        painter.drawImage(rect, img);
    else
        painter.fillPath(clip, tessel::KitTheme::lightDark(QColor(0, 0, 0, 20), QColor(255, 255, 255, 20)));
    painter.restore();
}

void CoverView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paint(p, QRectF(QPointF(0, 0), QSizeF(imgWidth_, imgHeight_)), localPath_, cornerR_);
}

}  // namespace corvane
