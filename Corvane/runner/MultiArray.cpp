/*
 * Turns typed, strided number arrays into 8-bit images. makeImage picks the element type and calls
 * imageBytes, which checks axes, range and channel, then walks the view plane by plane through
 * toByte and packs pixels that makeImage copies into a cv::Mat. threePlaneImage is the shorter way
 * for three float planes. reshapedView and permutedCopy change an array's shape or axis order;
 * both take its elements as lying in row-major order without gaps.
 */
#include "runner/MultiArray.h"

#include <QStringList>
#include <cmath>
#include <cstdio>

namespace corvane {

namespace {

void report(const QString& text) { std::printf("%s\n", text.toLocal8Bit().constData()); }

// Maps min to 0 and max to 255 and drops the fraction: in the range 0 to 1, 0.5 gives 127.5 and so
// 127. The caller must see to it that max is above min, since their difference is the divisor.
template <class T>
uint8_t toByte(T v, T min, T max) {
    T s;
    if constexpr (std::is_floating_point_v<T>) {
        // NaN would fail both comparisons below, and casting it to an integer is undefined, so it
        // is settled first.
        if (std::isnan(v))
            return 0;
        s = (v - min) * T(255) / (max - min);
    } else {
        // Widened, so that the caller's range can't overflow the arithmetic.
        s = static_cast<T>((static_cast<int64_t>(v) - min) * 255 / (static_cast<int64_t>(max) - min));
    }
    if (s < T(0))
        return 0;
    if (s > T(255))
        return 255;
    return static_cast<uint8_t>(s);
}

}  // namespace

qint64 MultiArray::count() const {
    qint64 n = 1;
    for (qint64 d : shape)
        n *= d;
    return shape.empty() ? 0 : n;
}

// Works from the last axis back, each stride being the elements one step of that axis passes over:
// [2, 3, 4] gives [12, 4, 1]. The signed index lets an empty shape skip the loop.
std::vector<qint64> MultiArray::contiguousStrides(const std::vector<qint64>& shape) {
    std::vector<qint64> strides(shape.size(), 1);
    for (int i = static_cast<int>(shape.size()) - 2; i >= 0; --i)
        strides[i] = strides[i + 1] * shape[i + 1];
    return strides;
}

MultiArray MultiArray::fromBlob(const cv::Mat& blob) {
    MultiArray a;
    a.data = const_cast<uchar*>(blob.data);
    a.dataType = blob.depth() == CV_64F   ? MultiArrayDataType::float64
                 : blob.depth() == CV_32S ? MultiArrayDataType::int32
                                          : MultiArrayDataType::float32;
    for (int i = 0; i < blob.dims; ++i) {
        a.shape.push_back(blob.size[i]);
        // step counts bytes and elemSize1 is the size of one channel, so this gives elements: a
        // packed 4 x 5 float image of 3 channels has steps 60 and 12, hence strides 15 and 3, and
        // the channel axis added below gets 1.
        a.strides.push_back(static_cast<qint64>(blob.step[i] / blob.elemSize1()));
    }
    if (blob.dims == 2 && blob.channels() > 1) {  // an HWC image: [H, W, C]
        a.shape.push_back(blob.channels());
        a.strides.push_back(1);
    }
    return a;
}

QString shapeText(const std::vector<qint64>& shape) {
    QStringList parts;
    for (qint64 d : shape)
        parts << QString::number(d);
    return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

template <class T>
std::optional<ImageBytes> imageBytes(const MultiArray& array, T min, T max, std::optional<int> channel,
                                     std::optional<Axes> axes) {
    const int dims = static_cast<int>(array.shape.size());
    if (dims < 2) {
        report(QStringLiteral("Cannot convert MLMultiArray of shape %1 to image").arg(shapeText(array.shape)));
        return std::nullopt;
    }
    if (axes) {
        for (int a : *axes)
            if (a < 0 || a >= dims) {
                report(QStringLiteral("Invalid axes (%1, %2, %3) for shape %4")
                           .arg((*axes)[0])
                           .arg((*axes)[1])
                           .arg((*axes)[2])
                           .arg(shapeText(array.shape)));
                return std::nullopt;
            }
    }
    // The -1 is set after the check above, which refuses it from a caller. Axes not named stay at
    // index 0, and the default takes the first three, so a [1, 3, H, W] array needs {1, 2, 3} to
    // give its colours.
    const Axes ax = axes ? *axes : (dims == 2 ? Axes{-1, 0, 1} : Axes{0, 1, 2});
    // Written this way round, the test also refuses a NaN bound, and it keeps toByte from dividing
    // by zero.
    if (!(max > min)) {
        report(QStringLiteral("Invalid value range for image conversion"));
        return std::nullopt;
    }
    ImageBytes out;
    out.height = static_cast<int>(array.shape[ax[1]]);
    out.width = static_cast<int>(array.shape[ax[2]]);
    const qint64 rowStride = array.strides[ax[1]];
    const qint64 colStride = array.strides[ax[2]];
    int channels = 1, offset = 0, pixelStride = 1;
    qint64 channelStride = 0;
    if (dims > 2) {
        const int n = static_cast<int>(array.shape[ax[0]]);
        channelStride = array.strides[ax[0]];
        if (!channel) {
            if (n != 1 && n != 3 && n != 4) {
                report(QStringLiteral("Expected channel dimension to have 1, 3, or 4 channels, got %1").arg(n));
                return std::nullopt;
            }
            channels = n;
            // Three channels take four bytes a pixel too; the buffer starts at 255, so the alpha
            // byte that no plane writes stays opaque.
            pixelStride = n == 1 ? 1 : 4;
        } else {
            if (*channel < 0 || *channel >= n) {
                report(QStringLiteral("Channel must be -1, or between 0 and %1").arg(n - 1));
                return std::nullopt;
            }
            offset = *channel;
        }
    }
    out.channels = channels;
    out.bytes.assign(static_cast<size_t>(out.height) * out.width * pixelStride, 255);
    const T* data = static_cast<const T*>(array.data);
    for (int c = 0; c < channels; ++c) {
        const T* plane = data + (offset + c) * channelStride;
        for (int y = 0; y < out.height; ++y) {
            const T* row = plane + y * rowStride;
            // Planes are interleaved by starting c bytes into the row and stepping by whole
            // pixels: at width 5, channel 1 of the pixel x = 2, y = 1 lands at 1 * 5 * 4 + 1 + 2 *
            // 4 = 29.
            uint8_t* dst = out.bytes.data() + static_cast<size_t>(y) * out.width * pixelStride + c;
            for (int x = 0; x < out.width; ++x)
                dst[static_cast<size_t>(x) * pixelStride] = toByte(row[x * colStride], min, max);
        }
    }
    return out;
}

template std::optional<ImageBytes> imageBytes<float>(const MultiArray&, float, float, std::optional<int>,
                                                     std::optional<Axes>);
template std::optional<ImageBytes> imageBytes<double>(const MultiArray&, double, double, std::optional<int>,
                                                      std::optional<Axes>);
template std::optional<ImageBytes> imageBytes<int32_t>(const MultiArray&, int32_t, int32_t, std::optional<int>,
                                                       std::optional<Axes>);

std::optional<cv::Mat> makeImage(const MultiArray& array, double min, double max, std::optional<int> channel,
                                 std::optional<Axes> axes) {
    std::optional<ImageBytes> bytes;
    switch (array.dataType) {
        case MultiArrayDataType::float32:
            bytes = imageBytes<float>(array, static_cast<float>(min), static_cast<float>(max), channel, axes);
            break;
        case MultiArrayDataType::float64:
            bytes = imageBytes<double>(array, min, max, channel, axes);
            break;
        case MultiArrayDataType::int32:
            bytes = imageBytes<int32_t>(array, static_cast<int32_t>(min), static_cast<int32_t>(max), channel, axes);
            break;
    }
    if (!bytes)
        return std::nullopt;
    const int type = bytes->channels == 1 ? CV_8UC1 : CV_8UC4;
    // The Mat built here only borrows the buffer, which dies at the return; the clone gives the
    // caller pixels of its own.
    return cv::Mat(bytes->height, bytes->width, type, bytes->bytes.data()).clone();
}

std::optional<cv::Mat> threePlaneImage(const MultiArray& array, float min, float max) {
    if (array.dataType != MultiArrayDataType::float32 || array.shape.size() != 3 || array.shape[0] != 3 || !(max > min))
        return std::nullopt;
    const int h = static_cast<int>(array.shape[1]), w = static_cast<int>(array.shape[2]);
    cv::Mat out(h, w, CV_8UC4, cv::Scalar(0, 0, 0, 255));
    const float* data = static_cast<const float*>(array.data);
    for (int c = 0; c < 3; ++c)
        for (int y = 0; y < h; ++y) {
            const float* row = data + c * array.strides[0] + y * array.strides[1];
            uint8_t* dst = out.ptr<uint8_t>(y) + c;
            for (int x = 0; x < w; ++x)
                dst[x * 4] = toByte(row[x * array.strides[2]], min, max);
        }
    return out;
}

std::optional<MultiArray> reshapedView(const MultiArray& array, const std::vector<qint64>& shape) {
    MultiArray view = array;
    view.shape = shape;
    // The strides come from the new shape alone and the source's own are not looked at, so the
    // source must be contiguous.
    view.strides = MultiArray::contiguousStrides(shape);
    if (shape.empty() || view.count() != array.count())
        return std::nullopt;
    return view;
}

// order[j] names the source axis that becomes axis j of the copy. [2, 3] with order {1, 0} gives
// shape [3, 2] and strides [2, 1], so the element at (0, 1) goes to 1 * 2 + 0 * 1 = 2. The source
// is read straight through by i, so it must be contiguous.
std::optional<MultiArray> permutedCopy(const MultiArray& array, const std::vector<int>& order,
                                       std::vector<double>& storage) {
    const size_t dims = array.shape.size();
    if (array.dataType != MultiArrayDataType::float64 || order.size() != dims)
        return std::nullopt;
    MultiArray out;
    out.dataType = MultiArrayDataType::float64;
    for (int o : order) {
        if (o < 0 || static_cast<size_t>(o) >= dims)
            return std::nullopt;
        out.shape.push_back(array.shape[o]);
    }
    out.strides = MultiArray::contiguousStrides(out.shape);
    // This clears storage before anything is read, so array must not be a view of the same vector.
    // The returned view points into it and holds only while it is neither resized nor destroyed.
    storage.assign(static_cast<size_t>(array.count()), 0.0);
    out.data = storage.data();
    const double* src = static_cast<const double*>(array.data);
    std::vector<qint64> pos(dims, 0);
    for (qint64 i = 0; i < array.count(); ++i) {
        qint64 target = 0;
        for (size_t j = 0; j < dims; ++j)
            target += pos[order[j]] * out.strides[j];
        storage[target] = src[i];
        for (int d = static_cast<int>(dims) - 1; d >= 0; --d) {
            if (++pos[d] < array.shape[d])
                break;
            pos[d] = 0;
        }
    }
    return out;
}

}  // namespace corvane
