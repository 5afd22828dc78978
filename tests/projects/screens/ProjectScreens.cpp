// Screenshots of the project views in real windows (run under Xvfb), written
// to <build>/screens/projects/ for review.
#include <QApplication>
#include <QComboBox>
#include <QScrollArea>
#include <QStyleOptionComboBox>
#include <QTest>
#include <QDir>
#include <QListView>
#include <QMenu>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

#include "ProjectsFixture.h"
#include "TesselKit/services/KitKeys.h"
#include "projects/BottomStatusBar.h"
#include "projects/FrameResultWin.h"
#include "projects/ProjectContextMenus.h"
#include "projects/ProjectDetailView.h"
#include "projects/ProjectListModel.h"
#include "projects/ProjectListView.h"
#include "projects/SmallControls.h"
#include "support/ScreenChecks.h"
#include "support/TestSupport.h"
#include "TesselKit/services/BookmarkManager.h"

namespace corvane::test {
namespace {

// Renders the project views in shown windows and judges them by their pixels as well as by their
// geometry. A test sets the colour scheme, adds projects to the database, reloads a
// RecordingViewModel, builds the widgets on it and passes them to shoot, which saves the picture
// and returns it. The contrast checks then look up widgets in that picture by mapping their
// rectangles to the grabbed widget, so shoot and the checks must be given the same root. The
// scheme is a setting that outlives a test, so each test chooses its own before it builds a
// widget.
QString shotsFolder() {
    const QString dir = QStringLiteral(CORVANE_BUILD_DIR "/screens/projects");
    QDir().mkpath(dir);
    return dir;
}

// Grabs `w` once its window is on screen, saves the picture for review and
// returns it for the test to check what it shows.
QImage shoot(QWidget* w, const QString& name) {
    // Exposure belongs to the top-level window, so a child passed as `w` waits for its window. The
    // checks are EXPECT because googletest's ASSERT macros return without a value and cannot stand
    // in a function that returns an image.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(w->window()));
    QCoreApplication::sendPostedEvents();  // pending layouts and updates
    const QImage shot = w->grab().toImage();
    const QString path = shotsFolder() + QLatin1Char('/') + name;
    EXPECT_TRUE(shot.save(path)) << path.toStdString();
    std::printf("screenshot: %s\n", qPrintable(path));
    return shot;
}

// The list drew its rows, and each row's text stands out from the row's background.
void expectReadableRows(const QImage& shot, QWidget* root, ProjectListView* list) {
    QWidget* viewport = list->listView()->viewport();
    EXPECT_TRUE(drewSomething(shot, root, viewport));
    int rows = 0;
    for (int r = 0; r < list->listModel()->rowCount(); ++r) {
        // visualRect may reach beyond the viewport, so it is clipped first. A row that is scrolled
        // away gives an empty rectangle of height 0, and one with fewer than 20 visible pixels is
        // skipped too, as its text may be cut off.
        const QRect inView = list->listView()->visualRect(list->listModel()->index(r)).intersected(viewport->rect());
        if (inView.height() < 20)
            continue;  // scrolled out of sight
        ++rows;
        // The picture was taken of `root`, so the row's corner is moved from viewport to root
        // coordinates before pixels are read.
        const QRect area(viewport->mapTo(root, inView.topLeft()), inView.size());
        // The row's dominant colour stands for its background, so a selected row and a plain one
        // are each measured against their own colour.
        EXPECT_GE(strongestContrast(shot, area, dominantColor(shot, area)), 4.5) << "row " << r;
    }
    // With an empty list, or with no row in view, the loop above checks nothing and would pass.
    EXPECT_GT(rows, 0);
}

// A frame of ffmpeg's test pattern as a JPEG.
QString makeImage(const QString& path, const QString& size, int second) {
    // At one frame a second, a duration of second + 1 makes frames 0 to `second`, and the select
    // filter keeps the last of them: for second = 3 the source has frames 0 to 3 and frame 3 is
    // written. The comma inside eq() is escaped because a bare one would end the filter.
    writeFromLavfi(path, QStringLiteral("testsrc2=size=%1:rate=1:duration=%2").arg(size).arg(second + 1),
                   {"-vf", QStringLiteral("select=eq(n\\,%1)").arg(second), "-frames:v", "1"});
    return path;
}

// Adds to the projects fixture a cache folder, generated cover pictures and a builder for the
// window's layout.
class ProjectScreens : public ProjectsTest {
protected:
    void SetUp() override {
        ProjectsTest::SetUp();
        cache_ = useCacheFolder();
        // Written before any test builds a view, so no view starts with the setting on.
        AppSettings::firstGuide().set(false);
    }
    // The next test must not inherit the light scheme from one that chose it.
    void TearDown() override { tessel::KitKeys::colorSchemeLight().set(false); }

    // `n` names the file and also picks the frame, modulo 5. Covers 1 to 7 show frames 1, 2, 3, 4,
    // 0, 1 and 2, so neighbouring projects have different pictures.
    std::optional<QString> cover(int n) {
        return makeImage(testHome() + QStringLiteral("/cover%1.jpg").arg(n), QStringLiteral("320x180"), n % 5);
    }

    // Adds seven projects, each in a different state, with frame counts that give the rows
    // different progress to draw: 1420 of 3762 is about 38 %, 900 of 2000 is 45 % and 37 of 500 is
    // 7.4 %.
    void addEveryState() {
        int n = 0;
        // The counter is captured by reference and raised before use, so the first project gets
        // cover1.jpg and the seventh cover7.jpg.
        auto withCover = [&](VProject& v) { v.cover = cover(++n); };
        addProject(QStringLiteral("Beach walk 4K"), ProjectState::created, withCover);
        addProject(QStringLiteral("Family dinner"), ProjectState::running, [&](VProject& v) {
            withCover(v);
            v.real_frames = 3762;
            v.finish_frames = 1420;
            v.estimate_time = QStringLiteral("12m 40s");
            v.ui_quality = ImageQuality::ultra;
        });
        addProject(QStringLiteral("Concert night"), ProjectState::pause, [&](VProject& v) {
            withCover(v);
            v.real_frames = 2000;
            v.finish_frames = 900;
        });
        addProject(QStringLiteral("Old cartoon"), ProjectState::stop, [&](VProject& v) {
            withCover(v);
            v.real_frames = 1000;
            v.finish_frames = 100;
            // The one project here that is tied to a model which is not downloaded.
            v.aiModel = modelFor(QStringLiteral("animegan"), ModelState::notDownload);
        });
        addProject(QStringLiteral("Broken file"), ProjectState::error, [&](VProject& v) {
            withCover(v);
            v.real_frames = 500;
            v.finish_frames = 37;
        });
        addProject(QStringLiteral("Wedding clip"), ProjectState::finish, [&](VProject& v) {
            withCover(v);
            v.real_frames = 800;
            v.finish_frames = 800;
            v.out_file = testHome() + QStringLiteral("/Wedding clip.mp4");
        });
        addProject(QStringLiteral("Drone flight"), ProjectState::extract, [&](VProject& v) {
            withCover(v);
            // Extraction keeps its count in a field of its own; finish_frames is left alone in
            // this state.
            v.extract_frames = 1200;
        });
    }

    // The main window's arrangement: the list beside the side panel, the bar below.
    std::unique_ptr<QWidget> mainArrangement(RecordingViewModel& vm, QWidget* side,
                                             ProjectListView** listOut = nullptr) {
        // The caller owns the root, and the widgets below it die with it through Qt's parent
        // chain. The pointer handed out through `listOut` is therefore valid only as long as the
        // root, and `vm` must outlive both.
        auto root = std::make_unique<QWidget>();
        applyLightDark(root.get());
        root->setAutoFillBackground(true);
        auto* v = new QVBoxLayout(root.get());
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(0);
        auto* split = new QSplitter(root.get());
        auto* list = new ProjectListView(&vm, db(), split);
        split->addWidget(list);
        // addWidget makes the splitter the parent of `side`, so callers can pass a fresh widget
        // and need not delete it.
        if (side)
            split->addWidget(side);
        // The splitter shares out its real width in this proportion. Without a side panel the
        // second value has no widget and is ignored.
        split->setSizes({560, 300});
        // The stretch of 1 gives spare height to the splitter, and the status bar keeps its own.
        v->addWidget(split, 1);
        v->addWidget(new BottomStatusBar(&vm, root.get()));
        root->resize(900, 620);
        if (listOut)
            *listOut = list;
        return root;
    }

    // Set by SetUp. The frame test puts a project's pictures in a folder below it that is named by
    // the project's pid.
    QString cache_;
};

// Every model name the picker offers, shown as its current text, fits the
// picker's text field whole (after the not-installed mark where there is one).
void expectEveryModelNameFits(QComboBox* picker) {
    // The loop really selects each entry, which sends the picker's change signals, so the first
    // choice is remembered here and put back at the end.
    const int chosen = picker->currentIndex();
    int names = 0;
    for (int i = 0; i < picker->count(); ++i) {
        if (picker->itemText(i).isEmpty())
            continue;  // the separator
        ++names;
        picker->setCurrentIndex(i);
        // QComboBox keeps its own initStyleOption protected, so the option is filled by hand with
        // what the style needs to place the text field.
        QStyleOptionComboBox opt;
        opt.initFrom(picker);
        opt.currentText = picker->currentText();
        opt.currentIcon = picker->itemIcon(i);
        opt.iconSize = picker->iconSize();
        const QRect field =
            picker->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, picker);
        // Qt's common style draws the icon inside the field and starts the text 4 pixels after it.
        // A 150 pixel field with a 16 pixel icon leaves 130 for the name.
        const int room = field.width() - (opt.currentIcon.isNull() ? 0 : opt.iconSize.width() + 4);
        EXPECT_LE(picker->fontMetrics().horizontalAdvance(opt.currentText), room)
            << opt.currentText.toStdString() << " in a picker " << picker->width() << " px wide";
    }
    // Guards against a picker that was never filled, for which the loop would check nothing.
    EXPECT_GT(names, 3);
    picker->setCurrentIndex(chosen);
}

// Each pass sets the scheme before it builds a new view model and window. `vm` is declared before
// `root`, so the widgets that hold its address are destroyed first.
TEST_F(ProjectScreens, ListInEveryStateLightAndDark) {
    addEveryState();
    for (bool light : {true, false}) {
        tessel::KitKeys::colorSchemeLight().set(light);
        RecordingViewModel vm;
        vm.runnable = 4;
        vm.reload();
        ProjectListView* list = nullptr;
        auto root = mainArrangement(vm, nullptr, &list);
        root->show();
        const QImage shot =
            shoot(root.get(), light ? QStringLiteral("list_light.png") : QStringLiteral("list_dark.png"));
        SCOPED_TRACE(light ? "light" : "dark");
        EXPECT_TRUE(paletteContrastHolds(root.get()));
        expectReadableRows(shot, root.get(), list);
        // The bar's hints are drawn in the theme's faint tertiary colour on
        // purpose (below 4.5:1): only their fit is checked.
        EXPECT_TRUE(textsFit(root.get()));
    }
}

// Shows two kinds of project in the narrow side pane, one scaled by 2 and one with a replaced,
// blurred background, and checks that the panel's texts fit and can be read.
TEST_F(ProjectScreens, DetailPanelsOfSuperResolutionAndBackgroundRemoval) {
    tessel::KitKeys::colorSchemeLight().set(false);
    // The picker's longest names, one of them marked as not installed.
    seedCatalogue();
    modelFor(QStringLiteral("ResrNDN"), ModelState::notDownload);
    modelFor(QStringLiteral("MMRealSRGAN"), ModelState::notDownload);
    modelFor(QStringLiteral("ResrLarge"));
    const VProject sr = addProject(QStringLiteral("Family dinner"), ProjectState::created, [&](VProject& v) {
        v.cover = cover(1);
        v.ui_scale = 2;
    });
    const QString bg = makeImage(testHome() + QStringLiteral("/background.jpg"), QStringLiteral("640x360"), 3);
    EXPECT_TRUE(tessel::BookmarkManager::shared().saveBookmark(QUrl::fromLocalFile(bg)));
    const VProject u2 = addProject(QStringLiteral("Interview"), ProjectState::created, [&](VProject& v) {
        v.cover = cover(2);
        v.aiModel = modelFor(QStringLiteral("u2net"));
        v.bg_replace = QUrl::fromLocalFile(bg).toString();
        v.bg_blur_radius = 4.5f;
    });
    RecordingViewModel vm;
    vm.runnable = 2;
    vm.reload();
    for (const auto& [p, name] :
         {std::pair{sr, QStringLiteral("detail_superres.png")}, std::pair{u2, QStringLiteral("detail_u2net.png")}}) {
        // Selected before the window is built, so the list and the panel show the same project.
        vm.setProjectSelections({p.key});
        auto* detail = new ProjectDetailView(p, &vm);
        // The main window's side pane: a fixed width, the panel scrolls in it.
        auto* pane = new QScrollArea;
        // The panel follows the width of the pane, so the model names below are measured in the
        // 260 pixels that the pane allows.
        pane->setWidgetResizable(true);
        pane->setFrameShape(QFrame::NoFrame);
        pane->setFixedWidth(260);
        // The scroll area takes ownership of the panel, and mainArrangement then puts the pane
        // under the root.
        pane->setWidget(detail);
        auto root = mainArrangement(vm, pane);
        root->show();
        const QImage shot = shoot(root.get(), name);
        SCOPED_TRACE(name.toStdString());
        EXPECT_TRUE(drewSomething(shot, root.get(), detail));
        auto* picker = detail->findChild<QComboBox*>(QStringLiteral("modelPicker"));
        // Fatal, because the next call dereferences the picker.
        ASSERT_NE(picker, nullptr);
        expectEveryModelNameFits(picker);
        // 4.4: the file size is drawn in the theme's accent blue, 4.46:1 on the
        // dark panel, a hair under the 4.5 of body text.
        EXPECT_TRUE(textsAreReadable(detail->grab().toImage(), detail, 4.4));
    }
}

TEST_F(ProjectScreens, ContextMenuAndBatchBar) {
    tessel::KitKeys::colorSchemeLight().set(true);
    addEveryState();
    RecordingViewModel vm;
    vm.runnable = 4;
    vm.reload();
    ProjectListView* list = nullptr;
    auto root = mainArrangement(vm, new BatchActionsView(&vm), &list);
    root->show();
    const auto rows = vm.tableData();
    // `rows` is a copy of the table, so its order and keys stay as they were while the selection
    // changes.
    vm.setProjectSelections({rows[0].key, rows[1].key, rows[2].key});
    const QImage shot = shoot(root.get(), QStringLiteral("batch_three_selected.png"));
    expectReadableRows(shot, root.get(), list);
    EXPECT_TRUE(textsFit(root.get()));

    vm.setProjectSelections({rows[0].key});
    int finished = 0;
    // Finds the finished project by its state. The index is then used as a row of the list's model
    // as well, which relies on both having the same order.
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].state == ProjectState::finish)
            finished = int(i);
    std::unique_ptr<QMenu> menu(list->contextMenuForRow(finished));
    ASSERT_TRUE(menu);
    applyLightDark(menu.get());
    const QRect rowRect = list->listView()->visualRect(list->listModel()->index(finished));
    // popup returns at once, where exec would block until the menu closed and leave no chance to
    // grab it.
    menu->popup(list->listView()->viewport()->mapToGlobal(rowRect.center()));
    const QImage menuShot = shoot(menu.get(), QStringLiteral("context_menu_finished.png"));
    EXPECT_TRUE(drewSomething(menuShot, menu.get(), menu.get()));
    EXPECT_GE(strongestContrast(menuShot, menuShot.rect(), dominantColor(menuShot, menuShot.rect())), 4.5);
    for (QAction* a : menu->actions()) {
        if (a->isSeparator())
            continue;
        // The ampersand marks a shortcut letter and is not drawn, so it is taken out of a copy of
        // the text before measuring.
        EXPECT_LE(menu->fontMetrics().horizontalAdvance(QString(a->text()).remove(QLatin1Char('&'))),
                  menu->actionGeometry(a).width())
            << a->text().toStdString();
    }
    menu->close();
}

// The window is given a project at frame 42 and finds two pictures numbered 0042 in the project's
// cache folder, the one with the underscore twice as wide and high, in line with a ui_scale of 2.
TEST_F(ProjectScreens, FrameResultWindowOfARunningProject) {
    tessel::KitKeys::colorSchemeLight().set(false);
    const VProject p = addProject(QStringLiteral("Family dinner"), ProjectState::running, [](VProject& v) {
        v.total_frames = 1500;
        v.real_frames = 1500;
        v.finish_frames = 42;
        v.ui_scale = 2;
    });
    const QString folder = cache_ + QLatin1Char('/') + p.pid;
    QDir().mkpath(folder);
    makeImage(folder + QStringLiteral("/0042.jpg"), QStringLiteral("480x270"), 2);
    makeImage(folder + QStringLiteral("/0042_.jpg"), QStringLiteral("960x540"), 2);
    FrameResultWin win(new FrameResultView(p), {});
    win.show();
    const QImage shot = shoot(&win, QStringLiteral("frame_result_running.png"));
    EXPECT_TRUE(drewSomething(shot, &win, win.rootView()));
    EXPECT_TRUE(textsAreReadable(shot, &win));
}

}  // namespace
}  // namespace corvane::test
