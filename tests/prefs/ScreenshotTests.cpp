// Pictures of the General pane, the About pane and the what's-new sheet in both
// themes, written to <build>/screenshots/prefs/ for review. Each asserts what it
// shows: the pane's key controls drew, the background is on the theme's side,
// and every text fits and stands out from what is behind it.

#include <QCoreApplication>
#include <QDir>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "PrefsTestSupport.h"
#include "TesselKit/services/TesselApp.h"
#include "TesselKit/ui/KitTheme.h"
#include "prefs/MWhatsNew.h"
#include "prefs/PrefAboutView.h"
#include "prefs/PrefGeneralView.h"
#include "prefs/PrefWin.h"
#include "prefs/whatsnew/WhatsNewView.h"
#include "support/ScreenChecks.h"
#include "support/TestSupport.h"

namespace corvane::test {
namespace {

QImage shoot(QWidget* w, const QString& name) {
    w->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
    QCoreApplication::sendPostedEvents();  // pending layouts and updates
    const QImage shot = w->grab().toImage();
    const QString dir = QStringLiteral(CORVANE_BUILD_DIR) + QStringLiteral("/screenshots/prefs");
    QDir().mkpath(dir);
    EXPECT_TRUE(shot.save(dir + QLatin1Char('/') + name + QStringLiteral(".png")));
    return shot;
}

void expectShows(QWidget* top, const QString& name, bool light, std::initializer_list<const QWidget*> keys) {
    SCOPED_TRACE(name.toStdString());
    const QImage shot = shoot(top, name + (light ? QStringLiteral("-light") : QStringLiteral("-dark")));
    ASSERT_FALSE(shot.isNull());
    for (const QWidget* key : keys) {
        ASSERT_NE(key, nullptr);
        EXPECT_TRUE(drewSomething(shot, top, key, 20));  // the 14 px developer mark among them
    }
    const QColor background = dominantColor(shot, shot.rect());
    EXPECT_EQ(background.lightnessF() > 0.5, light) << background.name().toStdString();
    EXPECT_TRUE(textsAreReadable(shot, top));
    EXPECT_TRUE(paletteContrastHolds(top));
}

TEST_F(PrefsTest, PanesAndSheetShowTheirControlsReadablyInBothThemes) {
    // As the application starts: its name for the About pane's title, the theme
    // of the setting.
    tessel::TesselApp::setInfoDictionary({{QStringLiteral("CFBundleDisplayName"), QStringLiteral("Corvane")}});
    tessel::KitTheme::followSetting();
    AppSettings::cacheFolder().set(QUrl::fromLocalFile(path("cache")));
    for (bool light : {true, false}) {
        SCOPED_TRACE(light ? "light" : "dark");
        tessel::KitKeys::colorSchemeLight().set(light);
        tessel::KitKeys::sysDevTester().set(false);
        PrefWin win;
        win.resize(720, 640);
        auto* general = qobject_cast<PrefGeneralView*>(win.container()->pane());
        ASSERT_NE(general, nullptr);
        expectShows(&win, QStringLiteral("general-pane"), light,
                    {general->cacheButton(), general->pathLabel(), general->languagePicker()});
        // Fusion draws an unticked box from the window and base colours alone,
        // which on the dark side differ by a shade: only the light side shows it.
        if (light) {
            EXPECT_TRUE(drewSomething(win.grab().toImage(), &win, general->lightThemeSwitch(), 20));
        }

        win.switchTab(PrefViewModel::about(), std::nullopt);
        auto* about = qobject_cast<PrefAboutView*>(win.container()->pane());
        ASSERT_NE(about, nullptr);
        expectShows(&win, QStringLiteral("about-pane"), light,
                    {about->icon(), about->title(), about->licencesButton()});
        tessel::KitKeys::sysDevTester().set(true);
        expectShows(&win, QStringLiteral("about-pane-developer"), light, {about->devMark(), about->uidRow()});
        win.close();

        WhatsNewView sheet(MWhatsNew::applicationEntry(), nullptr, MWhatsNew::sheetLayout());
        // Tall enough that no feature scrolls under the footer.
        sheet.resize(sheet.width(), 820);
        expectShows(&sheet, QStringLiteral("whats-new-sheet"), light, {sheet.primaryButton()});
        sheet.close();
    }
}

}  // namespace
}  // namespace corvane::test
