// The editor window: key map, close request, inspector and the opened media.
#include <QFile>
#include <QKeyEvent>
#include <QPointer>

#include "QuickCutTestSupport.h"
#include "player/MPVController.h"
#include "player/MPreference.h"
#include "quickcut/views/QuickCutPage.h"
#include "quickcut/QuickCutWin.h"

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
    void TearDown() override {
        delete win.data();
    }
    bool press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QKeyEvent e(QEvent::KeyPress, key, mods);
        return win->handleKeyDown(e);
    }
    QString chunkPath() const { return *QuickCutViewModel::workFolder(*m->mediaURL()) + "/chunks.txt"; }
    QString chunkFile() const {
        QFile f(chunkPath());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    QPointer<QuickCutWin> win;
    QuickCutViewModel* m = nullptr;
    FakePlayer* fake = nullptr;
};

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
    QFile::remove(chunkPath());
    m->setWinCloseMark(m->winCloseMark());
    EXPECT_TRUE(waitUntil([&] { return win.isNull(); }, std::chrono::seconds(5)));
    EXPECT_EQ(chunkFile(), "12.5=1&60.0=1");
}

}  // namespace
}  // namespace corvane::test
