/*
 * Creates, scales, rotates and converts 8-bit images held as cv::Mat, and turns an image into the
 * float blob a model takes. The short forms lead into a few workers: the ARGB and gray ones into
 * pixelBuffer, scaled through croppedAndScaled into scalePixels, and the file form of featureValue
 * into the image form. No state is kept between calls. A refused request shows as an empty
 * optional, an empty Mat or an untouched destination, so callers have to look at the result. Color
 * images are taken in OpenCV's B, G, R order except where a format or function says otherwise.
 */
#include "runner/PixelBuffers.h"

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <QFile>
#include <cstdint>
#include <new>
#include <opencv2/dnn.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "runner/OnnxModel.h"

namespace corvane {

namespace {

void report(const char* text) { std::printf("%s\n", text); }

// BGRA and ARGB share one Mat type, so a buffer can't tell which of the two it holds. The caller
// has to carry the format along; a mix-up between them passes the type checks.
int typeOf(PixelFormat f) { return f == PixelFormat::gray8 ? CV_8UC1 : CV_8UC4; }

}  // namespace

std::optional<cv::Mat> makePixelBuffer(int width, int height, PixelFormat format) {
    if (width <= 0 || height <= 0) {
        std::printf("Error: could not create pixel buffer %dx%d\n", width, height);
        return std::nullopt;
    }
    // cv::Mat takes rows before columns, hence height first. The zero fill matters to
    // croppedAndScaled, which hands this buffer out even when nothing was drawn into it.
    return cv::Mat(height, width, typeOf(format), cv::Scalar::all(0));
}

std::optional<cv::Mat> makeBGRAPixelBuffer(int width, int height) {
    return makePixelBuffer(width, height, PixelFormat::bgra32);
}

// The limit is 2^28 pixels, 1 GiB at 4 bytes each: 16384 x 16384 just passes, 16385 x 16384 is
// refused. The area is computed in 64 bits because the product of two ints could overflow.
std::optional<cv::Mat> makePixelBufferOwningBytes(int width, int height, PixelFormat) {
    // 4 bytes per pixel whatever the format; the area is checked before asking for it.
    if (width <= 0 || height <= 0 || std::int64_t(width) * height > (std::int64_t(1) << 28)) {
        report("Error: could not create new pixel buffer");
        return std::nullopt;
    }
    // OpenCV may report a failed allocation as its own exception or let std::bad_alloc through;
    // both must end in the empty result.
    try {
        return cv::Mat(height, width, CV_8UC4);
    } catch (const cv::Exception&) {
        report("Error: out of memory");
    } catch (const std::bad_alloc&) {
        report("Error: out of memory");
    }
    return std::nullopt;
}

// Assigning a Mat would share its pixels; clone gives the copy its own.
cv::Mat copyPixelBuffer(const cv::Mat& source) { return source.clone(); }

void scalePixels(const cv::Mat& source, cv::Mat& destination, int cropX, int cropY, int cropWidth, int cropHeight,
                 int scaleWidth, int scaleHeight) {
    if (source.empty() || destination.empty() || source.type() != destination.type()) {
        report("Error: could not lock source pixel buffer");
        return;
    }
    const cv::Rect crop(cropX, cropY, cropWidth, cropHeight);
    // The intersection with the source's bounds equals the crop only when the crop lies wholly
    // inside. With a source 100 wide, x = 90 and width 20 intersect to width 10, so the crop is
    // refused.
    if (cropWidth <= 0 || cropHeight <= 0 || (crop & cv::Rect(0, 0, source.cols, source.rows)) != crop ||
        scaleWidth <= 0 || scaleHeight <= 0 || scaleWidth > destination.cols || scaleHeight > destination.rows) {
        report("Error: the crop or scale rectangle lies outside a buffer");
        return;
    }
    // A view onto the destination's own pixels. cv::resize writes through it because size and type
    // already fit; with another type it would allocate a new matrix and leave the destination
    // unwritten.
    cv::Mat target = destination(cv::Rect(0, 0, scaleWidth, scaleHeight));
    cv::resize(source(crop), target, target.size(), 0, 0, cv::INTER_LINEAR);
}

std::optional<cv::Mat> croppedAndScaled(const cv::Mat& source, int cropX, int cropY, int cropWidth, int cropHeight,
                                        int scaleWidth, int scaleHeight) {
    // scalePixels demands equal types, so the source has to be 8-bit with one or four channels for
    // the scaling to take place.
    auto out =
        makePixelBuffer(scaleWidth, scaleHeight, source.channels() == 1 ? PixelFormat::gray8 : PixelFormat::bgra32);
    if (out)
        scalePixels(source, *out, cropX, cropY, cropWidth, cropHeight, scaleWidth, scaleHeight);
    return out;
}

std::optional<cv::Mat> scaled(const cv::Mat& source, int width, int height) {
    return croppedAndScaled(source, 0, 0, source.cols, source.rows, width, height);
}

std::optional<cv::Mat> rotated(const cv::Mat& source, int quarterTurns) {
    if (source.empty())
        return std::nullopt;
    cv::Mat out;
    // The double modulo brings negative counts into 0 to 3: -1 gives -1 + 4 = 3, one clockwise
    // turn, and 5 gives 1.
    switch (((quarterTurns % 4) + 4) % 4) {
        case 0:
            out = source.clone();
            break;
        case 1:
            cv::rotate(source, out, cv::ROTATE_90_COUNTERCLOCKWISE);
            break;
        case 2:
            cv::rotate(source, out, cv::ROTATE_180);
            break;
        case 3:
            cv::rotate(source, out, cv::ROTATE_90_CLOCKWISE);
            break;
    }
    return out;
}

void renderScaled(const cv::Mat& source, cv::Mat& destination, int width, int height, const RenderContext& context) {
    if (source.empty() || destination.empty() || source.type() != destination.type() || width <= 0 || height <= 0 ||
        std::int64_t(width) * height > (std::int64_t(1) << 28)) {
        report("Error: could not render the scaled image");
        return;
    }
    cv::Mat picture;
    // Scaled into a picture of its own first, since the result may be larger than the destination.
    cv::resize(source, picture, cv::Size(width, height), 0, 0, context.interpolation);
    // Origin at the lower-left: the picture's bottom row meets the destination's.
    const int top = destination.rows - height;
    // With 100 destination rows and height 40, top is 60 and the picture fills rows 60 to 99. With
    // height 150, top is -50: the place is clipped to rows 0 to 99 and the copy starts at picture
    // row 50.
    const cv::Rect place = cv::Rect(0, top, width, height) & cv::Rect(0, 0, destination.cols, destination.rows);
    if (place.area() > 0)
        picture(cv::Rect(place.x, place.y - top, place.width, place.height)).copyTo(destination(place));
}

std::optional<cv::Mat> argbPixelBuffer(const cv::Mat& image) {
    return pixelBuffer(image, image.cols, image.rows, PixelFormat::argb32);
}
std::optional<cv::Mat> argbPixelBuffer(const cv::Mat& image, int width, int height) {
    return pixelBuffer(image, width, height, PixelFormat::argb32);
}
std::optional<cv::Mat> grayPixelBuffer(const cv::Mat& image) {
    return pixelBuffer(image, image.cols, image.rows, PixelFormat::gray8);
}
std::optional<cv::Mat> grayPixelBuffer(const cv::Mat& image, int width, int height) {
    return pixelBuffer(image, width, height, PixelFormat::gray8);
}

std::optional<cv::Mat> makeCGImage(const cv::Mat& buffer, PixelFormat format) {
    if (buffer.empty() || buffer.type() != typeOf(format))
        return std::nullopt;
    if (format != PixelFormat::argb32)
        return buffer.clone();
    // X, R, G, B bytes to B, G, R, A: the skipped first byte gives an opaque alpha.
    cv::Mat out(buffer.size(), CV_8UC4, cv::Scalar::all(255));
    // Pairs of source and target channel: 3 to 0 (B), 2 to 1 (G), 1 to 2 (R). Target channel 3 is
    // in no pair and keeps the 255 it was filled with.
    const int order[] = {3, 0, 2, 1, 1, 2};
    cv::mixChannels(&buffer, 1, &out, 1, order, 3);
    return out;
}

std::optional<cv::Mat> makeCGImage(const cv::Mat& buffer, PixelFormat format, const RenderContext& context) {
    const auto image = makeCGImage(buffer, format);
    if (!image)
        return std::nullopt;
    // Same size and type as the image, so renderScaled accepts it and clips nothing.
    cv::Mat drawn(image->size(), image->type(), cv::Scalar::all(0));
    renderScaled(*image, drawn, image->cols, image->rows, context);
    return drawn;
}

std::optional<cv::Mat> pixelBuffer(const cv::Mat& image, int width, int height, PixelFormat format) {
    if (image.empty() || width <= 0 || height <= 0)
        return std::nullopt;
    cv::Mat resized, out;
    // Width and height are scaled independently, so the proportions may change. The resized Mat
    // owns its pixels, so the result shares none with the input even where a later step only
    // assigns the Mat.
    cv::resize(image, resized, {width, height}, 0, 0, cv::INTER_LINEAR);
    const int channels = resized.channels();
    if (format == PixelFormat::gray8) {
        if (channels == 1)
            out = resized;
        else
            cv::cvtColor(resized, out, channels == 4 ? cv::COLOR_BGRA2GRAY : cv::COLOR_BGR2GRAY);
        return out;
    }
    cv::Mat bgra;
    if (channels == 1)
        cv::cvtColor(resized, bgra, cv::COLOR_GRAY2BGRA);
    else if (channels == 3)
        cv::cvtColor(resized, bgra, cv::COLOR_BGR2BGRA);
    else
        bgra = resized;
    if (format == PixelFormat::bgra32)
        return bgra;
    // ARGB: the first byte is skipped (no alpha), then R, G, B.
    out.create(bgra.size(), CV_8UC4);
    // Pairs of source and target channel: A to 0, R to 1, G to 2, B to 3. Byte 0 thus carries the
    // source's alpha, or 255 if it had none; makeCGImage ignores that byte.
    const int order[] = {3, 0, 2, 1, 1, 2, 0, 3};
    cv::mixChannels(&bgra, 1, &out, 1, order, 4);
    return out;
}

cv::Mat grayImage(const std::vector<uint8_t>& bytes, int width, int height) {
    if (width <= 0 || height <= 0 || bytes.size() < size_t(width) * height)
        return {};
    // The Mat only wraps the vector's memory, and its constructor wants a non-const pointer. The
    // clone lets the result outlive the vector. Rows are read without padding, and surplus bytes
    // are ignored.
    return cv::Mat(height, width, CV_8UC1, const_cast<uint8_t*>(bytes.data())).clone();
}

cv::Mat rgbaImage(const std::vector<uint8_t>& bytes, int width, int height) {
    if (width <= 0 || height <= 0 || bytes.size() < size_t(width) * height * 4)
        return {};
    // No channel is swapped: the Mat holds R, G, B, A, whereas pixelBuffer and rgbaBytes read four
    // channels as B, G, R, A.
    return cv::Mat(height, width, CV_8UC4, const_cast<uint8_t*>(bytes.data())).clone();
}

std::vector<uint8_t> rgbaBytes(const cv::Mat& image) {
    // A Mat of more than two dimensions has rows and cols of -1, which would become huge as
    // size_t; the clamp makes them 0.
    std::vector<uint8_t> bytes(size_t(std::max(0, image.cols)) * std::max(0, image.rows) * 4, 0);
    if (image.empty() || image.depth() != CV_8U)
        return bytes;
    // Wraps the vector, so the conversion below writes straight into the bytes returned; size and
    // type fit, and nothing is reallocated.
    cv::Mat rgba(image.rows, image.cols, CV_8UC4, bytes.data());
    const int channels = image.channels();
    cv::cvtColor(image, rgba,
                 channels == 1   ? cv::COLOR_GRAY2RGBA
                 : channels == 3 ? cv::COLOR_BGR2RGBA
                                 : cv::COLOR_BGRA2RGBA);
    return bytes;
}

std::optional<cv::Size> imageConstraint(const OnnxModel& model, const QString& inputName) {
    // The shape is read as N, 3, H, W while cv::Size takes the width first: {1, 3, 480, 640} gives
    // 640 x 480. A dimension of 0 or less means no fixed size.
    for (const auto& in : model.meta().inputs)
        if (in.name == inputName && in.shape.size() == 4 && in.shape[1] == 3 && in.shape[2] > 0 && in.shape[3] > 0)
            return cv::Size(static_cast<int>(in.shape[3]), static_cast<int>(in.shape[2]));
    return std::nullopt;
}

std::optional<cv::Mat> featureValue(const OnnxModel& model, const cv::Mat& image, const QString& inputName) {
    const auto size = imageConstraint(model, inputName);
    if (!size) {
        std::printf("Error: could not get image constraint for input named '%s'\n", inputName.toUtf8().constData());
        return std::nullopt;
    }
    if (image.empty() || image.depth() != CV_8U) {
        std::printf("Error: could not get feature value for image %dx%d\n", image.cols, image.rows);
        return std::nullopt;
    }
    cv::Mat bgr;
    if (image.channels() == 4)
        cv::cvtColor(image, bgr, cv::COLOR_BGRA2BGR);
    else if (image.channels() == 1)
        cv::cvtColor(image, bgr, cv::COLOR_GRAY2BGR);
    else
        bgr = image;
    // Scales 0...255 to 0...1, swaps blue and red, and stretches to the input size without
    // cropping, so proportions are not kept.
    return cv::dnn::blobFromImage(bgr, 1.0 / 255.0, *size, cv::Scalar(), true, false, CV_32F);
}

std::optional<cv::Mat> featureValue(const OnnxModel& model, const QString& imagePath, const QString& inputName) {
    if (!imageConstraint(model, inputName)) {
        std::printf("Error: could not get image constraint for input named '%s'\n", inputName.toUtf8().constData());
        return std::nullopt;
    }
    cv::Mat image;
    try {
        // Unchanged reading keeps the alpha channel and the bit depth, so a 16-bit picture is
        // refused below instead of being silently reduced.
        image = cv::imread(QFile::encodeName(imagePath).toStdString(), cv::IMREAD_UNCHANGED);
    } catch (const cv::Exception&) {}
    if (image.empty() || image.depth() != CV_8U) {
        std::printf("Error: could not get feature value for image at '%s'\n", imagePath.toUtf8().constData());
        return std::nullopt;
    }
    return featureValue(model, image, inputName);
}

std::vector<float> softmax(const std::vector<float>& values) {
    if (values.empty())
        return {};
    // Subtracting the maximum makes the largest exponential exp(0) = 1, so none overflows and the
    // sum is at least 1. {1000, 1000} gives 1 and 1, then 0.5 each; exp(1000) itself would be
    // infinite.
    const float m = *std::max_element(values.begin(), values.end());
    std::vector<float> out(values.size());
    std::transform(values.begin(), values.end(), out.begin(), [m](float v) { return std::exp(v - m); });
    const float sum = std::accumulate(out.begin(), out.end(), 0.0f);
    for (float& v : out)
        v /= sum;
    return out;
}

}  // namespace corvane
