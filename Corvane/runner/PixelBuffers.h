#pragma once
// Pixel-buffer, image-input and numeric helpers beside the multi-array
// conversion: buffers are cv::Mat (BGRA or ARGB as 4 bytes per pixel, gray as
// one). Operations that can fail print a message on the standard output and
// give nothing; none throws.

#include <QString>
#include <cmath>
#include <functional>
#include <opencv2/core.hpp>
#include <optional>
#include <vector>

namespace corvane {

class OnnxModel;

enum class PixelFormat { bgra32, argb32, gray8 };

std::optional<cv::Mat> makePixelBuffer(int width, int height, PixelFormat format);
std::optional<cv::Mat> makeBGRAPixelBuffer(int width, int height);
// A buffer of height rows of 4 x width bytes whatever the format, its bytes
// left as allocated and owned by the buffer; nothing (after "Error: out of
// memory") when they can't be had.
std::optional<cv::Mat> makePixelBufferOwningBytes(int width, int height, PixelFormat format);
cv::Mat copyPixelBuffer(const cv::Mat& source);

// How renderScaled and makeCGImage draw: the sampling of a scaled picture.
struct RenderContext {
    int interpolation = 1;  // cv::INTER_LINEAR
};

// Scales the crop rectangle of a 4-byte-per-pixel source onto the first
// scaleWidth x scaleHeight pixels of `destination`. A crop outside the source
// or a destination too small is refused with a message.
void scalePixels(const cv::Mat& source, cv::Mat& destination, int cropX, int cropY, int cropWidth, int cropHeight,
                 int scaleWidth, int scaleHeight);
// A new buffer of the scaled crop (returned also when the scaling was refused).
std::optional<cv::Mat> croppedAndScaled(const cv::Mat& source, int cropX, int cropY, int cropWidth, int cropHeight,
                                        int scaleWidth, int scaleHeight);
std::optional<cv::Mat> scaled(const cv::Mat& source, int width, int height);
// Quarter turns counter-clockwise (0 to 3).
std::optional<cv::Mat> rotated(const cv::Mat& source, int quarterTurns);
// The source scaled by width / its width and height / its height and drawn into
// `destination` (same type), its origin at the destination's lower-left corner
// as the renderer counts; what lies outside the destination is clipped.
void renderScaled(const cv::Mat& source, cv::Mat& destination, int width, int height,
                  const RenderContext& context = {});

// An 8-bit BGR(A) or gray image drawn into a buffer of the given format and size.
std::optional<cv::Mat> pixelBuffer(const cv::Mat& image, int width, int height, PixelFormat format);
std::optional<cv::Mat> argbPixelBuffer(const cv::Mat& image);
std::optional<cv::Mat> argbPixelBuffer(const cv::Mat& image, int width, int height);
std::optional<cv::Mat> grayPixelBuffer(const cv::Mat& image);
std::optional<cv::Mat> grayPixelBuffer(const cv::Mat& image, int width, int height);
// A buffer of the given format as an 8-bit image (BGRA, or gray); nothing for
// a buffer that doesn't match its format. The context form draws through the
// context over the whole buffer.
std::optional<cv::Mat> makeCGImage(const cv::Mat& pixelBuffer, PixelFormat format);
std::optional<cv::Mat> makeCGImage(const cv::Mat& pixelBuffer, PixelFormat format, const RenderContext& context);
cv::Mat grayImage(const std::vector<uint8_t>& bytes, int width, int height);
cv::Mat rgbaImage(const std::vector<uint8_t>& bytes, int width, int height);
// width x height x 4 bytes R, G, B, A; all 0 for an image that is no picture.
std::vector<uint8_t> rgbaBytes(const cv::Mat& image);

// The fixed input size of a model's named image input; nothing when it has none.
std::optional<cv::Size> imageConstraint(const OnnxModel& model, const QString& inputName);
// An image as the model's input blob (NCHW RGB 0...1 at the input's size).
std::optional<cv::Mat> featureValue(const OnnxModel& model, const cv::Mat& image, const QString& inputName);
// The same for an image file.
std::optional<cv::Mat> featureValue(const OnnxModel& model, const QString& imagePath, const QString& inputName);

// Predictions over a list of inputs: each result holds an output or an error.
template <class Out>
struct Prediction {
    std::optional<Out> output;
    QString error;
};
template <class In, class Out>
std::vector<Prediction<Out>> mapPrediction(const std::vector<In>& inputs,
                                           const std::function<Out(const In&)>& predict) {
    std::vector<Prediction<Out>> results;
    for (const In& in : inputs) {
        try {
            results.push_back({predict(in), {}});
        } catch (const std::exception& e) {
            results.push_back({std::nullopt, QString::fromUtf8(e.what())});
        }
    }
    return results;
}
// Failed predictions dropped.
template <class In, class Out>
std::vector<Out> compactMapPrediction(const std::vector<In>& inputs, const std::function<Out(const In&)>& predict) {
    std::vector<Out> out;
    for (auto& r : mapPrediction(inputs, predict))
        if (r.output)
            out.push_back(std::move(*r.output));
    return out;
}
// The first failure ends the list: it is thrown.
template <class In, class Out>
std::vector<Out> tryMapPrediction(const std::vector<In>& inputs, const std::function<Out(const In&)>& predict) {
    std::vector<Out> out;
    for (const In& in : inputs)
        out.push_back(predict(in));
    return out;
}

template <class T>
T clamp(const T& x, const T& min, const T& max) {
    return x < min ? min : (x > max ? max : x);
}

// The maximum of the first `count` elements (all when negative) and its index.
template <class T>
std::pair<long, T> argmax(const std::vector<T>& values, long count = -1) {
    const long n = count < 0 ? static_cast<long>(values.size()) : std::min<long>(count, values.size());
    long best = 0;
    for (long i = 1; i < n; ++i)
        if (values[size_t(i)] > values[size_t(best)])
            best = i;
    return {best, n > 0 ? values[size_t(best)] : T(0)};
}

// Over `count` elements `stride` apart: the maximum and its position in the
// array (element number times stride), the first of equal maxima.
template <class T>
std::pair<long, T> argmax(const T* values, long count, long stride) {
    if (!values || count <= 0 || stride <= 0)
        return {0, T(0)};
    long best = 0;
    for (long i = 1; i < count; ++i)
        if (values[i * stride] > values[best * stride])
            best = i;
    return {best * stride, values[best * stride]};
}

template <class T>
T sigmoid(T x) {
    return T(1) / (T(1) + std::exp(-x));
}
template <class T>
void sigmoid(T* values, long count) {
    for (long i = 0; i < count; ++i)
        values[i] = sigmoid(values[i]);
}

std::vector<float> softmax(const std::vector<float>& values);

}  // namespace corvane
