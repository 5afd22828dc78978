/*
 * Checks Image on synthetic matrices, most of them with pixel values that give away their
 * position, so a wrong crop, turn or channel order shows up in a single pixel. Written files are
 * judged by their first bytes and by loading them again, while scaling and filtering are judged by
 * size, alpha and sampled pixels. Operations signal bad input in different ways: false, a null
 * image, an empty optional, the unchanged source or an exception. The tests fix which one each
 * operation uses, and callers depend on that.
 */
#include "TesselKit/foundation/Image.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>
#include <thread>
#include <vector>

using tessel::Image;

namespace {

// A picture whose blue channel is its column number, green its row number.
Image gradient(int w, int h, int type = CV_8UC3) {
    // Filling with 255 sets the channels the loop leaves alone, so red is full and a fourth
    // channel, if there is one, is opaque.
    cv::Mat m(h, w, type, cv::Scalar::all(255));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Addresses bytes directly, so the type must have 8-bit channels and at least two of
            // them.
            uchar* p = m.ptr<uchar>(y) + x * m.channels();
            // Values wrap at 256: column 300 is stored as 44, so in a wide picture two columns can
            // look alike.
            p[0] = uchar(x % 256);
            p[1] = uchar(y % 256);
        }
    return Image(m);
}

// A file that cannot be opened gives an empty array, which then fails the comparison with a
// signature instead of crashing the test.
QByteArray head(const QString& path, int n) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.read(n) : QByteArray();
}

// A decoded GIF may carry an alpha channel, while the pictures it is compared with have three
// channels, and OpenCV cannot subtract matrices with different channel counts.
cv::Mat bgr(const cv::Mat& m) {
    if (m.channels() != 4)
        return m;
    cv::Mat out;
    cv::cvtColor(m, out, cv::COLOR_BGRA2BGR);
    return out;
}

const QByteArray kPng("\x89PNG", 4);
const QByteArray kJpeg("\xFF\xD8\xFF", 3);

}  // namespace

TEST(ImageWrite, PngScalesAndJpegWritesJpeg) {
    QTemporaryDir dir;
    const Image img = gradient(64, 48);
    // The number after the path is a scale: 64x48 at 2.0 gives 128x96, and at 0.5 gives 32x24.
    ASSERT_TRUE(img.writePNG(dir.filePath("a.png"), 1.0f));
    ASSERT_TRUE(img.writePNG(dir.filePath("b.png"), 2.0f));
    ASSERT_TRUE(img.writeJPEG(dir.filePath("c.jpg"), 0.5f, 0.8f));
    EXPECT_EQ(Image::load(dir.filePath("a.png")).pixelSize(), QSizeF(64, 48));
    EXPECT_EQ(Image::load(dir.filePath("b.png")).pixelSize(), QSizeF(128, 96));
    EXPECT_EQ(Image::load(dir.filePath("c.jpg")).pixelSize(), QSizeF(32, 24));
    // Size alone would not reveal PNG data stored under a .jpg name, so the signature is checked
    // as well.
    EXPECT_EQ(head(dir.filePath("c.jpg"), 3), kJpeg);
}

TEST(ImageWrite, WriteImageChoosesFormatByExtension) {
    QTemporaryDir dir;
    const Image img = gradient(8, 8);
    // The match ignores case, and an unknown or missing extension falls back to PNG, so "x.tif"
    // holds PNG data despite its name.
    const struct {
        const char* name;
        QByteArray magic;
    } cases[] = {
        {"x.JPG", kJpeg}, {"x.jpeg", kJpeg}, {"x.tif", kPng},     {"noext", kPng},
        {"x.png", kPng},  {"x.bmp", "BM"},   {"x.gif", "GIF89a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(img.writeImage(dir.filePath(c.name), 1.0));
        EXPECT_EQ(head(dir.filePath(c.name), c.magic.size()), c.magic);
    }
}

TEST(ImageWrite, FailedWriteLeavesNoFileAndKeepsTheOldOne) {
    QTemporaryDir dir;
    const Image img = gradient(8, 8);
    // Missing folder: nothing written anywhere, failure reported.
    EXPECT_FALSE(img.writePNG(dir.filePath("missing/a.png"), 1.0f));
    EXPECT_FALSE(QFile::exists(dir.filePath("missing/a.png")));
    // A GIF wider than its 16-bit sides can say is not encoded: an existing file under that name is left whole.
    const QString gif = dir.filePath("keep.gif");
    // Plants a file under the target name so that the failed write has something to destroy.
    QFile f(gif);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("old contents");
    f.close();
    // 70000 columns exceed 65535, the largest width a GIF header can hold.
    EXPECT_FALSE(gradient(70000, 1).writeImage(gif, 1.0));
    EXPECT_EQ(head(gif, 100), QByteArray("old contents"));
    // A null image throws from the PNG file writer and creates nothing.
    EXPECT_THROW(Image().writePNGFile(dir.filePath("n.png")), tessel::ImageExtensionError);
    EXPECT_FALSE(QFile::exists(dir.filePath("n.png")));
    // The one file is keep.gif. Hidden files are listed too, because a leftover temporary could
    // have a name starting with a dot.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);  // no temporaries left
}

// Threads share neither images nor file names, so a failure here points to state shared inside the
// writers. The width of 40 + t ties each file to its thread: thread 3 must leave pictures 43 wide.
TEST(ImageWrite, ManyThreadsWriteFramesAtOnce) {
    QTemporaryDir dir;
    std::vector<std::thread> workers;
    for (int t = 0; t < 8; ++t)
        workers.emplace_back([&, t] {
            const Image img = gradient(40 + t, 30);
            for (int i = 0; i < 10; ++i) {
                // Both formats use the same base name, so temporaries named without the extension
                // could collide.
                const QString name = dir.filePath(QStringLiteral("%1_%2").arg(t).arg(i));
                img.writePNG(name + ".png", 1.0f);
                img.writeJPEG(name + ".jpg", 1.0f, 0.9f);
            }
        });
    // Joining comes before reading because the files are complete only then, and destroying a
    // std::thread that is still joinable ends the program.
    for (auto& w : workers)
        w.join();
    for (int t = 0; t < 8; ++t)
        for (int i = 0; i < 10; ++i)
            for (const char* ext : {".png", ".jpg"})
                EXPECT_EQ(Image::load(dir.filePath(QStringLiteral("%1_%2%3").arg(t).arg(i).arg(ext))).pixelSize(),
                          QSizeF(40 + t, 30));
}

TEST(ImageFilters, LanczosSizes) {
    // The picture is stretched to the exact size; the square source does not keep its proportions.
    EXPECT_EQ(gradient(400, 400).lanczosScaled(200, 100).pixelSize(), QSizeF(200, 100));
    // The larger factor wins: max(100/400, 100/200) is 0.5, giving 200x100. The excess width is
    // kept, not cropped.
    EXPECT_EQ(gradient(400, 200).lanczosScaledToFill(100, 100).pixelSize(), QSizeF(200, 100));
    // An unusable size gives the image back rather than failing.
    EXPECT_EQ(gradient(10, 10).lanczosScaled(std::nan(""), 5).pixelSize(), QSizeF(10, 10));
}

TEST(ImageFilters, BlurIsOpaqueAtSourceSize) {
    Image src = gradient(100, 50, CV_8UC4);
    cv::Mat m = src.mat().clone();
    // Clears the left half completely, so any transparency that survives the blur would show up in
    // the alpha channel.
    m(cv::Rect(0, 0, 50, 50)).setTo(cv::Scalar(0, 0, 0, 0));
    const auto blurred = Image(m).gaussianBlurred(4);
    ASSERT_TRUE(blurred);
    EXPECT_EQ(blurred->pixelSize(), QSizeF(100, 50));
    std::vector<cv::Mat> ch;
    cv::split(blurred->mat(), ch);
    double minAlpha = 0;
    // The minimum covers the whole channel, so 255 proves that every pixel is opaque, edges
    // included.
    cv::minMaxLoc(ch[3], &minAlpha);
    EXPECT_EQ(minAlpha, 255);
}

TEST(ImageFilters, InvertKeepsAlphaAndOrientationsTurn) {
    cv::Mat m(1, 2, CV_8UC4, cv::Scalar(10, 20, 30, 40));
    m.at<cv::Vec4b>(0, 1) = cv::Vec4b(1, 2, 3, 4);
    const auto inv = Image(m).inverted();
    ASSERT_TRUE(inv);
    // Each colour is taken from 255 (255 - 10 = 245, 255 - 20 = 235, 255 - 30 = 225), while alpha
    // stays at 40.
    EXPECT_EQ(inv->mat().at<cv::Vec4b>(0, 0), cv::Vec4b(245, 235, 225, 40));

    // A 2x1 strip [a b]: right puts a on top, left puts b on top.
    const Image strip(m);
    EXPECT_EQ(strip.orientedRight(false).mat().at<cv::Vec4b>(0, 0), m.at<cv::Vec4b>(0, 0));
    EXPECT_EQ(strip.orientedLeft(false).mat().at<cv::Vec4b>(0, 0), m.at<cv::Vec4b>(0, 1));
    // With true, the result is mirrored too, so a is on top again although the turn is to the
    // left.
    EXPECT_EQ(strip.orientedLeft(true).mat().at<cv::Vec4b>(0, 0), m.at<cv::Vec4b>(0, 0));
    EXPECT_EQ(strip.orientedRight(false).pixelSize(), QSizeF(1, 2));
}

TEST(ImageFilters, RedrawnAndRgbConverted) {
    // Fractions are cut off, not rounded: 96.7 becomes 96.
    EXPECT_EQ(gradient(100, 100).redrawn(96.7, 54.2)->pixelSize(), QSizeF(96, 54));
    // An infinite or zero side gives an empty result, so callers must test the optional before
    // using it.
    EXPECT_FALSE(gradient(10, 10).redrawn(INFINITY, 5));
    EXPECT_FALSE(gradient(10, 10).redrawn(0, 5));
    const Image gray(cv::Mat(4, 4, CV_8UC1, cv::Scalar(7)));
    EXPECT_EQ(gray.rgbConverted().mat().channels(), 3);
    const Image rgb = gradient(4, 4);
    EXPECT_EQ(rgb.rgbConverted().mat().data, rgb.mat().data);  // the very same pixels
}

TEST(ImageResize, ScaledFitsOrFillsCentred) {
    const Image src(cv::Mat(400, 400, CV_8UC3, cv::Scalar(9, 9, 9)));
    // The smaller factor, 100/400, makes the picture 100x100. Centred in a width of 200 it covers
    // columns 50 to 149, and the margins are transparent.
    const Image fit = src.scaled(200, 100, Image::ScalingMode::AspectFit);
    ASSERT_EQ(fit.pixelSize(), QSizeF(200, 100));
    EXPECT_EQ(fit.mat().at<cv::Vec4b>(50, 40)[3], 0);     // margin left of x = 50
    EXPECT_EQ(fit.mat().at<cv::Vec4b>(50, 100)[3], 255);  // picture
    EXPECT_EQ(fit.mat().at<cv::Vec4b>(50, 160)[3], 0);    // margin from x = 150
    // The larger factor, 200/400, gives 200x200, which is cut to 100 rows, so even the corners are
    // covered.
    const Image fill = src.scaled(200, 100, Image::ScalingMode::AspectFill);
    EXPECT_EQ(fill.mat().at<cv::Vec4b>(0, 0)[3], 255);
    EXPECT_EQ(fill.mat().at<cv::Vec4b>(99, 199)[3], 255);

    // The matrix is 100 rows by 300 columns. Padding adds (300 - 100) / 2 = 100 rows above and
    // below, so the picture fills rows 100 to 199, and the checks sit on both sides of each edge.
    const Image padded = Image(cv::Mat(100, 300, CV_8UC3, cv::Scalar(1, 1, 1))).squarePadded();
    ASSERT_EQ(padded.pixelSize(), QSizeF(300, 300));
    EXPECT_EQ(padded.mat().at<cv::Vec4b>(99, 150)[3], 0);
    EXPECT_EQ(padded.mat().at<cv::Vec4b>(100, 150)[3], 255);
    EXPECT_EQ(padded.mat().at<cv::Vec4b>(199, 150)[3], 255);
    EXPECT_EQ(padded.mat().at<cv::Vec4b>(200, 150)[3], 0);
}

TEST(ImageResize, AspectFillCropTakesTheCentre) {
    // 300x200 fills 100x100 at 150x100; the crop starts at x = 25.
    const Image src = gradient(300, 200);
    const auto crop = src.aspectFillCropped(100, 100);
    ASSERT_TRUE(crop);
    ASSERT_EQ(crop->pixelSize(), QSizeF(100, 100));
    // aspectFillResized yields the scaled picture before cropping, so columns 25 to 124 of it must
    // equal the crop exactly.
    const Image mid = *src.aspectFillResized(100, 100);
    EXPECT_EQ(mid.pixelSize(), QSizeF(150, 100));
    cv::Mat diff;
    cv::absdiff(crop->mat(), mid.mat()(cv::Rect(25, 0, 100, 100)), diff);
    // countNonZero accepts only single-channel matrices; reshape(1) lays the channels side by side
    // without copying.
    EXPECT_EQ(cv::countNonZero(diff.reshape(1)), 0);
    // 302x200: intermediate 151x100, origin floored to 25.
    EXPECT_EQ(gradient(302, 200).aspectFillResized(100, 100)->pixelSize(), QSizeF(151, 100));
    // Target equal to the image: the whole image.
    const auto same = src.aspectFillCropped(300, 200);
    cv::absdiff(same->mat(), src.mat(), diff);
    EXPECT_EQ(cv::countNonZero(diff.reshape(1)), 0);
    EXPECT_FALSE(Image().aspectFillCropped(10, 10));
}

TEST(ImageResize, BitmapSquaresAndCrops) {
    const auto bmp = gradient(200, 100).bitmapResized(99.9, 50.2);
    ASSERT_TRUE(bmp);
    EXPECT_EQ(bmp->pixelSize(), QSizeF(99, 50));
    // The logical size keeps the requested fractions while the pixel grid is cut down to 99x50, so
    // size() and pixelSize() are not interchangeable.
    EXPECT_EQ(bmp->size(), QSizeF(99.9, 50.2));
    EXPECT_EQ(bmp->mat().type(), CV_8UC4);

    const Image wide = gradient(192, 108);
    const Image sq = wide.squareCropped();
    ASSERT_EQ(sq.pixelSize(), QSizeF(108, 108));
    // A centred square would start at column (192 - 108) / 2 = 42 and show blue 149 here instead
    // of 107.
    EXPECT_EQ(sq.mat().at<cv::Vec3b>(107, 107), wide.mat().at<cv::Vec3b>(107, 107));  // top-left square
    EXPECT_EQ(gradient(64, 64).squareCropped().pixelSize(), QSizeF(64, 64));

    const Image outside = wide.cropped(QRectF(500, 500, 20, 10));
    // A rectangle wholly outside the picture gives a null image that still reports the requested
    // size, so size() cannot serve as a test for success.
    EXPECT_TRUE(outside.isNull());
    EXPECT_EQ(outside.size(), QSizeF(20, 10));
}

TEST(ImageConvert, QImageRoundTripKeepsPixels) {
    const Image src = gradient(5, 3, CV_8UC4);
    const Image back = Image::fromQImage(src.toQImage());
    cv::Mat diff;
    cv::absdiff(src.mat(), back.mat(), diff);
    EXPECT_EQ(cv::countNonZero(diff.reshape(1)), 0);
    // Undecodable data gives a null image; nothing is thrown.
    EXPECT_TRUE(Image::decode(QByteArray("not an image")).isNull());
    const auto rebuilt = src.rebuildImage(tessel::BitmapFileType::JPEG, 0.9);
    // JPEG has no alpha, so the four-channel source comes back with three channels.
    EXPECT_EQ(rebuilt.mat().channels(), 3);
    EXPECT_EQ(Image().rebuildImage(tessel::BitmapFileType::PNG, 1).isNull(), true);
}

// Sides that each pass the per-side limit but whose area no memory holds: every
// operation answers as for an unusable size instead of throwing.
TEST(ImageResize, ExtremeAreasFailOrderly) {
    const Image img = gradient(8, 6);
    // 20000 x 20000 is 400 million pixels, about 1.6 GB at four bytes each, though neither side is
    // extreme. Checking the sides one by one is therefore not enough.
    const struct { double w, h; } sizes[] = {{1e6, 1e6}, {1048575, 300}, {20000, 20000}};
    for (const auto& s : sizes) {
        SCOPED_TRACE(testing::Message() << s.w << " x " << s.h);
        // The answers differ by operation: lanczosScaled returns the 8x6 source, resized and
        // scaled return a null image, and the others return an empty optional.
        EXPECT_NO_THROW({
            EXPECT_EQ(img.lanczosScaled(s.w, s.h).pixelSize(), QSizeF(8, 6));
            EXPECT_TRUE(img.resized(s.w, s.h).isNull());
            EXPECT_FALSE(img.bitmapResized(s.w, s.h));
            EXPECT_FALSE(img.redrawn(s.w, s.h));
            EXPECT_TRUE(img.scaled(s.w, s.h, Image::ScalingMode::AspectFit).isNull());
            EXPECT_FALSE(img.aspectFillCropped(s.w, s.h));
            EXPECT_FALSE(img.aspectFillResized(s.w, s.h));
        });
    }
}

// A picture of few colours comes back exactly; a smooth one, with far more than
// 256 colours, comes back close; transparent pixels stay transparent.
TEST(ImageWrite, GifKeepsFewColoursExactlyAndApproximatesMany) {
    cv::Mat flat(30, 40, CV_8UC3, cv::Scalar(10, 200, 30));
    // Only two colours in all, which fit a GIF palette of 256 without loss.
    flat(cv::Rect(0, 0, 20, 15)).setTo(cv::Scalar(250, 5, 120));
    const Image few = Image(flat).rebuildImage(tessel::BitmapFileType::GIF, 1.0);
    ASSERT_EQ(few.pixelSize(), QSizeF(40, 30));
    cv::Mat back;
    back = bgr(few.mat());
    // NORM_INF is the largest single difference, so 0 means that every channel of every pixel
    // matches.
    EXPECT_EQ(cv::norm(back, flat, cv::NORM_INF), 0.0);

    const Image smooth = gradient(256, 200);  // 256 x 200 distinct colours
    const Image many = smooth.rebuildImage(tessel::BitmapFileType::GIF, 1.0);
    ASSERT_EQ(many.pixelSize(), QSizeF(256, 200));
    // Getting the source back unchanged would make the difference below zero and let the test pass
    // without any encoding.
    ASSERT_NE(many.mat().data, smooth.mat().data) << "the GIF was not encoded";
    back = bgr(many.mat());
    cv::Mat diff;
    cv::absdiff(back, smooth.mat(), diff);
    // The mean errors of the three channels are added up, so the limit allows about 4 levels per
    // channel.
    EXPECT_LT(cv::mean(diff)[0] + cv::mean(diff)[1] + cv::mean(diff)[2], 12.0);

    // The left half is fully transparent and the right half opaque red, in blue-green-red order.
    // The samples at columns 2 and 12 fall in the two halves.
    cv::Mat clear(16, 16, CV_8UC4, cv::Scalar(0, 0, 255, 255));
    clear(cv::Rect(0, 0, 8, 16)).setTo(cv::Scalar(0, 0, 0, 0));
    QTemporaryDir dir;
    ASSERT_TRUE(Image(clear).writeImage(dir.filePath("clear.gif"), 0.3));
    const Image read = Image::load(dir.filePath("clear.gif"));
    ASSERT_EQ(read.mat().channels(), 4);
    EXPECT_EQ(read.mat().at<cv::Vec4b>(4, 2)[3], 0);
    EXPECT_EQ(read.mat().at<cv::Vec4b>(4, 12), cv::Vec4b(0, 0, 255, 255));
}
