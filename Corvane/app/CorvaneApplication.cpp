#include "app/CorvaneApplication.h"

#include <QTimer>
#include <clocale>

#include "TesselKit/services/TesselApp.h"
#include "app/AppDelegate.h"
#include "app/LanguageSetup.h"

namespace corvane {

CorvaneApplication::CorvaneApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("Corvane"));
    setApplicationDisplayName(QStringLiteral("Corvane"));
    setApplicationVersion(QStringLiteral(CORVANE_VERSION));
    setDesktopFileName(QStringLiteral("corvane"));
    // libmpv reads numbers with the C locale.
    std::setlocale(LC_NUMERIC, "C");
    tessel::TesselApp::setInfoDictionary({{QStringLiteral("CFBundleDisplayName"), QStringLiteral("Corvane")},
                                          {QStringLiteral("CFBundleShortVersionString"), QStringLiteral(CORVANE_VERSION)},
                                          {QStringLiteral("CFBundleIdentifier"), QStringLiteral("app.corvane.Corvane")}});
    // The language chosen in the preferences applies from this start on.
    LanguageSetup::apply();
    strongDelegate_ = std::make_unique<AppDelegate>();
}

CorvaneApplication::~CorvaneApplication() = default;

int CorvaneApplication::run() {
    connect(this, &QCoreApplication::aboutToQuit, strongDelegate_.get(), &AppDelegate::applicationWillTerminate);
    QTimer::singleShot(0, strongDelegate_.get(), &AppDelegate::applicationDidFinishLaunching);
    return exec();
}

}  // namespace corvane
