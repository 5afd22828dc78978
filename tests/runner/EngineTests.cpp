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

TEST(PassLayout, TheBudgetSetsTheSessionsNeverTheCut) {
    constexpr qint64 MB = 1024 * 1024;
    ModelMeta meta;
    meta.scale = 4;
    meta.size = 3 * MB;
    struct Case {
        const char* what;
        double bytesPerPixel;
        cv::Size frame;
        bool whole;  // frames in one pass
    };
    for (const Case& c : {
             // A light model on small frames: whole frames.
             Case{"light small", 3700, {320, 240}, true},
             // A heavy one: tiles keep each pass small.
             Case{"heavy small", 25000, {320, 240}, false},
             // Large frames always go in tiles.
             Case{"light large", 3700, {1280, 720}, false},
             // A model far too large for the pass cap gets small tiles, not one session.
             Case{"huge model", 90000, {640, 480}, false},
         }) {
        SCOPED_TRACE(c.what);
        meta.passBytesPerPixel = c.bytesPerPixel;
        const qint64 cut = PassLayout::passPixels(meta, c.frame);
        EXPECT_EQ(cut == 0, c.whole);
        int lastSessions = 15;
        // From plenty down to next to nothing: the same cut every time, fewer
        // sessions, always one at least, and within the budget wherever one
        // session fits it.
        for (qint64 budget : {64000 * MB, 10000 * MB, 2000 * MB, 600 * MB, 1 * MB}) {
            SCOPED_TRACE(budget / MB);
            const PassLayout l = PassLayout::plan(meta, c.frame, 15, budget);
            EXPECT_EQ(l.maxPassPixels, cut);
            EXPECT_EQ(l.tile.empty(), c.whole);
            EXPECT_LE(l.sessions, lastSessions);
            EXPECT_GE(l.sessions, 1);
            EXPECT_GE(l.framesInFlight, c.whole ? l.sessions : 2);
            EXPECT_TRUE(l.plannedBytes <= budget || l.sessions == 1);
            EXPECT_EQ(l.overBudget(), l.plannedBytes > budget);
            if (!c.whole) {
                EXPECT_LE(qint64(l.tile.width) * l.tile.height, cut);
            }
            lastSessions = l.sessions;
        }
        EXPECT_EQ(PassLayout::plan(meta, c.frame, 15, 64000 * MB).sessions, 15);
        EXPECT_EQ(PassLayout::plan(meta, c.frame, 15, 1 * MB).sessions, 1);
    }
}

TEST(PassLayout, AFrameKeptSmallNeedsLessMemory) {
    // A 4x model's output written at 1X: the scaled picture and its encoded
    // form are budgeted at the size kept, so more sessions fit.
    ModelMeta meta;
    meta.scale = 4;
    meta.passBytesPerPixel = 3700;
    const qint64 budget = 3000LL * 1024 * 1024;
    const PassLayout full = PassLayout::plan(meta, {1280, 720}, 15, budget, 1.0);
    const PassLayout quarter = PassLayout::plan(meta, {1280, 720}, 15, budget, 0.25);
    EXPECT_LT(full.sessions, 15);
    EXPECT_GT(quarter.sessions, full.sessions);
    EXPECT_EQ(quarter.maxPassPixels, full.maxPassPixels);
}
