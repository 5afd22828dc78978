/*
 * Draws an image stretched, fitted or filling, optionally mirrored, and looks up named images
 * through an installable provider. The layout calls just record mode, frame and flips; pictureRect
 * turns them into a rectangle at paint time.
 */
#include "TesselKit/ui/ImageView.h"

#include <QFontMetricsF>
#include <QPainter>
#include <mutex>

namespace tessel {

ImageView::ImageView(QImage image, QWidget* parent) : QWidget(parent), image_(std::move(image)) {}

ImageView* ImageView::fitted(double side) { return fitted(side, side); }

ImageView* ImageView::fitted(double width, double height) {
    mode_ = Mode::fit;
    frame_ = QSizeF(width, height);
    setFixedSize(QSizeF(width, height).toSize());
    update();
    return this;
}

ImageView* ImageView::filling() {
    mode_ = Mode::fill;
    update();
    return this;
}

ImageView* ImageView::mirroredHorizontally() {
    flipX_ = !flipX_;
    update();
    return this;
}

ImageView* ImageView::mirroredVertically() {
    flipY_ = !flipY_;
    update();
    return this;
}

QSize ImageView::sizeHint() const { return frame_ ? frame_->toSize() : image_.deviceIndependentSize().toSize(); }

// A 200 x 100 picture in a 50 x 50 view becomes 50 x 25 at y = 12.5 when fitted, and 100 x 50 at x
// = -25 when filling, where paintEvent clips the overhang. An empty picture has no ratio to keep.
QRectF ImageView::pictureRect() const {
    const QRectF bounds = rect();
    const QSizeF picture = image_.deviceIndependentSize();
    if (mode_ == Mode::stretch || picture.isEmpty())
        return bounds;
    QSizeF size =
        picture.scaled(bounds.size(), mode_ == Mode::fit ? Qt::KeepAspectRatio : Qt::KeepAspectRatioByExpanding);
    QRectF r(QPointF(0, 0), size);
    r.moveCenter(bounds.center());
    return r;
}

void ImageView::paintEvent(QPaintEvent*) {
    if (image_.isNull())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setClipRect(rect());
    const QPointF c = QRectF(rect()).center();
    // Moving the centre to the origin before scaling keeps the picture in place: in a view 50
    // wide, x = 10 mirrors to 40.
    p.translate(c);
    p.scale(flipX_ ? -1 : 1, flipY_ ? -1 : 1);
    p.translate(-c);
    p.drawImage(pictureRect(), image_);
}

namespace {
std::mutex providerMutex;
std::function<QImage(const QString&)>& provider() {
    static std::function<QImage(const QString&)> p;
    return p;
}
}  // namespace

QImage imageNamed(const QString& name) {
    std::function<QImage(const QString&)> p;
    {
        // The provider is copied under the lock but called after its release, so one that calls
        // imageNamed itself does not deadlock.
        std::lock_guard lock(providerMutex);
        p = provider();
    }
    return p ? p(name) : QImage();
}

void setNamedImageProvider(std::function<QImage(const QString& name)> p) {
    std::lock_guard lock(providerMutex);
    provider() = std::move(p);
}

double defaultLineHeight(const QFont& font) {
    const QFontMetricsF metrics(font);
    return metrics.ascent() + metrics.descent() + metrics.leading();
}

}  // namespace tessel
