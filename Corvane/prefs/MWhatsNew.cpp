/*
 * Builds the content of the welcome sheet and connects it to the main window. The singleton fills
 * whatsNew_ at construction, and attach() hands the sheet a binding that reads and writes this
 * value through whatsNew() and setWhatsNew(). The primary button's action is dismissed(), which
 * decides whether the preferences should open for the cache folder.
 */
#include "prefs/MWhatsNew.h"

#include <QApplication>
#include <QPalette>
#include <QTimer>

#include "TesselKit/foundation/Colors.h"
#include "TesselKit/services/MText.h"
#include "TesselKit/services/TesselApp.h"
#include "app/MWinKit.h"
#include "prefs/whatsnew/WhatsNewEnvironment.h"
#include "store/AppSettings.h"
#include "store/LogMan.h"
#include "texts/AppText.h"

namespace corvane {

namespace {

WhatsNew::Feature feature(const QString& symbol, const QColor& color, const QString& title, const QString& subtitle) {
    return {WhatsNew::Feature::Image::systemName(symbol, WhatsNew::Feature::Image::RenderingMode::tmpl, color),
            WhatsNew::Text(title), WhatsNew::Text(subtitle)};
}

}  // namespace

MWhatsNew& MWhatsNew::shared() {
    static MWhatsNew* instance = new MWhatsNew();
    return *instance;
}

// The entry is composed once, so its texts and colours are those in force at the first call of
// shared().
MWhatsNew::MWhatsNew() : whatsNew_(applicationEntry()) {}

void MWhatsNew::setWhatsNew(const std::optional<WhatsNew>& entry) {
    whatsNew_ = entry;
    emit whatsNewChanged();
}

WhatsNew MWhatsNew::applicationEntry() {
    WhatsNew entry;
    entry.version = WhatsNew::Version::bundleVersion();
    entry.title = WhatsNew::Title(QStringLiteral("Corvane V") + tessel::TesselApp::appVersion());
    entry.features = {
        feature(QStringLiteral("lock.shield"), QColor(255, 45, 85), tessel::MText::sysPrivacy(),
                AppText::textAllVideoEnhanceIsProcessLoc()),
        feature(QStringLiteral("scissors"), QColor(255, 149, 0), AppText::textQuickCut(),
                AppText::textEasyCutTheVideoKeyClipsToEn()),
        feature(QStringLiteral("brain.head.profile"), QColor(0, 122, 255), AppText::textNSuperResolutionModels(),
                AppText::textSupportRealEsrganBsrganAesr()),
        feature(QStringLiteral("paintpalette"), tessel::colorFromHex(QStringLiteral("#98c379")),
                AppText::textExtraAiModels(), AppText::textColorizerGrayscaleVideoAnim()),
        feature(QStringLiteral("goforward.plus"), tessel::colorFromHex(QStringLiteral("c3728f")),
                AppText::textEnhanceRepeat(), AppText::textEasyUseEnhancedResultVideoT()),
    };
    entry.primaryAction.title = WhatsNew::Text(tessel::MText::sysContinueSetupCacheFolder());
    // The colour is copied from the palette now; a later theme change does not reach an entry
    // already built.
    entry.primaryAction.backgroundColor = QApplication::palette().color(QPalette::Highlight);
    entry.primaryAction.foregroundColor = Qt::white;
    // A static function, so the entry can be copied without a pointer to an MWhatsNew in it.
    entry.primaryAction.onDismiss = &MWhatsNew::dismissed;
    return entry;
}

WhatsNew::Layout MWhatsNew::sheetLayout() {
    WhatsNew::Layout layout;
    layout.contentPadding = QMarginsF(10, 50, 10, 20);
    // A list taller than the sheet shows that it scrolls (no overlay bars here).
    layout.showsScrollViewIndicators = true;
    return layout;
}

void MWhatsNew::dismissed() {
    LogMan::shared().info(QStringLiteral("First Time User Screen dismiss"));
    // The setting is tested at the dismissal, not when the timer fires. With qApp as context, the
    // call is dropped if the application object is destroyed first.
    if (!AppSettings::cacheFolder().get())
        QTimer::singleShot(1000, qApp, [] { MWinKit::showPreferences(); });
}

WhatsNewSheetModifier* MWhatsNew::attach(QWidget* contentView) {
    // Both functions look up shared() at each call, and the getter returns a copy, because a
    // lambda's deduced return type drops the reference.
    WhatsNewBinding binding{[] { return MWhatsNew::shared().whatsNew(); },
                            [](const std::optional<WhatsNew>& v) { MWhatsNew::shared().setWhatsNew(v); }};
    return whatsNewSheet(contentView, binding, nullptr, sheetLayout());
}

}  // namespace corvane
