/*
 * Holds the running application's identity, launch count and bundle information, and derives the
 * device identifier, data folders and window and environment queries from them and from the
 * system. The entry point has to call setInfoDictionary before setup, because setup computes the
 * device identifier from the bundle identifier, which is then kept for the process. Several other
 * values are likewise frozen at first use, so reading one too early fixes the wrong value. The
 * information dictionary is shared behind a mutex. A missing data folder that can't be created
 * ends the program.
 */
#include "TesselKit/services/TesselApp.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMessageAuthenticationCode>
#include <QPalette>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QWidget>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <sys/utsname.h>

#include "TesselKit/foundation/ResourceLocator.h"
#include "TesselKit/services/KitKeys.h"
#include "TesselKit/services/MText.h"
#include "TesselKit/services/MacOSKit.h"
#include "TesselKit/foundation/KitConsole.h"

namespace tessel {

namespace {

// Until setup runs these defaults stand: the identity is unset and the device identifier is empty.
struct Identity {
    MyAppsId appId = MyAppsId::unset;
    ReleaseChannel channel = ReleaseChannel::appstore;
    QString deviceIdentifier;
    bool developerMachine = false;
};

// A function-local static is built on the first call, so its use doesn't depend on the order in
// which source files initialise their globals.
Identity& identity() {
    static Identity id;
    return id;
}

// Guards infoDictionary(); hold it for as long as the returned reference is in use.
std::mutex& infoMutex() {
    static std::mutex m;
    return m;
}

QVariantMap& infoDictionary() {
    static QVariantMap info;
    return info;
}

// Returns a copy of the entry, so nothing refers to the map once the lock is released.
QVariant infoValue(const QString& key) {
    std::lock_guard lock(infoMutex());
    return infoDictionary().value(key);
}

// The fallback serves a missing key only. An entry that isn't a string gives an empty text
// instead: a CFBundleVersion stored as the number 12 ends up as build number 0.
QString infoText(const QString& key, const QString& fallback) {
    const QVariant v = infoValue(key);
    if (!v.isValid())
        return fallback;
    return v.typeId() == QMetaType::QString ? v.toString() : QString();
}

[[noreturn]] void fatal(const QString& message) {
    std::fprintf(stderr, "Corvane: %s\n", qPrintable(message));
    std::exit(EXIT_FAILURE);
}

// A data folder that the kit creates on access; without it nothing can be stored.
QString createdFolder(const QString& name) {
    const QString dir = TesselApp::dataFolderURL(name);
    if (QFileInfo::exists(dir))
        return dir;
    QDir().mkpath(dir);
    // The folder itself is tested rather than mkpath's result, so one created by another process
    // in the meantime counts as success.
    if (!QFileInfo(dir).isDir())
        fatal(QStringLiteral("can't create the folder %1: %2").arg(dir, QString::fromLocal8Bit(std::strerror(errno))));
    return dir;
}

QByteArray readMachineId() {
    // The second path is tried when the first can't be opened or holds only white space. Trimming
    // matters because a trailing line feed would change the hash made from the id.
    for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        QFile file(QString::fromLatin1(path));
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray id = file.readAll().trimmed();
            if (!id.isEmpty())
                return id;
        }
    }
    return {};
}

// Hidden windows qualify too, and the order is that of topLevelWidgets, so don't rely on getting a
// particular window when several are open.
QWidget* firstWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isWindow() && !w->inherits("QMenu") && w->windowType() != Qt::ToolTip)
            return w;
    return nullptr;
}

// The window is made visible first because a hidden one can't be activated.
void bringToFront(QWidget* w) {
    w->setVisible(true);
    w->raise();
    w->activateWindow();
}

// The desktop portal's colour scheme: 1 prefers dark, 2 prefers light, 0 no preference.
std::optional<uint> portalColorScheme() {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.portal.Desktop"), QStringLiteral("/org/freedesktop/portal/desktop"),
        QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("Read"));
    call << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme");
    // Blocks the calling thread for at most 500 ms, so a portal that doesn't answer delays the
    // caller by half a second.
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 500);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    QVariant v = reply.arguments().first();
    // The value can arrive as a variant inside a variant; the loop unwraps however many layers
    // there are before the number is read.
    while (v.canConvert<QDBusVariant>() && v.userType() == qMetaTypeId<QDBusVariant>())
        v = v.value<QDBusVariant>().variant();
    bool ok = false;
    const uint scheme = v.toUInt(&ok);
    return ok ? std::optional<uint>(scheme) : std::nullopt;
}

QString systemInterfaceStyle() {
    // Scheme 0 states no preference and is treated like a missing portal: the palette decides.
    if (const std::optional<uint> scheme = portalColorScheme(); scheme && *scheme != 0)
        return *scheme == 1 ? QStringLiteral("Dark") : QStringLiteral("Light");
    if (!qApp)
        return {};
    // Lightness runs from 0 to 255: a window colour of 45 gives "Dark", one of 239 an empty text.
    // Callers must therefore not expect "Light" from this branch.
    return QApplication::palette().color(QPalette::Window).lightness() < 128 ? QStringLiteral("Dark") : QString();
}

}  // namespace

// --- MyApps ---

std::optional<MyAppsId> MyApps::fromRawValue(qint64 raw) {
    // Searching the known cases keeps a foreign number from becoming an enum value: 3 gives
    // corvane, 0 gives unset, 5 gives none. A new application has to be added to allCases() to be
    // found here.
    for (MyAppsId id : allCases())
        if (static_cast<qint64>(id) == raw)
            return id;
    return std::nullopt;
}

QString MyApps::description(MyAppsId id) {
    switch (id) {
        case MyAppsId::corvane:
            return QStringLiteral("🎬 Corvane");
        case MyAppsId::unset:
            return QStringLiteral("⚠️ Unset");
    }
    return {};
}

std::optional<QUrl> MyApps::appStoreURL(MyAppsId id) {
    // The id isn't checked, so unset simply appends 0; callers that care must test for it first.
    const QUrl url(KitKeys::storeProductPagePrefix().get() + QString::number(static_cast<qint64>(id)),
                   QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty()) {
        printLine(QStringLiteral("Invalid URL"));
        return std::nullopt;
    }
    return url;
}

// --- identity and launches ---

void TesselApp::setup(MyAppsId appId, ReleaseChannel channel) {
    Identity& id = identity();
    id.appId = appId;
    // Each call adds one to the stored count, so setup must run exactly once per launch.
    KitKeys::tesselStartup().set(KitKeys::tesselStartup().get() + 1);
    id.deviceIdentifier = hardwareUUID();
    // Needs the identifier from the line above. The result is kept, so a change to the list takes
    // effect at the next setup.
    id.developerMachine = KitKeys::developerMachines().get().contains(id.deviceIdentifier);
    id.channel = channel;
}

MyAppsId TesselApp::appId() { return identity().appId; }
ReleaseChannel TesselApp::releaseChannel() { return identity().channel; }
QString TesselApp::deviceIdentifier() { return identity().deviceIdentifier; }
bool TesselApp::isDeveloperMachine() { return identity().developerMachine; }
// The machine test is the result stored by setup, while the tester setting is read again on each
// call.
bool TesselApp::isDeveloperOrTester() { return isDeveloperMachine() || KitKeys::sysDevTester().get(); }

qint64 TesselApp::launchCount() {
    // The first call has to come after setup. Called before it, with 4 launches stored, this would
    // stay 4 for the whole fifth launch.
    static const qint64 count = KitKeys::tesselStartup().get();
    return count;
}

bool TesselApp::isFirstLaunch() { return launchCount() == 1; }
qint64 TesselApp::currentLaunchCount() { return KitKeys::tesselStartup().get(); }

QString TesselApp::hardwareUUID() { return hardwareUUID(readMachineId(), bundleIdentifier()); }

QString TesselApp::hardwareUUID(const QByteArray& machineId, const QString& appIdentifier) {
    // Without this exit every machine lacking an id would get the same ordinary-looking UUID for a
    // given application.
    if (machineId.isEmpty())
        return QStringLiteral("Nil");
    // The machine id is the key and the application identifier the message; the first 16 of the 32
    // hash bytes are kept. Changing either input, or their roles, changes the identifier and
    // breaks matches with stored developer machines.
    QByteArray b =
        QMessageAuthenticationCode::hash(appIdentifier.toUtf8(), machineId, QCryptographicHash::Sha256).left(16);
    // Keeps the low four bits and sets the high ones to 4: 0xAB becomes 0x4B.
    b[6] = static_cast<char>((b[6] & 0x0f) | 0x40);  // version 4
    // Keeps the low six bits and sets the top two to binary 10: 0xC7 becomes 0x87.
    b[8] = static_cast<char>((b[8] & 0x3f) | 0x80);  // RFC 4122 variant
    const QString hex = QString::fromLatin1(b.toHex()).toUpper();
    // The 32 hex digits are cut into groups of 8, 4, 4, 4 and 12.
    return QStringList{hex.mid(0, 8), hex.mid(8, 4), hex.mid(12, 4), hex.mid(16, 4), hex.mid(20, 12)}.join(
        QLatin1Char('-'));
}

// --- bundle information ---

void TesselApp::setInfoDictionary(const QVariantMap& info) {
    // Replaces the whole map rather than merging into it. Values already cached, such as the
    // version and the bundle identifier, don't change.
    std::lock_guard lock(infoMutex());
    infoDictionary() = info;
}

QString TesselApp::displayName() { return infoText(QStringLiteral("CFBundleDisplayName"), QString()); }

QString TesselApp::appVersion() {
    static const QString version =
        infoText(QStringLiteral("CFBundleShortVersionString"), QCoreApplication::applicationVersion());
    return version;
}

qint64 TesselApp::buildNumber() {
    static const qint64 build = parseBuildNumber(infoText(QStringLiteral("CFBundleVersion"), QStringLiteral("0")));
    return build;
}

qint64 TesselApp::parseBuildNumber(const QString& text) {
    // A sign and digits only: "+7" gives 7, while "1.2" and an empty text give 0.
    static const QRegularExpression form(QStringLiteral("^[+-]?[0-9]+$"));
    if (!form.match(text).hasMatch())
        return 0;
    bool ok = false;
    // The pattern sets no length limit, so a number beyond 64 bits, such as twenty nines, is
    // caught here and becomes 0.
    const qint64 n = text.toLongLong(&ok);
    return ok ? n : 0;
}

QString TesselApp::bundleIdentifier() {
    static const QString identifier = [] {
        const QString id = infoText(QStringLiteral("CFBundleIdentifier"), QStringLiteral("com.dunmere.corvane"));
        // Reached when the entry is present but empty or not a string. The device identifier and
        // the store lookup both depend on this value, so the program stops.
        if (id.isEmpty())
            fatal(QStringLiteral("the application has no identifier"));
        return id;
    }();
    return identifier;
}

// --- folders ---

QString TesselApp::dataRoot() {
    // Qt builds this path from the organisation and application names, so they must be set before
    // the first folder is asked for.
    const QString root = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (root.isEmpty())
        fatal(QStringLiteral("the system reports no data folder"));
    return root;
}

QString TesselApp::dataFolderURL(const QString& name) { return dataRoot() + QLatin1Char('/') + name; }
QString TesselApp::logsFolder() { return dataFolderURL(QStringLiteral("logs")); }
// The folder is checked on each call, so one deleted while the program runs is made again at the
// next access.
QString TesselApp::projectsFolder() { return createdFolder(QStringLiteral("projects")); }
QString TesselApp::tasksFolder() { return createdFolder(QStringLiteral("tasks")); }
QString TesselApp::assetFilesFolder() { return createdFolder(QStringLiteral("assetFiles")); }
QString TesselApp::exportFolder() { return createdFolder(QStringLiteral("export")); }
QString TesselApp::backupFolder() { return createdFolder(QStringLiteral("backup")); }

QString TesselApp::documentsFolder() { return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation); }

QString TesselApp::documentsSubfolder(const QString& name) {
    const QString dir = documentsFolder() + QLatin1Char('/') + name;
    if (!QFileInfo(dir).isDir())
        QDir().mkpath(dir);
    return dir;
}

QString TesselApp::assetFileURL(const QString& name, const QString& ext) {
    // Asking for a path also creates the asset folder when it is missing, but not the file.
    return assetFilesFolder() + QLatin1Char('/') + name + QLatin1Char('.') + ext;
}

void TesselApp::copyResourceAsset(const QString& name, const QString& ext) {
    const QString destination = assetFileURL(name, ext);
    if (QFileInfo::exists(destination)) {
        printLine(QStringLiteral("Asset files already exist"));
        return;
    }
    const QString source = ResourceLocator::path(name + QLatin1Char('.') + ext);
    if (source.isEmpty()) {
        printLine(QStringLiteral("Source File not found ") + name + QLatin1Char('.') + ext);
        return;
    }
    const QString partial = destination + QStringLiteral(".partial");
    // QFile::copy doesn't overwrite, so a leftover from an interrupted run would make each later
    // copy fail.
    QFile::remove(partial);
    // The temporary name lies in the same folder, so the rename needn't cross file systems.
    if (!QFile::copy(source, partial) || !QFile::rename(partial, destination)) {
        QFile::remove(partial);
        printLine(QStringLiteral("Unable to copy file ") + QUrl::fromLocalFile(source).toString() +
                  QStringLiteral(" to ") + QUrl::fromLocalFile(destination).toString());
    }
}

// --- windows and environment ---

void TesselApp::showMainWindow() {
    if (QWidget* w = firstWindow())
        bringToFront(w);
}

void TesselApp::unhideAndShowFirstWindow() {
    if (QWidget* w = firstWindow())
        bringToFront(w);
}

void TesselApp::unhideAndShowKeyWindow() {
    QList<QWidget*> windows;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isWindow() && !w->inherits("QMenu"))
            windows << w;
    if (windows.isEmpty())
        return;
    // A single window is brought forward even when it isn't active. With two or more only the
    // active one is, and nothing happens when none is active.
    if (windows.size() < 2) {
        bringToFront(windows.first());
        return;
    }
    for (QWidget* w : windows)
        if (w == QApplication::activeWindow()) {
            bringToFront(w);
            return;
        }
}

bool TesselApp::isSystemDarkMode() { return isDarkInterfaceStyle(systemInterfaceStyle()); }
bool TesselApp::isDarkInterfaceStyle(const QString& style) { return style == QLatin1String("Dark"); }

bool TesselApp::isFullScreen() {
    // Null while another application has the focus, which counts as not full screen.
    const QWidget* w = QApplication::activeWindow();
    return w && w->isFullScreen();
}

bool TesselApp::isArm64() {
    utsname name{};
    if (uname(&name) != 0)
        return false;
    const QByteArray machine(name.machine);
    // Linux reports "aarch64" and macOS "arm64" for the same architecture.
    return machine == "arm64" || machine == "aarch64";
}

bool TesselApp::isRunningForPreviews() { return qgetenv("XCODE_RUNNING_FOR_PREVIEWS") == "1"; }

QString TesselApp::languageCode() {
    const QString name = QLocale::system().name();
    // "de_DE" gives "de"; the plain "C" locale names no language and falls back to English.
    const QString code = name.section(QLatin1Char('_'), 0, 0);
    return code.isEmpty() || code == QLatin1String("C") ? QStringLiteral("en") : code;
}

void TesselApp::triggerTestCrash() {
    if (MacOSKit::confirmInKeyWindow(QStringLiteral("Manually trigger a crash?")))
        std::abort();
}

}  // namespace tessel
