#include "TesselKit/foundation/ProcessExit.h"

#include <QCoreApplication>
#include <QProcess>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>
#include <thread>
#include <vector>

#include "support/TestSupport.h"

using namespace corvane::test;

namespace {

// The first CPU this process may run on.
int firstAllowedCpu() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) != 0)
        return 0;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &set))
            return cpu;
    return 0;
}

void pinTo(int cpu) {
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    ::sched_setaffinity(0, sizeof set, &set);
}

}  // namespace

// The child: a few hundred megabytes in use and a thread at the lowest
// priority busy in a computation (as a pass a stop left to end on its own), all on one
// CPU; told to, it ends the program.
TEST(ProcessExit, DISABLED_ChildEndsWithALowPriorityThreadBusy) {
    pinTo(qEnvironmentVariableIntValue("CORVANE_EXIT_CPU"));
    std::vector<char> memory(384u << 20);
    std::memset(memory.data(), 1, memory.size());
    std::atomic<bool> started{false};
    std::thread([&started] {
        ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 19);
        started = true;
        volatile unsigned long spin = 0;
        for (;;)
            spin = spin + 1;
    }).detach();
    while (!started)
        std::this_thread::yield();
    std::printf("ready\n");
    std::fflush(stdout);
    char line[8] = {};
    if (std::fgets(line, sizeof line, stdin))
        tessel::exitProcess(0);
}

// On a CPU other work keeps busy, the niced thread gets next to no time; the
// process still ends promptly (the kernel tears its memory down on the thread
// that ended it, not on the niced one), and the thread's work is not waited for.
TEST(ProcessExit, ALowPriorityThreadBusyInItsWorkDoesNotHoldUpTheEnd) {
    const int cpu = firstAllowedCpu();
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("CORVANE_EXIT_CPU"), QString::number(cpu));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_also_run_disabled_tests"),
                 QStringLiteral("--gtest_filter=ProcessExit.DISABLED_ChildEndsWithALowPriorityThreadBusy")});
    QByteArray out;
    ASSERT_TRUE(waitUntil([&] {
        out += child.readAllStandardOutput();
        return out.contains("\nready\n") || child.state() == QProcess::NotRunning;
    }));
    ASSERT_TRUE(out.contains("\nready\n")) << out.toStdString();

    // Ordinary threads keep the child's CPU busy until it has ended.
    std::atomic<bool> busy{true};
    std::vector<std::thread> load;
    for (int i = 0; i < 8; ++i)
        load.emplace_back([&busy, cpu] {
            pinTo(cpu);
            volatile unsigned long spin = 0;
            while (busy.load(std::memory_order_relaxed))
                spin = spin + 1;
        });
    child.write("end\n");
    const bool ended = child.waitForFinished(scaled(15000));
    busy = false;
    for (std::thread& t : load)
        t.join();
    if (!ended) {
        child.kill();
        child.waitForFinished();
    }
    ASSERT_TRUE(ended) << "the process did not end while its CPU was busy";
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0);
}
