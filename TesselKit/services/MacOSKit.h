#pragma once
// The kit's desktop services: alerts (modal boxes and window-modal sheets),
// local notifications, relaunch, workspace links, display-sleep inhibition,
// the clipboard and save panels.
//
// showAlert, showErrorAlert and showErrorSheet may be called from any thread:
// they post to the main thread. Everything else is main-thread only.

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>
#include <exception>
#include <functional>
#include <optional>

class QKeyEvent;
class QWidget;
class QIcon;

namespace tessel {

enum class AlertStyle { warning = 0, informational = 1, critical = 2 };

// Modal responses: buttons answer 1000 + their index.
namespace ModalResponse {
constexpr int cancel = 0;
constexpr int ok = 1;
constexpr int firstButton = 1000;
constexpr int secondButton = 1001;
constexpr int thirdButton = 1002;
constexpr int stop = -1000;
constexpr int abort = -1001;
constexpr int continueResponse = -1002;
}  // namespace ModalResponse

struct AlertSpec {
    AlertStyle style = AlertStyle::informational;
    QString messageText;      // the bold first line
    QString informativeText;  // the body
    QStringList buttons;      // the first is the default unless defaultButton says otherwise
    // The kit's theme ("color_scheme_light") at the time the alert was made;
    // none keeps the window's own appearance.
    std::optional<bool> lightAppearance;
    std::optional<QString> textField;  // a text field holding this default text
    int defaultButton = 0;             // the index of the button Return presses
};

struct AlertResult {
    int response = ModalResponse::firstButton;
    QString text;  // the text field's content
};

// Shows alerts. The default one uses QMessageBox; tests install one that records.
class AlertPresenter {
public:
    virtual ~AlertPresenter() = default;
    // Runs an application-modal alert and returns when it closed.
    virtual AlertResult runModal(const AlertSpec& spec) = 0;
    // Attaches a window-modal alert to `window` and returns at once.
    virtual void beginSheet(const AlertSpec& spec, QWidget* window, std::function<void(int)> done) = 0;
};

class MacOSKit {
public:
    MacOSKit() = delete;

    // nullptr restores the QMessageBox presenter. Not owned.
    static void setAlertPresenter(AlertPresenter* presenter);
    static AlertPresenter& alertPresenter();
    // The window that sheets attach to; QApplication::activeWindow() unless replaced.
    static void setKeyWindowProvider(std::function<QWidget*()> provider);
    static QWidget* keyWindow();
    // Sets the kit's light or dark palette from "color_scheme_light".
    static void applyThemeAppearance(AlertSpec& spec);
    // "NSApplication.ModalResponse.OK" and so on; the text printed for sheets without a completion.
    static QString responseName(int response);
    // The text of an exception as an alert shows it.
    static QString errorDescription(const std::exception_ptr& error);

    // Any thread.
    static void showAlert(const QString& title, const QString& message);
    static void showErrorAlert(const QString& description);
    static void showErrorAlert(const std::exception_ptr& error);
    static void showErrorSheet(QWidget* window, const QString& description, std::function<void(int)> completion = {});

    // Main thread.
    static void runMessageAlert(const QString& message);
    static void runErrorSheet(QWidget* window, const QString& title, const QString& message,
                              std::function<void(int)> completion = {});
    static void showAlertSheet(const QString& message, std::function<void(int)> completion);
    static void runAlertSheet(QWidget* window, const QString& title, const QString& message);
    static void confirmSheet(const QString& message, std::function<void(int)> onConfirm);
    static bool confirmInKeyWindow(const QString& text);
    static bool confirmDelete();
    static bool confirm(const QString& title, const QString& message, const QString& confirmTitle,
                        const QString& cancelTitle);
    static bool confirmWarning(const QString& message, const QString& confirmTitle);
    static bool confirmAreYouSure(const QString& message, const QString& confirmTitle);
    static bool confirmDeletion(const QString& message);
    static std::optional<QString> askForText(const QString& title, const QString& message, const QString& defaultText);
    // One-button warning box (the kit's plain message alert).
    static void showMessageAlert(const QString& message);

    // A desktop notification (org.freedesktop.Notifications), any thread, returns at
    // once. Without a session bus it only prints a line.
    static void sendNotification(const QString& title, const QString& body, const QVariantMap& userInfo = {},
                                 bool blankSubtitle = false, const std::optional<QString>& imagePath = std::nullopt);

    // Starts a new instance of the program and ends this one with status 0. The
    // settings are synced and the registered flushes run first; when the new
    // process does not start, an error alert says so and this one keeps running.
    static void relaunch();
    // The process id of the instance whose relaunch started this process, 0
    // for an ordinary start. That instance may not have ended yet.
    static qint64 relaunchedFrom();
    static void addFlushBeforeExit(std::function<void()> flush);
    struct RelaunchHooks {
        std::function<bool(const QString& program, const QStringList& args, QString* error)> start;
        std::function<void(int status)> exit;
    };
    static void setRelaunchHooks(RelaunchHooks hooks);  // empty members restore the real ones

    // Workspace and system. The platform has no settings panes to link to: these print a line.
    static void openExtensionsSettings();
    static void openLoginItemsSettings();
    static void openFilesAndFoldersSettings();
    static void openScreenCaptureSettings();
    static void openSharingSettings();
    static void openFullDiskAccessSettings();
    static void openMicrophoneSettings();
    static void openCameraSettings();
    static void openSpeechRecognitionSettings();
    static void openSettings(const QString& urlString);
    static void openPreferencePane(const QString& name);
    static void openURL(const QString& urlString);  // nothing for a text that is no URL
    static void launchApplication(const QString& desktopId);
    static std::optional<QIcon> fileIcon(const QString& path);
    static std::optional<QIcon> appIcon(const QString& desktopId);
    static std::optional<QIcon> appIconNamed(const QString& applicationName);
    static int processorCount();
    static QString keyDescription(const QKeyEvent& event);
    // Modifier bits as the kit names them: Command 1<<20, Option 1<<19, Control 1<<18,
    // Shift 1<<17, Function 1<<23.
    static QString keyDescription(quint64 modifierFlags, int keyCode);
    // Shows the item in the file manager (FileManager1.ShowItems), else opens its folder.
    static void revealInFileManager(const QString& path);

    // Display sleep through org.freedesktop.ScreenSaver. A request while one is held
    // answers none; otherwise whether the inhibition was granted.
    static std::optional<bool> preventDisplaySleep(const QString& reason);
    static bool allowDisplaySleep();  // false when none was held

    // Clipboard (main thread).
    static std::optional<QImage> pasteboardImage();
    static void copyImageToPasteboard(const QImage& image);
    static void copyTextToPasteboard(const QString& text);  // through TextKit's serial queue
    static QList<QUrl> pasteboardURLs();                    // https lines, else the file URLs
    static QList<QUrl> pasteboardFileURLs();
    static QList<QUrl> httpsURLsInText(const QString& text);

    // Save panels: non-modal, the work happens when the user closes the panel.
    static void saveText(const QString& text, const QString& fileName, const QString& fileExtension, bool reveal);
    static void exportFile(const QString& sourcePath, const QString& fileName, bool reveal);
    // The work behind the panels; false (after an error alert) when it failed.
    [[nodiscard]] static bool writeSavedText(const QString& text, const QString& path, bool reveal);
    // Copies beside the destination first and then replaces it, so a failed copy
    // keeps the old file; refuses to copy a file onto itself or over a folder.
    [[nodiscard]] static bool exportCopy(const QString& sourcePath, const QString& destinationPath, bool reveal);
};

}  // namespace tessel
