// The model-output toolkit: multi-arrays to images, pixel buffers, numeric
// helpers and detection post-processing.
#include <gtest/gtest.h>
#include <numeric>

#include "runner/Detection.h"
#include "runner/MultiArray.h"
#include "runner/PixelBuffers.h"

using namespace corvane;

namespace {

// The array borrows the vector's memory, so the vector has to outlive it and must not be resized
// meanwhile. T has to match the type argument and the shape's product has to match the element
// count, since neither is checked here.
template <class T>
MultiArray arrayOf(std::vector<T>& data, std::vector<qint64> shape, MultiArrayDataType type) {
    MultiArray a;
    a.data = data.data();
    a.dataType = type;
    a.shape = std::move(shape);
    // Reads a.shape and not the parameter, which has just been moved from. A shape of {2, 3} gives
    // strides {3, 1}.
    a.strides = MultiArray::contiguousStrides(a.shape);
    return a;
}

}  // namespace

TEST(MultiArray, RefusesShapesItCantDraw) {
    std::vector<float> data(2 * 4 * 4, 0.5f);
    struct Case {
        std::vector<qint64> shape;
        std::optional<int> channel;
        std::optional<Axes> axes;
    };
    // Each shape multiplies to the 32 values supplied, so a refusal is due to the layout and not
    // the size: one dimension only, an axis 5 in a four-dimensional array, two channels with none
    // chosen, and channel 2 where only 0 and 1 exist.
    for (const Case& c :
         {Case{{32}, {}, {}}, Case{{1, 2, 4, 4}, {}, Axes{0, 1, 5}}, Case{{2, 4, 4}, {}, {}}, Case{{2, 4, 4}, 2, {}}}) {
        std::vector<float> d = data;
        EXPECT_FALSE(makeImage(arrayOf(d, c.shape, MultiArrayDataType::float32), -1, 1, c.channel, c.axes))
            << shapeText(c.shape).toStdString();
    }
    EXPECT_FALSE(makeImage(arrayOf(data, {2, 4, 4}, MultiArrayDataType::float32), 1, 1));  // empty range
}

TEST(MultiArray, ScalesTheRangeToBytes) {
    // [1, 3, 1, 4] in -1...1: 0 -> 127, 1 -> 255, -1 -> 0, 1.5 clamps to 255, NaN -> 0.
    std::vector<float> rgb{0.0f, 1.0f, -1.0f, 1.5f, 0, 0, 0, 0, std::nanf(""), -5, 5, 0};
    // The axes name channel, height and width, so the planes start at 0, 4 and 8. Pixel 0 takes
    // red 0, green 0 and the NaN as blue. A value v becomes (v + 1) * 255 / 2 cut to a whole
    // number, so 0 gives 127.5 and then 127.
    const auto image = makeImage(arrayOf(rgb, {1, 3, 1, 4}, MultiArrayDataType::float32), -1, 1, {}, Axes{1, 2, 3});
    ASSERT_TRUE(image);
    ASSERT_EQ(image->type(), CV_8UC4);
    EXPECT_EQ(image->at<cv::Vec4b>(0, 0), cv::Vec4b(127, 127, 0, 255));
    EXPECT_EQ(image->at<cv::Vec4b>(0, 1), cv::Vec4b(255, 127, 0, 255));
    EXPECT_EQ(image->at<cv::Vec4b>(0, 2), cv::Vec4b(0, 127, 255, 255));
    EXPECT_EQ(image->at<cv::Vec4b>(0, 3)[0], 255);

    // With four channels the last plane supplies alpha instead of a fixed 255. Index 6 is plane 3
    // times 2 pixels, plus pixel 0, and its -1 scales to 0.
    std::vector<float> rgba(4 * 2, 1.0f);
    rgba[6] = -1.0f;  // alpha of the first pixel
    EXPECT_EQ(makeImage(arrayOf(rgba, {4, 1, 2}, MultiArrayDataType::float32), -1, 1)->at<cv::Vec4b>(0, 0)[3], 0);

    std::vector<int32_t> ints{3, 10, 0, 20};
    // A two-dimensional array is drawn as gray even though a channel is passed. In the range 0 to
    // 10, 3 gives 76.5 and is cut to 76, while 20 clamps to 255.
    const auto gray = makeImage(arrayOf(ints, {2, 2}, MultiArrayDataType::int32), 0, 10, 1);
    ASSERT_TRUE(gray);
    EXPECT_EQ(gray->type(), CV_8UC1);
    EXPECT_EQ(gray->at<uchar>(0, 0), 76);
    EXPECT_EQ(gray->at<uchar>(1, 1), 255);

    std::vector<double> two(2 * 2 * 2, 0.0);
    two[4] = 1.0;  // channel 1, first pixel
    // Choosing a channel makes a two-channel array drawable. Channel 1 starts at element 4, after
    // the 2x2 values of channel 0.
    const auto ch1 = makeImage(arrayOf(two, {2, 2, 2}, MultiArrayDataType::float64), 0, 1, 1);
    ASSERT_TRUE(ch1);
    EXPECT_EQ(ch1->at<uchar>(0, 0), 255);
    EXPECT_EQ(ch1->at<uchar>(0, 1), 0);
}

TEST(MultiArray, ReshapesAndPermutes) {
    std::vector<double> data(6);
    std::iota(data.begin(), data.end(), 0.0);
    const MultiArray a = arrayOf(data, {2, 3}, MultiArrayDataType::float64);
    // A reshape has to keep the element count: 6 values can't fill a shape of 4, but they fit 3x2.
    EXPECT_FALSE(reshapedView(a, {4}));
    EXPECT_EQ(reshapedView(a, {3, 2})->strides, (std::vector<qint64>{2, 1}));
    std::vector<double> storage;
    // The permuted values land in the caller's storage. The rows 0 1 2 and 3 4 5 are read column
    // by column, which gives 0 3 1 4 2 5.
    const auto t = permutedCopy(a, {1, 0}, storage);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->shape, (std::vector<qint64>{3, 2}));
    EXPECT_EQ(storage, (std::vector<double>{0, 3, 1, 4, 2, 5}));
    std::vector<float> planes(3 * 2 * 2, 0.0f);
    planes[0] = 1.0f;  // red of the first pixel
    const auto rgb = threePlaneImage(arrayOf(planes, {3, 2, 2}, MultiArrayDataType::float32), 0, 1);
    ASSERT_TRUE(rgb);
    EXPECT_EQ(rgb->at<cv::Vec4b>(0, 0), cv::Vec4b(255, 0, 0, 255));
}

TEST(PixelBuffers, RotateScaleAndConvert) {
    const cv::Mat buffer = *makeBGRAPixelBuffer(640, 480);
    // cv::Size is width first, so an odd number of quarter turns swaps 640x480 to 480x640 and an
    // even number keeps it.
    EXPECT_EQ(rotated(buffer, 1)->size(), cv::Size(480, 640));
    EXPECT_EQ(rotated(buffer, 2)->size(), cv::Size(640, 480));
    EXPECT_FALSE(makePixelBuffer(0, 10, PixelFormat::gray8));
    // A crop outside the source is refused, yet the new buffer comes back.
    const auto out = croppedAndScaled(buffer, 600, 0, 100, 100, 50, 50);
    // The crop would span columns 600 to 700 of a buffer 640 wide. Callers get a buffer of the
    // requested size, so a non-empty result doesn't prove that the crop was drawn.
    ASSERT_TRUE(out);
    EXPECT_EQ(out->size(), cv::Size(50, 50));
    cv::Mat red(2, 3, CV_8UC3, cv::Scalar(0, 0, 255));
    const auto bytes = rgbaBytes(red);
    ASSERT_EQ(bytes.size(), 2u * 3 * 4);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 4), (std::vector<uint8_t>{255, 0, 0, 255}));
    // A float matrix has no conversion here. The result keeps its full length of 2 * 2 * 4 bytes,
    // filled with zeros, so callers can't detect the refusal by an empty vector.
    EXPECT_EQ(rgbaBytes(cv::Mat(2, 2, CV_32F)), std::vector<uint8_t>(16, 0));
    // Width comes before height here, unlike in the cv::Mat constructor above. The bytes lie in
    // the order alpha, red, green, blue.
    const auto argb = pixelBuffer(red, 3, 2, PixelFormat::argb32);
    EXPECT_EQ(argb->at<cv::Vec4b>(0, 0), cv::Vec4b(255, 255, 0, 0));
}

TEST(PixelBuffers, OwnedBytesRenderingAndImagesBack) {
    // Four bytes a pixel whatever the format; an area no memory holds is refused, not thrown.
    const auto owned = makePixelBufferOwningBytes(7, 3, PixelFormat::gray8);
    ASSERT_TRUE(owned);
    EXPECT_EQ(owned->step[0], 28u);
    EXPECT_EQ(owned->rows, 3);
    // The area is 2^38 pixels, or 2^40 bytes at four a pixel, which also overflows a 32-bit int if
    // multiplied carelessly. The outer macro checks for exceptions, the inner one for the empty
    // result.
    EXPECT_NO_THROW(EXPECT_FALSE(makePixelBufferOwningBytes(1 << 19, 1 << 19, PixelFormat::bgra32)));

    // Scaled 2x2 -> 4x4 into an 8x8 buffer: the picture sits at the lower-left.
    const cv::Mat red(2, 2, CV_8UC4, cv::Scalar(0, 0, 255, 255));
    cv::Mat canvas(8, 8, CV_8UC4, cv::Scalar::all(0));
    renderScaled(red, canvas, 4, 4);
    // Rows count from the top, so the picture fills rows 4 to 7 and columns 0 to 3. The probes are
    // two of its opposite corners, then the pixel just above it and the one just right of it.
    EXPECT_EQ(canvas.at<cv::Vec4b>(7, 0), cv::Vec4b(0, 0, 255, 255));
    EXPECT_EQ(canvas.at<cv::Vec4b>(4, 3), cv::Vec4b(0, 0, 255, 255));
    EXPECT_EQ(canvas.at<cv::Vec4b>(3, 0), cv::Vec4b(0, 0, 0, 0));
    EXPECT_EQ(canvas.at<cv::Vec4b>(7, 4), cv::Vec4b(0, 0, 0, 0));
    cv::Mat gray(8, 8, CV_8UC1, cv::Scalar(7));
    renderScaled(red, gray, 4, 4);  // types differ: refused, left as it was
    EXPECT_EQ(cv::countNonZero(gray != 7), 0);

    // An ARGB buffer and back gives the colours and an opaque alpha; a gray one stays gray.
    const cv::Mat orange(3, 5, CV_8UC3, cv::Scalar(0, 128, 255));
    const auto argb = argbPixelBuffer(orange);
    ASSERT_TRUE(argb);
    EXPECT_EQ(argbPixelBuffer(orange, 10, 6)->size(), cv::Size(10, 6));
    // Leaving out the third argument and passing it empty have to give the same picture, in blue,
    // green, red, alpha order.
    for (const auto& image : {makeCGImage(*argb, PixelFormat::argb32), makeCGImage(*argb, PixelFormat::argb32, {})}) {
        ASSERT_TRUE(image);
        EXPECT_EQ(image->at<cv::Vec4b>(2, 4), cv::Vec4b(0, 128, 255, 255));
    }
    const auto g = grayPixelBuffer(orange);
    ASSERT_TRUE(g);
    EXPECT_EQ(makeCGImage(*g, PixelFormat::gray8)->type(), CV_8UC1);
    EXPECT_EQ(grayPixelBuffer(orange, 2, 2)->size(), cv::Size(2, 2));
    EXPECT_FALSE(makeCGImage(*g, PixelFormat::argb32));
}

TEST(Numeric, ArgmaxSigmoidSoftmax) {
    // Every second element: 1, 3, 5 at positions 0, 2, 4; the position is reported.
    const float strided[] = {1, 9, 3, 9, 5, 9};
    // The count is in elements visited, not in array length, and the result is an index into the
    // raw array: the third visited element sits at 2 * 2 = 4.
    EXPECT_EQ(argmax(strided, 3, 2), (std::pair<long, float>{4, 5}));
    const double ties[] = {2, 7, 7};
    // On a tie the first position wins.
    EXPECT_EQ(argmax(ties, 3, 1), (std::pair<long, double>{1, 7}));
    // The count limits the search to the first two values, so the 9 is never considered.
    EXPECT_EQ(argmax(std::vector<float>{1, 5, 9}, 2), (std::pair<long, float>{1, 5}));
    EXPECT_DOUBLE_EQ(sigmoid(0.0), 0.5);
    std::vector<float> s{0, 100};
    sigmoid(s.data(), 2);
    EXPECT_FLOAT_EQ(s[1], 1.0f);
    const auto p = softmax({1, 2, 3});
    EXPECT_NEAR(p[0] + p[1] + p[2], 1.0, 1e-6);
    EXPECT_GT(p[2], p[1]);
    // Softmax depends only on differences, so adding 1000 changes nothing. A direct exp(1003)
    // overflows a double, so this fails unless the values are shifted before the exponential.
    const auto shifted = softmax({1001, 1002, 1003});
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(shifted[i], p[i], 1e-6);
    EXPECT_EQ(clamp(7, 0, 5), 5);
}

TEST(Detection, OverlapAndSuppression) {
    EXPECT_FLOAT_EQ(intersectionOverUnion({0, 0, 2, 2}, {0, 0, 2, 2}), 1);
    EXPECT_FLOAT_EQ(intersectionOverUnion({0, 0, 2, 2}, {5, 5, 1, 1}), 0);
    EXPECT_FLOAT_EQ(intersectionOverUnion({0, 0, 2, 2}, {0, 0, 0, 2}), 0);
    // The boxes share 1x2 = 2 and together cover 4 + 4 - 2 = 6, hence one third.
    EXPECT_NEAR(intersectionOverUnion({0, 0, 2, 2}, {1, 0, 2, 2}), 1.0 / 3, 1e-6);

    // Overlap 0.6: (0,0,10,10) and (0,0,10,16) share 100 of 160.
    std::vector<BoundingBox> boxes{{0, 0.8f, {0, 0, 10, 10}}, {0, 0.9f, {0, 0, 10, 16}}};
    // The results are indices into the input, best score first. Box 1 leads with 0.9, and box 0
    // falls at a limit of 0.5 but stays at 0.7.
    EXPECT_EQ(suppressOverlaps(boxes, 10, 0.5f), (std::vector<long>{1}));
    EXPECT_EQ(suppressOverlaps(boxes, 10, 0.7f), (std::vector<long>{1, 0}));
    EXPECT_TRUE(suppressOverlaps(boxes, 0, 0.5f).empty());

    boxes[1].classIndex = 1;  // other classes never suppress each other
    EXPECT_EQ(suppressOverlapsByClass(2, boxes, 0.8f, 0.5f, 5, 5), (std::vector<long>{1}));  // 0.8 is no candidate
    // The boxes still overlap by more than 0.5, yet both stay because their classes differ. They
    // come out by score, not by class number.
    EXPECT_EQ(suppressOverlapsByClass(2, boxes, 0.1f, 0.5f, 5, 5), (std::vector<long>{1, 0}));
    EXPECT_TRUE(suppressOverlapsByClass(2, boxes, 0.1f, 0.5f, 5, 0).empty());
    // Asking for more entries than there are returns those present, highest score first.
    EXPECT_EQ(topScores(3, {{"a", 0.2}, {"b", 0.7}}),
              (std::vector<std::pair<QString, double>>{{"b", 0.7}, {"a", 0.2}}));
}
