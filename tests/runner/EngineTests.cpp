// The inference engine as shipped: the headers' API version served by the
// library the build installs beside the program, and the layout of a pass
// within a memory budget.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QFileInfo>

#include "runner/OrtEngine.h"
#include "runner/PassLayout.h"

using namespace corvane;

TEST(OrtEngine, TheHeadersApiVersionLoadsFromTheShippedLibrary) {
    QString error;
    ASSERT_TRUE(OrtEngine::available(&error)) << error.toStdString();
    EXPECT_EQ(OrtEngine::headerApiVersion(), 29);
    EXPECT_EQ(OrtEngine::libraryVersion(), "1.31.1");
    // The library comes from the program's own lib/corvane, not from whatever
    // the system's loader would find first.
    Dl_info info{};
    ASSERT_NE(dladdr(reinterpret_cast<void*>(&OrtGetApiBase), &info), 0);
    const QFileInfo lib(QString::fromLocal8Bit(info.dli_fname));
    EXPECT_EQ(lib.fileName(), "libonnxruntime.so.1");
    EXPECT_EQ(lib.canonicalPath(), QFileInfo(CORVANE_BUILD_DIR "/lib/corvane").canonicalFilePath());
}

TEST(PassLayout, ReadsTheAvailableMemory) {
    EXPECT_EQ(memAvailableBytes("MemTotal:       24000000 kB\nMemFree:  1 kB\nMemAvailable:   21000000 kB\n"),
              21000000LL * 1024);
    EXPECT_EQ(memAvailableBytes("MemTotal: 5 kB\n"), 0);
}

TEST(PassLayout, StaysWithinTheBudgetWithTheFewestTiles) {
    constexpr qint64 MB = 1024 * 1024;
    ModelMeta meta;
    meta.scale = 4;
    meta.size = 3 * MB;
    struct Case {
        const char* what;
        double bytesPerPixel;
        cv::Size frame;
        qint64 budget;
        int sessions;  // expected sessions
        bool whole;    // frames in one pass
    };
    for (const Case& c : {
             // A light model on small frames: every core, whole frames.
             Case{"light small", 3700, {320, 240}, 10000 * MB, 15, true},
             // A heavy one: tiles keep each pass small, every core still busy.
             Case{"heavy small", 7200, {320, 240}, 10000 * MB, 15, false},
             // Large frames always go in tiles.
             Case{"light large", 3700, {1280, 720}, 10000 * MB, 15, false},
             // Little memory: fewer sessions, never none.
             Case{"tight", 7200, {320, 240}, 600 * MB, 0, false},
             Case{"starved", 7200, {320, 240}, 1 * MB, 1, false},
         }) {
        SCOPED_TRACE(c.what);
        meta.passBytesPerPixel = c.bytesPerPixel;
        const PassLayout l = PassLayout::plan(meta, c.frame, 15, c.budget);
        if (c.sessions > 0) {
            EXPECT_EQ(l.sessions, c.sessions);
        } else {
            EXPECT_LT(l.sessions, 15);
        }
        EXPECT_GE(l.sessions, 1);
        EXPECT_EQ(l.maxPassPixels == 0, c.whole);
        EXPECT_GE(l.framesInFlight, l.maxPassPixels == 0 ? l.sessions : 2);
        if (c.budget > MB) {
            EXPECT_LE(l.plannedBytes, c.budget);
        }
    }
}
