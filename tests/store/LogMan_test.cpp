// The application log: line format, thresholds, file mode, folders and rotation.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <thread>

#include "TesselKit/services/Defaults.h"
#include "TesselKit/services/TesselApp.h"
#include "store/LogMan.h"
#include "support/TestSupport.h"

namespace corvane::test {
namespace {

// Returns 0 when the path can't be read, because the struct starts zeroed and the call's result is
// not looked at. A missing file therefore fails a comparison with 0600 instead of giving a random
// mode.
mode_t modeOf(const QString& path) {
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    // Drops the file type bits: a regular file's 0100600 becomes 0600.
    return st.st_mode & 0777;
}

// Deletes the label's log folder from an earlier run, so that entry and archive counts start at
// zero. Call it before making the logger. A plain file of that name is left alone, as only
// directories are removed.
QString freshLabel(const char* name) {
    const QString label = QStringLiteral("20240101-") + QString::fromLatin1(name);
    QDir(tessel::TesselApp::logsFolder() + QLatin1Char('/') + label).removeRecursively();
    return label;
}

// Captures what the process writes to standard output while `fn` runs.
template <class F>
QString captureStdout(F&& fn) {
    // Text already buffered belongs to the real output; without this flush it would end up in the
    // capture.
    std::fflush(stdout);
    // Must be a writable array, since mkstemp replaces the six X characters in place.
    char path[] = "/tmp/corvane-stdout-XXXXXX";
    const int fd = ::mkstemp(path);
    const int saved = ::dup(1);
    ::dup2(fd, 1);
    fn();
    // What `fn` printed may still sit in the stdio buffer, so it has to go out while descriptor 1
    // still points at the temporary file.
    std::fflush(stdout);
    ::dup2(saved, 1);
    ::close(saved);
    ::close(fd);
    const QString text = fileText(QString::fromLatin1(path));
    ::unlink(path);
    return text;
}

TEST(LogManTest, LinesLevelsAndThreadTags) {
    // Has to precede the constructor, which is when the logger reads this setting.
    tessel::Defaults::shared().setValue(QStringLiteral("sys_dev_tester"), false);
    LogMan log(freshLabel("lineformat"));
    EXPECT_TRUE(log.logFileURL().endsWith(QStringLiteral("/logs/20240101-lineformat/app.log")));
    const QString console = captureStdout([&] {
        log.info(QStringLiteral("hello"));
        log.debug(QStringLiteral("details"));
        log.trace(QStringLiteral("very fine"));
        // A file name's line break or escape code would forge a line of its own.
        log.warn(QStringLiteral("Open: two\nlines\r\n01-01 00:00:00 <Main> [Error] forged\x1b[2K.mp4"));
        // Joining at once makes the worker's entry the last one, which the index 3 below relies
        // on.
        std::thread([&] { log.error(QStringLiteral("from a worker")); }).join();
        log.flush();
    });
    const QString file = fileText(log.logFileURL());
    const QStringList entries = file.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // Five calls give four entries because the trace call is left out of the file. The assertion
    // stops the test here, as the checks below index into the list.
    ASSERT_EQ(entries.size(), 4) << file.toStdString();
    const QString stamp = QStringLiteral("^\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d ");
    EXPECT_TRUE(QRegularExpression(stamp + QStringLiteral("<Main> \\[Info\\] hello$")).match(entries[0]).hasMatch())
        << entries[0].toStdString();
    EXPECT_TRUE(entries[1].endsWith(QStringLiteral("<Main> [Debug] details")));
    EXPECT_TRUE(entries[2].endsWith(
        QStringLiteral("<Main> [Warn] Open: two\\nlines\\r\\n01-01 00:00:00 <Main> [Error] forged\\u001b[2K.mp4")))
        << entries[2].toStdString();
    // Counts bare line feeds, so an unescaped break would show: the warning holds two, which would
    // make six.
    EXPECT_EQ(file.count(QLatin1Char('\n')), 4) << "one line per entry";
    EXPECT_TRUE(QRegularExpression(stamp + QStringLiteral("<[0-9A-F]{2,}> \\[Error\\] from a worker$"))
                    .match(entries[3])
                    .hasMatch())
        << entries[3].toStdString();
    EXPECT_FALSE(file.contains(QStringLiteral("very fine")));
    // Console lines end in a lone line feed, while entries in the file end in \r\n.
    EXPECT_TRUE(console.contains(QStringLiteral("[Info] hello\n")));
    // With developer mode off, debug entries go to the file but not to the console.
    EXPECT_FALSE(console.contains(QStringLiteral("details")));
    EXPECT_FALSE(console.contains(QStringLiteral("very fine")));
    EXPECT_EQ(modeOf(log.logFileURL()), 0600u);
}

TEST(LogManTest, DeveloperModeIsReadWhenTheLoggerIsMade) {
    tessel::Defaults::shared().setValue(QStringLiteral("sys_dev_tester"), true);
    LogMan dev(freshLabel("devmode0001"));
    // Flipped before anything is logged, so `dev` can print its trace only if it kept the value
    // from its construction.
    tessel::Defaults::shared().setValue(QStringLiteral("sys_dev_tester"), false);
    LogMan plain(freshLabel("devmode0002"));
    const QString console = captureStdout([&] {
        dev.trace(QStringLiteral("dev trace"));
        dev.debug(QStringLiteral("dev debug"));
        plain.trace(QStringLiteral("plain trace"));
        dev.flush();
        plain.flush();
    });
    EXPECT_TRUE(console.contains(QStringLiteral("dev trace")));
    EXPECT_TRUE(console.contains(QStringLiteral("dev debug")));
    EXPECT_FALSE(console.contains(QStringLiteral("plain trace")));
    EXPECT_FALSE(fileText(dev.logFileURL()).contains(QStringLiteral("dev trace"))) << "trace never reaches the file";
    tessel::Defaults::shared().remove(QStringLiteral("sys_dev_tester"));
}

TEST(LogManTest, FoldersAndExistingFiles) {
    // The shared logger writes directly into the logs folder, without a label folder in between.
    EXPECT_EQ(QFileInfo(LogMan::shared().logFileURL()).path(), tessel::TesselApp::logsFolder());

    const QString label = freshLabel("keepsmode0");
    const QString folder = tessel::TesselApp::logsFolder() + QLatin1Char('/') + label;
    QDir().mkpath(folder);
    // The file is made by hand and set to 0644 explicitly, so the umask has no say and the mode
    // differs from the 0600 of a file the logger creates.
    QFile existing(folder + QStringLiteral("/app.log"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("old line\r\n");
    existing.close();
    ::chmod(QFile::encodeName(existing.fileName()).constData(), 0644);
    {
        LogMan log(label);
        log.info(QStringLiteral("appended"));
        log.flush();
    }
    EXPECT_EQ(modeOf(existing.fileName()), 0644u) << "an existing file keeps its mode";
    EXPECT_TRUE(fileText(existing.fileName()).startsWith(QStringLiteral("old line\r\n")));

    // A plain file stands where the label's folder would go, so the folder can't be made and the
    // constructor throws.
    const QString blocked = freshLabel("blocked000");
    QFile(tessel::TesselApp::logsFolder() + QLatin1Char('/') + blocked).open(QIODevice::WriteOnly);
    EXPECT_THROW(LogMan{blocked}, std::runtime_error);
    QFile::remove(tessel::TesselApp::logsFolder() + QLatin1Char('/') + blocked);
}

TEST(LogManTest, RotationKeepsTheNewestArchives) {
    const QString label = freshLabel("rotation00");
    LogMan log(label, LogMan::Limits{300, 3});
    captureStdout([&] {
        // Each entry takes 74 bytes: 29 for stamp, tag and level, 43 for the message, 2 for the
        // line end. Sixty make 4440 bytes, far beyond three archives and a current file of about
        // 300 bytes each.
        for (int i = 0; i < 60; ++i)
            log.info(QStringLiteral("line %1 with some padding to fill the file").arg(i, 3, 10, QLatin1Char('0')));
        log.flush();
    });
    const QDir folder(QFileInfo(log.logFileURL()).path());
    const QRegularExpression archiveName(
        QStringLiteral("^app\\.log\\.\\d{8}T\\d{6}Z_[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"));
    QStringList archives;
    // Every other file counts as an archive, so a stray file in the folder fails the size check.
    for (const QString& name : folder.entryList(QDir::Files))
        if (name != QLatin1String("app.log"))
            archives << name;
    ASSERT_EQ(archives.size(), 3) << archives.join(QLatin1Char(' ')).toStdString();
    QString all;
    for (const QString& name : archives) {
        EXPECT_TRUE(archiveName.match(name).hasMatch()) << name.toStdString();
        EXPECT_EQ(modeOf(folder.filePath(name)), 0600u);
        all += fileText(folder.filePath(name));
    }
    const QString current = fileText(log.logFileURL());
    // The slack of 100 leaves room for one 74-byte entry that crosses the limit.
    EXPECT_LE(current.toUtf8().size(), 300 + 100);
    EXPECT_TRUE((all + current).contains(QStringLiteral("line 059"))) << "the newest lines are kept";
    EXPECT_FALSE(all.contains(QStringLiteral("line 000 "))) << "the oldest archives are removed";
}

}  // namespace
}  // namespace corvane::test
