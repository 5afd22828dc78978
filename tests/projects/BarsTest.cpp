// The bottom bar's tips and queue count, the first-run guide above the list
// and the scroll to a new project.
#include <QLabel>
#include <QListView>
#include <QScrollBar>
#include <QTest>

#include "ProjectsFixture.h"
#include "TesselKit/services/KitKeys.h"
#include "TesselKit/services/MText.h"
#include "projects/BottomStatusBar.h"
#include "projects/ProjectListModel.h"
#include "projects/ProjectListView.h"
#include "support/TestSupport.h"

namespace corvane::test {
namespace {

// Drives the bottom bar and the project list through a recording view model: a test changes a
// setting or emits one of the view model's signals, then reads back what the widgets show. The
// settings are static and shared between tests, so each test puts those it depends on into a known
// state before it builds a widget.
TEST_F(ProjectsTest, TipsGoAwayForGoodAndTheQueueCountFollowsTheModel) {
    AppSettings::tipsCommandA().reset();
    AppSettings::tipsContextMenu().reset();
    RecordingViewModel vm;
    vm.runnable = 3;
    BottomStatusBar bar(&vm);
    bar.show();
    EXPECT_EQ(bar.queueText(), tessel::MText::sysQueue() + QStringLiteral(": 3"));
    EXPECT_TRUE(bar.commandATip()->isVisible());
    QTest::mouseClick(bar.commandATip(), Qt::LeftButton);
    EXPECT_FALSE(AppSettings::tipsCommandA().get());
    EXPECT_FALSE(bar.commandATip()->isVisible());
    EXPECT_TRUE(bar.contextMenuTip()->isVisible());

    // The field is set before the signal goes out, because a bar that rereads the view model on
    // the signal must find the new count there.
    vm.runnable = 4;
    emit vm.currentRunableProjectsCountChanged(4);
    EXPECT_EQ(bar.queueText(), tessel::MText::sysQueue() + QStringLiteral(": 4"));

    // The border colour is a static function of the shared scheme setting, so switching that
    // setting is enough and no new bar is needed.
    tessel::KitKeys::colorSchemeLight().set(true);
    EXPECT_EQ(BottomStatusBar::borderColor(), QColor::fromRgbF(0xaa / 255.0, 0xaa / 255.0, 0xaa / 255.0, 0.2));
    tessel::KitKeys::colorSchemeLight().set(false);
    EXPECT_EQ(BottomStatusBar::borderColor(), QColor::fromRgbF(0, 0, 0, 0.2));
    AppSettings::tipsCommandA().reset();
}

TEST_F(ProjectsTest, GuideShowsWhileDueAndANewProjectIsScrolledToTheTop) {
    // The factory is static too: it is set before the list is built and emptied at the end, so
    // later tests don't get this label.
    ProjectListView::setFirstGuideFactory([](QWidget* parent) { return new QLabel(QStringLiteral("guide"), parent); });
    AppSettings::firstGuide().set(true);
    RecordingViewModel vm;
    std::vector<VProject> added;
    for (int i = 0; i < 40; ++i)
        added.push_back(addProject(QStringLiteral("clip%1").arg(i), ProjectState::created));
    vm.reload();
    ProjectListView list(&vm, db());
    list.resize(500, 400);
    list.show();
    ASSERT_TRUE(list.firstGuide());
    EXPECT_TRUE(list.firstGuide()->isVisible());
    AppSettings::firstGuide().set(false);  // closed: the rows move up at once
    EXPECT_FALSE(list.firstGuide()->isVisible());

    const VProject& oldest = added[20];  // a row far down the list, not among the last
    emit vm.scrollToProjectRequested(oldest.key);
    const QModelIndex i = list.listModel()->indexOfKey(oldest.key);
    // Scrolling may need several turns of the event loop, hence the wait. The row can reach top 0
    // in the viewport because enough rows follow it to fill the view.
    EXPECT_TRUE(waitUntil([&] { return list.listView()->visualRect(i).top() == 0; }));
    const int value = list.listView()->verticalScrollBar()->value();
    emit vm.scrollToProjectRequested(0);  // no such project: the position stays
    EXPECT_EQ(list.listView()->verticalScrollBar()->value(), value);
    ProjectListView::setFirstGuideFactory({});
}

}  // namespace
}  // namespace corvane::test
