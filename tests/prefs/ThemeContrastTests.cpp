// The whole application started as main() wires it. Every window in both
// themes, screenshot and contrast: the window's background on the theme's side
// of the middle grey, and each text against the background behind it at least
// 4.5:1 (shots in <build>/screenshots/theme/). And the detail panel's Pause,
// clicked as the user does.
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QRegularExpression>
#include <QLabel>
#include <QListView>
#include <QMessageBox>
#include <QAbstractButton>
#include <QTest>
#include <gtest/gtest.h>
#include <cmath>
#include <map>
#include <vector>
#include <algorithm>

#include "TesselKit/services/KitKeys.h"
#include "TesselKit/services/MText.h"
#include "TesselKit/services/MacOSKit.h"
#include "app/AppDelegate.h"
#include "app/GlobalViewModel.h"
#include "app/MWinKit.h"
#include "app/MainWin.h"
#include "prefs/PrefWin.h"
#include "quickcut/QuickCutWin.h"
#include "store/AppSettings.h"
#include "texts/AppText.h"
#include "prefs/PrefViewModel.h"
#include "prefs/PrefsWiring.h"
#include "projects/GlobalProjectViewsModel.h"
#include "projects/ProjectListModel.h"
#include "projects/ProjectListView.h"
#include "projects/ProjectRow.h"
#include "projects/ProjectStyle.h"
#include "projects/SmallControls.h"
#include "runner/RunnerServices.h"
#include "support/TestSupport.h"

using namespace corvane;
using namespace corvane::test;

namespace {

double luminance(QRgb c) {
    auto lin = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lin(qRed(c)) + 0.7152 * lin(qGreen(c)) + 0.0722 * lin(qBlue(c));
}

// The most frequent colour of the area: the background behind a text.
QRgb dominant(const QImage& img, const QRect& area) {
    std::map<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[img.pixel(x, y) | 0xff000000u];
    return std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
}

// The text's strongest pixel against the background behind it: the median
// luminance of the area (glyphs cover far less than half of it; a gradient
// button has no single most frequent colour).
double textContrast(const QImage& img, const QRect& area) {
    std::vector<double> lum;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            lum.push_back(luminance(img.pixel(x, y)));
    std::nth_element(lum.begin(), lum.begin() + lum.size() / 2, lum.end());
    const double bg = lum[lum.size() / 2];
    double best = 1;
    for (double l : lum)
        best = std::max(best, (std::max(l, bg) + 0.05) / (std::min(l, bg) + 0.05));
    return best;
}

// Body texts: labels and buttons drawn with the window's own text colours.
void expectReadable(QWidget* window, const QString& shot, bool light) {
    QApplication::processEvents();
    const QImage img = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QString dir = QStringLiteral(CORVANE_BUILD_DIR "/screenshots/theme");
    QDir().mkpath(dir);
    img.save(dir + QLatin1Char('/') + shot + (light ? QStringLiteral("-light.png") : QStringLiteral("-dark.png")));
    const double bg = luminance(dominant(img, img.rect().adjusted(0, 0, -1, -1)));
    if (light)
        EXPECT_GT(bg, 0.5) << shot.toStdString();
    else
        EXPECT_LT(bg, 0.5) << shot.toStdString();
    int sampled = 0;
    QList<QWidget*> texts;
    for (QLabel* l : window->findChildren<QLabel*>())
        if (!l->text().trimmed().isEmpty() && l->pixmap().isNull() && l->foregroundRole() == QPalette::WindowText &&
            !l->testAttribute(Qt::WA_SetPalette))
            texts << l;
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
        if (!b->text().trimmed().isEmpty() && b->styleSheet().isEmpty())
            texts << b;
    for (QWidget* w : texts) {
        // A dialog parented to the window is a window of its own, shot on its own.
        if (w->window() != window || !w->isVisibleTo(window) || w->width() < 8 || w->height() < 8)
            continue;
        const QString text =
            qobject_cast<QLabel*>(w) ? qobject_cast<QLabel*>(w)->text() : qobject_cast<QAbstractButton*>(w)->text();
        if (!text.contains(QRegularExpression(QStringLiteral("\\p{L}"))))
            continue;  // an emoji or a symbol, not text
        const QRect area =
            QRect(w->mapTo(window, QPoint(0, 0)), w->size()).intersected(img.rect().adjusted(0, 0, -1, -1));
        if (area.width() < 8 || area.height() < 8)
            continue;
        ++sampled;
        EXPECT_GE(textContrast(img, area), 4.5)
            << shot.toStdString() << (light ? " light: " : " dark: ") << w->metaObject()->className() << " \""
            << (qobject_cast<QLabel*>(w) ? qobject_cast<QLabel*>(w)->text() : qobject_cast<QAbstractButton*>(w)->text())
                   .toStdString()
            << "\"";
    }
    // The painted rows of the project list: each status line and download hint.
    for (ProjectListView* list : window->findChildren<ProjectListView*>()) {
        QListView* view = list->listView();
        for (int row = 0; row < list->listModel()->rowCount(); ++row) {
            const QModelIndex index = list->listModel()->index(row, 0);
            const QRect rect = view->visualRect(index);
            if (!view->viewport()->rect().intersects(rect))
                continue;
            const VProject p = list->listModel()->projectAt(row);
            const ProjectRow::Layout l =
                ProjectRow::layout(rect, p, projectstyle::systemFont(ProjectRow::baseFontSize));
            for (const QRectF& part : {l.status, l.hint}) {
                if (part.isNull() || part.width() < 8)
                    continue;
                const QRect area = QRect(view->viewport()->mapTo(window, part.toRect().topLeft()), part.toRect().size())
                                       .intersected(img.rect().adjusted(0, 0, -1, -1));
                if (area.width() < 8 || area.height() < 6)
                    continue;
                ++sampled;
                EXPECT_GE(textContrast(img, area), 4.5) << shot.toStdString() << (light ? " light" : " dark")
                                                        << ": row " << row << " of " << p.displayName().toStdString();
            }
        }
    }
    EXPECT_GT(sampled, 0) << shot.toStdString();
}

// The whole application, started once for this program as main() wires it.
AppDelegate* launched() {
    static AppDelegate* delegate = [] {
        installRunnerServices();
        installProjectViews();
        installPrefs();
        auto* d = new AppDelegate();
        d->applicationDidFinishLaunching();
        return d;
    }();
    return delegate;
}

// The action button of the window with this text, if one shows.
QAbstractButton* shownActionButton(QWidget* window, const QString& text) {
    for (auto* b : window->findChildren<ActionButtonView*>())
        if (b->text() == text && b->isVisibleTo(window))
            return b;
    return nullptr;
}

// The same, once it shows (the panes are built anew after a click), or null.
QAbstractButton* awaitActionButton(QWidget* window, const QString& text) {
    QAbstractButton* b = nullptr;
    waitUntil([&] { return (b = shownActionButton(window, text)) != nullptr; }, std::chrono::seconds(5));
    return b;
}

}  // namespace

TEST(ThemeContrast, EveryWindowIsReadableInBothThemesAndSwitchesAtOnce) {
    MainWin* main = launched()->window();
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(waitUntil([&] { return main->isVisible(); }));
    PrefWin prefs;
    prefs.show();
    // The frame-result window of the first project, the quick-cut editor's
    // welcome page and an alert (a sheet on the main window).
    GlobalViewModel& model = GlobalViewModel::shared();
    ASSERT_FALSE(model.projects().empty());
    model.selectProject(model.projects().front());
    MWinKit::showFrameResultWin();
    QWidget* frames = MWinKit::frameResultWin();
    ASSERT_NE(frames, nullptr);
    AppSettings::quickcutWelcomePage().set(true);
    QuickCutWin* cut = QuickCutWin::startEditor();
    ASSERT_NE(cut, nullptr);
    tessel::MacOSKit::setKeyWindowProvider([main] { return main; });
    tessel::MacOSKit::showAlertSheet(AppText::textNeedFirstSetupCacheFolder(), [](int) {});
    QMessageBox* alert = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] {
            alert = main->findChild<QMessageBox*>();
            return alert && alert->isVisible();
        },
        std::chrono::seconds(5)));
    // Both sides, and back: a switch must leave nothing of the other side behind.
    for (bool light : {true, false, true}) {
        tessel::KitKeys::colorSchemeLight().set(light);
        QApplication::processEvents();
        expectReadable(main, QStringLiteral("main"), light);
        for (QDialog* d : main->findChildren<QDialog*>())
            if (d->isVisible())
                expectReadable(d, d->objectName().isEmpty() ? QStringLiteral("alert") : d->objectName(), light);
        expectReadable(frames, QStringLiteral("frame-result"), light);
        expectReadable(cut, QStringLiteral("quick-cut"), light);
        for (const QString& tab : {PrefViewModel::general(), PrefViewModel::about()}) {
            prefs.switchTab(tab, std::nullopt);
            QApplication::processEvents();
            expectReadable(&prefs, QStringLiteral("prefs-") + tab, light);
        }
    }
    prefs.hide();
    alert->close();
    cut->close();
    frames->close();
    tessel::MacOSKit::setKeyWindowProvider({});
}

// The detail panel's Pause, clicked in the running application: its place
// then offers to add the project to the queue again, and back.
TEST(DetailPanel, PauseGivesWayToAddToQueueWhenClicked) {
    MainWin* main = launched()->window();
    GlobalViewModel& model = GlobalViewModel::shared();
    model.reloadProjects();
    std::optional<VProject> created;
    for (const VProject& p : model.projects())
        if (p.state == ProjectState::created)
            created = p;
    ASSERT_TRUE(created);
    model.setProjectSelections({created->id()});
    model.selectProject(created);
    ASSERT_NE(main, nullptr);
    QAbstractButton* pause = awaitActionButton(main, tessel::MText::sysPause());
    ASSERT_NE(pause, nullptr);
    QTest::mouseClick(pause, Qt::LeftButton);
    QAbstractButton* add = awaitActionButton(main, AppText::textAddToQueue());
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(shownActionButton(main, tessel::MText::sysPause()), nullptr);
    QTest::mouseClick(add, Qt::LeftButton);
    EXPECT_NE(awaitActionButton(main, tessel::MText::sysPause()), nullptr);
}

// The batch bar's Pause, clicked on two rows picked with the mouse: once the
// selection is paused the button offers to resume it, and back.
TEST(BatchBar, PauseOfTheSelectionGivesWayToResume) {
    MainWin* main = launched()->window();
    ASSERT_NE(main, nullptr);
    GlobalViewModel& model = GlobalViewModel::shared();
    model.reloadProjects();
    ProjectListView* list = main->findChild<ProjectListView*>();
    ASSERT_NE(list, nullptr);
    QListView* view = list->listView();
    ASSERT_TRUE(waitUntil([&] { return view->model()->rowCount() >= 2 && view->isVisible(); }));
    auto clickRow = [&](int row, Qt::KeyboardModifiers mods) {
        const QRect rect = view->visualRect(view->model()->index(row, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, mods, rect.center() - QPoint(rect.width() / 4, 0));
    };
    clickRow(0, Qt::NoModifier);
    clickRow(1, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return model.projectSelections().size() == 2; }, std::chrono::seconds(5)));
    auto states = [&] {
        QList<ProjectState> out;
        for (const VProject& p : model.selectedProjects())
            out << p.state;
        return out;
    };
    for (ProjectState s : states())
        ASSERT_TRUE(s == ProjectState::created || s == ProjectState::pause);
    QAbstractButton* pause = awaitActionButton(main, tessel::MText::sysPause());
    ASSERT_NE(pause, nullptr);
    QTest::mouseClick(pause, Qt::LeftButton);
    // The side pane may be built anew for the changed rows: look the button up again.
    EXPECT_TRUE(waitUntil([&] { return states() == QList<ProjectState>{ProjectState::stop, ProjectState::stop}; }));
    QAbstractButton* resume = awaitActionButton(main, AppText::textResumeToRun());
    ASSERT_NE(resume, nullptr);
    EXPECT_EQ(shownActionButton(main, tessel::MText::sysPause()), nullptr);

    QTest::mouseClick(resume, Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] {
        return states() == QList<ProjectState>{ProjectState::created, ProjectState::created};
    }));
    EXPECT_NE(awaitActionButton(main, tessel::MText::sysPause()), nullptr);
    EXPECT_EQ(shownActionButton(main, AppText::textResumeToRun()), nullptr);
}
