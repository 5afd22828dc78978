#include "TesselKit/foundation/ChildProcesses.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace tessel {

void dieWithParent(QProcess& process) {
    const pid_t parent = ::getpid();
    process.setChildProcessModifier([parent] {
        // Runs in the child between fork and exec: only async-signal-safe calls.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The parent may have died before the request took effect.
        if (::getppid() != parent)
            ::_exit(127);
    });
}

ChildProcesses& ChildProcesses::shared() {
    static ChildProcesses* owner = [] {
        auto* o = new ChildProcesses();
        if (QCoreApplication::instance())
            o->moveToThread(QCoreApplication::instance()->thread());
        return o;
    }();
    return *owner;
}

QProcess* ChildProcesses::create() {
    const bool here = QThread::currentThread() == thread();
    auto* process = new QProcess(here ? this : nullptr);
    dieWithParent(*process);
    if (here) {
        std::erase_if(children_, [](const QPointer<QProcess>& p) { return p.isNull(); });
        children_.emplace_back(process);
    }
    return process;
}

int ChildProcesses::endAll(int graceMs) {
    std::vector<QProcess*> running;
    for (const QPointer<QProcess>& p : children_)
        if (p && p->state() != QProcess::NotRunning)
            running.push_back(p);
    for (QProcess* p : running) {
        p->disconnect();
        p->terminate();
    }
    const QDeadlineTimer deadline(graceMs);
    for (QProcess* p : running) {
        if (!p->waitForFinished(int(std::max<qint64>(deadline.remainingTime(), 1)))) {
            p->kill();
            p->waitForFinished(1000);
        }
    }
    return int(running.size());
}

}  // namespace tessel
