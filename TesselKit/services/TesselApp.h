#pragma once
// The kit's record of the running application: identity, launch bookkeeping,
// device identifier, data folders, the store version check and the links.
// Static members only; values read at first use are kept for the process.

#include <QList>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <functional>
#include <optional>

class QNetworkReply;
class QWidget;

namespace tessel {

enum class ReleaseChannel { appstore, direct };

// The maker's applications; the raw value is the application's store id.
enum class MyAppsId : qint64 { corvane = 3, unset = 0 };

class MyApps {
public:
    MyApps() = delete;
    static QList<MyAppsId> allCases() { return {MyAppsId::corvane, MyAppsId::unset}; }
    static std::optional<MyAppsId> fromRawValue(qint64 raw);
    static QString description(MyAppsId id);  // the display title; "⚠️ Unset" for unset
    // The application's store page: the configured prefix and the id; none (and
    // "Invalid URL" on standard output) when that forms no address.
    static std::optional<QUrl> appStoreURL(MyAppsId id);
};

enum class VersionError { invalidResponse, invalidBundleInfo };

struct StoreCheckFailure {
    std::optional<VersionError> versionError;  // none: a transport or JSON error
    QString description;
};
using StoreCheckCompletion = std::function<void(std::optional<bool> newer, std::optional<StoreCheckFailure> error)>;

class TesselApp {
public:
    TesselApp() = delete;

    // Start-up: records the identity, counts this launch ("tessel_startup" + 1),
    // reads the device identifier and tests it against the developer machines.
    static void setup(MyAppsId appId, ReleaseChannel channel);
    static MyAppsId appId();
    static ReleaseChannel releaseChannel();
    static QString deviceIdentifier();
    static bool isDeveloperMachine();
    static bool isDeveloperOrTester();

    static qint64 launchCount();         // read once, at first use, then kept
    static bool isFirstLaunch();         // launchCount() == 1
    static qint64 currentLaunchCount();  // read afresh

    // An identifier of this machine for this application: HMAC-SHA256 of the
    // machine id keyed for the application, shaped as an upper-case UUID. The
    // machine id itself never leaves this function. "Nil" without a machine id.
    static QString hardwareUUID();
    static QString hardwareUUID(const QByteArray& machineId, const QString& appIdentifier);

    // The information dictionary ("CFBundleDisplayName", "CFBundleShortVersionString",
    // "CFBundleVersion", "CFBundleIdentifier"). The entry point sets it before
    // anything reads it; missing entries come from QCoreApplication.
    static void setInfoDictionary(const QVariantMap& info);
    static QString displayName();       // empty when absent; read on every call
    static QString appVersion();        // read once
    static qint64 buildNumber();        // read once; 0 unless a plain decimal integer
    static QString bundleIdentifier();  // read once
    static qint64 parseBuildNumber(const QString& text);

    // Folders. The data root is QStandardPaths::AppDataLocation.
    static QString dataRoot();
    static QString dataFolderURL(const QString& name);  // not created
    static QString logsFolder();                        // not created (the logger does)
    static QString projectsFolder();                    // these five are created when missing;
    static QString tasksFolder();                       // a failure ends the program
    static QString assetFilesFolder();
    static QString exportFolder();
    static QString backupFolder();
    static QString documentsFolder();
    static QString documentsSubfolder(const QString& name);  // created when missing, failure ignored
    static QString assetFileURL(const QString& name, const QString& ext);
    // Copies the bundled resource name.ext into the asset folder unless the file is
    // already there. The copy goes to a temporary name first, so a copy cut short
    // never leaves a broken asset behind.
    static void copyResourceAsset(const QString& name, const QString& ext);

    // Windows and environment (main thread).
    static void showMainWindow();
    static void unhideAndShowFirstWindow();
    static void unhideAndShowKeyWindow();
    static bool isSystemDarkMode();
    static bool isDarkInterfaceStyle(const QString& style);  // exactly "Dark"
    static bool isFullScreen();
    static bool isArm64();
    static bool isRunningForPreviews();
    static QString languageCode();
    // Asks first; on confirmation ends the process abnormally so crash reporting can be tried.
    static void triggerTestCrash();

    // Store version check and links.
    static bool hasNewVersion();
    // Compares dot-separated fields as numbers (missing fields count as 0).
    static bool isVersionNewer(const QString& running, const QString& store);
    // Starts the lookup; nullptr and `failedAtOnce` = invalidBundleInfo when no
    // request can be formed. The completion runs once, on the main thread.
    static QNetworkReply* fetchStoreVersion(StoreCheckCompletion completion, VersionError* failedAtOnce = nullptr);
    // On every seventh launch: the lookup, then the update alert when newer.
    static void checkNewVersionIfNeeded(StoreCheckCompletion completion);
    static void showUpdateAlert();
    static qint64 appStoreId();
    static void openIssueTracker(MyAppsId id);
    static void openDeveloperPage();
    static void openContactMail();
    // The window listing the maker's other applications belongs to the preferences;
    // they register its factory at start.
    using OtherAppsWindowFactory = std::function<QWidget*(const QList<MyAppsId>&)>;
    static void setOtherAppsWindowFactory(OtherAppsWindowFactory factory);
    static void showOtherApps(const QList<MyAppsId>& ids);
    static void showMyApps(const QList<MyAppsId>& ids) { showOtherApps(ids); }
};

}  // namespace tessel
