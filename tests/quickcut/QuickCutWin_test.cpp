// The editor window: key map, close request, inspector and the opened media.
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include "../player/PlayerTestSupport.h"
#include "QuickCutTestSupport.h"
#include "support/LocalHttpServer.h"
#include "texts/AppText.h"
#include "player/MPVController.h"
#include "player/MPreference.h"
#include "quickcut/views/QuickCutPage.h"
#include "quickcut/QuickCutWin.h"
#include "app/GlobalViewModel.h"

namespace corvane::test {
namespace {

class QuickCutWindow : public QuickCutTest {
protected:
    void SetUp() override {
        QuickCutTest::SetUp();
        MPreference::registerDefaults();
        MPVController::setEngineOptions({{"ao", "null"}});
        win = new QuickCutWin(model.release());
        m = win->quickCutViewModel();
        auto p = std::make_unique<FakePlayer>();
        fake = p.get();
        m->setPlayerControl(std::move(p));
        m->setMediaURL(QUrl::fromLocalFile(QStringLiteral("/Movies/keys.mp4")));
        m->setMediaDuration(60);
        m->lastPoint()->cutOnSecond = 60;
    }
    void TearDown() override { delete win.data(); }
    bool press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QKeyEvent e(QEvent::KeyPress, key, mods);
        return win->handleKeyDown(e);
    }
    QString chunkPath() const { return *QuickCutViewModel::workFolder(*m->mediaURL()) + "/chunks.txt"; }
    QString chunkFile() const { return fileText(chunkPath()); }

    // The window shown and active, the application's key monitor in place:
    // keys then travel as the user's do.
    bool showActive() {
        EXPECT_TRUE(db_.isValid());
        useApplicationModel(db_);
        win->show();
        win->activateWindow();
        return waitUntil([&] { return QApplication::activeWindow() == win; }, std::chrono::seconds(5));
    }
    QWidget* keyTarget() const { return QApplication::focusWidget() ? QApplication::focusWidget() : win.data(); }

    QTemporaryDir db_;
    QPointer<QuickCutWin> win;
    QuickCutViewModel* m = nullptr;
    FakePlayer* fake = nullptr;
};

TEST_F(QuickCutWindow, aHeldKeyActsOncePerRepeatAndNeverTwiceInOnePlace) {
    ASSERT_TRUE(showActive());
    // Held while playing: each repeat cuts at the time it comes.
    for (int i = 0; i < 5; ++i) {
        fake->current = 10 + i;
        QTest::simulateEvent(keyTarget(), true, Qt::Key_C, Qt::NoModifier, QStringLiteral("c"), i > 0);
    }
    EXPECT_EQ(m->cutPoints().size(), 5);
    const int steps = m->cutPointsIdx();
    // Held while paused: the point stands already.
    for (int i = 0; i < 4; ++i)
        QTest::simulateEvent(keyTarget(), true, Qt::Key_C, Qt::NoModifier, QStringLiteral("c"), true);
    EXPECT_EQ(m->cutPoints().size(), 5);
    EXPECT_EQ(m->cutPointsIdx(), steps);
    QTest::simulateEvent(keyTarget(), false, Qt::Key_C, Qt::NoModifier, QStringLiteral("c"), false);
    // Space held for a press and three repeats toggles the player four times.
    for (int i = 0; i < 4; ++i)
        QTest::simulateEvent(keyTarget(), true, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), i > 0);
    EXPECT_EQ(fake->toggles, 4);
}

// The zoom keys are the top row's first three wherever the layout puts digits.
TEST_F(QuickCutWindow, zoomKeysGoByPositionAndLettersByLetter) {
    ASSERT_TRUE(showActive());
    struct Case {
        Qt::Key key;
        quint32 scanCode;
        const char* text;
        double zoom;
    };
    const Case cases[] = {
        {Qt::Key_Eacute, 11, "\u00e9", 4},  // AZERTY's 2
        {Qt::Key_QuoteDbl, 12, "\"", 8},    // AZERTY's 3
        {Qt::Key_Ampersand, 10, "&", 1},    // AZERTY's 1
        {Qt::Key_3, 12, "3", 8},            // QWERTY
        {Qt::Key_2, 0, "2", 4},             // no position known
        {Qt::Key_2, 24, "2", 4},            // a layout with 2 elsewhere: not a zoom key
    };
    for (const Case& c : cases) {
        m->setWaveformZoomLevel(c.zoom == 4 && c.scanCode == 24 ? 4 : 99);
        QKeyEvent e(QEvent::KeyPress, c.key, Qt::NoModifier, c.scanCode, 0, 0, QString::fromUtf8(c.text));
        QApplication::sendEvent(keyTarget(), &e);
        EXPECT_EQ(m->waveformZoomLevel(), c.zoom) << c.text << " " << c.scanCode;
    }
    // On AZERTY the key C stands where it does on QWERTY, Q where A does: letters count.
    fake->current = 7;
    QKeyEvent c(QEvent::KeyPress, Qt::Key_C, Qt::NoModifier, 54, 0x63, 0, QStringLiteral("c"));
    QApplication::sendEvent(keyTarget(), &c);
    EXPECT_EQ(m->cutPoints().size(), 1);
}

TEST_F(QuickCutWindow, keysInAnOpenMenuOrDialogAreTheirsAlone) {
    ASSERT_TRUE(showActive());
    QMenu menu(win);
    menu.addAction(QStringLiteral("Export"));
    menu.popup(win->mapToGlobal(QPoint(40, 40)));
    ASSERT_TRUE(waitUntil([&] { return QApplication::activePopupWidget() == &menu; }));
    const bool paused = fake->paused;
    QTest::keyClick(&menu, Qt::Key_C);
    QTest::keyClick(&menu, Qt::Key_Space);
    menu.close();
    EXPECT_TRUE(m->cutPoints().isEmpty());
    EXPECT_EQ(fake->paused, paused);

    QDialog dialog(win);
    dialog.setModal(true);
    dialog.show();
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeModalWidget() == &dialog; }));
    QTest::keyClick(&dialog, Qt::Key_C);
    dialog.close();
    EXPECT_TRUE(m->cutPoints().isEmpty());

    // Back in the window the keys work again.
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == win; }));
    QTest::keyClick(keyTarget(), Qt::Key_C);
    EXPECT_EQ(m->cutPoints().size(), 1);
}

TEST_F(QuickCutWindow, keyMapEditsAndUndoes) {
    fake->current = 10;
    EXPECT_TRUE(press(Qt::Key_C));
    fake->current = 30;
    EXPECT_TRUE(press(Qt::Key_C));
    EXPECT_EQ(chunkFile(), "10.0=1&30.0=1&60.0=1");

    fake->current = 20;
    EXPECT_TRUE(press(Qt::Key_S));
    EXPECT_TRUE(m->chunks()[1]->isSelected());
    EXPECT_TRUE(press(Qt::Key_Return, Qt::ControlModifier));
    EXPECT_TRUE(m->chunks()[1]->isProcess());
    EXPECT_TRUE(press(Qt::Key_Return));
    EXPECT_EQ(chunkFile(), "10.0=1&30.0=0&60.0=1");

    EXPECT_FALSE(press(Qt::Key_Z));
    EXPECT_FALSE(press(Qt::Key_Z, Qt::ShiftModifier));
    EXPECT_TRUE(press(Qt::Key_Z, Qt::ControlModifier));
    EXPECT_EQ(m->cutPoints().size(), 1);
    EXPECT_TRUE(press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier));
    EXPECT_EQ(m->cutPoints().size(), 2);

    EXPECT_TRUE(press(Qt::Key_E));
    EXPECT_TRUE(m->chunks().isEmpty());
    EXPECT_FALSE(press(Qt::Key_Period));
    EXPECT_TRUE(press(Qt::Key_Greater, Qt::ShiftModifier));
    EXPECT_EQ(m->currentSpeed(), 2);
    EXPECT_FALSE(press(Qt::Key_F));
}

TEST_F(QuickCutWindow, typingInTheTimeFieldReachesOnlyTheField) {
    m->setIsTextFieldFocused(true);
    for (int key : {int(Qt::Key_Space), int(Qt::Key_Left), int(Qt::Key_C), int(Qt::Key_Delete)})
        EXPECT_FALSE(press(key));
    EXPECT_TRUE(m->cutPoints().isEmpty());
    EXPECT_TRUE(fake->seeks.isEmpty());
}

TEST_F(QuickCutWindow, escapeClosesTheHelpFirst) {
    m->addCutPoint(10);
    m->toggleChunkSelection(0);
    EXPECT_TRUE(press(Qt::Key_H));
    EXPECT_TRUE(press(Qt::Key_Escape));
    EXPECT_FALSE(m->isShowPopKBHelp());
    EXPECT_TRUE(m->chunks()[0]->isSelected());
    EXPECT_TRUE(press(Qt::Key_Escape));
    EXPECT_FALSE(m->chunks()[0]->isSelected());
}

TEST_F(QuickCutWindow, inspectorFollowsTheChunks) {
    EXPECT_FALSE(win->inspector()->showsChunks());
    m->addCutPoint(10);
    EXPECT_TRUE(win->inspector()->showsChunks());
    m->clearCutPoints();
    EXPECT_FALSE(win->inspector()->showsChunks());
}

TEST_F(QuickCutWindow, theCloseMarkClosesAndSavesTheChunkFile) {
    win->show();
    m->addCutPoint(12.5);
    // The model goes with its window: the file's path is taken before.
    const QString path = chunkPath();
    QFile::remove(path);
    m->setWinCloseMark(m->winCloseMark());
    EXPECT_TRUE(waitUntil([&] { return win.isNull(); }));
    EXPECT_EQ(fileText(path), "12.5=1&60.0=1");
}

// Opened as a user does (the O key, the open panel's answer) with the window's
// real player: a playlist saved as "trailer.mp4" reaches no player and sends
// nothing; a real video then plays.
TEST_F(QuickCutTest, theWindowsPlayerOpensOnlyWhatTheProbeAccepted) {
    MPreference::registerDefaults();
    MPVController::setEngineOptions({{"ao", "null"}});
    QTemporaryDir db;
    useApplicationModel(db);
    LocalHttpServer server;
    QTemporaryDir media;
    const QString trailer = media.filePath("trailer.mp4"), clip = media.filePath("clip.mp4");
    {
        QFile f(trailer);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#EXTM3U\n" + server.url("/x").toString().toUtf8() + "\n");
    }
    makeVideo(clip, {160, 120, "25", 2.0, true, "mp4"});
    QPointer<QuickCutWin> win = new QuickCutWin(model.release());
    QuickCutViewModel* m = win->quickCutViewModel();
    QString picked = trailer;
    m->setMediaPicker([&] { return QList<QUrl>{QUrl::fromLocalFile(picked)}; });
    win->show();
    // The O key in the active window, as the user presses it.
    const auto pressOpen = [&] {
        win->activateWindow();
        EXPECT_TRUE(waitUntil([&] { return QApplication::activeWindow() == win; }, std::chrono::seconds(5)));
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : win.data(), Qt::Key_O);
    };

    SelfTrace trace(media.filePath("trace.txt"));
    ASSERT_TRUE(trace.attached());
    pressOpen();
    const QString refused = AppText::textNotAMediaFile().arg(trailer);
    ASSERT_TRUE(waitUntil([&] {
        QCoreApplication::sendPostedEvents();
        return alerts.texts().join('\n').contains(refused);
    })) << alerts.texts().join('\n').toStdString();
    PlayerCore* core = m->playerViewModel()->player();
    EXPECT_FALSE(core->info().currentURL);
    // The player reads the containers the tools accept, from local files only.
    EXPECT_EQ(propertyText(core, "demuxer-lavf-o"),
              "protocol_whitelist=file,format_whitelist=" + MediaJob::acceptedFormats());
    EXPECT_FALSE(m->playableURL());
    QStringList opened = trace.linesNaming(media.path());
    opened.removeIf([&](const QString& line) { return line.contains('"' + trailer + '"'); });
    EXPECT_EQ(opened, QStringList{});
    EXPECT_EQ(server.requests().size(), 0);

    picked = clip;
    pressOpen();
    ASSERT_TRUE(waitUntil([&] { return core->mpv()->fileLoaded(); }, std::chrono::seconds(60)));
    EXPECT_EQ(core->info().currentURL, QUrl::fromLocalFile(clip));

    // Refused after it, the playlist leaves nothing of the video in the player.
    picked = trailer;
    alerts.shown.clear();
    pressOpen();
    EXPECT_TRUE(waitUntil([&] {
        QCoreApplication::sendPostedEvents();
        return alerts.texts().join('\n').contains(refused);
    }));
    EXPECT_TRUE(waitUntil([&] { return !core->mpv()->fileLoaded(); }));
    EXPECT_FALSE(m->playableURL());
    EXPECT_EQ(server.requests().size(), 0);
    delete win.data();
}

}  // namespace
}  // namespace corvane::test
