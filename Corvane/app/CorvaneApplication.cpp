#include "app/CorvaneApplication.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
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

QList<QUrl> CorvaneApplication::filesToOpen(const QStringList& arguments) {
    QList<QUrl> files;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (a.startsWith(QLatin1Char('-')))
            continue;
        const QUrl url = a.contains(QStringLiteral("://")) ? QUrl(a) : QUrl::fromLocalFile(QFileInfo(a).absoluteFilePath());
        if (url.isLocalFile() && QFileInfo(url.toLocalFile()).isFile())
            files << url;
    }
    return files;
}

CorvaneApplication::CorvaneApplication(int& argc, char** argv) : QApplication(argc, argv) {
    // No organisation name: the data root stays ~/.local/share/Corvane, and the
    // settings are one file, Corvane/Corvane.conf, which tessel::Defaults opens.
    setApplicationName(QStringLiteral("Corvane"));
    migrateSettingsFiles(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    setApplicationDisplayName(QStringLiteral("Corvane"));
    setApplicationVersion(QStringLiteral(CORVANE_VERSION));
    setDesktopFileName(QStringLiteral("corvane"));
    // libmpv reads numbers with the C locale.
    std::setlocale(LC_NUMERIC, "C");
    tessel::TesselApp::setInfoDictionary({{QStringLiteral("CFBundleDisplayName"), QStringLiteral("Corvane")},
                                          {QStringLiteral("CFBundleShortVersionString"), QStringLiteral(CORVANE_VERSION)},
                                          {QStringLiteral("CFBundleIdentifier"), QStringLiteral("app.corvane.Corvane")}});
    applyChosenLanguage();
    strongDelegate_ = std::make_unique<AppDelegate>();
}

CorvaneApplication::~CorvaneApplication() = default;

int CorvaneApplication::run() {
    connect(this, &QCoreApplication::aboutToQuit, strongDelegate_.get(), &AppDelegate::applicationWillTerminate);
    const QList<QUrl> files = filesToOpen(arguments());
    QTimer::singleShot(0, strongDelegate_.get(), [this, files] {
        strongDelegate_->applicationDidFinishLaunching();
        strongDelegate_->openFiles(files);
    });
    return exec();
}

}  // namespace corvane
