#include "TesselKit/foundation/ProcessExit.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace tessel {

namespace {

// Ends the calling thread only: the process goes on (the raw system call, as
// glibc's exit would end the whole process).
void leaveThread(int) { ::syscall(SYS_exit, 0); }

// A thread the scheduler serves after every ordinary one: the idle or batch
// policy, or a nice value above the caller's.
bool servedLast(pid_t tid, int ownNice) {
    const int policy = ::sched_getscheduler(tid);
    if (policy == SCHED_IDLE || policy == SCHED_BATCH)
        return true;
    errno = 0;
    const int nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
    return errno == 0 && nice > ownNice;
}

std::vector<pid_t> threadsServedLast() {
    std::vector<pid_t> tids;
    const pid_t self = static_cast<pid_t>(::gettid());
    errno = 0;
    const int ownNice = ::getpriority(PRIO_PROCESS, 0);
    DIR* dir = ::opendir("/proc/self/task");
    if (!dir)
        return tids;
    while (const dirent* entry = ::readdir(dir)) {
        const pid_t tid = static_cast<pid_t>(std::atol(entry->d_name));
        if (tid > 0 && tid != self && servedLast(tid, ownNice))
            tids.push_back(tid);
    }
    ::closedir(dir);
    return tids;
}

double seconds() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Waits with system calls only: a thread that left may have held any lock.
void waitUntilGone(const std::vector<pid_t>& tids, int graceMs) {
    const pid_t pid = ::getpid();
    const double deadline = seconds() + graceMs / 1000.0;
    for (pid_t tid : tids) {
        while (::syscall(SYS_tgkill, pid, tid, 0) == 0 && seconds() < deadline) {
            const timespec pause{0, 2'000'000};
            ::nanosleep(&pause, nullptr);
        }
    }
}

}  // namespace

void exitProcess(int status, int graceMs) {
    std::fflush(nullptr);
    const std::vector<pid_t> tids = threadsServedLast();
    if (!tids.empty()) {
        const int sig = SIGRTMIN + 4;
        struct sigaction action {};
        action.sa_handler = leaveThread;
        ::sigemptyset(&action.sa_mask);
        ::sigaction(sig, &action, nullptr);
        const pid_t pid = ::getpid();
        for (pid_t tid : tids)
            ::syscall(SYS_tgkill, pid, tid, sig);
        waitUntilGone(tids, graceMs);
    }
    ::_exit(status);
}

}  // namespace tessel
