#include "app/CorvaneApplication.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
#include <clocale>
#include <cstdio>

#include "TesselKit/services/InterfaceLanguage.h"
#include "TesselKit/services/TesselApp.h"
#include "app/AppDelegate.h"
#include "app/QuitSignals.h"
#include "app/SingleInstance.h"
#include "app/WindowActivation.h"
#include "texts/AppText.h"
#include "app/LanguageSetup.h"

namespace corvane {

namespace {

// On the terminal the program was started from: arguments that named no file.
void reportUnusable(const QStringList& arguments) {
    for (const QString& a : arguments)
        std::fprintf(stderr, "Corvane: %s\n", qPrintable(AppText::get(QStringLiteral("textUnusableArgument")).arg(a)));
}

}  // namespace

void CorvaneApplication::migrateSettingsFiles(const QString& configFolder) {
    const QString target = configFolder + QStringLiteral("/Corvane/Corvane.conf");
    QDir().mkpath(configFolder + QStringLiteral("/Corvane"));
    // Earlier builds kept the settings in Corvane.ini beside it.
    const QString ini = configFolder + QStringLiteral("/Corvane/Corvane.ini");
    if (!QFileInfo::exists(target) && QFileInfo::exists(ini))
        QFile::rename(ini, target);
    // Window frames went to the unnamed organisation's folder: merged, the
    // current file keeping its own values.
    const QString unnamed = configFolder + QStringLiteral("/Unknown Organization/Corvane.conf");
    if (!QFileInfo::exists(unnamed))
        return;
    {
        QSettings from(unnamed, QSettings::IniFormat);
        QSettings to(target, QSettings::IniFormat);
        for (const QString& key : from.allKeys())
            if (!to.contains(key))
                to.setValue(key, from.value(key));
        to.sync();
        if (to.status() != QSettings::NoError)
            return;
    }
    QFile::remove(unnamed);
    QDir(configFolder).rmdir(QStringLiteral("Unknown Organization"));
}

CorvaneApplication::CorvaneApplication(int& argc, char** argv) : QApplication(argc, argv) {
    // No organisation name: the data root stays ~/.local/share/Corvane, and the
    // settings are one file, Corvane/Corvane.conf, which tessel::Defaults opens.
    setApplicationName(QStringLiteral("Corvane"));
    migrateSettingsFiles(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    setApplicationDisplayName(QStringLiteral("Corvane"));
    setApplicationVersion(QStringLiteral(CORVANE_VERSION));
    setProperty("buildNumber", QStringLiteral(CORVANE_BUILD_NUMBER));
    setDesktopFileName(QStringLiteral("corvane"));
    // libmpv reads numbers with the C locale.
    std::setlocale(LC_NUMERIC, "C");
    tessel::TesselApp::setInfoDictionary(bundleInfo());
    // Before the delegate: a second instance must not touch the log, the
    // settings or the database of the one that runs.
    QStringList unusable;
    const QStringList files = SingleInstance::commandLineFiles(arguments(), &unusable);
    instance_ = new SingleInstance(this);
    QString error;
    switch (instance_->claim(files, &error)) {
        case SingleInstance::Claim::owner:
            break;
        case SingleInstance::Claim::handedOver:
            // The language read, not applied: this launch shows nothing but these lines.
            AppText::setLanguage(tessel::InterfaceLanguage::current());
            reportUnusable(unusable);
            return;
        case SingleInstance::Claim::failed:
            AppText::setLanguage(tessel::InterfaceLanguage::current());
            reportUnusable(unusable);
            std::fprintf(stderr, "Corvane: %s\n", qPrintable(error));
            handOverStatus_ = 1;
            return;
    }
    // The language chosen in the preferences applies from this start on.
    LanguageSetup::apply();
    reportUnusable(unusable);
    strongDelegate_ = std::make_unique<AppDelegate>();
    strongDelegate_->openFiles(files);
    connect(instance_, &SingleInstance::filesReceived, strongDelegate_.get(),
            [delegate = strongDelegate_.get()](const QStringList& received, const QByteArray& token) {
                WindowActivation::raiseWith(token, [&] { delegate->openFiles(received); });
            });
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
    QTimer::singleShot(0, strongDelegate_.get(), &AppDelegate::applicationDidFinishLaunching);
    return exec();
}

}  // namespace corvane
