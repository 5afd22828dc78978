#pragma once
// The kit's one image value: pixels in a cv::Mat (8- or 16-bit, 1, 3 or 4
// channels, OpenCV's BGR(A) order) and a size in points, which is the pixel
// size unless an image is made for a larger backing scale.
//
// Every operation makes its own buffers and shares nothing between calls, so
// the frame workers call them on several threads at once. Writers go through a
// temporary file in the target folder that is renamed on success: a killed or
// failed write never leaves a truncated frame under its final name.

#include <QByteArray>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <optional>
#include <stdexcept>

#include <opencv2/core.hpp>

namespace tessel {

// The encoded formats of writeImage/rebuildImage.
enum class BitmapFileType { TIFF, BMP, GIF, JPEG, PNG };

// Thrown by the PNG file writers when the image yields no PNG data.
class ImageExtensionError : public std::runtime_error {
public:
    enum class Kind { UnwrappingPNGRepresentationFailed };
    explicit ImageExtensionError(Kind kind) : std::runtime_error("unwrappingPNGRepresentationFailed"), kind_(kind) {}
    Kind kind() const noexcept { return kind_; }

private:
    Kind kind_;
};

class Image {
public:
    enum class ScalingMode { AspectFill, AspectFit };

    Image() = default;
    // Size in points defaults to the pixel size.
    explicit Image(cv::Mat pixels);
    Image(cv::Mat pixels, QSizeF pointSize);
    // An image with a size but no pixels (what failed crops give).
    static Image empty(QSizeF pointSize);

    // Decodes a file (any format OpenCV reads, and GIF); a null image when it can't.
    static Image load(const QString& path);
    static Image decode(const QByteArray& data);
    static Image fromQImage(const QImage& image);
    QImage toQImage() const;

    bool isNull() const { return mat_.empty(); }
    const cv::Mat& mat() const { return mat_; }
    QSizeF size() const { return size_; }
    double width() const { return size_.width(); }
    double height() const { return size_.height(); }
    // Pixels when there are any, else the point size.
    QSizeF pixelSize() const;

    // --- encoding (all return false / nothing on failure, never throw) ---

    // Scales by `scale` (Lanczos) and writes PNG; prints
    // "[warning] write png file failed. <reason>" on failure.
    bool writePNG(const QString& path, float scale) const;
    // The same as JPEG at `quality` (0...1); "[warning] write jpg file failed. ".
    bool writeJPEG(const QString& path, float scale, float quality) const;
    // Encodes in the type the path's extension selects (bitmapFileType) with
    // `compressionFactor` (0...1, 1 is the least compression) and writes it.
    bool writeImage(const QString& path, double compressionFactor) const;
    // PNG writers that throw ImageExtensionError without data, TextError on a failed write.
    void writePNGFile(const QString& path) const;
    void writeUncompressedPNG(const QString& path) const;

    std::optional<QByteArray> pngData() const;
    std::optional<QByteArray> pngDataFromUncompressedTIFF() const;
    std::optional<QByteArray> jpegData(double compressionFactor) const;
    std::optional<QByteArray> encoded(BitmapFileType type, double compressionFactor) const;
    // Decoded again from its encoding in `type`; the image itself when that fails.
    Image rebuildImage(BitmapFileType type, double compressionFactor) const;
    Image rebuiltImage(const QString& pathForType) const;

    // --- filters ---

    // Exactly width x height (Lanczos); the image itself when the size is unusable.
    Image lanczosScaled(double width, double height) const;
    // One factor on both axes, so that the result covers width x height.
    Image lanczosScaledToFill(double width, double height) const;
    // Blurred at the source size, every pixel opaque.
    std::optional<Image> gaussianBlurred(double radius) const;
    // Colour channels inverted, alpha kept.
    std::optional<Image> inverted() const;
    // Rotated a quarter turn clockwise (right) or counter-clockwise (left);
    // mirrored first flips vertically (right) or horizontally (left).
    Image orientedRight(bool mirrored) const;
    Image orientedLeft(bool mirrored) const;
    Image flippedVertically() const;
    // The receiver where the mask is black, transparent where it is white: the
    // mask, scaled to the receiver's height, selects a foreground that is
    // absent, so the alpha is 255 minus the mask's luminance (a mask narrower
    // than the receiver leaves the rest opaque).
    Image blendedWithMask(const Image& mask) const;
    // Redrawn with high-quality interpolation at the truncated pixel size.
    std::optional<Image> redrawn(double width, double height) const;
    // A grey image as 3-channel colour; any other image unchanged.
    Image rgbConverted() const;

    // --- resizing and cropping ---

    Image resized(double width, double height) const;
    Image lazilyResized(double width, double height) const { return resized(width, height); }
    // 8-bit BGRA of the truncated pixel counts, point size as given.
    std::optional<Image> bitmapResized(double width, double height) const;
    // A width x height canvas with the picture fitted or filled and centred.
    Image scaled(double width, double height, ScalingMode mode) const;
    Image squarePadded() const;
    std::optional<Image> representationResized(double width, double height) const;
    // Covers the size with the aspect ratio kept (sides floored).
    std::optional<Image> aspectFillResized(double width, double height) const;
    // The centre width x height of the aspect-fill resize.
    std::optional<Image> aspectFillCropped(double width, double height) const;
    std::optional<Image> lazilyAspectFillCropped(double width, double height) const {
        return aspectFillCropped(width, height);
    }
    std::optional<Image> squareResized() const;
    Image squareCropped() const;
    // `rect` in pixels, origin at the top-left of the pixel data.
    Image cropped(const QRectF& rect) const;

private:
    cv::Mat mat_;
    QSizeF size_;
};

// The type the lower-cased extension selects: png, jpeg/jpg, bmp, tiff, gif;
// anything else ("tif" and none included) PNG.
BitmapFileType bitmapFileType(const QString& path);
QString bitmapFileTypeName(BitmapFileType type);

// The backing scale of the primary screen (1 without a screen).
double primaryScreenScale();

}  // namespace tessel
