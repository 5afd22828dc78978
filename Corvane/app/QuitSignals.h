#pragma once
// SIGTERM, SIGINT and SIGHUP end the program through its ordinary quit: the
// handler only writes the signal's number into a pipe; the main thread reads
// it and runs `quit` there. A second signal of the same kind ends the program
// at once (the handler restores the default action after the first).

#include <QObject>
#include <functional>

class QSocketNotifier;

namespace corvane {

class QuitSignals : public QObject {
    Q_OBJECT
public:
    // Once per process, on the main thread.
    static void install(QObject* parent, std::function<void(int signal)> quit);

private:
    QuitSignals(QObject* parent, std::function<void(int)> quit);
    void readSignal();

    std::function<void(int)> quit_;
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace corvane
