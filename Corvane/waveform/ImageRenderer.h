#pragma once
// Draws into an image and returns it, or its PNG or JPEG encoding. Coordinates
// are points; the image has `scale` device pixels per point. Flipped, the origin
// is the top-left corner and y grows downwards; unflipped, the origin is the
// lower-left corner and y grows upwards.

#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <QRectF>
#include <functional>
#include <optional>

#include "waveform/Renderer.h"

namespace corvane {

struct ImageRendererFormat {
    QRectF bounds;
    bool opaque = false;
    double scale = 1;
    bool isFlipped = true;

    ImageRendererFormat(bool opaque, double scale, bool isFlipped)
        : opaque(opaque), scale(scale), isFlipped(isFlipped) {}
    // Zero bounds, not opaque, the screen's scale, flipped.
    static ImageRendererFormat makeDefault();
};

class ImageRendererContext : public RendererDrawable {
public:
    QPainter& cgContext() override { return painter_; }
    const ImageRendererFormat& format() const { return format_; }
    // What has been drawn so far.
    QImage snapshotImage() const { return image_.copy(); }

private:
    friend class ImageRenderer;
    ImageRendererContext(QImage& image, const ImageRendererFormat& format) : format_(format), image_(image) {}

    ImageRendererFormat format_;
    QImage& image_;
    QPainter painter_;
};

class ImageRenderer {
public:
    using Actions = std::function<void(ImageRendererContext&)>;

    // Throws std::invalid_argument("size cannot be zero") for 0 x 0. Without a format:
    // not opaque, the screen's scale, not flipped.
    explicit ImageRenderer(const QSizeF& size, std::optional<ImageRendererFormat> format = std::nullopt);
    // Only the size of the bounds counts.
    explicit ImageRenderer(const QRectF& bounds) : ImageRenderer(bounds.size()) {}

    const ImageRendererFormat& format() const { return format_; }
    static constexpr bool allowsImageOutput() { return true; }

    // Throws RendererError(missingContext) when the image cannot be drawn into.
    QImage renderImage(const Actions& draw, const Actions& completion = {}) const;
    // Nothing when the image cannot be encoded.
    std::optional<QByteArray> renderPngData(const Actions& draw) const;
    std::optional<QByteArray> renderJpegData(double quality, const Actions& draw) const;

private:
    ImageRendererFormat format_;
};

}  // namespace corvane
