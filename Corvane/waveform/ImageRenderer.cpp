/*
 * Runs caller-supplied drawing actions on a transparent off-screen image and hands back the pixels
 * or their encoded bytes. The PNG and JPEG methods both go through renderImage and then a shared
 * encoder. The renderer keeps only its format; image, context and painter are made anew for each
 * call.
 */
#include "waveform/ImageRenderer.h"

#include <QBuffer>
#include <cmath>
#include <stdexcept>

#include "waveform/Waveform.h"

namespace corvane {

namespace {

std::optional<QByteArray> encode(const QImage& image, const char* format, int quality) {
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    if (image.isNull() || !image.save(&buffer, format, quality))
        return std::nullopt;
    return data;
}

}  // namespace

ImageRendererFormat ImageRendererFormat::makeDefault() {
    return ImageRendererFormat(false, WaveformScreen::scale(), true);
}

ImageRenderer::ImageRenderer(const QSizeF& size, std::optional<ImageRendererFormat> format)
    : format_(format.value_or(ImageRendererFormat(false, WaveformScreen::scale(), false))) {
    // Only 0 x 0 is refused here; 0 x 10 passes, and renderImage then throws because its image is
    // null.
    if (size.width() == 0 && size.height() == 0)
        throw std::invalid_argument("size cannot be zero");
    format_.bounds = QRectF(QPointF(0, 0), size);
}

QImage ImageRenderer::renderImage(const Actions& draw, const Actions& completion) const {
    const double scale = format_.scale > 0 ? format_.scale : 1.0;
    const QSizeF size = format_.bounds.size();
    // Rounding up keeps a partial last pixel: 10.2 points at scale 2 give 21 pixels.
    QImage image(static_cast<int>(std::ceil(size.width() * scale)), static_cast<int>(std::ceil(size.height() * scale)),
                 QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        throw RendererError(RendererError::Kind::missingContext);
    // A new QImage starts with uninitialised pixels.
    image.fill(Qt::transparent);
    // Set before painting begins, so that the painter works in points.
    image.setDevicePixelRatio(scale);
    {
        ImageRendererContext context(image, format_);
        if (!context.painter_.begin(&image))
            throw RendererError(RendererError::Kind::missingContext);
        // Sends y = 0 to the bottom edge and y = height to the top.
        if (!format_.isFlipped) {
            context.painter_.translate(0, size.height());
            context.painter_.scale(1, -1);
        }
        if (draw)
            draw(context);
        if (completion)
            completion(context);
        context.painter_.end();
    }
    return image;
}

std::optional<QByteArray> ImageRenderer::renderPngData(const Actions& draw) const {
    return encode(renderImage(draw), "PNG", -1);
}

std::optional<QByteArray> ImageRenderer::renderJpegData(double quality, const Actions& draw) const {
    // A quality of 0.8 becomes 80.
    return encode(renderImage(draw), "JPEG", static_cast<int>(std::lround(std::clamp(quality, 0.0, 1.0) * 100)));
}

}  // namespace corvane
