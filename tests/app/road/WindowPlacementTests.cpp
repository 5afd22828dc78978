// Where the secondary windows open on the X display: over the main window the
// first time, where the user left them afterwards; Esc closes the viewer windows.
#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "TesselKit/services/Defaults.h"
#include "app/PlayerWin.h"
#include "player/MPVController.h"
#include "player/MPreference.h"
#include "player/PlayerTestSupport.h"
#include "projects/FrameResultWin.h"
#include "quickcut/QuickCutViewModel.h"
#include "quickcut/QuickCutWin.h"
#include "store/AppSettings.h"
#include "support/TestSupport.h"
#include "texts/AppText.h"

using namespace corvane;
using namespace corvane::test;

namespace {

// A main window away from the screen's corner and centre.
class Placement : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so each test starts with the main
    // window already exposed and its frame known.
    void SetUp() override {
        main_.setObjectName(QStringLiteral("mainWin"));
        main_.setGeometry(300, 150, 900, 750);
        main_.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&main_));
    }
    // The window's centre within a few pixels of the main window's.
    ::testing::AssertionResult overMain(QWidget* w) const {
        // Frame rectangles are compared on both sides, so title bars and borders count as part of
        // each window. The Manhattan length adds both offsets: 2 across and 2 down gives 4 and
        // passes, 3 and 2 gives 5 and fails.
        const QPoint d = w->frameGeometry().center() - main_.frameGeometry().center();
        if (d.manhattanLength() <= 4)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "off by " << d.x() << "," << d.y();
    }
    QWidget main_;
};

// The key goes to the widget that holds the focus, or to the window itself if none does. A failed
// assertion returns from this helper only; the calling test carries on.
void pressEscape(QWidget* w) {
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : w, Qt::Key_Escape);
}

}  // namespace

TEST_F(Placement, TheFrameViewerOpensOverTheMainWindowAndEscClosesIt) {
    // A position left by an earlier run would count as the user's choice, so it is dropped before
    // the window is built.
    tessel::Defaults::shared().remove(QStringLiteral("FrameAutosave/") + FrameResultWin::autosaveName());
    bool closed = false;
    // The callback writes to a local by reference, so the flag has to outlive the window.
    QPointer<FrameResultWin> win = new FrameResultWin(nullptr, [&] { closed = true; });
    win->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(win));
    EXPECT_TRUE(overMain(win));
    pressEscape(win);
    EXPECT_TRUE(waitUntil([&] { return closed; }, std::chrono::seconds(5)));
    // The test waited for the callback, not for deletion. If the window is already gone, the
    // pointer is null and the delete does nothing.
    delete win.data();
}

TEST_F(Placement, ThePlayerOpensOverTheMainWindowAndEscClosesIt) {
    PlayerEnvironment env{true};
    const QString video = mediaFile(QStringLiteral("placement.mp4"), {320, 240, "25", 1.0, false, "mp4"});
    QPointer<PlayerWin> win = PlayerWin::play(QUrl::fromLocalFile(video));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(win));
    EXPECT_TRUE(overMain(win));
    pressEscape(win);
    // Here closing also destroys the window, which the guarded pointer shows by turning null.
    EXPECT_TRUE(waitUntil([&] { return win.isNull(); }, std::chrono::seconds(10)));
}

TEST_F(Placement, QuickCutOpensOverTheMainWindowThenWhereItWasLast) {
    QTemporaryDir cache;
    AppSettings::cacheFolder().set(QUrl::fromLocalFile(cache.path()));
    MPreference::registerDefaults();
    MPVController::setEngineOptions({{"ao", "null"}});
    const QString frameKey = QStringLiteral("NSWindow Frame ") + AppText::textQuickCut() + QStringLiteral(" Window 9");
    tessel::Defaults::shared().remove(frameKey);

    QPointer<QuickCutWin> first = new QuickCutWin(new QuickCutViewModel);
    first->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(first));
    EXPECT_TRUE(overMain(first));
    // The shift adds up to 65, far beyond the 4 allowed above, so reopening centred could not pass
    // for reopening in place.
    first->move(first->pos() + QPoint(40, 25));
    ASSERT_TRUE(waitUntil([&] { return first->pos() != main_.pos(); }, std::chrono::seconds(5)));
    // Read before closing, since the pointer is null afterwards.
    const QPoint moved = first->pos();
    first->close();
    ASSERT_TRUE(waitUntil([&] { return first.isNull(); }, std::chrono::seconds(5)));

    QPointer<QuickCutWin> again = new QuickCutWin(new QuickCutViewModel);
    again->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(again));
    EXPECT_EQ(again->pos(), moved);
    again->close();
    // The setting is shared, and the temporary folder goes away with this test.
    AppSettings::cacheFolder().set(std::nullopt);
}
