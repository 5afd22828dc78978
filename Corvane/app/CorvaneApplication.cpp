#include "app/CorvaneApplication.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSettings>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "TesselKit/services/InterfaceLanguage.h"
#include "TesselKit/services/MacOSKit.h"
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

// Whether the process still runs: gone, or a zombie, it holds no lock and no socket.
bool processRuns(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    // "pid (name) S ...": the state follows the name's closing parenthesis.
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    const char state = close >= 0 && close + 2 < line.size() ? line[close + 2] : 'X';
    return state != 'Z' && state != 'X';
}

// The relaunching instance ends right after it started this one, but while a
// run goes its end (threads, gigabytes of frames unmapped) can take seconds,
// its lock and socket held all the while: this start waits for it, briefly.
// A pidfd wakes this start the moment the other ends; the kernel says so as
// it exits, before its parent reaps it. Kernels without one fall back to looking.
void waitForRelaunchingInstance() {
    const qint64 previous = tessel::MacOSKit::relaunchedFrom();
    if (previous <= 0 || previous == QCoreApplication::applicationPid())
        return;
    const QDeadlineTimer deadline(30000);
    const int process = int(::syscall(SYS_pidfd_open, pid_t(previous), 0));
    if (process >= 0) {
        pollfd ended{process, POLLIN, 0};
        while (::poll(&ended, 1, int(deadline.remainingTime())) < 0 && errno == EINTR) {}
        ::close(process);
        return;
    }
    if (errno == ESRCH)
        return;
    while (processRuns(previous) && !deadline.hasExpired())
        QThread::msleep(20);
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
    // A relaunch (after a language change) starts this process before the one
    // that asked for it has ended; that one would take the hand-over and end.
    waitForRelaunchingInstance();
    instance_ = new SingleInstance(this);
    QString error;
    switch (instance_->claim(files, &error)) {
        case SingleInstance::Claim::owner:
            // A relaunch lets go of the lock and the socket before the new
            // process starts: one it started must find neither held.
            tessel::MacOSKit::addFlushBeforeExit([instance = QPointer<SingleInstance>(instance_)] {
                if (instance)
                    instance->release();
            });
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
    // A relaunch repeats this process's arguments: their files are projects already.
    if (tessel::MacOSKit::relaunchedFrom() == 0)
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
