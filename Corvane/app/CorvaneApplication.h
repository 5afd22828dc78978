#pragma once
// The application object: a QApplication that creates the one AppDelegate
// before anything else and keeps it for the process.

#include <QApplication>
#include <QList>
#include <QUrl>
#include <memory>

namespace corvane {

class AppDelegate;

class CorvaneApplication : public QApplication {
    Q_OBJECT
public:
    CorvaneApplication(int& argc, char** argv);
    ~CorvaneApplication() override;

    AppDelegate* delegate() const { return strongDelegate_.get(); }
    // Runs the start-up (applicationDidFinishLaunching) from the event loop,
    // then the loop; returns the exit status.
    int run();

    // Moves the settings into <config>/Corvane/Corvane.conf: from the earlier
    // Corvane.ini, and the window frames from "Unknown Organization/Corvane.conf".
    static void migrateSettingsFiles(const QString& configFolder);
    // The files named on the command line (the desktop entry's %F), as local URLs.
    static QList<QUrl> filesToOpen(const QStringList& arguments);

private:
    std::unique_ptr<AppDelegate> strongDelegate_;
};

}  // namespace corvane
