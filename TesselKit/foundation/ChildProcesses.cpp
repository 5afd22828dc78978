#include "TesselKit/foundation/ChildProcesses.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <sys/wait.h>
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

namespace {

// Whether a child has ended, without reaping it: the QProcess still learns of
// its end the ordinary way (should the event loop run again).
bool hasEnded(qint64 pid) {
    siginfo_t info{};
    if (::waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0)
        return errno == ECHILD;
    return info.si_pid == pid;
}

bool waitForEnd(const std::vector<qint64>& pids, int ms) {
    const QDeadlineTimer deadline(ms);
    for (;;) {
        if (std::all_of(pids.begin(), pids.end(), hasEnded))
            return true;
        if (deadline.hasExpired())
            return false;
        QThread::msleep(10);
    }
}

// Every direct child of this process, found in /proc by its parent's pid:
// children started without this owner (a library's, a synchronous QProcess
// on another thread's stack) end at quit too.
std::vector<qint64> runningChildren() {
    const pid_t self = ::getpid();
    std::vector<qint64> pids;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool ok = false;
        const qint64 pid = entry.toLongLong(&ok);
        if (!ok)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (comm) state ppid ...": the command may hold blanks and brackets.
        const QByteArray line = stat.readAll();
        const qsizetype close = line.lastIndexOf(')');
        if (close < 0)
            continue;
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');
        if (fields.size() > 1 && fields[1].toInt() == self && !hasEnded(pid))
            pids.push_back(pid);
    }
    return pids;
}

}  // namespace

int ChildProcesses::endAll(int graceMs) {
    // No event is handled meanwhile: a job learns of its end only if the
    // program goes on, never while it quits.
    std::vector<qint64> pids;
    for (const QPointer<QProcess>& p : children_) {
        if (p && p->state() != QProcess::NotRunning && p->processId() > 0) {
            pids.push_back(p->processId());
            ::kill(pid_t(p->processId()), SIGTERM);
        }
    }
    // The others are asked to end too, and given the same grace to do so (an
    // ffmpeg that handles the signal takes a moment on a busy machine), but
    // never killed or reaped: they are not ours, their owners (if any) reap them.
    std::vector<qint64> others;
    for (qint64 pid : runningChildren())
        if (std::find(pids.begin(), pids.end(), pid) == pids.end() && ::kill(pid_t(pid), SIGTERM) == 0)
            others.push_back(pid);
    std::vector<qint64> all = pids;
    all.insert(all.end(), others.begin(), others.end());
    if (!waitForEnd(all, graceMs)) {
        for (qint64 pid : pids)
            if (!hasEnded(pid))
                ::kill(pid_t(pid), SIGKILL);
        waitForEnd(pids, 1000);
    }
    return int(all.size());
}

}  // namespace tessel
