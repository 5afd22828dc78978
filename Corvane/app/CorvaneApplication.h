#pragma once
// The application object: a QApplication that creates the one AppDelegate
// before anything else and keeps it for the process.

#include <QApplication>
#include <QVariantMap>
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
    // The bundle values the kit reads: name, version, build number (from the build), identifier.
    static QVariantMap bundleInfo();

private:
    std::unique_ptr<AppDelegate> strongDelegate_;
};

}  // namespace corvane
