/*
 * Makes, shows, refreshes and closes the two auxiliary windows through one shared record of
 * factories and window pointers. A show call reuses the recorded window or builds one, from the
 * registered factory if there is one and otherwise from a plain substitute, then brings it to the
 * front. Tab switching and refreshing act only on a window that already exists. Closing the
 * frame-result window through this class deletes it, so the next show builds a new one. Placing a
 * window over the main window uses none of this state.
 */
#include "app/MWinKit.h"

#include <QApplication>
#include <QFileDialog>
#include <QScreen>
#include <algorithm>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "TesselKit/services/BookmarkManager.h"
#include "TesselKit/services/MacOSKit.h"
#include "TesselKit/services/MText.h"
#include "app/GlobalViewModel.h"
#include "store/AppSettings.h"
#include "store/LogMan.h"
#include "store/MSandbox.h"
#include "texts/AppText.h"

namespace corvane {

namespace {

struct Windows {
    MWinKit::PrefWinFactory prefFactory;
    MWinKit::PrefTabSwitcher prefSwitcher;
    MWinKit::FrameResultWinFactory frameFactory;
    MWinKit::FrameResultRefresher frameRefresher;
    // QPointer turns null when its widget is destroyed elsewhere, so a null test is enough to know
    // whether a window must be made.
    QPointer<QWidget> prefWin;
    QPointer<QWidget> frameResultWin;
};

// Allocated on first use and never deleted, so no static destructor touches widgets or callbacks
// while the process exits.
Windows& windows() {
    static Windows* w = new Windows();
    return *w;
}

// Until the preferences are installed: the cache folder, which a run needs.
QWidget* standInPreferences() {
    auto* w = new QWidget(nullptr, Qt::Window);
    w->setWindowTitle(AppText::textPreferences());
    w->setObjectName(QStringLiteral("prefWin"));
    auto* layout = new QVBoxLayout(w);
    auto* row = new QHBoxLayout();
    auto* path = new QLabel(w);
    path->setObjectName(QStringLiteral("cacheFolderPath"));
    // Reads the setting again on each call, so the label shows what was stored, or the set-up hint
    // while no folder is chosen.
    auto refresh = [path] {
        const QString p = AppSettings::cacheFolderPath();
        path->setText(p.isEmpty() ? AppText::textNeedFirstSetupCacheFolder() : p);
    };
    refresh();
    auto* change = new QPushButton(AppText::textChange(), w);
    QObject::connect(change, &QPushButton::clicked, w, [w, refresh] {
        const QString dir = QFileDialog::getExistingDirectory(w, AppText::textChange(), QDir::homePath());
        if (dir.isEmpty())
            return;
        // A bookmark that can't be saved is only logged; the folder is still stored as the
        // setting. The store must come before refresh(), which reads the path back from there.
        if (!tessel::BookmarkManager::shared().saveBookmark(QUrl::fromLocalFile(dir)))
            LogMan::shared().warn(QStringLiteral("can't bookmark the cache folder ") + dir);
        AppSettings::cacheFolder().set(QUrl::fromLocalFile(dir));
        MSandbox::shared().restoreCacheFolderAccess();
        refresh();
    });
    row->addWidget(new QLabel(AppText::textLabelWithColon().arg(tessel::MText::sysCache()), w));
    row->addWidget(path, 1);
    row->addWidget(change);
    layout->addLayout(row);
    layout->addStretch();
    w->resize(600, 200);
    return w;
}

QWidget* standInFrameResult(const VProject& project) {
    auto* w = new QWidget(nullptr, Qt::Window);
    w->setWindowTitle(AppText::textFrameResultViewer());
    auto* layout = new QVBoxLayout(w);
    auto* label =
        new QLabel(project.displayName() + QStringLiteral("\n") + AppText::textStartConvertTaskToSeeFrameResult(), w);
    // refreshFrameResultWin() finds the label by this name to change its text for another project.
    label->setObjectName(QStringLiteral("frameResultProject"));
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    w->resize(1200, 500);
    return w;
}

void raise(QWidget* w) {
    w->show();
    w->raise();
    w->activateWindow();
}

}  // namespace

// A factory is used only when a window has to be made, so one registered later leaves an existing
// window as it is.
void MWinKit::setPrefWinFactory(PrefWinFactory factory, PrefTabSwitcher switcher) {
    windows().prefFactory = std::move(factory);
    windows().prefSwitcher = std::move(switcher);
}

void MWinKit::setFrameResultWinFactory(FrameResultWinFactory factory, FrameResultRefresher refresher) {
    windows().frameFactory = std::move(factory);
    windows().frameRefresher = std::move(refresher);
}

QWidget* MWinKit::prefWin() { return windows().prefWin; }
QWidget* MWinKit::frameResultWin() { return windows().frameResultWin; }

void MWinKit::showPreferences(const std::optional<QString>& tab, const std::optional<QString>& navToModel) {
    Windows& w = windows();
    if (w.prefWin) {
        raise(w.prefWin);
    } else {
        w.prefWin = w.prefFactory ? w.prefFactory() : standInPreferences();
        // Hidden on close, kept for the process.
        w.prefWin->setAttribute(Qt::WA_DeleteOnClose, false);
        // The floating setting is read at creation only.
        w.prefWin->setWindowFlag(Qt::WindowStaysOnTopHint, AppSettings::appFloating().get());
        // Comes last because changing a window flag hides a widget until it is shown again.
        raise(w.prefWin);
    }
    if (tab) {
        const QString t = *tab;
        // Runs on a later turn of the event loop, with the window as context, so it is dropped if
        // the window dies first. The strings are captured by value because the caller's references
        // may be gone by then. Without a tab, navToModel is ignored.
        QTimer::singleShot(0, w.prefWin, [t, navToModel] { switchPreferencesTab(t, navToModel); });
    }
}

void MWinKit::switchPreferencesTab(const QString& tab, const std::optional<QString>& navToModel) {
    Windows& w = windows();
    if (w.prefWin && w.prefSwitcher)
        w.prefSwitcher(w.prefWin, tab, navToModel);
}

void MWinKit::showFrameResultWin() {
    GlobalViewModel& model = GlobalViewModel::shared();
    const auto selected = model.selectedProject();
    if (!selected) {
        tessel::MacOSKit::showAlert(QString(), AppText::textPleaseSelectAnProjectFirst());
        return;
    }
    Windows& w = windows();
    // An existing window is only raised and keeps its content; refreshFrameResultWin() is what
    // moves it to another project.
    if (!w.frameResultWin) {
        w.frameResultWin = w.frameFactory ? w.frameFactory(*selected) : standInFrameResult(*selected);
        w.frameResultWin->setAttribute(Qt::WA_DeleteOnClose, false);
        w.frameResultWin->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    }
    raise(w.frameResultWin);
}

void MWinKit::refreshFrameResultWin() {
    Windows& w = windows();
    const auto selected = GlobalViewModel::shared().selectedProject();
    if (!w.frameResultWin || !selected)
        return;
    if (w.frameRefresher) {
        w.frameRefresher(w.frameResultWin, *selected);
        return;
    }
    if (auto* label = w.frameResultWin->findChild<QLabel*>(QStringLiteral("frameResultProject")))
        label->setText(selected->displayName() + QStringLiteral("\n") +
                       AppText::textStartConvertTaskToSeeFrameResult());
}

void MWinKit::closeFrameResultWin() {
    Windows& w = windows();
    if (!w.frameResultWin)
        return;
    QWidget* win = w.frameResultWin;
    // Forgotten before it closes, so code that runs during close() already finds no window. Since
    // delete-on-close is off, deleteLater() does the freeing.
    w.frameResultWin = nullptr;
    win->close();
    win->deleteLater();
}

void MWinKit::placeOverMainWindow(QWidget* window) {
    QWidget* main = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != window && w->objectName() == QLatin1String("mainWin") && w->isVisible())
            main = w;
    if (!main || !window)
        return;
    const QRect over = main->frameGeometry();
    QRect placed(QPoint(0, 0), window->frameGeometry().size());
    // A main window of 900x750 at (100, 100) and a window of 800x500 give a top left of (150,
    // 225).
    placed.moveCenter(over.center());
    if (const QScreen* screen = main->screen()) {
        const QRect room = screen->availableGeometry();
        // Keeps the whole frame on the screen. With a room from 0 to 1919 and a width of 800, the
        // left edge is at most 1120. A window 2000 wide would give -80, below the lower bound,
        // which std::clamp doesn't allow; std::max lifts it to 0, so the left edge stays visible.
        placed.moveLeft(
            std::clamp(placed.left(), room.left(), std::max(room.left(), room.right() - placed.width() + 1)));
        placed.moveTop(std::clamp(placed.top(), room.top(), std::max(room.top(), room.bottom() - placed.height() + 1)));
    }
    window->move(placed.topLeft());
}

}  // namespace corvane
