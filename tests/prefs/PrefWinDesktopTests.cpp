// The preferences window as a desktop window: Esc closes it, it comes back at
// the size and place the user left, its title carries no menu ellipsis, and the
// About pane hides the buttons whose address is an empty setting.
#include <QPushButton>
#include <QTest>

#include "PrefsTestSupport.h"
#include "TesselKit/services/KitKeys.h"
#include "prefs/PrefAboutView.h"
#include "prefs/PrefWin.h"
#include "support/TestSupport.h"
#include "texts/AppText.h"

namespace corvane::test {
namespace {

// Two tests drive a real PrefWin through the settings it depends on. The first closes a window
// with Esc and checks that a second one, built after the first is gone, takes over its geometry.
// The second opens the About pane and checks that its buttons follow the address settings, even
// while the pane is open. Both end by emptying the settings they filled.
TEST_F(PrefsTest, EscClosesAndTheNextWindowComesBackWhereItWas) {
    // Without a cache folder, closing asks a question first and Esc would leave the window open.
    AppSettings::cacheFolder().set(QUrl::fromLocalFile(path(QStringLiteral("cache"))));
    QRect left;
    {
        PrefWin win;
        EXPECT_FALSE(win.windowTitle().endsWith(QChar(0x2026)));
        EXPECT_FALSE(win.windowTitle().endsWith(QLatin1Char('.')));
        EXPECT_TRUE(AppText::textPreferences().startsWith(win.windowTitle()));
        win.show();
        win.activateWindow();
        ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == &win; }, std::chrono::seconds(5)));
        win.resize(720, 640);
        win.move(130, 90);
        // The window system may apply the new size later, so the geometry is read only once 720 by
        // 640 has arrived.
        ASSERT_TRUE(waitUntil([&] { return win.size() == QSize(720, 640); }, std::chrono::seconds(5)));
        left = win.geometry();
        QTest::keyClick(&win, Qt::Key_Escape);
        EXPECT_TRUE(waitUntil([&] { return !win.isVisible(); }, std::chrono::seconds(5)));
    }
    PrefWin again;
    EXPECT_EQ(again.geometry(), left);
    // A window left at the origin could match by default and prove nothing about the stored
    // position.
    EXPECT_NE(left.topLeft(), QPoint(0, 0));
    AppSettings::cacheFolder().set(std::nullopt);
}

TEST_F(PrefsTest, AboutHidesTheButtonsOfEmptyAddresses) {
    tessel::KitKeys::issueTrackerURL().set(QString());
    tessel::KitKeys::contactMail().set(QString());
    PrefWin win;
    win.switchTab(QStringLiteral("prefAbout"), std::nullopt);
    win.show();
    QCoreApplication::processEvents();
    auto* about = qobject_cast<PrefAboutView*>(win.container()->pane());
    ASSERT_NE(about, nullptr);
    auto* issue = about->findChild<QPushButton*>(QStringLiteral("reportIssue"));
    auto* mail = about->findChild<QPushButton*>(QStringLiteral("mailSupport"));
    ASSERT_TRUE(issue && mail);
    EXPECT_FALSE(issue->isVisibleTo(about));
    EXPECT_FALSE(mail->isVisibleTo(about));
    EXPECT_TRUE(about->findChild<QPushButton*>(QStringLiteral("appLogs"))->isVisibleTo(about));
    // The pane is not rebuilt here: the button has to react to the setting's change itself.
    tessel::KitKeys::contactMail().set(QStringLiteral("help@example.org"));
    EXPECT_TRUE(mail->isVisibleTo(about));
    EXPECT_FALSE(issue->isVisibleTo(about));
    tessel::KitKeys::contactMail().set(QString());
}

}  // namespace
}  // namespace corvane::test
