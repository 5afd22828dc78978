#pragma once
// A model's multi-array output (a strided view over typed elements, e.g. shape
// [1, 3, H, W]) turned into an 8-bit image by scaling a value range to 0...255.
// Refusals print their reason on the standard output and give no image.

#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <opencv2/core.hpp>
#include <vector>

namespace corvane {

enum class MultiArrayDataType { float32, float64, int32 };

// A view: it does not own `data`, which must outlive it.
struct MultiArray {
    void* data = nullptr;
    MultiArrayDataType dataType = MultiArrayDataType::float32;
    std::vector<qint64> shape;
    std::vector<qint64> strides;  // in elements

    qint64 count() const;
    // Row-major strides of a shape.
    static std::vector<qint64> contiguousStrides(const std::vector<qint64>& shape);
    // A view over a float blob of OpenCV's DNN (any number of dimensions).
    static MultiArray fromBlob(const cv::Mat& blob);
};

using Axes = std::array<int, 3>;  // channel (-1 for none), height, width

struct ImageBytes {
    std::vector<uint8_t> bytes;
    int width = 0;
    int height = 0;
    int channels = 0;
};

// Element-typed conversion to bytes: 1 byte per pixel for one channel, 4 (RGBA,
// alpha 255 unless a fourth channel gives it) for three or four.
template <class T>
std::optional<ImageBytes> imageBytes(const MultiArray& array, T min, T max, std::optional<int> channel,
                                     std::optional<Axes> axes);

// The image: CV_8UC1 for one channel, CV_8UC4 (R, G, B, A) for three or four.
std::optional<cv::Mat> makeImage(const MultiArray& array, double min, double max, std::optional<int> channel = {},
                                 std::optional<Axes> axes = {});

// Three float planes [3, H, W] to RGBA through one pass; no image for another shape.
std::optional<cv::Mat> threePlaneImage(const MultiArray& array, float min, float max);
// A view of the same elements under a new shape (row-major); nothing when the
// counts differ or the shape is empty.
std::optional<MultiArray> reshapedView(const MultiArray& array, const std::vector<qint64>& shape);
// A contiguous copy with permuted axes of a float64 array; nothing for other types
// or a wrong order. The copy's elements are kept in `storage`.
std::optional<MultiArray> permutedCopy(const MultiArray& array, const std::vector<int>& order,
                                       std::vector<double>& storage);

QString shapeText(const std::vector<qint64>& shape);

}  // namespace corvane
