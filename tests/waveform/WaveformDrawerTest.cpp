/*
 * Checks how sample values become pixels and paths. The helpers build plain configurations and
 * read the ink back from the image, and the tests hand samples to WaveformImageDrawer, which draws
 * them through a linear or circular renderer. A sample of 0 reaches furthest out and a sample of 1
 * is silence. Finished images need one sample per device-pixel column, whereas live drawing
 * accepts more or fewer and keeps an offset in the drawer between calls, so a stream has to stay
 * with one drawer.
 */
#include <QDir>
#include <QPainter>
#include <gtest/gtest.h>

#include "WaveFixtures.h"
#include "support/TestSupport.h"
#include "waveform/CircularWaveformRenderer.h"
#include "waveform/LinearWaveformRenderer.h"
#include "waveform/WaveformImageDrawer.h"

using namespace corvane;
using namespace corvane::Waveform;

namespace {

// A transparent background and no antialiasing leave ink as the only opaque pixels, with hard
// edges. Without damping the samples are drawn as given.
Configuration config(QSizeF size, Style style, double scale = 1.0, std::optional<Damping> damping = {}) {
    return Configuration(size, QColor(Qt::transparent), std::move(style), std::move(damping), scale, 0.95, false);
}

const Style kFilled = StyleKind::Filled{QColor(Qt::black)};
const Style kStriped = StyleKind::Striped{{QColor(Qt::black), 2, 2, LineCap::butt}};

bool inked(const QImage& image, int x, int y) { return qAlpha(image.pixel(x, y)) > 128; }

// Rows (device pixels) in column x that carry ink.
std::pair<int, int> inkRows(const QImage& image, int x) {
    // A column without ink gives {-1, -1}. Gaps between the first and the last inked row are not
    // noticed.
    int first = -1, last = -1;
    for (int y = 0; y < image.height(); ++y)
        if (inked(image, x, y)) {
            if (first < 0)
                first = y;
            last = y;
        }
    return {first, last};
}

QString outputDir() {
    const QString dir = QStringLiteral(CORVANE_BUILD_DIR "/test-output/waveform");
    QDir().mkpath(dir);
    return dir;
}

// A loudness ramp with a quiet middle, so shapes are easy to judge by eye.
std::vector<float> ramp(size_t n) {
    // 0 is loud and 1 silent, so the peaks fall at 0, n/3 and 2n/3, and the middle is silent:
    // |sin(1.5 * pi)| = 1.
    std::vector<float> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = static_cast<float>(std::abs(std::sin(static_cast<double>(i) / n * M_PI * 3)));
    return v;
}

}  // namespace

TEST(WaveformImageDrawer, SampleCountMustMatchTheColumns) {
    WaveformImageDrawer drawer;
    LinearWaveformRenderer linear;
    testing::internal::CaptureStdout();
    // 300 points at scale 2 need 600 samples. The second call has a matching count, 0 for 0
    // columns, and is refused all the same, because an empty image can't be drawn.
    EXPECT_FALSE(drawer.waveformImage(std::vector<float>(5, 0.5f), config({300, 50}, kFilled, 2.0), linear));
    EXPECT_FALSE(drawer.waveformImage({}, config({0, 50}, kFilled, 2.0), linear));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("ERROR: samples: 5 != 300.0 * 2.0"), std::string::npos) << out;
    EXPECT_NE(out.find("ERROR: samples: 0 != 0.0 * 2.0"), std::string::npos) << out;
}

TEST(WaveformImageDrawer, LinearGeometryOfFullScaleAndSilence) {
    WaveformImageDrawer drawer;
    LinearWaveformRenderer linear;
    // Full scale reaches from y = 2.5 to 97.5 with H = 100.
    const QImage loud = *drawer.waveformImage(std::vector<float>(200, 0.0f), config({200, 100}, kFilled), linear);
    EXPECT_EQ(loud.size(), QSize(200, 100));
    // The vertical factor of 0.95 leaves 0.95 * 100 / 2 = 47.5 points on each side of the centre
    // at 50.
    const auto [top, bottom] = inkRows(loud, 100);
    EXPECT_NEAR(top, 2.5, 1);
    EXPECT_NEAR(bottom, 97.5, 1);
    // Silence is a band 2 / s points high about the centre.
    const QImage quiet = *drawer.waveformImage(std::vector<float>(400, 1.0f), config({200, 100}, kFilled, 2.0), linear);
    EXPECT_EQ(quiet.size(), QSize(400, 200));
    EXPECT_DOUBLE_EQ(quiet.devicePixelRatio(), 2.0);
    // At scale 2 the band is 1 point high, from 49.5 to 50.5, which is device rows 99 and 100.
    const auto [qTop, qBottom] = inkRows(quiet, 200);
    EXPECT_EQ(qTop, 99);
    EXPECT_EQ(qBottom, 100);
}

TEST(WaveformImageDrawer, StripesEveryPeriodWithTheFirstBarInside) {
    WaveformImageDrawer drawer;
    LinearWaveformRenderer linear;
    // Bars 2 pt wide, 2 pt apart at scale 2: one every 8 columns (4 pt), the first centred at 1 pt.
    const QImage image = *drawer.waveformImage(std::vector<float>(200, 0.0f), config({100, 50}, kStriped, 2.0), linear);
    const int y = image.height() / 2;
    for (int x = 0; x < 40; ++x)
        EXPECT_EQ(inked(image, x, y), x % 8 < 4) << "pixel column " << x;
}

TEST(WaveformImageDrawer, GradientRunsFromTheBottomOfTheImage) {
    WaveformImageDrawer drawer;
    LinearWaveformRenderer linear;
    const Style gradient = StyleKind::Gradient{{QColor(Qt::black), QColor(Qt::white)}};
    const QImage image = *drawer.waveformImage(std::vector<float>(100, 0.0f), config({100, 100}, gradient), linear);
    // The waveform covers rows 2.5 to 97.5, so both rows are painted. A gradient over the whole
    // height gives about 25 at row 90 and 230 at row 10, well inside the limits.
    EXPECT_LT(qGray(image.pixel(50, 90)), 60);
    EXPECT_GT(qGray(image.pixel(50, 10)), 190);
    const Style empty = StyleKind::Gradient{{}};
    const QImage blank = *drawer.waveformImage(std::vector<float>(100, 0.0f), config({100, 100}, empty), linear);
    EXPECT_FALSE(inked(blank, 50, 50)) << "no colours, nothing painted";
}

TEST(WaveformImageDrawer, DampingTable) {
    using Sides = Damping::Sides;
    struct Case {
        Sides sides;
        float percentage;
        std::vector<float> expected;  // of 8 full-scale samples
    };
    // z = 8 * 0.25 = 2: the left fade covers x < 2, the right one x > 6.
    const std::vector<Case> cases{
        {Sides::left, 0.25f, {1, 0.75f, 0, 0, 0, 0, 0, 0}},
        {Sides::right, 0.25f, {0, 0, 0, 0, 0, 0, 0, 0.75f}},
        {Sides::both, 0.25f, {1, 0.75f, 0, 0, 0, 0, 0, 0.75f}},
        {Sides::both, 0.5f, {1, 0.9375f, 0.75f, 0.4375f, 0, 0.4375f, 0.75f, 0.9375f}},
    };
    for (const Case& c : cases) {
        const auto damped =
            WaveformImageDrawer::applyDamping(std::vector<float>(8, 0.0f), Damping(c.percentage, c.sides));
        for (size_t i = 0; i < 8; ++i)
            EXPECT_FLOAT_EQ(damped[i], c.expected[i]) << static_cast<int>(c.sides) << " " << c.percentage << " @" << i;
    }
}

TEST(WaveformImageDrawer, LiveDrawingKeepsTheNewestSamplesAndThePhase) {
    const Configuration c = config({300, 100}, kFilled);
    LinearWaveformRenderer linear;
    // Each call paints a fresh image, while the drawer passed in keeps its state from one call to
    // the next.
    auto draw = [&](WaveformImageDrawer& drawer, const std::vector<float>& samples) {
        QImage image(300, 100, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        drawer.drawWaveform(samples, p, c, linear);
        return image;
    };
    const int loudRow = 20;  // above the centre: only loud samples reach it
    WaveformImageDrawer plain;
    // 100 samples don't fill 300 columns. Without padding they sit against the right edge, in
    // columns 200 to 299; with padding they start at the left and silence fills the rest.
    const QImage right = draw(plain, std::vector<float>(100, 0.0f));
    EXPECT_FALSE(inked(right, 50, loudRow)) << "only the slope from the start point";
    EXPECT_TRUE(inked(right, 250, loudRow));

    WaveformImageDrawer padded;
    padded.shouldDrawSilencePadding = true;
    const QImage left = draw(padded, std::vector<float>(100, 0.0f));
    EXPECT_TRUE(inked(left, 50, loudRow));
    EXPECT_FALSE(inked(left, 250, loudRow));
    EXPECT_TRUE(inked(left, 250, 50)) << "the silence line";
    const QImage empty = draw(padded, {});
    EXPECT_TRUE(inked(empty, 150, 50));
    WaveformImageDrawer idle;
    EXPECT_FALSE(inked(draw(idle, {}), 150, 50)) << "nothing at all without padding";

    // The stripe phase: 400 then 410 samples on 300 columns, period 8.
    const Configuration striped = config({300, 100}, kStriped, 2.0).with(QSizeF(150, 100));
    // One drawer takes all three calls, since the phase is worked out from what it drew before.
    // The canvas needs no clearing: only the drawer's counters are checked, not the pixels.
    WaveformImageDrawer live;
    QImage canvas(300, 200, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&canvas);
    live.drawWaveform(std::vector<float>(400, 0.5f), p, striped, linear);
    // 400 - 300 = 100 samples are gone, and 100 % 8 = 4. Ten more move the phase to (4 + 10) % 8 =
    // 6, the same as 110 % 8, so the bars travel with the samples instead of jumping.
    const qint64 first = live.lastOffset;
    EXPECT_EQ(first, 100 % 8) << "the 100 samples scrolled out of the 300 columns";
    live.drawWaveform(std::vector<float>(410, 0.5f), p, striped, linear);
    EXPECT_EQ(live.lastOffset, (first + 10) % 8);
    live.drawWaveform(std::vector<float>(50, 0.5f), p, striped, linear);
    EXPECT_EQ(live.lastOffset, 0) << "a shorter array restarts the stream";
    EXPECT_EQ(live.lastSampleCount, 50);
}

TEST(WaveformImageDrawer, FilePathFailsAndSucceedsAsExpected) {
    const QString wav = corvane::test::fixtureDir() + "/drawer.wav";
    corvane::test::writeWav(wav, corvane::test::squareTone(16000, 20000));
    const QString noAudio = corvane::test::fixtureDir() + "/drawer-video.mp4";
    corvane::test::makeVideo(noAudio, {.width = 64, .height = 48, .seconds = 0.4, .audio = false});
    auto linear = std::make_shared<LinearWaveformRenderer>();
    WaveformImageDrawer drawer;

    // A width of 0 asks for no samples, so this fails even though the file has audio.
    EXPECT_THROW(drawer.waveformImage(wav, config({0, 50}, kFilled), linear).waitForFinished(), GenerationError);
    testing::internal::CaptureStdout();
    EXPECT_THROW(drawer.waveformImage(noAudio, config({100, 50}, kFilled), linear).waitForFinished(), GenerationError);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("ERROR loading asset track"), std::string::npos);

    const QImage image = drawer.waveformImage(wav, config({120, 40}, kFilled, 2.0), linear).result();
    EXPECT_EQ(image.size(), QSize(240, 80));
    EXPECT_TRUE(inked(image, 120, 40));

    std::optional<QImage> viaCompletion;
    std::atomic<bool> done{false};
    drawer.waveformImage(wav, config({50, 20}, kFilled), linear, [&](std::optional<QImage> img) {
        // The image is stored before the flag is raised, so the waiting test can't read it
        // half-written.
        viaCompletion = std::move(img);
        done = true;
    });
    ASSERT_TRUE(corvane::test::waitUntil([&] { return done.load(); }));
    ASSERT_TRUE(viaCompletion);
    EXPECT_EQ(viaCompletion->width(), 50);
}

TEST(CircularWaveformRenderer, PathGeometry) {
    const Configuration square = config({100, 100}, kFilled);
    const CircularWaveformRenderer circle;
    // The four samples are a quarter turn apart, starting on the right and going clockwise, since
    // y grows downwards. The radius is 0.95 * 100 / 2 = 47.5, which puts the first at 50 + 47.5 =
    // 97.5, and the path starts and ends at the centre.
    const QPainterPath path = circle.path(std::vector<float>(4, 0.0f), square, 0);
    const std::vector<QPointF> expected{{50, 50}, {97.5, 50}, {50, 97.5}, {2.5, 50}, {50, 2.5}, {50, 50}};
    ASSERT_EQ(path.elementCount(), static_cast<int>(expected.size()));
    for (int i = 0; i < path.elementCount(); ++i) {
        EXPECT_NEAR(path.elementAt(i).x, expected[i].x(), 1e-9) << i;
        EXPECT_NEAR(path.elementAt(i).y, expected[i].y(), 1e-9) << i;
    }
    // A ring of 0 draws the circle; the smaller side sets the radius.
    EXPECT_EQ(CircularWaveformRenderer(CircularWaveformRenderer::Ring{0}).path(std::vector<float>(4, 0.0f), square, 0),
              path);
    // Ring 0.5 on 200 x 100: R = 47.5, inner radius 23.75; silence lies on the inner circle.
    const Configuration wide = config({200, 100}, kFilled);
    const CircularWaveformRenderer ring(CircularWaveformRenderer::Ring{0.5});
    // Four samples lie on the axes, so the bounding box is exactly as wide as the circle's
    // diameter.
    EXPECT_NEAR(ring.path(std::vector<float>(4, 1.0f), wide, 0).boundingRect().width(), 2 * 23.75, 1e-9);
    EXPECT_NEAR(ring.path(std::vector<float>(4, 0.0f), wide, 0).boundingRect().width(), 2 * 47.5, 1e-9);
}

TEST(CircularWaveformRenderer, StripesFollowThePhase) {
    const Configuration striped = config({100, 100}, kStriped, 2.0);
    const CircularWaveformRenderer circle;
    // The sample index of every spoke tip, from its angle.
    auto spokes = [&](qint64 offset) {
        std::vector<int> drawn;
        const QPainterPath path = circle.path(std::vector<float>(24, 0.0f), striped, offset);
        for (int i = 0; i < path.elementCount(); ++i) {
            const QPointF d = QPointF(path.elementAt(i)) - QPointF(50, 50);
            // Points at the centre have no angle of their own, so only the tips are counted.
            if (std::hypot(d.x(), d.y()) < 1)
                continue;
            // atan2 is negative for the upper half: sample 16, at 240 degrees, comes out as -1/3
            // of a turn; adding 1 gives 2/3, and times 24 that is 16. The final % 24 folds a tip
            // just short of a full turn back to 0.
            const double turn = std::atan2(d.y(), d.x()) / (2 * M_PI);
            drawn.push_back(static_cast<int>(std::lround((turn < 0 ? turn + 1 : turn) * 24)) % 24);
        }
        return drawn;
    };
    // The period is 8 samples, and sample i gets a spoke when (i + offset) % 8 is 0: with offset 3
    // the first is 5.
    EXPECT_EQ(spokes(0), (std::vector<int>{0, 8, 16}));
    EXPECT_EQ(spokes(3), (std::vector<int>{5, 13, 21}));
}

TEST(WaveformImages, OneImagePerStyleForLookingAt) {
    // Written for a person to look at; the pixel checks are the assertions.
    using namespace StyleKind;
    const std::vector<std::pair<const char*, Style>> styles{
        {"filled", Filled{QColor("#3060c0")}},
        {"outlined", Outlined{QColor("#c03030"), 1.5}},
        {"gradient", Gradient{{QColor(Qt::black), QColor(Qt::gray)}}},
        {"gradientOutlined", GradientOutlined{{QColor("#208020"), QColor("#a0e0a0")}, 3}},
        {"striped", Striped{{QColor("#666666"), 2, 2, LineCap::round}}},
    };
    const std::vector<std::pair<const char*, std::shared_ptr<WaveformRenderer>>> renderers{
        {"linear", std::make_shared<LinearWaveformRenderer>()},
        {"circle", std::make_shared<CircularWaveformRenderer>()},
        {"ring", std::make_shared<CircularWaveformRenderer>(CircularWaveformRenderer::Ring{0.4})},
    };
    WaveformImageDrawer drawer;
    for (const auto& [rname, renderer] : renderers)
        for (const auto& [sname, style] : styles) {
            SCOPED_TRACE(std::string(rname) + "-" + sname);
            const QSizeF size = std::string(rname) == "linear" ? QSizeF(400, 120) : QSizeF(200, 200);
            const Configuration c =
                Configuration(size, QColor(Qt::white), style, Damping(0.125f, Damping::Sides::both), 2.0, 0.95, true);
            // One sample per device pixel of width: 800 for the line, 400 for the circles.
            const auto image = drawer.waveformImage(ramp(static_cast<size_t>(size.width() * 2)), c, *renderer);
            ASSERT_TRUE(image);
            ASSERT_TRUE(image->save(QStringLiteral("%1/%2-%3.png").arg(outputDir(), rname, sname)));
            int ink = 0;
            // The background is white and opaque, so ink is judged by darkness here; inked() would
            // count every pixel.
            for (int y = 0; y < image->height(); y += 2)
                for (int x = 0; x < image->width(); x += 2)
                    ink += qGray(image->pixel(x, y)) < 230;
            EXPECT_GT(ink, 50) << "something is drawn";
            // Damping fades the ends of the line to silence, and the circles' radius of 95 points
            // stays well away from the corners of the square.
            EXPECT_EQ(qGray(image->pixel(1, 1)), 255) << "the background corner stays clear";
        }
}
