// Which project actions the menus and the batch bar offer, and what they call.
#include <QAction>
#include <QListView>

#include "ProjectsFixture.h"
#include "projects/ProjectContextMenus.h"
#include "projects/ProjectListView.h"
#include "projects/ProjectListModel.h"
#include "projects/SmallControls.h"
#include "TesselKit/services/MText.h"
#include "texts/AppText.h"

namespace corvane::test {
namespace {

using I = ProjectMenuItem;
// Separators are compared like any other entry, so two in a row in an expected list mean an empty
// group between them, not a typing slip.
const I sep = I::separator;

struct MenuCase {
    const char* name;
    // The state decides most of the list, and the test derives order_group from it, so a case
    // cannot pair a state with the wrong group.
    ProjectState state;
    // Matters while running: with 0 frames the task folder is not offered, with 3 it is. Paused
    // and extracting projects offer the folder even at 0.
    qint64 finishFrames;
    std::vector<I> expected;
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name in a failure
// instead of its raw bytes. It has to stay in the namespace of MenuCase to be found.
void PrintTo(const MenuCase& c, std::ostream* os) { *os << c.name; }

class SingleMenuTest : public ProjectsTest, public ::testing::WithParamInterface<MenuCase> {};

// Builds the project in memory without storing it, because items() works from the value alone. The
// vectors are compared element by element, so order counts as much as content.
TEST_P(SingleMenuTest, OffersTheItemsOfTheState) {
    const MenuCase& c = GetParam();
    VProject p;
    p.state = c.state;
    p.order_group = orderGroup(c.state);
    p.finish_frames = c.finishFrames;
    EXPECT_EQ(SingleProjectContextMenu::items(p), c.expected);
}

// The name of a case becomes the suffix of its test, so it must be unique and made of letters and
// digits. In the "new" case neither folder nor logs are offered, which leaves two adjacent
// separators in the list.
INSTANTIATE_TEST_SUITE_P(
    States, SingleMenuTest,
    ::testing::Values(
        MenuCase{"finished",
                 ProjectState::finish,
                 100,
                 {I::playResult, I::playSource, I::enhanceRepeat, sep, I::taskFolder, I::taskLogs, sep, I::reset,
                  I::duplicate, I::remove}},
        MenuCase{"new",
                 ProjectState::created,
                 0,
                 {I::playSource, sep, sep, I::reset, I::duplicate, I::remove, I::pause, I::moveUp}},
        MenuCase{"stopped",
                 ProjectState::stop,
                 0,
                 {I::playSource, sep, I::taskLogs, sep, I::reset, I::duplicate, I::remove, I::addToQueue}},
        MenuCase{"failed",
                 ProjectState::error,
                 0,
                 {I::playSource, sep, I::taskLogs, sep, I::reset, I::duplicate, I::remove, I::resumeToRun}},
        MenuCase{"paused",
                 ProjectState::pause,
                 0,
                 {I::playSource, sep, I::taskFolder, I::taskLogs, sep, I::reset, I::duplicate, I::remove, I::pause,
                  I::moveUp}},
        MenuCase{"runningNoFrame",
                 ProjectState::running,
                 0,
                 {I::playSource, sep, I::taskLogs, sep, I::reset, I::duplicate, I::remove, I::moveUp}},
        MenuCase{"runningWithFrames",
                 ProjectState::running,
                 3,
                 {I::playSource, sep, I::taskFolder, I::taskLogs, sep, I::reset, I::duplicate, I::remove, I::moveUp}},
        MenuCase{"extracting",
                 ProjectState::extract,
                 0,
                 {I::playSource, sep, I::taskFolder, I::taskLogs, sep, I::reset, I::duplicate, I::remove, I::moveUp}}),
    [](const auto& info) { return std::string(info.param.name); });

// Flattens a menu to its texts in display order, with "-" for a separator, so one comparison
// covers wording, order and grouping.
QStringList actionTexts(QMenu& menu) {
    QStringList out;
    for (QAction* a : menu.actions())
        out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}

// Matches on the item number kept in the action's data, so it does not depend on the translated
// text. Separators are skipped because an action without data reads as 0, which could pass for an
// item. The result is null when the item is not offered, so callers that trigger it directly must
// ask for one that is.
QAction* actionFor(QMenu& menu, I item) {
    for (QAction* a : menu.actions())
        if (!a->isSeparator() && a->data().toInt() == int(item))
            return a;
    return nullptr;
}

TEST_F(ProjectsTest, SingleMenuActsOnItsProjectAndDropsLogErrors) {
    // Declared before the menu, which is given its address, so that it is destroyed after the
    // menu.
    RecordingViewModel vm;
    const VProject p = addProject(QStringLiteral("clip"), ProjectState::stop);
    SingleProjectContextMenu menu(p, &vm);
    actionFor(menu, I::addToQueue)->trigger();
    actionFor(menu, I::reset)->trigger();
    // openProjectLog of the recording model notes the call and then throws, so this passes when
    // the menu swallows the exception, and "log:" still appears in the calls below.
    EXPECT_NO_THROW(actionFor(menu, I::taskLogs)->trigger());
    EXPECT_EQ(vm.calls, (QStringList{"queue:" + p.pid, "reset:" + p.pid, "log:" + p.pid}));
    EXPECT_EQ(actionFor(menu, I::reset)->toolTip(), AppText::textResetProjectSToInitState());
}

// Neither the menu nor the bar is given a project. Their requests therefore reach the view model
// without one and are recorded as "selection".
TEST_F(ProjectsTest, MultiMenuAndBatchBarActOnTheSelection) {
    RecordingViewModel vm;
    MultiProjectContextMenu menu(&vm);
    EXPECT_EQ(actionTexts(menu),
              (QStringList{AppText::textDelete(), AppText::textPause(), "-", AppText::textAddToQueue(),
                           AppText::textResumeToRun(), AppText::textMoveUp()}));
    actionFor(menu, I::pause)->trigger();
    actionFor(menu, I::moveUp)->trigger();
    EXPECT_EQ(vm.calls, (QStringList{"pause:selection", "moveSelectedUp:selection"}));

    // Drops the two calls made through the menu so that the last comparison sees the bar's calls
    // alone.
    vm.calls.clear();
    BatchActionsView batch(&vm);
    // The keys match no stored project. The bar needs just their number, and the change signal
    // makes it update its header to 3.
    vm.setProjectSelections({1, 2, 3});
    EXPECT_EQ(batch.headerText(), QStringLiteral("3 ") + tessel::MText::sysProjects());
    const auto buttons = batch.findChildren<ActionButtonView*>();
    // Stops the test here on a wrong count, since the lines below index into the list.
    ASSERT_EQ(buttons.size(), 4);
    EXPECT_EQ(buttons[0]->text(), tessel::MText::sysDelete());
    EXPECT_EQ(buttons[2]->icon(), QStringLiteral("figure.run"));
    // The clicks follow the order of the found buttons, so the recorded calls also prove that
    // order: index 2, checked for its icon above, is the queue button.
    for (auto* b : buttons)
        b->click();
    EXPECT_EQ(vm.calls,
              (QStringList{"delete:selection", "pause:selection", "queue:selection", "moveSelectedUp:selection"}));
}

TEST_F(ProjectsTest, RowMenuDependsOnTheSelectionCount) {
    RecordingViewModel vm;
    const VProject a = addProject(QStringLiteral("a"), ProjectState::created);
    const VProject b = addProject(QStringLiteral("b"), ProjectState::finish);
    // Fills the model's rows from the database before the list is built. Without it the list would
    // have no row for b.
    vm.reload();
    ProjectListView list(&vm, db());
    const int rowB = list.listModel()->rowOfKey(b.key);

    EXPECT_EQ(list.contextMenuForRow(rowB), nullptr);  // nothing selected: no menu

    vm.setProjectSelections({a.key});  // another row selected: the clicked row's menu
    // The caller takes ownership of the returned menu, hence the unique_ptr.
    std::unique_ptr<QMenu> single(list.contextMenuForRow(rowB));
    ASSERT_TRUE(dynamic_cast<SingleProjectContextMenu*>(single.get()));
    // b is finished, so its menu offers playResult. The recorded pid shows that the action goes to
    // the clicked row b although a is the selected one.
    actionFor(*single, I::playResult)->trigger();
    EXPECT_EQ(vm.calls, QStringList{"openOutput:" + b.pid});

    vm.setProjectSelections({a.key, b.key});
    std::unique_ptr<QMenu> multi(list.contextMenuForRow(rowB));
    EXPECT_TRUE(dynamic_cast<MultiProjectContextMenu*>(multi.get()));
}

}  // namespace
}  // namespace corvane::test
