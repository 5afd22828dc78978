// What the program sends and writes, watched from outside: under strace, with a
// fresh home, a first start (the engine compiles the built-in models) and a
// short conversion resolve no name and connect nowhere beyond this machine,
// and the home holds nothing afterwards but the program's own folders, closed
// to other users.
#include <QDirIterator>
#include <QFile>
#include <QSettings>
#include <QRegularExpression>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "AppProcess.h"
#include "store/Database.h"
#include "support/TestSupport.h"

using namespace corvane;
using namespace corvane::test;

namespace {

constexpr std::chrono::seconds kLaunch{180};
// The engine's vendor telemetry, when on, made its folder at once and resolved
// its collector about nine seconds after the engine started: each process is
// watched well past that, in wall-clock time (the engine's timer doesn't
// stretch with the tests' deadlines on a slow build or a busy machine).
constexpr std::chrono::seconds kWatch{20};

// Calls of the trace that reach an address beyond this machine (a DNS query is one).
QStringList outsideCalls(const QString& traceFile) {
    static const QRegularExpression inet(QStringLiteral(
        R"re(^\S+\s+(connect|sendto|sendmsg)\(.*(inet_addr\("([^"]+)"\)|inet_pton\(AF_INET6, "([^"]+)"))re"));
    QStringList found;
    QFile f(traceFile);
    if (!f.open(QIODevice::ReadOnly))
        return found;
    for (const QByteArray& raw : f.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw);
        const auto m = inet.match(line);
        if (!m.hasMatch())
            continue;
        const QString address = m.captured(3).isEmpty() ? m.captured(4) : m.captured(3);
        if (!address.startsWith(QLatin1String("127.")) && address != QLatin1String("::1") &&
            !address.startsWith(QLatin1String("::ffff:127.")))
            found << line;
    }
    return found;
}

// Entries of the home that are neither the program's folders nor the test's own files.
QStringList foreignEntries(const AppHome& home) {
    static const QStringList own{QStringLiteral(".local/share/Corvane"), QStringLiteral(".config/Corvane")};
    static const QRegularExpression test(QStringLiteral(R"(^(bin|Videos|cache|child-pids|(stdout|trace)-.*))"));
    QStringList foreign;
    QDirIterator it(home.path(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString rel = QDir(home.path()).relativeFilePath(it.next());
        const bool inside = std::any_of(own.begin(), own.end(), [&](const QString& o) {
            return rel == o || rel.startsWith(o + QLatin1Char('/')) || o.startsWith(rel + QLatin1Char('/'));
        });
        if (!inside && !test.match(rel.section(QLatin1Char('/'), 0, 0)).hasMatch())
            foreign << rel;
    }
    return foreign;
}

int modeOf(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// Watches the running program past the engine's start, then ends it (the
// owner, whose pid its lock names: strace passes the end on).
void watchAndEnd(const AppHome& home, QProcess& traced, const QString& trace) {
    EXPECT_TRUE(holdsFor([&] { return outsideCalls(trace).isEmpty() && foreignEntries(home).isEmpty(); }, kWatch))
        << outsideCalls(trace).join(QLatin1Char('\n')).toStdString() << "\n"
        << foreignEntries(home).join(QLatin1Char('\n')).toStdString();
    const qint64 pid = home.ownerPid();
    ASSERT_GT(pid, 0);
    ::kill(pid_t(pid), SIGTERM);
    ASSERT_TRUE(traced.waitForFinished(scaled(60000)));
}

}  // namespace

TEST(Privacy, AFirstStartAndAShortConversionStayOnThisMachine) {
    AppHome home;
    // One frame (the clip has eight a second): the watch needs a conversion, not a long one.
    const QString clip = home.video(QStringLiteral("short walk.mp4"), 0.125);
    const QString cache = home.path() + QStringLiteral("/cache");
    ASSERT_TRUE(QDir().mkpath(cache));
    const QString compiled = home.dataRoot() + QStringLiteral("/models/Resr.onnxc/meta.json");

    // The program itself, started as a new user does: the engine compiles the built-in models.
    const QString firstTrace = home.path() + QStringLiteral("/trace-first.txt");
    home.runUnder({QStringLiteral("strace"), QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-e"),
                   QStringLiteral("trace=connect,sendto,sendmsg"), QStringLiteral("-o"), firstTrace});
    auto first = home.start({});
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(compiled); }, kLaunch))
        << home.log().right(3000).toStdString();
    watchAndEnd(home, *first, firstTrace);

    // Then a conversion, Start pressed by the scripted user, of the clip alone
    // (the first start's demo projects put aside, as a user deletes them).
    {
        const auto db = Database::open(home.dataRoot() + QStringLiteral("/default.sqlite"));
        WriteTransaction txn(*db);
        for (const VProject& p : db->projects())
            txn.remove(p);
    }
    // The lightest built-in model converts it: the engine is the same (under
    // strace and the sanitizers the default model took minutes).
    {
        QSettings settings(home.settingsFile(), QSettings::IniFormat);
        settings.setValue(QStringLiteral("newproj_model_key"), QStringLiteral("ResrNDN"));
    }
    const QString runTrace = home.path() + QStringLiteral("/trace-run.txt");
    home.runUnder({QStringLiteral("strace"), QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-e"),
                   QStringLiteral("trace=connect,sendto,sendmsg"), QStringLiteral("-o"), runTrace});
    auto run = home.startPressingStart({clip}, cache);
    ASSERT_TRUE(waitUntil([&] { return home.logCount(QStringLiteral("All task run finish")) > 0; }, kLaunch))
        << home.stdoutText().right(3000).toStdString();
    EXPECT_TRUE(home.log().contains(QStringLiteral("/ResrNDN.onnxc"))) << "the clip was converted with the light model";
    watchAndEnd(home, *run, runTrace);

    EXPECT_EQ(outsideCalls(firstTrace) + outsideCalls(runTrace), QStringList{});
    EXPECT_EQ(foreignEntries(home), QStringList{});
    // Another user reads neither the database nor the frames.
    EXPECT_EQ(modeOf(home.dataRoot()), 0700);
    EXPECT_EQ(modeOf(home.dataRoot() + QStringLiteral("/default.sqlite")), 0600);
    const QDir projects(cache);
    const QStringList folders = projects.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(folders.size(), 1);
    EXPECT_EQ(modeOf(projects.filePath(folders.first())), 0700);
}
