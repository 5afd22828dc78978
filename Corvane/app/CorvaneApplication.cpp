#include "app/CorvaneApplication.h"

#include <QTimer>
#include <clocale>

#include "TesselKit/services/Defaults.h"
#include "TesselKit/services/TesselApp.h"
#include "app/AppDelegate.h"
#include "texts/AppText.h"

namespace corvane {

namespace {

// The interface language chosen in the preferences, as the language list stores
// it; it applies from this start on.
void applyChosenLanguage() {
    const QStringList chosen = tessel::Defaults::shared().value(QStringLiteral("AppleLanguages")).toStringList();
    if (!chosen.isEmpty())
        AppText::setLanguage(chosen.first());
}

}  // namespace

CorvaneApplication::CorvaneApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("Corvane"));
    setApplicationDisplayName(QStringLiteral("Corvane"));
    setApplicationVersion(QStringLiteral(CORVANE_VERSION));
    setProperty("buildNumber", QStringLiteral(CORVANE_BUILD_NUMBER));
    setDesktopFileName(QStringLiteral("corvane"));
    // libmpv reads numbers with the C locale.
    std::setlocale(LC_NUMERIC, "C");
    tessel::TesselApp::setInfoDictionary(bundleInfo());
    applyChosenLanguage();
    strongDelegate_ = std::make_unique<AppDelegate>();
}

CorvaneApplication::~CorvaneApplication() = default;

QVariantMap CorvaneApplication::bundleInfo() {
    return {{QStringLiteral("CFBundleDisplayName"), QStringLiteral("Corvane")},
            {QStringLiteral("CFBundleShortVersionString"), QStringLiteral(CORVANE_VERSION)},
            {QStringLiteral("CFBundleVersion"), QStringLiteral(CORVANE_BUILD_NUMBER)},
            {QStringLiteral("CFBundleIdentifier"), QStringLiteral("app.corvane.Corvane")}};
}

int CorvaneApplication::run() {
    connect(this, &QCoreApplication::aboutToQuit, strongDelegate_.get(), &AppDelegate::applicationWillTerminate);
    QTimer::singleShot(0, strongDelegate_.get(), &AppDelegate::applicationDidFinishLaunching);
    return exec();
}

}  // namespace corvane
