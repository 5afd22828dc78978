#include "app/CorvaneApplication.h"

#include <QTimer>
#include <clocale>
#include <cstdio>

#include "TesselKit/services/TesselApp.h"
#include "app/AppDelegate.h"
#include "app/QuitSignals.h"
#include "app/SingleInstance.h"
#include "texts/AppText.h"
#include "app/LanguageSetup.h"

namespace corvane {

CorvaneApplication::CorvaneApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("Corvane"));
    setApplicationDisplayName(QStringLiteral("Corvane"));
    setApplicationVersion(QStringLiteral(CORVANE_VERSION));
    setProperty("buildNumber", QStringLiteral(CORVANE_BUILD_NUMBER));
    setDesktopFileName(QStringLiteral("corvane"));
    // libmpv reads numbers with the C locale.
    std::setlocale(LC_NUMERIC, "C");
    tessel::TesselApp::setInfoDictionary(bundleInfo());
    // Before the delegate: a second instance must not touch the log, the
    // settings or the database of the one that runs.
    const QStringList files = SingleInstance::commandLineFiles(arguments());
    instance_ = new SingleInstance(this);
    QString error;
    switch (instance_->claim(files, &error)) {
    case SingleInstance::Claim::owner: break;
    case SingleInstance::Claim::handedOver: return;
    case SingleInstance::Claim::failed:
        std::fprintf(stderr, "Corvane: %s\n", qPrintable(error));
        handOverStatus_ = 1;
        return;
    }
    // The language chosen in the preferences applies from this start on.
    LanguageSetup::apply();
    strongDelegate_ = std::make_unique<AppDelegate>();
    strongDelegate_->openFiles(files);
    connect(instance_, &SingleInstance::filesReceived, strongDelegate_.get(), &AppDelegate::openFiles);
}

CorvaneApplication::~CorvaneApplication() = default;

QVariantMap CorvaneApplication::bundleInfo() {
    return {{QStringLiteral("CFBundleDisplayName"), QStringLiteral("Corvane")},
            {QStringLiteral("CFBundleShortVersionString"), QStringLiteral(CORVANE_VERSION)},
            {QStringLiteral("CFBundleVersion"), QStringLiteral(CORVANE_BUILD_NUMBER)},
            {QStringLiteral("CFBundleIdentifier"), QStringLiteral("app.corvane.Corvane")}};
}

int CorvaneApplication::run() {
    if (!strongDelegate_)
        return handOverStatus_;
    QuitSignals::install(this, [this](int sig) {
        if (strongDelegate_)
            strongDelegate_->quitOnSignal(sig);
    });
    connect(this, &QCoreApplication::aboutToQuit, strongDelegate_.get(), &AppDelegate::applicationWillTerminate);
    QTimer::singleShot(0, strongDelegate_.get(), &AppDelegate::applicationDidFinishLaunching);
    return exec();
}

}  // namespace corvane
