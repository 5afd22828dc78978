// Model compilation, loading with tiles, and the conversion path of each model
// family on small generated models and pictures.
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <future>
#include <limits>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <unistd.h>

#include "ModelTestSupport.h"
#include "TesselKit/foundation/TextError.h"
#include "runner/FrameConverter.h"
#include "runner/ImageColorizer.h"
#include "runner/ModelChoice.h"
#include "runner/ModelWork.h"
#include "runner/OnnxModel.h"
#include "runner/PassAllocator.h"
#include "runner/PassLayout.h"
#include "runner/PixelBuffers.h"
#include "runner/RunnerServices.h"
#include "runner/RunnerTexts.h"
#include "store/LogMan.h"
#include "support/TestSupport.h"

using namespace corvane;

namespace {

QString models() { return AIKit::modelsFolderPath(); }

VProject projectWith(const QString& key, ModelProcessType type, double fixedWidth = 512) {
    VProject p;
    p.pid = "20260101-testproject";
    p.aiModel = RModel(key, ModelState::downloaded, key + ".onnx", "1 MB", type, fixedWidth);
    p.quality = "0.9";
    return p;
}

cv::Mat gradient(int w, int h) {
    cv::Mat m(h, w, CV_8UC3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            m.at<cv::Vec3b>(y, x) =
                cv::Vec3b(uchar(x * 255 / std::max(1, w - 1)), uchar(y * 255 / std::max(1, h - 1)), 128);
    return m;
}

double maxDiff(const cv::Mat& a, const cv::Mat& b) {
    cv::Mat d;
    cv::absdiff(a, b, d);
    double mx = 0;
    cv::minMaxLoc(d.reshape(1), nullptr, &mx);
    return mx;
}

cv::Mat convert(const VProject& p, const cv::Mat& frame) {
    FrameConverter conv(p, 1.0f, std::make_shared<LogMan>("runner-model-test"));
    return conv.convertImage(frame, "file:///frame.jpg");
}

QString thrownBy(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const tessel::TextError& e) {
        return e.text();
    }
    return "nothing thrown";
}

}  // namespace

TEST(AIKit, CompilesIntoAFolderWithMetaAndRemovesTheSource) {
    ASSERT_EQ(test::installModel("TestTile2x", "CompileTile"), "");
    const QString compiled = models() + "/CompileTile.onnxc";
    EXPECT_TRUE(QFile::exists(compiled + "/model.onnx"));
    EXPECT_FALSE(QFile::exists(models() + "/CompileTile.onnx"));
    const auto meta = ModelMeta::read(compiled);
    ASSERT_TRUE(meta);
    EXPECT_EQ(meta->inputs.front().name, "x");
    EXPECT_EQ(meta->inputs.front().shape, (std::vector<qint64>{1, 3, 64, 64}));
    EXPECT_EQ(meta->tile, 64);
    EXPECT_EQ(meta->overlap, 8);
    EXPECT_DOUBLE_EQ(meta->scale, 2);
    EXPECT_EQ(meta->sha256.size(), 64);
    EXPECT_EQ(meta->size, QFileInfo(compiled + "/model.onnx").size());

    ASSERT_EQ(test::installModel("TestFree4x", "CompileFree"), "");
    const auto free = ModelMeta::read(models() + "/CompileFree.onnxc");
    EXPECT_EQ(free->inputs.front().shape, (std::vector<qint64>{1, 3, -1, -1}));
    EXPECT_DOUBLE_EQ(free->scale, 4);  // measured on the trial run
    // The engine's optimised graph, and what a pass costs, for the run's layout.
    EXPECT_TRUE(free->engine.startsWith("onnxruntime "));
    // Measured on a pass thread as the runner runs it: at least the pass's own
    // float output (4 x 4 pixels of 3 floats an input pixel), far from the
    // unknown model's default.
    EXPECT_GE(free->passBytesPerPixel, 192);
    EXPECT_LT(free->passBytesPerPixel, 4096);
}

// The multiply-adds of a pass per output pixel, as counted by hand from the
// test graphs' weights and the sizes of picture they work at.
TEST(ModelWork, CountsTheWeightsOfEachNodeAtItsShareOfTheOutput) {
    struct Case {
        const char* model;
        double scale;
        std::optional<double> macs;
    };
    const Case cases[] = {
        {"TestIdentity", 1, 81},                             // one 3x3 convolution of 3 channels
        {"TestFree4x", 4, 81.0 / 16},                        // the same at a sixteenth of the output
        {"TestTile2x", 2, 36.0 / 4},                         // 12 x 3 weights, then DepthToSpace by 2
        {"BenchEsrFree", 4, 864 + (864 + 7 * 9216) / 16.0},  // eight before the 4x, one after
        {"BenchEsrTile", 4, (864 + 7 * 9216 + 48 * 32 * 9) / 16.0},
        {"TestWorkMix", 2, 24.5},            // strides, pooling, 8-bit transposed, product, Constant scales
        {"TestWorkMix", 4, std::nullopt},    // the graph's size is not the model's: no figure
        {"TestWorkSized", 2, std::nullopt},  // enlarged to a size computed at run time
        {"TestSlowNode", 1, std::nullopt},   // pooling alone: nothing to count
        {"TestBroken", 1, std::nullopt},
    };
    for (const Case& c : cases) {
        const QByteArray bytes = test::fileBytes(QStringLiteral(CORVANE_TEST_MODELS "/") + c.model + ".onnx");
        const std::optional<double> macs = ModelWork::macsPerOutputPixel(bytes, c.scale);
        ASSERT_EQ(macs.has_value(), c.macs.has_value()) << c.model << " at " << c.scale;
        if (macs) {
            EXPECT_NEAR(*macs, *c.macs, 1e-9) << c.model;
        }
    }
}

// The compiler keeps the count and its probe's rate; a folder compiled before
// it kept them is counted from its own graph.
TEST(ModelWork, TheCompiledModelKeepsItsCountAndTheProbesRate) {
    ASSERT_EQ(test::installModel("BenchEsrFree", "WorkEsr"), "");
    const auto meta = ModelMeta::read(models() + "/WorkEsr.onnxc");
    ASSERT_TRUE(meta);
    EXPECT_DOUBLE_EQ(meta->macsPerPixel, 864 + (864 + 7 * 9216) / 16.0);
    EXPECT_GT(meta->probeRate, 0);
    const std::optional<ModelWork> kept = ModelWork::ofCompiled("WorkEsr.onnxc");
    ASSERT_TRUE(kept);
    EXPECT_DOUBLE_EQ(kept->macsPerPixel, meta->macsPerPixel);
    EXPECT_DOUBLE_EQ(kept->probeRate, meta->probeRate);

    ASSERT_EQ(test::installModel("TestFree4x", "WorkOld"), "");
    auto old = ModelMeta::read(models() + "/WorkOld.onnxc");
    old->macsPerPixel = 0;
    old->probeRate = 0;
    ASSERT_TRUE(old->write(models() + "/WorkOld.onnxc"));
    const std::optional<ModelWork> counted = ModelWork::ofCompiled("WorkOld.onnxc");
    ASSERT_TRUE(counted);
    // The engine's re-laid-out convolution pads its channels to its blocks (to 8 of 3 here).
    EXPECT_GE(counted->macsPerPixel, 81.0 / 16);
    EXPECT_LE(counted->macsPerPixel, 3 * 81.0 / 16);
    EXPECT_EQ(counted->probeRate, 0);
    EXPECT_FALSE(ModelWork::ofCompiled("NoSuchModel.onnxc"));
}

TEST(AIKit, RefusesBrokenMissingAndAlreadyCompiledModels) {
    QDir().mkpath(models());
    QFile::copy(CORVANE_TEST_MODELS "/TestBroken.onnx", models() + "/Broken.onnx");
    EXPECT_NE(AIKit::compileModel("Broken"), "");
    EXPECT_FALSE(QFileInfo::exists(models() + "/Broken.onnxc"));
    EXPECT_TRUE(QFile::exists(models() + "/Broken.onnx"));

    EXPECT_NE(AIKit::compileModel("NoSuchModel"), "");

    ASSERT_EQ(test::installModel("TestIdentity", "Twice"), "");
    QFile::copy(CORVANE_TEST_MODELS "/TestIdentity.onnx", models() + "/Twice.onnx");
    EXPECT_NE(AIKit::compileModel("Twice"), "");
    EXPECT_TRUE(QFile::exists(models() + "/Twice.onnx"));
    EXPECT_NE(AIKit::compileModel("../escape"), "");
}

namespace {

// The names of the files opened in `folder` since the watch began (inotify).
class OpenWatch {
public:
    explicit OpenWatch(const QString& folder) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        if (fd_ >= 0)
            ::inotify_add_watch(fd_, QFile::encodeName(folder).constData(), IN_OPEN | IN_ACCESS);
    }
    ~OpenWatch() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool valid() const { return fd_ >= 0; }
    QStringList opened() {
        QStringList names;
        alignas(inotify_event) char buffer[8192];
        for (ssize_t n; (n = ::read(fd_, buffer, sizeof buffer)) > 0;)
            for (char* p = buffer; p < buffer + n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(p);
                if (e->len > 0)
                    names << QString::fromUtf8(e->name);
                p += sizeof(inotify_event) + e->len;
            }
        return names;
    }

private:
    int fd_;
};

}  // namespace

// A graph is data: a tensor whose bytes lie in another file is refused
// wherever in the graph it sits (every place the format has for a tensor,
// listed by make_test_models.py from the format's own description, and a
// function's attribute default), before the engine could read that file.
TEST(AIKit, ATensorKeptInAnotherFileIsRefusedWhereverItSits) {
    QDir().mkpath(models());
    const QString secret = models() + "/secret.bin";
    ASSERT_TRUE(QFile::copy(CORVANE_TEST_MODELS "/secret.bin", secret));
    const auto removeSecret = qScopeGuard([&] { QFile::remove(secret); });
    const QStringList names =
        QString::fromUtf8(test::fileBytes(CORVANE_TEST_MODELS "/outside.txt")).split('\n', Qt::SkipEmptyParts);
    ASSERT_GE(names.size(), 30);
    ASSERT_TRUE(names.contains("Outside_training_info_initialization_initializer"));
    ASSERT_TRUE(names.contains("Outside_functions_attribute_proto_t"));
    OpenWatch watch(models());
    ASSERT_TRUE(watch.valid());
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(QFile::copy(CORVANE_TEST_MODELS "/" + name + ".onnx", models() + "/" + name + ".onnx"));
        const QString error = AIKit::compileModel(name);
        EXPECT_TRUE(error.contains("keeps its data outside the model file")) << error.toStdString();
        EXPECT_FALSE(QFileInfo::exists(models() + "/" + name + ".onnxc"));
        EXPECT_FALSE(watch.opened().contains("secret.bin"));
        QFile::remove(models() + "/" + name + ".onnx");
    }
    // The watch sees the file when it is opened.
    EXPECT_FALSE(test::fileBytes(secret).isEmpty());
    EXPECT_TRUE(watch.opened().contains("secret.bin"));
}

TEST(OnnxModel, AOneToOneModelWithoutAnOutputLimitRunsThePassesItIsGiven) {
    // The runner's limits: a pass of input pixels, no limit on the output.
    ASSERT_EQ(test::installModel("TestIdentity", "LimitsIdentity"), "");
    auto model = OnnxModel::load(models() + "/LimitsIdentity.onnxc", 1).model;
    ASSERT_TRUE(model);
    const cv::Size frame(480, 270);
    model->setPassLimits(std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::max());
    EXPECT_TRUE(model->runsInOnePass(frame));
    model->setPassLimits(80000, std::numeric_limits<qint64>::max());
    EXPECT_FALSE(model->runsInOnePass(frame));
    EXPECT_EQ(model->passSize(frame), tileSize(frame, 80000, 16));  // a free model's overlap
    EXPECT_GT(model->passSize(frame).area(), 80000 / 2);
}

TEST(OnnxModel, TilesGiveTheSamePictureAsOnePass) {
    ASSERT_EQ(test::installModel("TestFree4x", "TileFree"), "");
    auto model = OnnxModel::load(models() + "/TileFree.onnxc", 3).model;
    ASSERT_TRUE(model);
    EXPECT_EQ(model->sessionCount(), 3);
    cv::Mat rgb;
    gradient(150, 97).convertTo(rgb, CV_32FC3, 1 / 255.0);
    EXPECT_TRUE(model->runsInOnePass(rgb.size()));
    const cv::Mat whole = model->runImage(rgb);
    model->setPassLimits(64 * 64, 1 << 30);
    EXPECT_LE(model->passSize(rgb.size()).area(), 64 * 64);  // cut into tiles
    const cv::Mat tiled = model->runImage(rgb);
    ASSERT_EQ(tiled.size(), cv::Size(600, 388));
    EXPECT_LT(maxDiff(whole, tiled), 1e-5);
    // Frames of several lanes at once: their tiles share the sessions' queue.
    std::vector<cv::Mat> results(4);
    std::vector<std::thread> lanes;
    for (auto& r : results)
        lanes.emplace_back([&model, &rgb, &r] { r = model->runImage(rgb); });
    for (auto& t : lanes)
        t.join();
    for (const auto& r : results)
        EXPECT_LT(maxDiff(whole, r), 1e-5);

    // A model of fixed input runs over its tiles, also for a frame smaller than one.
    ASSERT_EQ(test::installModel("TestTile2x", "TileFixed"), "");
    auto fixed = OnnxModel::load(models() + "/TileFixed.onnxc").model;
    for (cv::Size size : {cv::Size(150, 97), cv::Size(40, 30)}) {
        cv::Mat in;
        gradient(size.width, size.height).convertTo(in, CV_32FC3, 1 / 255.0);
        const cv::Mat out = fixed->runImage(in);
        cv::Mat expected;
        cv::resize(in, expected, {}, 2, 2, cv::INTER_NEAREST);
        ASSERT_EQ(out.size(), expected.size());
        EXPECT_LT(maxDiff(out, expected), 1e-5) << size.width;
    }
    const ModelLoad none = OnnxModel::load(models() + "/NoSuch.onnxc");
    EXPECT_FALSE(none.model);
    EXPECT_TRUE(none.error.contains("NoSuch.onnxc")) << none.error.toStdString();

    // Depth-to-space with free dimensions stays free: the whole frame in one pass.
    ASSERT_EQ(test::installModel("TestFreeD2S", "FreeD2S"), "");
    auto d2s = OnnxModel::load(models() + "/FreeD2S.onnxc").model;
    ASSERT_TRUE(d2s);
    EXPECT_TRUE(d2s->fixedInputSize().empty());
    cv::Mat in, expected;
    gradient(150, 97).convertTo(in, CV_32FC3, 1 / 255.0);
    cv::resize(in, expected, {}, 2, 2, cv::INTER_NEAREST);
    EXPECT_TRUE(d2s->runsInOnePass(in.size()));
    const cv::Mat out = d2s->runImage(in);
    ASSERT_EQ(out.size(), expected.size());
    EXPECT_LT(maxDiff(out, expected), 1e-5);
}

TEST(FrameConverter, AFrameGivesTheSameBytesUnderAnyMemoryBudget) {
    // A network whose seams show (nine 3x3 layers), on a frame small enough to
    // go whole when memory is plenty: under a tight budget, too, it must be cut
    // the same way, or a resumed run differs from the first.
    ASSERT_EQ(test::installModel("BenchEsrFree", "BudgetEsr"), "");
    const VProject p = projectWith("BudgetEsr", ModelProcessType::freeInOut);
    const auto meta = ModelMeta::read(models() + "/BudgetEsr.onnxc");
    ASSERT_TRUE(meta);
    cv::Mat frame = gradient(272, 200), noise(frame.size(), CV_8UC3);
    cv::randu(noise, 0, 96);
    frame += noise;
    std::vector<cv::Mat> results;
    std::vector<int> sessions;
    for (qint64 budgetMB : {64000, 250}) {
        const PassLayout layout = PassLayout::plan(*meta, frame.size(), 15, budgetMB * 1024 * 1024);
        sessions.push_back(layout.sessions);
        FrameConverter conv(p, 1.0f, std::make_shared<LogMan>("runner-model-test"));
        conv.setLayout(layout);
        results.push_back(conv.convertImage(frame, "file:///frame.jpg"));
    }
    EXPECT_GT(sessions[0], sessions[1]);  // the budgets did differ where they may
    ASSERT_EQ(results[0].size(), cv::Size(272 * 4, 200 * 4));
    ASSERT_EQ(results[1].size(), results[0].size());
    EXPECT_EQ(cv::countNonZero(results[0].reshape(1) != results[1].reshape(1)), 0);
}

TEST(FrameConverter, ALaneKeepsItsOutputMemoryAndNeverOverwritesAPictureHandedOut) {
    // A 4x model's output side is many MB a frame; with the app's malloc
    // settings blocks that large are mapped on their own, so taken afresh for
    // every frame each one faulted all its pages in again.
    configureProcessMemory();
    ASSERT_EQ(test::installModel("TestFree4x", "LaneFree"), "");
    const VProject p = projectWith("LaneFree", ModelProcessType::freeInOut);
    const cv::Mat a = gradient(320, 240);
    cv::Mat b = gradient(320, 240), noise(b.size(), CV_8UC3);
    cv::randu(noise, 0, 96);
    b += noise;
    auto faults = [] {
        rusage u{};
        getrusage(RUSAGE_SELF, &u);
        return u.ru_minflt;
    };
    // The pages of one float output picture.
    const long outputPages = 1280L * 960 * 3 * 4 / 4096;
    for (const qint64 passPixels : {qint64(0), qint64(100 * 100)}) {
        SCOPED_TRACE(passPixels ? "tiles" : "whole frames");
        PassLayout layout;
        layout.maxPassPixels = passPixels;
        FrameConverter conv(p, 1.0f, std::make_shared<LogMan>("runner-model-test"));
        conv.setLayout(layout);
        const cv::Mat held = conv.convertImage(a, "file:///a.jpg");
        const cv::Mat heldBytes = held.clone();
        const cv::Mat other = conv.convertImage(b, "file:///b.jpg");
        ASSERT_EQ(held.size(), cv::Size(1280, 960));
        EXPECT_EQ(cv::countNonZero(held.reshape(1) != heldBytes.reshape(1)), 0);  // not written over
        EXPECT_GT(cv::countNonZero(other.reshape(1) != heldBytes.reshape(1)), 0);
        for (int i = 0; i < 2; ++i)  // the sessions' blocks settle too
            conv.convertImage(b, "file:///b.jpg");
        const long before = faults();
        for (int i = 0; i < 3; ++i)
            conv.convertImage(b, "file:///b.jpg");
        EXPECT_LT((faults() - before) / 3, outputPages);
        const cv::Mat again = conv.convertImage(a, "file:///a.jpg");
        EXPECT_EQ(cv::countNonZero(again.reshape(1) != heldBytes.reshape(1)), 0);
    }
}

TEST(OnnxModel, RepeatedPassesReuseTheMemoryOfTheFirst) {
    // Frames of a run repeat the same shapes: after the first pass of each
    // session, passes take nothing more from the system, and give the same picture.
    ASSERT_EQ(test::installModel("TestFree4x", "ReuseFree"), "");
    auto model = OnnxModel::load(models() + "/ReuseFree.onnxc", 1).model;
    ASSERT_TRUE(model);
    cv::Mat rgb;
    gradient(150, 97).convertTo(rgb, CV_32FC3, 1 / 255.0);
    const cv::Mat first = model->runImage(rgb);
    for (int i = 0; i < 2; ++i)  // the kept blocks settle on the pass's classes
        model->runImage(rgb);
    const qint64 blocks = PassAllocator::systemAllocations();
    EXPECT_GT(blocks, 0);  // the passes' memory does come from here
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(maxDiff(model->runImage(rgb), first), 0.0);
    EXPECT_EQ(PassAllocator::systemAllocations(), blocks);
}

TEST(PassAllocator, ABlockFreedOnAnotherPassThreadGoesBackToTheSystemAndLeavesItsOwnersCount) {
    OrtAllocator* a = PassAllocator::instance();
    constexpr size_t size = 3 << 20;
    void* block = nullptr;
    qint64 ownerInUse = -1, ownerAfter = -1, ownerKept = -1, freerKept = -1;
    std::mutex m;
    std::condition_variable cv;
    int step = 0;
    auto waitFor = [&](int s) {
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return step >= s; });
    };
    auto advance = [&] {
        std::lock_guard lock(m);
        ++step;
        cv.notify_all();
    };
    std::thread owner([&] {
        PassAllocator::keepBlocksOnThisThread();
        block = a->Alloc(a, size);
        ownerInUse = PassAllocator::inUseBytesOnThisThread();
        advance();  // 1: handed over
        waitFor(2);
        ownerAfter = PassAllocator::inUseBytesOnThisThread();
        ownerKept = PassAllocator::keptBytesOnThisThread();
    });
    std::thread freer([&] {
        PassAllocator::keepBlocksOnThisThread();
        waitFor(1);
        a->Free(a, block);
        freerKept = PassAllocator::keptBytesOnThisThread();
        advance();  // 2: freed
    });
    freer.join();
    owner.join();
    EXPECT_GE(ownerInUse, qint64(size));
    EXPECT_EQ(freerKept, 0);   // not another thread's to keep
    EXPECT_EQ(ownerAfter, 0);  // and no longer the owner's
    EXPECT_EQ(ownerKept, 0);   // gone back to the system
}

TEST(OnnxModel, AFailedPassThrowsToTheLaneAndTheSessionsGoOn) {
    ASSERT_EQ(test::installModel("TestTile2x", "FailFixed"), "");
    auto model = OnnxModel::load(models() + "/FailFixed.onnxc", 2).model;
    ASSERT_TRUE(model);
    // A tensor of the wrong shape fails inside the engine, on a session's thread.
    Tensor wrong{{1, 3, 10, 10}, std::vector<float>(300, 0.5f)};
    EXPECT_THROW(model->run({wrong}), std::runtime_error);
    cv::Mat in;
    gradient(64, 64).convertTo(in, CV_32FC3, 1 / 255.0);
    EXPECT_EQ(model->runImage(in).size(), cv::Size(128, 128));
}

TEST(OnnxModel, CancellingEndsThePassUnderWayDropsTheQueuedAndLaterPassesRun) {
    // A frame of two tiles on one session: one tile runs (for far longer than
    // the wait below), the other waits in the queue.
    ASSERT_EQ(test::installModel("TestSlow", "CancelSlow"), "");
    const QString folder = models() + "/CancelSlow.onnxc";
    const ModelLoad loaded = OnnxModel::shared(folder, 1);
    ASSERT_TRUE(loaded) << loaded.error.toStdString();
    const std::shared_ptr<OnnxModel> model = loaded.model;
    EXPECT_EQ(OnnxModel::loaded(folder), model);
    model->setPassLimits(1280 * 500, std::numeric_limits<qint64>::max());
    cv::Mat rgb;
    gradient(1280, 960).convertTo(rgb, CV_32FC3, 1 / 255.0);
    // Two tiles of more than half the frame each: no limit on the output is
    // no limit, not the smallest tiles of all.
    EXPECT_GT(model->passSize(rgb.size()).area() * 2, rgb.size().area());
    auto frame = std::async(std::launch::async, [&] { return model->runImage(rgb); });
    ASSERT_TRUE(test::waitUntil([&] { return model->passesUnderWay() == 1; }));

    OnnxModel::cancelPasses(folder);
    // A tile takes half a minute and more of one core; the engine stops between two of its nodes.
    ASSERT_EQ(frame.wait_for(test::scaled(std::chrono::milliseconds(10000))), std::future_status::ready)
        << "the pass under way went on";
    EXPECT_THROW(frame.get(), PassCancelled);
    EXPECT_EQ(model->passesUnderWay(), 0);
    cv::Mat small;
    gradient(40, 30).convertTo(small, CV_32FC3, 1 / 255.0);
    EXPECT_LT(maxDiff(model->runImage(small), small), 1e-5);
}

TEST(ModelChoice, PicksTheFileForTheProjectsOptions) {
    auto p = projectWith("pen1", ModelProcessType::code);
    struct Sketch {
        SketchThicknessMode mode;
        qint64 width;
        const char* file;
    };
    for (const Sketch s : {Sketch{SketchThicknessMode::auto_, 512, "pen1_256.onnxc"},
                           Sketch{SketchThicknessMode::auto_, 513, "pen1_512.onnxc"},
                           Sketch{SketchThicknessMode::auto_, 1024, "pen1_512.onnxc"},
                           Sketch{SketchThicknessMode::auto_, 1025, "pen1_1024.onnxc"},
                           Sketch{SketchThicknessMode::thin, 100, "pen1_1024.onnxc"},
                           Sketch{SketchThicknessMode::thick, 4000, "pen1_256.onnxc"}}) {
        p.ui_sketch = s.mode;
        p.width = s.width;
        EXPECT_EQ(compiledModelName(p), s.file) << s.width;
    }
    auto anime = projectWith("animegan", ModelProcessType::code);
    anime.ui_cartoonStyle = AnimeStyleModel::azure;
    anime.ui_cartoonSize = AnimeStyleSize::detail;
    EXPECT_EQ(compiledModelName(anime), "anime_Azure_v2_1536_colorful.onnxc");
    anime.ui_cartoonStyle = AnimeStyleModel::ochre;
    anime.ui_cartoonSize = AnimeStyleSize::fast;
    EXPECT_EQ(compiledModelName(anime), "anime_ochre_v2_512_colorful.onnxc");
    anime.ui_cartoonStyle = AnimeStyleModel::b;
    EXPECT_EQ(compiledModelName(anime), "animeganB.onnxc");
    anime.ui_cartoonStyle = AnimeStyleModel::a;
    anime.ui_cartoonSize = AnimeStyleSize::detail;
    EXPECT_EQ(animeSide(anime), 2048);
    EXPECT_EQ(compiledModelName(projectWith("ZeroDCE", ModelProcessType::fixedSizeInOut)), "ZeroDCE.onnxc");
    EXPECT_EQ(compiledModelName(projectWith("colorizerA", ModelProcessType::code)), "");
    EXPECT_EQ(compiledModelName(projectWith("../x", ModelProcessType::code)), "");
}

TEST(FrameConverter, FixedAndFreeSizeModelsGiveTheRightSizeAndValues) {
    ASSERT_EQ(test::installModel("TestInvert32", "Invert32"), "");
    ASSERT_EQ(test::installModel("TestFree4x", "Free4x"), "");
    ASSERT_EQ(test::installModel("TestTile2x", "Tile2x"), "");
    const cv::Mat flat(61, 97, CV_8UC3, cv::Scalar(50, 100, 200));

    const cv::Mat inverted = convert(projectWith("Invert32", ModelProcessType::fixedSizeInOut, 32), flat);
    ASSERT_EQ(inverted.size(), flat.size());
    EXPECT_LE(maxDiff(inverted, cv::Mat(flat.size(), CV_8UC3, cv::Scalar(205, 155, 55))), 2);

    const cv::Mat frame = gradient(97, 61);
    const cv::Mat big = convert(projectWith("Free4x", ModelProcessType::freeInOut), frame);
    cv::Mat expected;
    cv::resize(frame, expected, {}, 4, 4, cv::INTER_NEAREST);
    ASSERT_EQ(big.size(), expected.size());
    EXPECT_LE(maxDiff(big, expected), 1);

    const cv::Mat twice = convert(projectWith("Tile2x", ModelProcessType::freeInOut), frame);
    cv::resize(frame, expected, {}, 2, 2, cv::INTER_NEAREST);
    ASSERT_EQ(twice.size(), expected.size());
    EXPECT_LE(maxDiff(twice, expected), 1);
}

TEST(FrameConverter, SketchAndAnimeModelsComeBackAtTheFrameSize) {
    ASSERT_EQ(test::installModel("TestSketch", "pen1_256"), "");
    ASSERT_EQ(test::installModel("TestIdentity", "animeganA"), "");
    ASSERT_EQ(test::installModel("TestAnime4D", "anime_ochre_v2_512_colorful"), "");
    const cv::Mat flat(70, 130, CV_8UC3, cv::Scalar(90, 90, 90));

    auto sketch = projectWith("pen1", ModelProcessType::code);
    sketch.width = 130;
    const cv::Mat drawn = convert(sketch, flat);
    ASSERT_EQ(drawn.size(), flat.size());
    EXPECT_LE(maxDiff(drawn, flat), 2);

    auto anime = projectWith("animegan", ModelProcessType::code);
    anime.ui_cartoonSize = AnimeStyleSize::fast;
    for (AnimeStyleModel style : {AnimeStyleModel::a, AnimeStyleModel::ochre}) {
        anime.ui_cartoonStyle = style;
        const cv::Mat out = convert(anime, flat);
        ASSERT_EQ(out.size(), flat.size());
        EXPECT_LE(maxDiff(out, flat), 2) << int(style);
    }
}

TEST(FrameConverter, SketchOutputsOfEitherLayoutGiveThePictureAndOthersAreRefused) {
    const cv::Mat frame = gradient(96, 64);
    cv::Mat grey(frame.size(), CV_8UC3);  // the models' grey: the mean of the channels
    for (int y = 0; y < frame.rows; ++y)
        for (int x = 0; x < frame.cols; ++x) {
            const cv::Vec3b v = frame.at<cv::Vec3b>(y, x);
            grey.at<cv::Vec3b>(y, x) = cv::Vec3b::all(uchar((v[0] + v[1] + v[2]) / 3));
        }
    struct Case {
        const char* source;
        const char* name;
        bool accepted;
    };
    for (const Case c : {Case{"TestSketch", "pen1_256", true}, Case{"TestSketch4D", "pen1_512", true},
                         Case{"TestSketch2Ch", "pen1_1024", false}}) {
        ASSERT_EQ(test::installModel(c.source, c.name), "") << c.source;
        auto sketch = projectWith("pen1", ModelProcessType::code);
        sketch.width = c.name == QString("pen1_256") ? 200 : c.name == QString("pen1_512") ? 600 : 2000;
        sketch.ui_sketch = SketchThicknessMode::auto_;
        if (!c.accepted) {
            try {
                convert(sketch, frame);
                ADD_FAILURE() << c.source << " was accepted";
            } catch (const tessel::TextError& e) {
                EXPECT_TRUE(e.text().contains("[1, 2, ")) << e.text().toStdString();
            }
            continue;
        }
        const cv::Mat drawn = convert(sketch, frame);
        ASSERT_EQ(drawn.size(), frame.size()) << c.source;
        // The same picture whatever the layout (stripes differ by far more).
        EXPECT_LE(maxDiff(drawn, grey), 24) << c.source;
    }
}

TEST(FrameConverter, BackgroundRemovalKeepsTheSubjectOverEachBackground) {
    ASSERT_EQ(test::installModel("TestMask", "u2net"), "");
    // Left half red (the mask model's subject), right half blue.
    cv::Mat frame(64, 128, CV_8UC3, cv::Scalar(255, 0, 0));
    frame(cv::Rect(0, 0, 64, 64)).setTo(cv::Scalar(0, 0, 255));
    auto p = projectWith("u2net", ModelProcessType::code);

    const cv::Mat transparent = convert(p, frame);
    ASSERT_EQ(transparent.type(), CV_8UC4);
    EXPECT_EQ(transparent.at<cv::Vec4b>(32, 10), cv::Vec4b(0, 0, 255, 255));
    EXPECT_EQ(transparent.at<cv::Vec4b>(32, 120)[3], 0);
    QTemporaryDir out;
    ASSERT_TRUE(FrameConverter::writeImage(transparent, out.filePath("01_.jpg"), false, 0.9, 1.0));
    const cv::Mat jpeg = cv::imread(out.filePath("01_.jpg").toStdString());
    EXPECT_LE(maxDiff(jpeg(cv::Rect(100, 10, 20, 40)), cv::Mat(40, 20, CV_8UC3, cv::Scalar::all(0))),
              8);  // no alpha: black

    QTemporaryDir dir;
    const QString picture = dir.filePath("bg.png");
    cv::imwrite(picture.toStdString(), cv::Mat(30, 40, CV_8UC3, cv::Scalar(0, 255, 0)));
    p.bg_replace = QUrl::fromLocalFile(picture).toString();
    const cv::Mat replaced = convert(p, frame);
    EXPECT_EQ(replaced.at<cv::Vec4b>(32, 120), cv::Vec4b(0, 255, 0, 255));
    EXPECT_EQ(replaced.at<cv::Vec4b>(32, 10), cv::Vec4b(0, 0, 255, 255));

    p.bg_replace = dir.filePath("gone.png");
    EXPECT_EQ(convert(p, frame).at<cv::Vec4b>(32, 120)[3], 0);

    p.bg_replace.reset();
    p.bg_blur_radius = 2.25f;
    const cv::Mat blurredOwn = convert(p, frame);
    EXPECT_EQ(blurredOwn.at<cv::Vec4b>(32, 120), cv::Vec4b(255, 0, 0, 255));
    EXPECT_EQ(blurredOwn.at<cv::Vec4b>(32, 10), cv::Vec4b(0, 0, 255, 255));
}

TEST(FrameConverter, ColorizerKeepsTheLightnessAndAddsThePredictedColour) {
    ASSERT_EQ(test::installModel("colorizerA", "colorizerA"), "");
    const cv::Mat gray(90, 160, CV_8UC3, cv::Scalar(128, 128, 128));
    ImageColorizer colorizer;
    const auto colored = colorizer.colorize(gray);
    ASSERT_TRUE(colored);
    ASSERT_EQ(colored->size(), gray.size());
    const LabPlanes in = LabImage::toLab(gray), out = LabImage::toLab(*colored);
    EXPECT_NEAR(out.L.at<float>(45, 80), in.L.at<float>(45, 80), 2.0);
    // The test model predicts a = 0.4 L - 20 and b = 30.
    EXPECT_NEAR(out.a.at<float>(45, 80), 0.4 * in.L.at<float>(45, 80) - 20, 3.0);
    EXPECT_NEAR(out.b.at<float>(45, 80), 30, 3.0);
}

TEST(AIKit, CompilingLeavesTheProcesssThreadCountAsItWas) {
    const int before = cv::getNumThreads();
    cv::setNumThreads(3);
    QDir().mkpath(models());
    QFile::copy(CORVANE_TEST_MODELS "/TestIdentity.onnx", models() + "/ThreadsKept.onnx");
    EXPECT_EQ(AIKit::compileModel("ThreadsKept"), "");
    EXPECT_EQ(cv::getNumThreads(), 3);
    cv::setNumThreads(before);
}

TEST(FrameConverter, FailuresLeaveTheFrameWithoutAFile) {
    QTemporaryDir dir;
    const QString src = dir.filePath("0001.jpg");
    cv::imwrite(src.toStdString(), gradient(40, 30));
    const VTask task{1, QUrl::fromLocalFile(src)};
    auto log = std::make_shared<LogMan>("runner-model-test");

    {
        // The user reads the table's sentence with the model's folder; the
        // loader's reason goes to the project's log.
        FrameConverter missing(projectWith("NotInstalled", ModelProcessType::freeInOut), 1.0f, log);
        const QString thrown = thrownBy([&] { missing.processFrame(task); });
        EXPECT_TRUE(thrown.startsWith(tr_("textCantInitAIModel") + " ")) << thrown.toStdString();
        EXPECT_TRUE(thrown.contains("NotInstalled")) << thrown.toStdString();
        EXPECT_FALSE(thrown.contains("meta.json")) << thrown.toStdString();
        log->flush();
        EXPECT_TRUE(test::fileText(log->logFileURL()).contains("no meta.json in")) << log->logFileURL().toStdString();
    }
    FrameConverter none(VProject{}, 1.0f, log);
    EXPECT_EQ(thrownBy([&] { none.processFrame(task); }), tr_("textCantInitAIModel"));

    ASSERT_EQ(test::installModel("TestIdentity", "CodeUnknown"), "");
    FrameConverter unknown(projectWith("CodeUnknown", ModelProcessType::code), 1.0f, log);
    EXPECT_TRUE(thrownBy([&] { unknown.processFrame(task); }).startsWith(tr_("textUnableProcessToImageResult")));

    ASSERT_EQ(test::installModel("TestIdentity", "Ident"), "");
    FrameConverter ok(projectWith("Ident", ModelProcessType::freeInOut), 0.5f, log);
    const VTask unreadable{2, QUrl::fromLocalFile(dir.filePath("0002.jpg"))};
    EXPECT_TRUE(thrownBy([&] { ok.processFrame(unreadable); }).startsWith(tr_("textCantInitImage")));
    EXPECT_FALSE(QFile::exists(dir.filePath("0002_.jpg")));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"0001.jpg"});

    // A pass the engine fails (the frame's 40 x 30 pixels don't split into rows
    // of 32): a sentence for the user, the engine's own text in the log.
    ASSERT_EQ(test::installModel("TestNeeds32", "Needs32"), "");
    FrameConverter failing(projectWith("Needs32", ModelProcessType::freeInOut), 1.0f, log);
    EXPECT_EQ(thrownBy([&] { failing.processFrame(task); }), tr_("textUnexpectedError"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"0001.jpg"});
    log->flush();
    QFile logFile(log->logFileURL());
    ASSERT_TRUE(logFile.open(QIODevice::ReadOnly));
    EXPECT_TRUE(logFile.readAll().contains("reshape")) << "the engine's reason is logged";

    ok.processFrame(task);
    const cv::Mat written = cv::imread(dir.filePath("0001_.jpg").toStdString());
    EXPECT_EQ(written.size(), cv::Size(20, 15));  // scaled by the rescale factor

    // A folder where the converted frame should go can't be replaced by a file,
    // whoever runs the test (root writes into read-only folders).
    ASSERT_TRUE(QFile::remove(dir.filePath("0001_.jpg")));
    ASSERT_TRUE(QDir(dir.path()).mkdir("0001_.jpg"));
    EXPECT_TRUE(thrownBy([&] { ok.processFrame(task); }).startsWith(tr_("textCantWriteFrame")));
    EXPECT_TRUE(QDir(dir.path()).rmdir("0001_.jpg"));
}

TEST(OnnxModel, FeatureValueOfAnImageFile) {
    ASSERT_EQ(test::installModel("TestTile2x", "Feature"), "");
    auto model = OnnxModel::load(models() + "/Feature.onnxc").model;
    ASSERT_TRUE(model);
    const QString input = model->meta().inputs.at(0).name;
    const auto size = imageConstraint(*model, input);
    ASSERT_TRUE(size);
    QTemporaryDir dir;
    const QString path = dir.filePath("frame.png");
    ASSERT_TRUE(cv::imwrite(path.toStdString(), cv::Mat(37, 53, CV_8UC3, cv::Scalar(0, 0, 255))));
    const auto blob = featureValue(*model, path, input);
    ASSERT_TRUE(blob);
    ASSERT_EQ(blob->dims, 4);
    EXPECT_EQ(blob->size[1], 3);
    EXPECT_EQ(blob->size[2], size->height);
    EXPECT_EQ(blob->size[3], size->width);
    EXPECT_FLOAT_EQ(blob->ptr<float>(0, 0)[0], 1.0f);  // red comes first, at full strength
    EXPECT_FALSE(featureValue(*model, dir.filePath("missing.png"), input));
    EXPECT_FALSE(featureValue(*model, path, QStringLiteral("no-such-input")));
}
