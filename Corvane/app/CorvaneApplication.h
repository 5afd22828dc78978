#pragma once
// The application object: a QApplication that creates the one AppDelegate
// before anything else and keeps it for the process.

#include <QApplication>
#include <QVariantMap>
#include <QList>
#include <QUrl>
#include <memory>

namespace corvane {

class AppDelegate;
class SingleInstance;

class CorvaneApplication : public QApplication {
    Q_OBJECT
public:
    CorvaneApplication(int& argc, char** argv);
    ~CorvaneApplication() override;

    // None in a launch that handed its files to the instance already running.
    AppDelegate* delegate() const { return strongDelegate_.get(); }
    // Runs the start-up (applicationDidFinishLaunching) from the event loop,
    // then the loop; returns the exit status. A launch that handed its files
    // over returns at once.
    int run();
    // The bundle values the kit reads: name, version, build number (from the build), identifier.
    static QVariantMap bundleInfo();

    // Moves the settings into <config>/Corvane/Corvane.conf: from the earlier
    // Corvane.ini, and the window frames from "Unknown Organization/Corvane.conf".
    static void migrateSettingsFiles(const QString& configFolder);

private:
    SingleInstance* instance_ = nullptr;
    int handOverStatus_ = 0;
    std::unique_ptr<AppDelegate> strongDelegate_;
};

}  // namespace corvane
