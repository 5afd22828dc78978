#pragma once
// The application delegate: the start-up order, the main menu, the tray item
// and the quit policy. Created once by CorvaneApplication, lives for the process.

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

class QMenu;
class QMenuBar;
class QSystemTrayIcon;

namespace corvane {

class GlobalViewModel;
class MainWin;

class AppDelegate : public QObject {
    Q_OBJECT
public:
    // The eight bundle resources copied into "assetFiles" when missing, in order.
    struct Asset {
        QString name;
        QString ext;
    };
    static const std::vector<Asset>& bundleAssets();

    // Steps 1 to 5: the first start, the demo media, "V<version> Started".
    AppDelegate();
    ~AppDelegate() override;

    // Steps 6 to 17, in order; hooks run between the steps for the composition root.
    void applicationDidFinishLaunching();
    // Runs when the application quits (connected by the constructor).
    void applicationWillTerminate();

    MainWin* window() const;
    GlobalViewModel* globalViewModel() const { return globalViewModel_; }
    QMenuBar* mainMenu() const { return mainMenu_; }
    QSystemTrayIcon* statusBarItem() const { return statusBarItem_; }
    QMenu* statusBarMenu() const { return statusBarMenu_; }

    // Main menu and tray actions.
    void menuLightTheme();
    void editSelectAll();
    void editTextCut();
    void editTextCopy();
    void editTextPaste();
    void editTextDelete();
    void showAbout();
    void showMainWindow();
    // The ordinary quit (emits quitAsked first). Ctrl+Q reaches it from under
    // an open alert or dialog too, which it closes first.
    void terminateApp();
    // The ordinary quit, asked for by SIGTERM, SIGINT or SIGHUP.
    void quitOnSignal(int signal);

    // Files named on this launch's command line or handed over by a later
    // launch: added as projects, as a drop adds them, once launching has
    // finished; the main window comes to the front.
    void openFiles(const QStringList& paths);

    // The tray's title: the percentage, then " · N finished" when N is above 0.
    static QString statusTitle(const std::optional<QString>& percent, int finishedCount);
    QString statusTitle() const { return statusTitle_; }

signals:
    void quitAsked();

private:
    static void applyDesktopLook();
    void buildMainMenu();
    void setupStatusBarItem();
    void updateStatusTitle();
    void registerPlayerDefaults();
    void showCacheFolderMove();

    QPointer<MainWin> window_;
    GlobalViewModel* globalViewModel_ = nullptr;
    QMenuBar* mainMenu_ = nullptr;
    QSystemTrayIcon* statusBarItem_ = nullptr;
    QMenu* statusBarMenu_ = nullptr;
    QString statusTitle_;
    QStringList pendingFiles_;
    bool launched_ = false;
};

}  // namespace corvane
