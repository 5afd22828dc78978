// One instance per data folder: a later launch hands its files to the one that
// runs and leaves the database alone; a killed owner's lock is taken over.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QRegularExpression>
#include <QtGui/qguiapplication_platform.h>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include "AppProcess.h"
#include "support/TestSupport.h"

using namespace corvane;
using namespace corvane::test;

namespace {

const QString started = QStringLiteral(" Started");

bool holdsProjectOf(const std::vector<VProject>& projects, const QString& file) {
    for (const VProject& p : projects)
        if (QUrl(p.video_url).toLocalFile() == file)
            return true;
    return false;
}

void quit(QProcess& app) {
    ::kill(pid_t(app.processId()), SIGTERM);
    ASSERT_TRUE(app.waitForFinished(scaled(30000)));
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), 0);
}

bool openedOnce(const AppHome& home, const QString& file) {
    return home.logCount(QStringLiteral("Open from the command line: ") + file) == 1;
}

// A launch starts a whole application; on a loaded machine that takes a while.
constexpr std::chrono::seconds kLaunch{120};

// A later launch naming `file` (by its name alone, from its folder, when
// `relative`): it hands the file to the owner and ends, and the owner opens it.
::testing::AssertionResult laterLaunchHandsOver(AppHome& home, const QString& file, bool relative = false) {
    const QFileInfo info(file);
    auto later = relative ? home.start({info.fileName()}, false, info.path()) : home.start({file});
    if (!later->waitForFinished(scaled(30000)))
        return ::testing::AssertionFailure() << "the later launch did not end";
    if (later->exitCode() != 0)
        return ::testing::AssertionFailure() << "the later launch ended with " << later->exitCode();
    if (!waitUntil([&] { return openedOnce(home, file); }, kLaunch))
        return ::testing::AssertionFailure() << "the owner did not open " << file.toStdString();
    return ::testing::AssertionSuccess();
}

template <typename T>
using XReply = std::unique_ptr<T, decltype(&std::free)>;

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    XReply<xcb_intern_atom_reply_t> r(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr), &std::free);
    return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
}

QByteArray property(xcb_connection_t* c, xcb_window_t w, const char* name) {
    XReply<xcb_get_property_reply_t> r(
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, atom(c, name), XCB_GET_PROPERTY_TYPE_ANY, 0, 1024),
                               nullptr),
        &std::free);
    return r ? QByteArray(static_cast<const char*>(xcb_get_property_value(r.get())),
                          xcb_get_property_value_length(r.get()))
             : QByteArray();
}

// The startup ids on the top-level windows of process `pid`, as the window
// manager reads them (the display has none, so they are the root's children).
QList<QByteArray> startupIdsOfWindows(qint64 pid) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    EXPECT_TRUE(x11) << "the tests of this program run on an X display";
    if (!x11)
        return {};
    xcb_connection_t* c = x11->connection();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    XReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr), &std::free);
    QList<QByteArray> ids;
    if (!tree)
        return ids;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        const QByteArray owner = property(c, children[i], "_NET_WM_PID");
        if (owner.size() == 4 && *reinterpret_cast<const uint32_t*>(owner.constData()) == uint32_t(pid))
            if (const QByteArray id = property(c, children[i], "_NET_STARTUP_ID"); !id.isEmpty())
                ids << id;
    }
    return ids;
}

}  // namespace

TEST(OneInstance, ALaterLaunchHandsItsFilesToTheOneThatRuns) {
    AppHome home;
    const QString first = home.video(QStringLiteral("first clip.mp4"));
    const QString second = home.video(QStringLiteral("it's the second.mp4"));
    // Named on the owner's own command line: added once it has started.
    auto owner = home.start({first});
    ASSERT_TRUE(waitForOwner(home));
    ASSERT_TRUE(waitUntil([&] { return openedOnce(home, first); }, kLaunch));

    // A relative name, resolved in the folder the later launch started in.
    ASSERT_TRUE(laterLaunchHandsOver(home, second, true));
    EXPECT_EQ(owner->state(), QProcess::Running);
    EXPECT_EQ(home.logCount(started), 1) << "the later launch ran no start-up of its own";
    EXPECT_EQ(home.logCount(QStringLiteral("db warmup")), 1);

    // Each file becomes a project once its probe, run in the background, is done.
    EXPECT_TRUE(waitUntil(
        [&] {
            const auto projects = home.projects();
            return holdsProjectOf(projects, first) && holdsProjectOf(projects, second);
        },
        std::chrono::seconds(60)));
    quit(*owner);
}

TEST(OneInstance, AKilledOwnersLockIsTakenOver) {
    AppHome home;
    auto killed = home.start({});
    ASSERT_TRUE(waitForOwner(home));
    ASSERT_TRUE(waitUntil([&] { return home.logCount(started) == 1; }, kLaunch));
    ::kill(pid_t(killed->processId()), SIGKILL);
    ASSERT_TRUE(killed->waitForFinished(scaled(10000)));

    const QString clip = home.video(QStringLiteral("after the kill.mp4"));
    auto next = home.start({clip});
    ASSERT_TRUE(waitUntil([&] { return openedOnce(home, clip); }, kLaunch))
        << "the new launch became the owner and added its file";
    EXPECT_EQ(home.logCount(started), 2);
    EXPECT_EQ(next->state(), QProcess::Running);

    // And it answers later launches in turn.
    const QString more = home.video(QStringLiteral("one more.mp4"));
    ASSERT_TRUE(laterLaunchHandsOver(home, more));
    EXPECT_EQ(home.logCount(started), 2);
    EXPECT_TRUE(waitUntil([&] { return holdsProjectOf(home.projects(), more); }, std::chrono::seconds(60)));
    quit(*next);
}

TEST(OneInstance, AnArgumentThatNamesAFileIsOneEvenWithALeadingDash) {
    AppHome home;
    auto owner = home.start({});
    ASSERT_TRUE(waitForOwner(home));
    const QString dashed = home.video(QStringLiteral("-rf clip.mp4"));
    // What "corvane *.mp4" passes in that folder, and an option the program doesn't have.
    QProcess later;
    later.setProcessEnvironment(privateHomeEnvironment(home.path()));
    later.setWorkingDirectory(QFileInfo(dashed).path());
    later.start(QStringLiteral(CORVANE_APP_BINARY), {QFileInfo(dashed).fileName(), QStringLiteral("-q")});
    ASSERT_TRUE(later.waitForFinished(scaled(30000)));
    EXPECT_EQ(later.exitCode(), 0);
    ASSERT_TRUE(waitUntil([&] { return openedOnce(home, dashed); }, kLaunch));
    // The unusable one is named to the user on the terminal, once.
    const QStringList told = QString::fromLocal8Bit(later.readAllStandardError()).split('\n').filter("Corvane: ");
    ASSERT_EQ(told.size(), 1) << told.join('\n').toStdString();
    EXPECT_TRUE(told[0].contains(QStringLiteral("-q"))) << told[0].toStdString();
    EXPECT_TRUE(waitUntil([&] { return holdsProjectOf(home.projects(), dashed); }, std::chrono::seconds(60)));
    quit(*owner);
}

TEST(OneInstance, ConnectionsThatSendNothingAreDropped) {
    AppHome home;
    auto owner = home.start({});
    ASSERT_TRUE(waitForOwner(home));
    ASSERT_TRUE(waitUntil([&] { return home.logCount(started) == 1; }, kLaunch));
    // Another process of this user holding connections open without a word.
    std::vector<std::unique_ptr<QLocalSocket>> idle;
    for (int i = 0; i < 40; ++i) {
        auto socket = std::make_unique<QLocalSocket>();
        socket->connectToServer(home.dataRoot() + QStringLiteral("/instance.socket"));
        ASSERT_TRUE(socket->waitForConnected(10000));
        idle.push_back(std::move(socket));
    }
    EXPECT_TRUE(waitUntil(
        [&] {
            return std::all_of(idle.begin(), idle.end(),
                               [](const auto& s) { return s->state() == QLocalSocket::UnconnectedState; });
        },
        std::chrono::seconds(60)));
    // The owner still answers a launch.
    EXPECT_TRUE(laterLaunchHandsOver(home, home.video(QStringLiteral("after the idle ones.mp4"))));
    quit(*owner);
}

TEST(OneInstance, ADataFolderTooLongForASocketKeepsItInAPrivateFolder) {
    AppHome home;
    home.useDataHome(home.path() + QLatin1Char('/') + QString(100, QLatin1Char('d')));
    const QString record = home.dataRoot() + QStringLiteral("/instance.socket-folder");
    auto owner = home.start({});
    ASSERT_TRUE(waitUntil([&] { return home.logCount(started) == 1 && QFileInfo::exists(record); }, kLaunch));
    const QString folder = fileText(record).trimmed();
    // Made by the owner under a name no other user could take first, and closed to them.
    EXPECT_EQ(
        QFileInfo(folder).permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser |
                                            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner),
        QFileDevice::Permissions());
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/instance.socket")).exists());

    EXPECT_TRUE(laterLaunchHandsOver(home, home.video(QStringLiteral("through the long way.mp4"))));
    quit(*owner);
    EXPECT_FALSE(QFileInfo::exists(folder)) << "the owner removes its folder at the end";
}

// A desktop gives the focus to a program that runs already only with the token
// of the launch the user made: a later launch hands over the tokens it has, and
// the owner's window takes the one of its platform as its startup id (X11, the
// display of this test), whichever else the launch had.
TEST(OneInstance, ALaterLaunchHandsOverItsActivationTokenAndTheWindowTakesIt) {
    AppHome home;
    home.setEnv(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    home.setEnv(QStringLiteral("XDG_ACTIVATION_TOKEN"), {});
    home.setEnv(QStringLiteral("DESKTOP_STARTUP_ID"), {});
    auto owner = home.start({});
    ASSERT_TRUE(waitForOwner(home));
    ASSERT_TRUE(waitUntil([&] { return home.logCount(started) == 1; }, kLaunch));
    const QString used = QStringLiteral("Raised the window with the launch's startup id (X11)");
    const struct {
        QString xdgToken, startupId, expected;
    } launches[] = {
        {{},
         QStringLiteral("launcher-4711-box-corvane-1_TIME51234"),
         QStringLiteral("launcher-4711-box-corvane-1_TIME51234")},
        // A launch from a Wayland session has both: the X11 owner takes its own.
        {QStringLiteral("wl-token-17"), QStringLiteral("launcher-4711-box-corvane-2_TIME51300"),
         QStringLiteral("launcher-4711-box-corvane-2_TIME51300")},
        // One that is no token is not sent.
        {QStringLiteral("bad \"token\""), QStringLiteral("launcher-4711-box-corvane-3_TIME51400"),
         QStringLiteral("launcher-4711-box-corvane-3_TIME51400")},
    };
    int uses = 0;
    for (const auto& l : launches) {
        home.setEnv(QStringLiteral("XDG_ACTIVATION_TOKEN"), l.xdgToken);
        home.setEnv(QStringLiteral("DESKTOP_STARTUP_ID"), l.startupId);
        auto later = home.start({});
        ASSERT_TRUE(later->waitForFinished(scaled(30000)));
        EXPECT_EQ(later->exitCode(), 0);
        ++uses;
        ASSERT_TRUE(waitUntil([&] { return home.logCount(used) == uses; }, kLaunch))
            << l.expected.toStdString() << "\n"
            << home.log().split('\n').filter("launch").join('\n').toStdString();
        EXPECT_TRUE(waitUntil([&] { return startupIdsOfWindows(home.ownerPid()).contains(l.expected.toLatin1()); }))
            << l.expected.toStdString();
    }
    // A Wayland token alone is of no use to an X11 window: it is raised without one.
    const QString handedOver = QStringLiteral("A later launch handed over 0 file(s)");
    const int handOvers = home.logCount(handedOver);
    home.setEnv(QStringLiteral("XDG_ACTIVATION_TOKEN"), QStringLiteral("wl-token-18"));
    home.setEnv(QStringLiteral("DESKTOP_STARTUP_ID"), {});
    auto waylandOnly = home.start({});
    ASSERT_TRUE(waylandOnly->waitForFinished(scaled(30000)));
    ASSERT_TRUE(waitUntil([&] { return home.logCount(handedOver) == handOvers + 1; }, kLaunch));
    EXPECT_EQ(home.logCount(QStringLiteral(" and an activation token")), uses);
    EXPECT_EQ(home.logCount(used), uses);
    EXPECT_FALSE(startupIdsOfWindows(home.ownerPid()).contains("wl-token-18"));
    // Another program of this user sending a "token" of its own choosing: not used.
    QLocalSocket raw;
    raw.connectToServer(home.dataRoot() + QStringLiteral("/instance.socket"));
    ASSERT_TRUE(raw.waitForConnected(10000));
    raw.write(R"({"files":[],"desktop-startup-id":"x\ny"})"
              "\n");
    ASSERT_TRUE(raw.waitForReadyRead(scaled(30000)));
    EXPECT_TRUE(waitUntil([&] { return home.logCount(QStringLiteral("an activation token that is none")) == 1; }));
    EXPECT_EQ(home.logCount(used), uses);
    quit(*owner);
}

// A flood of hand-overs of files that can't be added: those refused while
// their alert is open join it, the alert stays within the window, and Ctrl+Q
// typed into it ends the program.
TEST(OneInstance, AFloodOfRefusedHandOversJoinsOneAlertAndCtrlQStillQuits) {
    AppHome home;
    const QString cache = home.path() + QStringLiteral("/cache");
    ASSERT_TRUE(QDir().mkpath(cache));
    const QString marker = home.path() + QStringLiteral("/press ctrl-q");
    home.setEnv(QStringLiteral("CORVANE_DRIVER_QUIT_WHEN"), marker);
    auto owner = home.startPressingStart({}, cache);
    ASSERT_TRUE(waitForOwner(home));
    constexpr int handOvers = 40, perHandOver = 500;
    auto missing = [&](int handOver) {
        QStringList files;
        for (int i = 0; i < perHandOver; ++i)
            files << home.path() +
                         QStringLiteral("/gone/%1 %2-%3.mp4").arg(QString(120, QLatin1Char('x'))).arg(handOver).arg(i);
        return files;
    };
    // Later launches of the program, then the rest straight into its socket.
    for (int n = 0; n < 3; ++n) {
        auto later = home.start(missing(n));
        ASSERT_TRUE(later->waitForFinished(scaled(60000)));
        EXPECT_EQ(later->exitCode(), 0);
    }
    for (int n = 3; n < handOvers; ++n) {
        QLocalSocket socket;
        socket.connectToServer(home.dataRoot() + QStringLiteral("/instance.socket"));
        ASSERT_TRUE(socket.waitForConnected(scaled(10000)));
        QJsonObject message;
        message.insert(QStringLiteral("files"), QJsonArray::fromStringList(missing(n)));
        socket.write(QJsonDocument(message).toJson(QJsonDocument::Compact) + '\n');
        ASSERT_TRUE(socket.waitForBytesWritten(scaled(10000)));
        ASSERT_TRUE(socket.waitForReadyRead(scaled(10000)));
        EXPECT_EQ(socket.readAll(), "ok\n");
    }
    // Each hand-over is answered once read and added at once, before the
    // program turns to anything else: all are in by now.
    {
        QFile f(marker);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(owner->waitForFinished(scaled(30000))) << "Ctrl+Q did not end the program";
    EXPECT_EQ(owner->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(owner->exitCode(), 0);
    const QString out = home.stdoutText();
    static const QRegularExpression report(QStringLiteral("driver: alerts open (\\d+), widest (\\d+), window (\\d+)"));
    const auto m = report.match(out);
    ASSERT_TRUE(m.hasMatch()) << out.right(2000).toStdString();
    EXPECT_EQ(m.captured(1).toInt(), 1) << "the refusals stacked alerts";
    EXPECT_LE(m.captured(2).toInt(), m.captured(3).toInt()) << "the alert is wider than the window";
    EXPECT_TRUE(out.contains(QStringLiteral("driver: alert text: %1 ").arg(handOvers * perHandOver)))
        << out.right(2000).toStdString();
}
