#pragma once
// The owner of the program's child processes. Every child dies with the
// program, even when it is killed (the kernel sends SIGKILL to a child whose
// parent thread ended), and the ordinary quit ends the children still running
// before the program exits.

#include <QObject>
#include <QPointer>
#include <QProcess>
#include <vector>

namespace tessel {

// A QProcess set up so that the child gets SIGKILL once the thread that starts
// it ends. Synchronous callers (a QProcess on the stack) use it too.
void dieWithParent(QProcess& process);

class ChildProcesses : public QObject {
    Q_OBJECT
public:
    // Lives on the main thread for the whole process.
    static ChildProcesses& shared();

    // A new child process set up with dieWithParent. Made on the main thread it
    // is owned here and ended by endAll; elsewhere the caller owns it.
    QProcess* create();

    // Ends the children of the process still running: SIGTERM to every one,
    // owned here or not; the owned ones get SIGKILL after `graceMs` and are
    // waited for without handling events, so no job reports its end while the
    // program quits. Returns how many were signalled.
    int endAll(int graceMs = 2000);

private:
    ChildProcesses() = default;
    std::vector<QPointer<QProcess>> children_;
};

}  // namespace tessel
