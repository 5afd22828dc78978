// Pictures of the General pane, the About pane and the what's-new sheet for
// review, written to <build>/screenshots/prefs/ (the grabs must not be empty).

#include <QCoreApplication>
#include <QDir>
#include <QPixmap>

#include "PrefsTestSupport.h"
#include "prefs/MWhatsNew.h"
#include "prefs/PrefWin.h"
#include "prefs/whatsnew/WhatsNewView.h"
#include "support/TestSupport.h"

namespace corvane::test {
namespace {

void save(QWidget* w, const QString& name) {
    w->show();
    waitUntil([w] { return w->isVisible(); });
    QCoreApplication::processEvents();
    const QPixmap shot = w->grab();
    ASSERT_FALSE(shot.isNull());
    const QString dir = QStringLiteral(CORVANE_BUILD_DIR) + QStringLiteral("/screenshots/prefs");
    QDir().mkpath(dir);
    EXPECT_TRUE(shot.save(dir + QLatin1Char('/') + name + QStringLiteral(".png")));
}

TEST_F(PrefsTest, ScreenshotsOfPanesAndSheet) {
    AppSettings::cacheFolder().set(QUrl::fromLocalFile(path("cache")));
    PrefWin win;
    save(&win, QStringLiteral("general-pane"));
    win.switchTab(PrefViewModel::about(), std::nullopt);
    save(&win, QStringLiteral("about-pane"));
    tessel::KitKeys::sysDevTester().set(true);
    save(&win, QStringLiteral("about-pane-developer"));
    win.close();

    WhatsNewView sheet(MWhatsNew::applicationEntry(), nullptr, MWhatsNew::sheetLayout());
    save(&sheet, QStringLiteral("whats-new-sheet"));
    sheet.close();
}

}  // namespace
}  // namespace corvane::test
