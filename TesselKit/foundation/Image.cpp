/*
 * Keeps a picture as an OpenCV matrix together with a size in points, and loads, encodes, filters,
 * scales and crops it. mat_ counts pixels and size_ counts points; a result either carries a point
 * size along or takes its pixel count as the new one, so check which before chaining calls.
 * Encoding meets in encodeMat and file writing in writeAtomically. Operations put their results in
 * new images, since copies of a cv::Mat share pixels. Depending on the method, failure gives the
 * receiver, an empty image, no value, a printed line or an exception.
 */
#include "TesselKit/foundation/Image.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSaveFile>
#include <QScreen>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "TesselKit/foundation/Checked.h"
#include "TesselKit/foundation/GifEncoder.h"
#include "TesselKit/foundation/TextError.h"
#include "TesselKit/foundation/KitConsole.h"
#include "TesselKit/foundation/PixelDepth.h"

namespace tessel {

namespace {

// Pixel count of a point length; none when not finite or below one pixel.
std::optional<int> roundedPixels(double length) {
    if (!std::isfinite(length))
        return std::nullopt;
    return pixelCount(std::round(length));
}

// Written as a negation so that a NaN side also counts as no area; every comparison with NaN is
// false.
bool hasNoArea(QSizeF s) { return !(s.width() > 0 && s.height() > 0); }

// Floors a computed size, forgiving the rounding error of w * (W / w).
double flooredSize(double x) { return std::floor(x + 1e-6); }

// A quarter turn, after a flip about `flipCode`'s axis when mirrored.
cv::Mat quarterTurned(const cv::Mat& m, bool mirrored, int flipCode, cv::RotateFlags turn) {
    cv::Mat flipped, out;  // never flip into the receiver's shared pixels
    if (mirrored)
        cv::flip(m, flipped, flipCode);
    cv::rotate(mirrored ? flipped : m, out, turn);
    return out;
}

// Drops the alpha channel without blending: a transparent pixel shows its stored colour. Without
// four channels the result shares the argument's pixels.
cv::Mat withoutAlpha(const cv::Mat& m) {
    if (m.channels() != 4)
        return m;
    cv::Mat out;
    cv::cvtColor(m, out, cv::COLOR_BGRA2BGR);
    return out;
}

cv::Mat resizedMat(const cv::Mat& src, int w, int h, int shrinkFlag, int growFlag) {
    cv::Mat out;
    // Shrinking means that neither side grows. From 100x100 to 50x200 one side grows, so growFlag
    // is used.
    const bool shrinking = w <= src.cols && h <= src.rows;
    cv::resize(src, out, cv::Size(w, h), 0, 0, shrinking ? shrinkFlag : growFlag);
    return out;
}

// PNG and TIFF keep the source's depth and alpha; BMP and JPEG are reduced to 8 bits without alpha
// first. The factor matters for JPEG alone.
std::optional<QByteArray> encodeMat(const cv::Mat& src, BitmapFileType type, double factor) {
    if (src.empty())
        return std::nullopt;
    std::vector<int> params;
    std::string ext;
    cv::Mat m = src;
    switch (type) {
        case BitmapFileType::PNG:
            ext = ".png";
            break;
        case BitmapFileType::TIFF:
            ext = ".tiff";
            break;
        case BitmapFileType::BMP:
            ext = ".bmp";
            m = withoutAlpha(to8Bit(src));
            break;
        case BitmapFileType::JPEG: {
            ext = ".jpg";
            m = withoutAlpha(to8Bit(src));
            // A factor that is not finite means best quality, as lround has no usable result for
            // it. Otherwise 0.85 becomes quality 85, and 3.0 is clamped to 100.
            const double q = std::isfinite(factor) ? std::clamp(factor, 0.0, 1.0) : 1.0;
            params = {cv::IMWRITE_JPEG_QUALITY, static_cast<int>(std::lround(q * 100))};
            break;
        }
        case BitmapFileType::GIF:
            return encodeGif(src);
    }
    std::vector<uchar> buf;
    // imencode reports failure either by returning false or by throwing; callers see no value in
    // both cases.
    try {
        if (!cv::imencode(ext, m, buf, params))
            return std::nullopt;
    } catch (const cv::Exception&) {
        return std::nullopt;
    }
    return QByteArray(reinterpret_cast<const char*>(buf.data()), static_cast<qsizetype>(buf.size()));
}

// Writes through a temporary file in the same folder, renamed over `path` on
// success; the error text on failure, empty on success.
QString writeAtomically(const QString& path, const QByteArray& data) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("%1: %2").arg(path, file.errorString());
    if (file.write(data) != data.size()) {
        // Read before cancelWriting, which sets an error of its own and would hide the reason for
        // the failed write.
        const QString err = file.errorString();
        file.cancelWriting();
        return QStringLiteral("%1: %2").arg(path, err);
    }
    if (!file.commit())
        return QStringLiteral("%1: %2").arg(path, file.errorString());
    return {};
}

QString describe(const Image& image) {
    return QStringLiteral("<Image %1x%2 points, %3x%4 pixels>")
        .arg(image.width())
        .arg(image.height())
        .arg(image.mat().cols)
        .arg(image.mat().rows);
}

}  // namespace

// The size is read from mat_, as pixels has already been moved from. This needs mat_ to be
// declared before size_, because members are initialised in declaration order.
Image::Image(cv::Mat pixels) : mat_(std::move(pixels)), size_(mat_.cols, mat_.rows) {}

Image::Image(cv::Mat pixels, QSizeF pointSize) : mat_(std::move(pixels)), size_(pointSize) {}

// An image without pixels that still carries a point size, which pixelSize then reports.
Image Image::empty(QSizeF pointSize) { return Image(cv::Mat(), pointSize); }

Image Image::load(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return decode(f.readAll());
}

Image Image::decode(const QByteArray& data) {
    if (data.isEmpty())
        return {};
    try {
        // Wraps the bytes without copying; the const_cast only satisfies the constructor, as
        // imdecode just reads. IMREAD_UNCHANGED keeps alpha and bit depth, and leaves any EXIF
        // orientation unapplied.
        const cv::Mat raw(1, static_cast<int>(data.size()), CV_8U, const_cast<char*>(data.constData()));
        cv::Mat decoded = cv::imdecode(raw, cv::IMREAD_UNCHANGED);
        if (!decoded.empty())
            return Image(decoded);
    } catch (const cv::Exception&) {}
    // OpenCV reads no GIF; Qt does.
    if (data.startsWith("GIF8")) {
        const QImage image = QImage::fromData(data, "GIF");
        // Going through mat() drops the point size Qt computed, so the result has one point per
        // pixel like the other decoded formats.
        if (!image.isNull())
            return Image(fromQImage(image).mat());
    }
    return {};
}

// Each branch wraps the QImage's memory in a matrix and clones it, because that memory can go away
// with the QImage. The point size comes from the device pixel ratio: 200 pixels at ratio 2 are 100
// points.
Image Image::fromQImage(const QImage& image) {
    if (image.isNull())
        return {};
    if (image.format() == QImage::Format_Grayscale8) {
        cv::Mat m(image.height(), image.width(), CV_8UC1, const_cast<uchar*>(image.constBits()),
                  static_cast<size_t>(image.bytesPerLine()));
        return Image(m.clone(), image.deviceIndependentSize());
    }
    if (image.hasAlphaChannel()) {
        // ARGB32 is not premultiplied, and on a little-endian machine its bytes lie as B, G, R, A,
        // which is OpenCV's channel order.
        const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
        cv::Mat m(argb.height(), argb.width(), CV_8UC4, const_cast<uchar*>(argb.constBits()),
                  static_cast<size_t>(argb.bytesPerLine()));
        return Image(m.clone(), image.deviceIndependentSize());
    }
    const QImage bgr = image.convertToFormat(QImage::Format_BGR888);
    cv::Mat m(bgr.height(), bgr.width(), CV_8UC3, const_cast<uchar*>(bgr.constBits()),
              static_cast<size_t>(bgr.bytesPerLine()));
    return Image(m.clone(), image.deviceIndependentSize());
}

QImage Image::toQImage() const {
    if (isNull())
        return {};
    // The QImages below only borrow m's pixels, so copy() is needed before m goes out of scope.
    const cv::Mat m = to8Bit(mat_);
    QImage out;
    switch (m.channels()) {
        case 1:
            out = QImage(m.data, m.cols, m.rows, static_cast<qsizetype>(m.step), QImage::Format_Grayscale8).copy();
            break;
        case 3:
            out = QImage(m.data, m.cols, m.rows, static_cast<qsizetype>(m.step), QImage::Format_BGR888).copy();
            break;
        default:
            out = QImage(m.data, m.cols, m.rows, static_cast<qsizetype>(m.step), QImage::Format_ARGB32).copy();
            break;
    }
    // The ratio comes from the width alone: 200 pixels over 100 points give 2. The test avoids a
    // division by zero.
    if (size_.width() > 0)
        out.setDevicePixelRatio(m.cols / size_.width());
    return out;
}

QSizeF Image::pixelSize() const {
    // Without pixels the point size stands in, so an image made by empty() still reports the size
    // it was asked for.
    if (mat_.cols != 0 || mat_.rows != 0)
        return QSizeF(mat_.cols, mat_.rows);
    return size_;
}

// --- encoding ---

bool Image::writePNG(const QString& path, float scale) const {
    // The scale applies to pixels: 400 wide at 0.5 gives 200. lanczosScaled returns the receiver
    // for a target it can't use, so a NaN scale writes the picture at its original size.
    const Image scaledImage =
        scale == 1.0f ? *this : lanczosScaled(mat_.cols * double(scale), mat_.rows * double(scale));
    // Reduced to 8 bits here, while pngData keeps the stored depth.
    const auto data = encodeMat(to8Bit(scaledImage.mat_), BitmapFileType::PNG, 1.0);
    const QString err = data ? writeAtomically(path, *data) : QStringLiteral("no image data for %1").arg(path);
    if (!err.isEmpty())
        printLine(QStringLiteral("[warning] write png file failed. ") + err);
    return err.isEmpty();
}

bool Image::writeJPEG(const QString& path, float scale, float quality) const {
    const Image scaledImage =
        scale == 1.0f ? *this : lanczosScaled(mat_.cols * double(scale), mat_.rows * double(scale));
    const auto data = encodeMat(scaledImage.mat_, BitmapFileType::JPEG, quality);
    const QString err = data ? writeAtomically(path, *data) : QStringLiteral("no image data for %1").arg(path);
    if (!err.isEmpty())
        printLine(QStringLiteral("[warning] write jpg file failed. ") + err);
    return err.isEmpty();
}

bool Image::writeImage(const QString& path, double compressionFactor) const {
    static const QString fn = QStringLiteral("writeImage(toURL:compressionFactor:)");
    // The path's suffix picks the format. The factor is passed on whatever the format.
    const auto data = encoded(bitmapFileType(path), compressionFactor);
    if (!data) {
        printLine(QStringLiteral("%1 Error Function '%2' Line: 185 No tiff rep found for image writing to %3")
                      .arg(describe(*this), fn, path));
        return false;
    }
    const QString err = writeAtomically(path, *data);
    if (!err.isEmpty())
        printLine(QStringLiteral("%1 Error Function '%2' Line: 192 %3").arg(describe(*this), fn, err));
    return err.isEmpty();
}

// Unlike writePNG this reports by throwing: ImageExtensionError when encoding gives nothing,
// TextError when the file can't be written.
void Image::writePNGFile(const QString& path) const {
    const auto data = pngData();
    if (!data)
        throw ImageExtensionError(ImageExtensionError::Kind::UnwrappingPNGRepresentationFailed);
    const QString err = writeAtomically(path, *data);
    if (!err.isEmpty())
        throw TextError(err);
}

void Image::writeUncompressedPNG(const QString& path) const {
    const auto data = pngDataFromUncompressedTIFF();
    if (!data)
        throw ImageExtensionError(ImageExtensionError::Kind::UnwrappingPNGRepresentationFailed);
    const QString err = writeAtomically(path, *data);
    if (!err.isEmpty())
        throw TextError(err);
}

std::optional<QByteArray> Image::pngData() const { return encodeMat(mat_, BitmapFileType::PNG, 1.0); }

std::optional<QByteArray> Image::pngDataFromUncompressedTIFF() const { return pngData(); }

std::optional<QByteArray> Image::jpegData(double compressionFactor) const {
    return encodeMat(mat_, BitmapFileType::JPEG, compressionFactor);
}

std::optional<QByteArray> Image::encoded(BitmapFileType type, double compressionFactor) const {
    return encodeMat(mat_, type, compressionFactor);
}

// Encodes and decodes again, so the result shows what the format loses, such as JPEG detail and
// alpha or GIF colours. If either half fails, the receiver comes back unchanged.
Image Image::rebuildImage(BitmapFileType type, double compressionFactor) const {
    const auto data = encoded(type, compressionFactor);
    if (!data) {
        printLine(QStringLiteral("%1 Error Function 'rebuildImage(toType:compressionFactor:)' Line: 174 "
                                 "No tiff rep found for image writing to %2")
                      .arg(describe(*this), bitmapFileTypeName(type)));
        return *this;
    }
    Image decoded = decode(*data);
    if (decoded.isNull())
        return *this;
    // decode gives one point per pixel; the receiver's point size is put back so the picture keeps
    // its layout size.
    decoded.size_ = size_;
    return decoded;
}

Image Image::rebuiltImage(const QString& pathForType) const { return rebuildImage(bitmapFileType(pathForType), 1.0); }

// --- filters ---

Image Image::lanczosScaled(double width, double height) const {
    const auto w = roundedPixels(width), h = roundedPixels(height);
    // Tested before resizing, since cv::resize throws on an empty source or target. The caller
    // gets the receiver and can't tell this from success by isNull.
    if (isNull() || !w || !h || !pixelAreaFits(*w, *h))
        return *this;
    cv::Mat out;
    cv::resize(mat_, out, cv::Size(*w, *h), 0, 0, cv::INTER_LANCZOS4);
    return Image(out);
}

Image Image::lanczosScaledToFill(double width, double height) const {
    if (isNull())
        return *this;
    // The larger ratio makes both sides cover the target: 400x200 into 100x100 takes max(0.25,
    // 0.5) and gives 200x100. The excess is not cropped.
    const double scale = std::max(width / mat_.cols, height / mat_.rows);
    return lanczosScaled(mat_.cols * scale, mat_.rows * scale);
}

std::optional<Image> Image::gaussianBlurred(double radius) const {
    if (isNull() || !std::isfinite(radius))
        return std::nullopt;
    const cv::Mat m8 = to8Bit(mat_);
    cv::Mat f;
    // Values go to the range 0 to 1, so that multiplying by alpha needs no further scaling.
    m8.convertTo(f, CV_32F, 1.0 / 255.0);
    const bool hasAlpha = f.channels() == 4;
    std::vector<cv::Mat> ch;
    cv::split(f, ch);
    if (hasAlpha)  // blur premultiplied colour, as a compositor would
        for (int i = 0; i < 3; ++i)
            cv::multiply(ch[i], ch[3], ch[i]);
    // The radius is used as the Gaussian's sigma, and the zero kernel size lets OpenCV derive one
    // from it. Alpha is blurred too, because the division below needs it to match the colours.
    // Replicated borders keep the edges from darkening. A radius of zero or less skips the blur.
    if (radius > 0)
        for (auto& c : ch)
            cv::GaussianBlur(c, c, cv::Size(0, 0), radius, radius, cv::BORDER_REPLICATE);
    if (hasAlpha) {
        // The small floor prevents division by zero where the blurred alpha is 0. Colour 0.8 at
        // alpha 0.5 was stored as 0.4, and dividing by 0.5 restores 0.8.
        const cv::Mat a = cv::max(ch[3], 1e-6);
        for (int i = 0; i < 3; ++i)
            cv::divide(ch[i], a, ch[i]);
        // The result is fully opaque; the blurred alpha served only to recover the colours.
        ch[3] = cv::Mat::ones(ch[3].size(), CV_32F);
    }
    cv::merge(ch, f);
    cv::Mat out;
    f.convertTo(out, CV_8U, 255.0);
    return Image(out, size_);
}

std::optional<Image> Image::inverted() const {
    if (isNull())
        return std::nullopt;
    cv::Mat out;
    cv::bitwise_not(mat_, out);
    if (out.channels() == 4) {
        // bitwise_not inverted alpha as well, which would turn opaque pixels transparent. Channel
        // 3 is copied back from the source.
        const int fromTo[] = {3, 3};
        cv::mixChannels(&mat_, 1, &out, 1, fromTo, 1);
    }
    return Image(out, size_);
}

// Mirrored, the rows are first reversed top to bottom, and after the turn pixel (x, y) lands at
// (y, x). The result's point size is its pixel size.
Image Image::orientedRight(bool mirrored) const {
    return isNull() ? *this : Image(quarterTurned(mat_, mirrored, 0, cv::ROTATE_90_CLOCKWISE));
}

// Mirrored, the columns are reversed before the turn, which again moves pixel (x, y) to (y, x),
// the same picture orientedRight gives.
Image Image::orientedLeft(bool mirrored) const {
    return isNull() ? *this : Image(quarterTurned(mat_, mirrored, 1, cv::ROTATE_90_COUNTERCLOCKWISE));
}

Image Image::flippedVertically() const {
    if (isNull())
        return *this;
    cv::Mat out;
    cv::flip(mat_, out, 0);
    return Image(out, size_);
}

Image Image::blendedWithMask(const Image& mask) const {
    if (isNull() || mask.isNull())
        return *this;
    // Only the mask's brightness counts; its own alpha is ignored.
    cv::Mat gray = to8Bit(mask.mat_);
    if (gray.channels() == 4)
        cv::cvtColor(gray, gray, cv::COLOR_BGRA2GRAY);
    else if (gray.channels() == 3)
        cv::cvtColor(gray, gray, cv::COLOR_BGR2GRAY);
    // The mask is fitted by height alone. A 50x100 mask on a 400x200 picture becomes 100x200 and
    // covers the left 100 columns; the rest of alpha stays 0, so the picture stays visible there.
    // A wider mask is cut at the right.
    const double scale = double(mat_.rows) / gray.rows;
    cv::Mat scaledMask;
    cv::resize(gray, scaledMask, cv::Size(std::max(1, int(std::lround(gray.cols * scale))), mat_.rows), 0, 0,
               cv::INTER_LANCZOS4);
    cv::Mat alpha = cv::Mat::zeros(mat_.rows, mat_.cols, CV_8U);
    const int w = std::min(alpha.cols, scaledMask.cols);
    scaledMask(cv::Rect(0, 0, w, alpha.rows)).copyTo(alpha(cv::Rect(0, 0, w, alpha.rows)));
    // The mask selects the (absent, so transparent) foreground: the receiver
    // shows where the mask is black.
    cv::Mat out = toBGRA8(mat_);
    cv::Mat keep = 255 - alpha;
    // The inverted mask replaces the alpha channel instead of being multiplied with it: mask value
    // 255 gives alpha 0, mask value 0 gives 255.
    const int fromTo[] = {0, 3};
    cv::mixChannels(&keep, 1, &out, 1, fromTo, 1);
    return Image(out, size_);
}

std::optional<Image> Image::redrawn(double width, double height) const {
    // Unlike resized, the lengths are not rounded before pixelCount sees them, and the result's
    // point size is its pixel count.
    const auto w = pixelCount(width), h = pixelCount(height);
    if (isNull() || !w || !h || !pixelAreaFits(*w, *h))
        return std::nullopt;
    return Image(resizedMat(mat_, *w, *h, cv::INTER_AREA, cv::INTER_CUBIC));
}

Image Image::rgbConverted() const {
    // Pictures with more than one channel come back as they are, whatever their depth; only grey
    // ones are expanded, in 8 bits.
    if (isNull() || mat_.channels() != 1)
        return *this;
    cv::Mat out;
    cv::cvtColor(to8Bit(mat_), out, cv::COLOR_GRAY2BGR);
    return Image(out, size_);
}

// --- resizing and cropping ---

Image Image::resized(double width, double height) const {
    // One pixel per point: a picture of 200 pixels over 100 points, resized to 100, ends with 100
    // pixels. The point size keeps its fraction, so 99.6 gives 100 pixels over 99.6 points.
    const auto w = roundedPixels(width), h = roundedPixels(height);
    if (isNull() || !w || !h || !pixelAreaFits(*w, *h))
        return empty(QSizeF(width, height));
    return Image(resizedMat(mat_, *w, *h, cv::INTER_AREA, cv::INTER_CUBIC), QSizeF(width, height));
}

std::optional<Image> Image::bitmapResized(double width, double height) const {
    const auto w = pixelCount(width), h = pixelCount(height);
    if (isNull() || !w || !h || !pixelAreaFits(*w, *h))
        return std::nullopt;
    // The result is 8-bit BGRA whatever the source was, while resized keeps the channels and
    // depth.
    return Image(resizedMat(toBGRA8(mat_), *w, *h, cv::INTER_AREA, cv::INTER_CUBIC), QSizeF(width, height));
}

Image Image::scaled(double width, double height, ScalingMode mode) const {
    const auto cw = roundedPixels(width), ch = roundedPixels(height);
    if (isNull() || !cw || !ch || !pixelAreaFits(*cw, *ch) || hasNoArea(size_))
        return empty(QSizeF());
    const double fx = width / size_.width(), fy = height / size_.height();
    // Fit takes the smaller ratio, fill the larger. A 200x100 picture into 100x100 has ratios 0.5
    // and 1: fit draws 100x50 with oy 25, fill draws 200x100 with ox -50.
    const double f = mode == ScalingMode::AspectFit ? std::min(fx, fy) : std::max(fx, fy);
    const double dw = size_.width() * f, dh = size_.height() * f;
    const double ox = (width - dw) / 2, oy = (height - dh) / 2;
    // Pixels per point of the canvas and of the source.
    const double kx = *cw / width, ky = *ch / height;
    const cv::Mat src = toBGRA8(mat_);
    const auto pw = roundedPixels(dw * kx), ph = roundedPixels(dh * ky);
    cv::Mat canvas = cv::Mat::zeros(*ch, *cw, CV_8UC4);
    // A very thin picture can shrink below one pixel, as 1000x1 fitted into 100x100 would be 0.1
    // high. The canvas then stays transparent.
    if (!pw || !ph || !pixelAreaFits(*pw, *ph))
        return Image(canvas, QSizeF(width, height));
    const cv::Mat picture = resizedMat(src, *pw, *ph, cv::INTER_AREA, cv::INTER_CUBIC);
    const cv::Point at(int(std::lround(ox * kx)), int(std::lround(oy * ky)));
    // The part of the picture inside the canvas; the rest is clipped.
    const cv::Rect dst = cv::Rect(at, picture.size()) & cv::Rect(0, 0, canvas.cols, canvas.rows);
    if (dst.area() > 0)
        picture(cv::Rect(dst.x - at.x, dst.y - at.y, dst.width, dst.height)).copyTo(canvas(dst));
    return Image(canvas, QSizeF(width, height));
}

Image Image::squarePadded() const {
    // The longer side sets the square, so nothing is cut and the shorter direction gets
    // transparent bands.
    const double s = std::max(size_.width(), size_.height());
    return scaled(s, s, ScalingMode::AspectFit);
}

std::optional<Image> Image::representationResized(double width, double height) const {
    if (isNull())
        return std::nullopt;
    Image r = resized(width, height);
    // resized signals failure by an image without pixels; here that becomes no value.
    if (r.isNull())
        return std::nullopt;
    return r;
}

std::optional<Image> Image::aspectFillResized(double width, double height) const {
    if (isNull() || hasNoArea(size_))
        return std::nullopt;
    const double ratio = std::max(width / size_.width(), height / size_.height());
    // flooredSize keeps a product such as 99.9999999999 at 100; a plain floor would lose a pixel
    // and leave the target uncovered.
    return representationResized(flooredSize(size_.width() * ratio), flooredSize(size_.height() * ratio));
}

std::optional<Image> Image::aspectFillCropped(double width, double height) const {
    const auto w = roundedPixels(width), h = roundedPixels(height);
    if (!w || !h || !pixelAreaFits(*w, *h))
        return std::nullopt;
    const auto r = aspectFillResized(width, height);
    if (!r)
        return std::nullopt;
    const cv::Mat& rm = r->mat_;
    const int x = int(std::floor((r->width() - width) / 2));
    // The origin is floored from the bottom edge, as the drawing coordinates count.
    const int yFromBottom = int(std::floor((r->height() - height) / 2));
    // Rows count from the top, so the bottom offset is converted. With 105 rows and a height of
    // 100, yFromBottom is 2 and y is 3: three rows go at the top, two at the bottom.
    const int y = rm.rows - *h - yFromBottom;
    cv::Mat out = cv::Mat::zeros(*h, *w, rm.type());
    // With fractional sizes the window can stick out of the picture. For width 99.6 and a picture
    // 99 wide, x is -1, so output column 0 stays zero and copying starts at column 1.
    const cv::Rect src = cv::Rect(x, y, *w, *h) & cv::Rect(0, 0, rm.cols, rm.rows);
    if (src.area() == 0)
        return std::nullopt;
    rm(src).copyTo(out(cv::Rect(src.x - x, src.y - y, src.width, src.height)));
    return Image(out, QSizeF(width, height));
}

std::optional<Image> Image::squareResized() const {
    const QSizeF px = pixelSize();
    const double s = std::min(px.width(), px.height());
    // Stretches the whole picture to a square of its shorter pixel side; proportions change and
    // nothing is cut.
    return representationResized(s, s);
}

Image Image::squareCropped() const {
    const QSizeF px = pixelSize();
    const double s = std::min(px.width(), px.height());
    // A picture that isn't square loses its right or bottom part, as the square starts at the top
    // left corner. A square one keeps its pixel count, but its point size becomes that count.
    if (px.width() != px.height())
        return cropped(QRectF(0, 0, s, s));
    const auto r = squareResized();
    return r ? *r : empty(QSizeF(s, s));
}

// The rectangle is in pixels from the top left. An empty or invalid one, or one outside the
// picture, gives an image without pixels that carries the requested size.
Image Image::cropped(const QRectF& rect) const {
    if (isNull() || !rect.isValid())
        return empty(rect.size());
    // Grows outward to whole pixels: x 0.5 with width 10 spans 0.5 to 10.5 and becomes x 0 with
    // width 11.
    const QRect aligned = rect.toAlignedRect();
    const cv::Rect r =
        cv::Rect(aligned.x(), aligned.y(), aligned.width(), aligned.height()) & cv::Rect(0, 0, mat_.cols, mat_.rows);
    if (r.area() == 0)
        return empty(rect.size());
    // Cloned so the crop neither shares pixels with the receiver nor keeps its whole buffer alive.
    return Image(mat_(r).clone());
}

// Only the last suffix counts, in either letter case. One not listed here, or none at all, means
// PNG.
BitmapFileType bitmapFileType(const QString& path) {
    const QString ext = QFileInfo(path).suffix().toLower();
    if (ext == QLatin1String("jpeg") || ext == QLatin1String("jpg"))
        return BitmapFileType::JPEG;
    if (ext == QLatin1String("bmp"))
        return BitmapFileType::BMP;
    if (ext == QLatin1String("tiff"))
        return BitmapFileType::TIFF;
    if (ext == QLatin1String("gif"))
        return BitmapFileType::GIF;
    return BitmapFileType::PNG;
}

QString bitmapFileTypeName(BitmapFileType type) {
    switch (type) {
        case BitmapFileType::TIFF:
            return QStringLiteral("tiff");
        case BitmapFileType::BMP:
            return QStringLiteral("bmp");
        case BitmapFileType::GIF:
            return QStringLiteral("gif");
        case BitmapFileType::JPEG:
            return QStringLiteral("jpeg");
        case BitmapFileType::PNG:
            return QStringLiteral("png");
    }
    // Reached only by a value outside the enumeration. Leaving out a default case lets compilers
    // warn when a new type lacks its name.
    return {};
}

double primaryScreenScale() {
    // Screens exist only under a QGuiApplication. In a console program, or before the application
    // object is made, the cast gives null and the scale is 1.
    const QScreen* screen =
        qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::primaryScreen() : nullptr;
    return screen ? screen->devicePixelRatio() : 1.0;
}

}  // namespace tessel
