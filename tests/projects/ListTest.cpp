// The project list: rows keyed by object key, progress writes that touch one
// row only, the selection across reloads, and the row's status line.
#include <QDir>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QPainter>
#include <QSignalSpy>

#include "ProjectsFixture.h"
#include "projects/ProjectListModel.h"
#include "projects/ProjectListView.h"
#include "projects/ProjectRow.h"
#include "projects/ProjectStyle.h"
#include "support/ScreenChecks.h"
#include "texts/AppText.h"
#include "models/ProjectRowAIModel.h"
#include <QTest>

namespace corvane::test {
namespace {

namespace ps = projectstyle;
using Seg = ProjectRow::Segment;

// Follows a project from its stored record to the painted row. The model finds rows by object key
// and takes changed fields and removals straight from database writes, while new projects wait for
// the view model's reload. Two static functions of ProjectRow turn a project into rectangles and
// status segments, and the tests use the same rectangles to aim clicks and to find pixels.
// Progress writes start from a freshly read copy, since the VProject a test holds isn't updated by
// later writes.
void writeProgress(const VProject& p, qint64 frames) {
    WriteTransaction txn;
    VProject live = stored(p);
    live.finish_frames = frames;
    txn.update(live);
}

TEST_F(ProjectsTest, AProgressWriteRedrawsItsRowOnly) {
    RecordingViewModel vm;
    addProject(QStringLiteral("a"), ProjectState::created);
    const VProject running =
        addProject(QStringLiteral("b"), ProjectState::running, [](VProject& v) { v.real_frames = 200; });
    addProject(QStringLiteral("c"), ProjectState::stop);
    vm.reload();
    ProjectListModel model(&vm, db());
    // Both spies are attached once the model is filled, so they count what the write causes and
    // not the first load.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);

    // A reset would show the new number as well, but it makes attached views drop their selection,
    // so exactly one dataChanged and no reset are required.
    writeProgress(running, 50);
    ASSERT_EQ(changes.count(), 1);
    // The row is asked for by key, so the test doesn't depend on how the list sorts the three
    // projects.
    const int row = model.rowOfKey(running.key);
    EXPECT_EQ(changes.at(0).at(0).toModelIndex().row(), row);
    EXPECT_EQ(model.projectAt(row).finish_frames, 50);
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(model.rowCount(), 3);
}

TEST_F(ProjectsTest, TheDownloadHintLeavesTheRowOnceTheModelIsUsable) {
    RecordingViewModel vm;
    const VProject p = addProject(QStringLiteral("a"), ProjectState::created, [](VProject& v) {
        v.aiModel = modelFor(QStringLiteral("u2net"), ModelState::downloading);
    });
    vm.reload();
    ProjectListModel model(&vm, db());
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    // A copy of the model's record; the helper below changes this copy and writes it back.
    RModel u2net = *db().modelByKey(QStringLiteral("u2net"));
    // Writes the AI model and not the project, so the list has to work out which row shows this
    // model and whether the change alters that row.
    auto write = [&](ModelState state, float progress) {
        WriteTransaction txn;
        u2net.state = state;
        u2net.progress = progress;
        txn.update(u2net);
    };
    write(ModelState::downloading, 0.5f);  // progress alone: the row looks the same
    EXPECT_EQ(changes.count(), 0);
    // Now the model becomes usable, so the hint has to go, and the row must be redrawn although
    // its project wasn't written.
    write(ModelState::downloaded, 1.0f);
    ASSERT_EQ(changes.count(), 1);
    // The project held for the row must carry the new model state as well, or the redraw would
    // paint the old hint again.
    EXPECT_TRUE(model.projectAt(model.rowOfKey(p.key)).aiModel->isAvailable());
    // Called without a state, modelFor gives a usable model. This puts the record back for other
    // tests, which use the same key.
    modelFor(QStringLiteral("u2net"));
}

TEST_F(ProjectsTest, NewProjectsWaitForTheReloadAndRemovedOnesLeave) {
    RecordingViewModel vm;
    const VProject a = addProject(QStringLiteral("a"), ProjectState::created);
    vm.reload();
    ProjectListModel model(&vm, db());
    const VProject b = addProject(QStringLiteral("b"), ProjectState::created);
    EXPECT_EQ(model.rowCount(), 1);  // the list follows tableData, as the model reloads it
    vm.reload();
    EXPECT_EQ(model.rowCount(), 2);
    {
        // The inner block ends the transaction, so the removal is done before the count is read.
        // No reload follows: the row of a removed project has to leave at once, or the list would
        // go on showing an object that is gone.
        WriteTransaction txn;
        txn.remove(stored(a));
    }
    EXPECT_EQ(model.rowCount(), 1);
    // Whatever row b had before, its key must now lead to row 0, so the lookup by key has to be
    // brought up to date along with the rows.
    EXPECT_EQ(model.rowOfKey(b.key), 0);
}

TEST_F(ProjectsTest, SelectionIsBoundBothWaysAndSurvivesAReload) {
    RecordingViewModel vm;
    const VProject a = addProject(QStringLiteral("a"), ProjectState::created);
    const VProject b = addProject(QStringLiteral("b"), ProjectState::created);
    const VProject c = addProject(QStringLiteral("c"), ProjectState::created);
    vm.reload();
    ProjectListView list(&vm, db());
    auto* sel = list.listView()->selectionModel();
    ProjectListModel* model = list.listModel();

    // Selecting in the view must reach the view model as object keys. Row numbers would lose their
    // meaning as soon as the list is sorted anew.
    sel->select(model->indexOfKey(a.key), QItemSelectionModel::Select);
    sel->select(model->indexOfKey(c.key), QItemSelectionModel::Select);
    EXPECT_EQ(vm.selection, (QSet<qint64>{a.key, c.key}));

    // An action reloads the list and puts the selection back, rows in a new order.
    {
        WriteTransaction txn;
        VProject live = stored(b);
        // The order number of 99 brings b to the top, as the last check confirms, so row numbers
        // remembered from before the reload could point at other projects.
        ProjectDBHelper::setOrderNum(txn, live, 99);
    }
    // Copied before the reload, because a reset of the list can clear the selection and take the
    // view model's set with it.
    const QSet<qint64> before = vm.selection;
    vm.reload();
    vm.setProjectSelections(before);
    // Turns the selected rows back into keys and compares them as a set, since selectedIndexes
    // promises no order.
    QSet<qint64> shown;
    for (const QModelIndex& i : sel->selectedIndexes())
        shown.insert(model->projectAt(i.row()).key);
    EXPECT_EQ(shown, before);
    EXPECT_EQ(model->rowOfKey(b.key), 0);
}

// One case of the status table: a name for the test, the four project fields it sets and the
// segments expected, in order.
struct StatusCase {
    const char* name;
    ProjectState state;
    // Finished and real frames, which give the percentage. A real count of 0 means there is
    // nothing to count yet.
    qint64 finish, real;
    QString estimate;
    std::vector<Seg> expected;
};
// GoogleTest finds this overload through the argument's namespace. Without it a failing case would
// be printed as the raw bytes of the struct.
void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.name; }

// The second base supplies GetParam and lets TEST_P run once for each case.
class StatusLineTest : public ProjectsTest, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(StatusLineTest, FollowsTheStage) {
    const StatusCase& c = GetParam();
    // The project is built in memory and has no AI model set. An unset model doesn't count as a
    // missing one, so the created case still reads as queued.
    VProject p;
    p.state = c.state;
    p.finish_frames = c.finish;
    p.real_frames = c.real;
    p.estimate_time = c.estimate;
    EXPECT_EQ(ProjectRow::statusSegments(p), c.expected);
}

// The percentage is finished over real frames, with a decimal where one is needed: 50 of 200 gives
// 25%, 1 of 3 gives 33.3%. With 0 real frames it is left out, so nothing is divided by zero. The
// estimate shows while running, but a stopped project drops it even when one is stored. Pausing
// keeps the percentage and reads as queued. Extracting and merging have no rate in these cases,
// and a blank segment holds its place.
INSTANTIATE_TEST_SUITE_P(
    States, StatusLineTest,
    ::testing::Values(
        StatusCase{"created", ProjectState::created, 0, 0, {}, {{AppText::textQueued(), ps::codecGreen()}}},
        StatusCase{"runningNothingToCount",
                   ProjectState::running,
                   0,
                   0,
                   QStringLiteral("5m"),
                   {{QStringLiteral("\u23F3 5m"), ps::purple()}}},
        StatusCase{"running",
                   ProjectState::running,
                   50,
                   200,
                   QStringLiteral("2m 3s"),
                   {{QStringLiteral("25%"), ps::blue(), 40}, {QStringLiteral("\u23F3 2m 3s"), ps::purple()}}},
        StatusCase{"paused",
                   ProjectState::pause,
                   45,
                   100,
                   {},
                   {{QStringLiteral("45%"), ps::blue(), 40}, {AppText::textQueued(), ps::codecGreen()}}},
        StatusCase{"stopped",
                   ProjectState::stop,
                   1,
                   3,
                   QStringLiteral("ignored"),
                   {{QStringLiteral("33.3%"), ps::blue(), 40}, {AppText::textNotQueue(), ps::codecGreen()}}},
        StatusCase{"finished", ProjectState::finish, 200, 200, {}, {{QStringLiteral("100%"), ps::gray(), 40}}},
        StatusCase{"extractingWithoutRate",
                   ProjectState::extract,
                   0,
                   0,
                   {},
                   {{AppText::textExtracting(), ps::green()}, {QStringLiteral(" "), ps::blue()}}},
        StatusCase{"merging",
                   ProjectState::combine,
                   0,
                   0,
                   {},
                   {{AppText::textMerging(), ps::purple()}, {QStringLiteral(" "), ps::blue()}}}),
    [](const auto& info) { return std::string(info.param.name); });

// A demo whose model this build can't have says so, offers no download and
// doesn't read as queued; one whose model can be downloaded waits for it.
TEST_F(ProjectsTest, ProjectOfAModelMissingFromThisBuildIsNeitherQueuedNorOffersADownload) {
    struct Case {
        const char* key;
        bool available;
    };
    for (const Case c : {Case{"pen1", false}, Case{"colorizerA", false}, Case{"u2net", true}}) {
        SCOPED_TRACE(c.key);
        VProject p;
        p.state = ProjectState::created;
        // All three models are stored as not downloaded, so any difference between the cases comes
        // from the key.
        p.aiModel = modelFor(QString::fromLatin1(c.key), ModelState::notDownload);
        const ProjectRow::Layout l =
            ProjectRow::layout(QRectF(0, 0, 700, ProjectRow::rowHeight), p, ps::systemFont(10));
        // The hint has its place in both kinds of case; whether there is a button beside it
        // depends on the model being available in this build.
        EXPECT_FALSE(l.hint.isNull());
        EXPECT_EQ(!l.downloadButton.isNull(), c.available);
        const auto segments = ProjectRow::statusSegments(p);
        // Looks through all segments, so the checks hold wherever in the status line the text
        // stands.
        auto shows = [&](const QString& text) {
            return std::any_of(segments.begin(), segments.end(),
                               [&](const ProjectRow::Segment& s) { return s.text == text; });
        };
        // Never "Queued" while its model is missing; one that can be downloaded waits for it.
        EXPECT_FALSE(shows(AppText::textQueued()));
        EXPECT_EQ(shows(AppText::textWaitingForModel()), c.available);
        // The hint exists twice, in the row's layout and as a badge widget. Taking the expected
        // text from the shared function and checking the button in both keeps the two alike.
        const QString hint = ProjectRowAIModel::hintTextFor(*p.aiModel);
        EXPECT_EQ(hint.contains(AppText::get(QStringLiteral("textModelNotAvailableInBuild"))), !c.available);
        ProjectRowAIModel badge(*p.aiModel);
        EXPECT_EQ(badge.hintLabel()->text(), hint);
        // isHidden tells whether the button itself was hidden. isVisible would be false in every
        // case, because the badge is not shown here.
        EXPECT_EQ(!badge.downloadButton()->isHidden(), c.available);
    }
    modelFor(QStringLiteral("u2net"));
}

TEST_F(ProjectsTest, RowLayoutPlacesBadgeHintAndPlayButton) {
    VProject p;
    p.state = ProjectState::finish;
    p.ui_quality = ImageQuality::ultra;
    p.aiModel = modelFor(QStringLiteral("u2net"), ModelState::notDownload);
    const ProjectRow::Layout l = ProjectRow::layout(QRectF(0, 0, 600, ProjectRow::rowHeight), p, ps::systemFont(10));
    EXPECT_EQ(l.cover.size(), QSizeF(96, 54));
    EXPECT_FALSE(l.badge.isNull());  // ultra: "HQ" before the name
    EXPECT_GT(l.name.left(), l.badge.right());
    EXPECT_EQ(l.rightControl.size(), QSizeF(18, 18));  // the play button
    EXPECT_FALSE(l.downloadButton.isNull());           // the model is not usable: the hint and its button
    // Changes three inputs at once, each with its own check: a usable model removes the download
    // button, a quality of max removes the badge, and a stopped project gets a control of 16
    // pixels instead of the play button's 18.
    p.aiModel = modelFor(QStringLiteral("u2net"));
    p.ui_quality = ImageQuality::max;
    p.state = ProjectState::stop;
    const ProjectRow::Layout l2 = ProjectRow::layout(QRectF(0, 0, 600, ProjectRow::rowHeight), p, ps::systemFont(10));
    EXPECT_TRUE(l2.badge.isNull());
    EXPECT_TRUE(l2.downloadButton.isNull());
    EXPECT_EQ(l2.rightControl.size(), QSizeF(16, 16));
}

TEST_F(ProjectsTest, RowClicksPlayTheResultOrOpenTheModelsPane) {
    RecordingViewModel vm;
    const VProject done = addProject(QStringLiteral("done"), ProjectState::finish);
    const VProject waiting = addProject(QStringLiteral("waiting"), ProjectState::created, [](VProject& v) {
        v.aiModel = modelFor(QStringLiteral("u2net"), ModelState::notDownload);
    });
    vm.reload();
    ProjectListView list(&vm, db());
    // The list needs a size and must be shown, since the clicks are aimed at row rectangles that
    // exist only once the view is laid out.
    list.resize(600, 400);
    list.show();
    QStringList opened;
    // The handler is static and refers to the local list, so it is replaced by an empty one before
    // this test returns.
    ProjectRowAIModel::setShowModelHandler([&](const QString& tab, const QString& key) { opened << tab << key; });

    // Lays out the row from its real rectangle in the viewport and clicks the middle of the part
    // that pick returns. The project is read from the database again, because the parts depend on
    // its current state and model.
    auto clickAt = [&](const VProject& p, auto pick) {
        const QRect rowRect = list.listView()->visualRect(list.listModel()->indexOfKey(p.key));
        const ProjectRow::Layout l = ProjectRow::layout(rowRect, stored(p), projectstyle::systemFont(10));
        QTest::mouseClick(list.listView()->viewport(), Qt::LeftButton, {}, pick(l).center().toPoint());
    };
    clickAt(done, [](const ProjectRow::Layout& l) { return l.cover; });
    EXPECT_TRUE(vm.calls.isEmpty());  // elsewhere on the row: selection only
    EXPECT_EQ(vm.selection, QSet<qint64>{done.key});
    clickAt(done, [](const ProjectRow::Layout& l) { return l.rightControl; });
    EXPECT_EQ(vm.calls, QStringList{"openOutput:" + done.pid});
    clickAt(waiting, [](const ProjectRow::Layout& l) { return l.downloadButton; });
    // Each call of the handler adds its tab and then its key, so exactly two entries mean that it
    // was called once.
    EXPECT_EQ(opened, (QStringList{QStringLiteral("prefModels"), QStringLiteral("u2net")}));
    ProjectRowAIModel::setShowModelHandler({});
    modelFor(QStringLiteral("u2net"));
}

TEST_F(ProjectsTest, DoubleClickPlaysAFinishedProjectOnly) {
    RecordingViewModel vm;
    const VProject done = addProject(QStringLiteral("done"), ProjectState::finish);
    const VProject queued = addProject(QStringLiteral("queued"), ProjectState::created);
    vm.reload();
    ProjectListView list(&vm, db());
    list.resize(600, 400);
    list.show();
    // Aims at the cover, where a single click does nothing but select, so a recorded call has to
    // come from the double-click.
    auto doubleClick = [&](const VProject& p) {
        const QRect rowRect = list.listView()->visualRect(list.listModel()->indexOfKey(p.key));
        const ProjectRow::Layout l = ProjectRow::layout(rowRect, stored(p), projectstyle::systemFont(10));
        // What a double-click delivers: a click, then the second press as a double-click.
        QTest::mouseClick(list.listView()->viewport(), Qt::LeftButton, {}, l.cover.center().toPoint());
        QTest::mouseDClick(list.listView()->viewport(), Qt::LeftButton, {}, l.cover.center().toPoint());
    };
    // The unfinished project goes first, while calls is still empty. The single entry expected
    // after the second one also shows that the click and the double-click together don't open the
    // output twice.
    doubleClick(queued);
    EXPECT_TRUE(vm.calls.isEmpty());
    doubleClick(done);
    EXPECT_EQ(vm.calls, QStringList{"openOutput:" + done.pid});
}

TEST_F(ProjectsTest, AProjectWhoseModelIsMissingWaitsInsteadOfQueued) {
    VProject p;
    p.state = ProjectState::created;
    p.aiModel = modelFor(QStringLiteral("u2net"), ModelState::notDownload);
    ASSERT_FALSE(ProjectRow::statusSegments(p).empty());
    EXPECT_EQ(ProjectRow::statusSegments(p).front().text, AppText::textWaitingForModel());
    p.state = ProjectState::pause;
    // back() and not front(): a paused project's line can begin with a percentage, as in the
    // paused case above, and the waiting text comes last.
    EXPECT_EQ(ProjectRow::statusSegments(p).back().text, AppText::textWaitingForModel());
    modelFor(QStringLiteral("u2net"));
}

// The ink of `text` below its baseline, drawn in `font` and `color` on
// `background` with room all round: what a row's title must show of it.
int inkBelowBaseline(const QString& text, const QFont& font, const QColor& color, const QColor& background) {
    const QFontMetrics fm(font);
    // The text starts at x = 4 in an image 8 pixels wider than its advance, which leaves 4 on each
    // side, and the doubled height leaves room below the descenders.
    QImage img(fm.horizontalAdvance(text) + 8, fm.height() * 2, QImage::Format_ARGB32);
    img.fill(background);
    QPainter p(&img);
    p.setFont(font);
    p.setPen(color);
    p.drawText(QPointF(4, fm.ascent()), text);
    p.end();
    // Counting starts one pixel below the baseline, so the feet of ordinary letters stay out of
    // it. With an ascent of 12 and an image height of 30, it covers the 17 rows from 13 to 29.
    return pixelsUnlike(img, QRect(0, fm.ascent() + 1, img.width(), img.height() - fm.ascent() - 1), background);
}

// A file name's every character shows in its row: the underscores of a phone's
// file name (below the baseline, at the bottom of the title's box) as well.
TEST_F(ProjectsTest, ARowTitleShowsEveryCharacterOfTheFileName) {
    RecordingViewModel vm;
    const QString name = QStringLiteral("VID_20261220_143512");
    const VProject p = addProject(name, ProjectState::stop);
    vm.reload();
    ProjectListView list(&vm, db());
    list.resize(700, 300);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    QWidget* viewport = list.listView()->viewport();
    const QImage shot = viewport->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    // Layout rectangles are in logical units and pixelColor counts real pixels. The two agree only
    // at a ratio of 1, so the test stops at any other.
    ASSERT_DOUBLE_EQ(shot.devicePixelRatio(), 1.0);
    const QRect rowRect = list.listView()->visualRect(list.listModel()->indexOfKey(p.key));
    const ProjectRow::Layout l = ProjectRow::layout(rowRect, stored(p), ps::systemFont(10));
    const QFont font = ps::systemFont(12);
    const QFontMetrics fm(font);
    // Below the title's baseline down to the status line's top.
    const int baseline = qRound(l.name.top()) + fm.ascent();
    // Starts one pixel below the baseline and ends just above the status line. With a baseline of
    // 20 and a status top of 30, the height is 9, rows 21 to 29.
    const QRect below(qRound(l.name.left()), baseline + 1, fm.horizontalAdvance(p.displayName()) + 2,
                      qRound(l.status.top()) - baseline - 1);
    // Most of this strip is empty even with underscores in it, so its commonest colour is the
    // row's background.
    const QColor background = dominantColor(shot, below);
    // The title's colour: its most unlike pixel above the baseline.
    QColor ink = background;
    // The difference is the sum over red, green and blue. The search stays at and above the
    // baseline, so the colour is found even when nothing is drawn below it, which is the very case
    // this test has to notice.
    int strongest = 0;
    for (int y = qRound(l.name.top()); y <= baseline; ++y)
        for (int x = below.left(); x <= below.right(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            const int d = std::abs(c.red() - background.red()) + std::abs(c.green() - background.green()) +
                          std::abs(c.blue() - background.blue());
            if (d > strongest) {
                strongest = d;
                ink = c;
            }
        }
    // The reference is drawn outside the row with the same text, font and colours, so the expected
    // count fits whatever font the machine provides.
    const int expected = inkBelowBaseline(p.displayName(), font, ink, background);
    // If the reference had no ink below the baseline, an empty strip would meet the last check
    // too.
    ASSERT_GT(expected, 10) << "the underscores and the p reach below the baseline";
    const int shown = pixelsUnlike(shot, below, background);
    // The picture is saved before the last check, so it is there to look at when that check fails.
    QDir().mkpath(QStringLiteral(CORVANE_BUILD_DIR "/screenshots/projects"));
    shot.save(QStringLiteral(CORVANE_BUILD_DIR "/screenshots/projects/row-title-underscores.png"));
    // Four fifths of the reference are enough, which allows for small differences in how edges are
    // smoothed. The division is in whole numbers: 57 expected pixels ask for 45.
    EXPECT_GE(shown, expected * 8 / 10) << "drawn below the baseline: " << shown << " of " << expected << " pixels";
}

}  // namespace
}  // namespace corvane::test
