/*
 * Builds the preferences window around one shared PrefViewModel. A toolbar press writes the
 * selected tab to the model, and the container answers the model's signal by replacing its pane.
 * The path does not run backwards: a tab set from code must also be checked in the toolbar, which
 * switchTab does. The frame is stored on visible moves and resizes and on closing, and read back
 * in the constructor. Closing is also the point where a missing cache folder is caught.
 */
#include "prefs/PrefWin.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QScreen>
#include <QShortcut>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "TesselKit/services/Defaults.h"
#include "TesselKit/services/MText.h"
#include "TesselKit/services/MacOSKit.h"
#include "TesselKit/services/TesselApp.h"
#include "models/ModelConfTableView.h"
#include "prefs/MUpdaterViewModel.h"
#include "prefs/PrefAboutView.h"
#include "prefs/PrefGeneralView.h"
#include "prefs/PrefIcons.h"
#include "prefs/PrefMyAppsView.h"
#include "store/AppSettings.h"
#include "texts/AppText.h"

namespace corvane {

namespace {

struct ItemSpec {
    QString symbol;
    QString text;
};

// An unknown identifier gives nullopt, which itemForIdentifier turns into a null action.
std::optional<ItemSpec> itemSpec(const QString& id) {
    if (id == PrefViewModel::general())
        return ItemSpec{QStringLiteral("gear"), tessel::MText::sysGeneral()};
    if (id == PrefViewModel::models())
        return ItemSpec{QStringLiteral("brain.head.profile"), tessel::MText::sysAIModels()};
    if (id == PrefViewModel::myApps())
        return ItemSpec{QStringLiteral("sparkles.rectangle.stack"), tessel::MText::sysApps()};
    if (id == PrefViewModel::about())
        return ItemSpec{QStringLiteral("info.circle"), tessel::MText::sysAbout()};
    return std::nullopt;
}

}  // namespace

PrefContainerView::PrefContainerView(PrefViewModel* model, QWidget* parent)
    : QWidget(parent), model_(model), layout_(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("prefContainer"));
    layout_->setContentsMargins(0, 0, 0, 0);
    connect(model_, &PrefViewModel::selectedTabChanged, this, &PrefContainerView::showPane);
    // modelsPane_ is null until the models pane is first built and again once that pane is
    // deleted, so a key arriving then stays in the model alone.
    connect(model_, &PrefViewModel::navToModelChanged, this, [this](const std::optional<QString>& key) {
        if (modelsPane_)
            modelsPane_->setNavToModel(key);
    });
    // The signal announces later assignments only, so the tab already selected is shown by hand.
    showPane(model_->selectedTab());
}

void PrefContainerView::showPane(const QString& tab) {
    // Re-selecting the pane on screen keeps it (and what the user did in it).
    if (pane_ && tab == shownTab_)
        return;
    if (pane_) {
        layout_->removeWidget(pane_);
        pane_->hide();
        // Deletion waits for the event loop, since the tab change may come from code still running
        // in the old pane. Hiding it first keeps it off the screen until then.
        pane_->deleteLater();
    }
    // Cleared before the choice below, so an unknown tab leaves the area empty instead of pointing
    // at the outgoing pane.
    pane_ = nullptr;
    shownTab_ = tab;
    if (tab == PrefViewModel::general()) {
        pane_ = new PrefGeneralView(model_, this);
    } else if (tab == PrefViewModel::models()) {
        // The key is passed at construction because it may have been set while no models pane
        // existed to receive the signal.
        modelsPane_ = new ModelConfTableView(model_->navToModel(), this);
        pane_ = modelsPane_;
    } else if (tab == PrefViewModel::about()) {
        pane_ = new PrefAboutView(model_, MUpdaterViewModel::shared(), this);
    } else if (tab == PrefViewModel::myApps()) {
        pane_ = new PrefMyAppsView(model_, this);
    }
    if (pane_)
        layout_->addWidget(pane_);
}

PrefWin::PrefWin(QWidget* parent) : QMainWindow(parent), model_(new PrefViewModel(this)) {
    setObjectName(QStringLiteral("prefWin"));
    // A title is no menu item: without the menu's ellipsis.
    QString title = AppText::textPreferences();
    // Strips every trailing dot or ellipsis, so "Preferences..." becomes "Preferences". The loop
    // ends on an empty title too, as endsWith is then false.
    while (title.endsWith(QChar(0x2026)) || title.endsWith(QLatin1Char('.')))
        title.chop(1);
    setWindowTitle(title.trimmed());
    setAttribute(Qt::WA_DeleteOnClose, false);
    resize(600, 550);
    // Centres the default size: on an available area of 1440 by 900 at the origin the centres are
    // (719, 449) and (299, 274), so the window goes to (420, 175). A saved frame, restored
    // afterwards, overrides this.
    if (const QScreen* screen = QApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    const QByteArray saved = tessel::Defaults::shared().value(frameKey()).toByteArray();
    if (!saved.isEmpty())
        restoreGeometry(saved);
    auto* close = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    close->setContext(Qt::WindowShortcut);
    // Escape takes the same route as the close button, so the cache folder check in closeEvent
    // applies to it.
    connect(close, &QShortcut::activated, this, &QWidget::close);
    setupToolbar();
    container_ = new PrefContainerView(model_, this);
    setCentralWidget(container_);
}

QStringList PrefWin::defaultItemIdentifiers() {
    return {PrefViewModel::general(), PrefViewModel::models(), PrefViewModel::myApps(), PrefViewModel::about()};
}

QStringList PrefWin::allowedItemIdentifiers() {
    return {PrefViewModel::general(), PrefViewModel::models(), PrefViewModel::about(), PrefViewModel::myApps()};
}

bool PrefWin::itemHasToolTip(const QString& identifier) { return identifier != PrefViewModel::models(); }

void PrefWin::setupToolbar() {
    toolbar_ = new QToolBar(this);
    toolbar_->setObjectName(QStringLiteral("prefToolbar"));
    toolbar_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    toolbar_->setMovable(false);
    toolbar_->setFloatable(false);
    toolbar_->setIconSize(QSize(20, 20));
    group_ = new QActionGroup(this);
    group_->setExclusive(true);
    // Each default identifier has a spec in itemSpec, so the action is not null here. An
    // identifier added to the list needs one as well.
    for (const QString& id : defaultItemIdentifiers()) {
        QAction* action = itemForIdentifier(id);
        group_->addAction(action);
        toolbar_->addAction(action);
        // The my-apps tab only when the catalogue has an application to show.
        if (id == PrefViewModel::myApps())
            action->setVisible(!PrefMyAppsView::showApps().isEmpty());
        // The button exists only after the action was added to the toolbar, so the filter is
        // installed last.
        if (!itemHasToolTip(id)) {
            if (QWidget* button = toolbar_->widgetForAction(action))
                button->installEventFilter(this);
        }
    }
    addToolBar(Qt::TopToolBarArea, toolbar_);
    setSelectedItemIdentifier(PrefViewModel::general());
}

QAction* PrefWin::itemForIdentifier(const QString& identifier) {
    const auto spec = itemSpec(identifier);
    if (!spec)
        return nullptr;
    auto* action = new QAction(spec->text, this);
    // The object name carries the identifier; item and selectedItemIdentifier rely on it.
    action->setObjectName(identifier);
    action->setCheckable(true);
    action->setToolTip(itemHasToolTip(identifier) ? spec->text : QString());
    action->setIcon(PrefIcons::icon(spec->symbol));
    // triggered fires on a press but not on setChecked, so checking an item from code does not
    // write the tab to the model again.
    connect(action, &QAction::triggered, this, [this, identifier] { model_->setSelectedTab(identifier); });
    return action;
}

QAction* PrefWin::item(const QString& identifier) const {
    for (QAction* a : group_->actions()) {
        if (a->objectName() == identifier)
            return a;
    }
    return nullptr;
}

QString PrefWin::selectedItemIdentifier() const {
    QAction* checked = group_->checkedAction();
    return checked ? checked->objectName() : QString();
}

// Moves the check mark only and leaves the pane alone. An unknown identifier keeps the current
// selection.
void PrefWin::setSelectedItemIdentifier(const QString& identifier) {
    if (QAction* a = item(identifier))
        a->setChecked(true);
}

// The tab goes first so that a models pane exists when the key is announced. A newly built pane
// starts with the previous key and receives the new one right after. The mark flips last, when
// pane, key and toolbar already agree.
void PrefWin::switchTab(const QString& tab, const std::optional<QString>& navToModel) {
    model_->setSelectedTab(tab);
    model_->setNavToModel(navToModel);
    setSelectedItemIdentifier(tab);
    model_->toggleRefreshMark();
}

// Installed on the models button alone, so swallowing the tool tip event leaves the other items'
// tips working.
bool PrefWin::eventFilter(QObject* watched, QEvent* event) {
    // The models item shows its label only: a tool button would fall back to the text.
    if (event->type() == QEvent::ToolTip)
        return true;
    return QMainWindow::eventFilter(watched, event);
}

// The frame is kept under the window's autosave name ("Preferences Window 28").
QString PrefWin::frameKey() { return QStringLiteral("NSWindow Frame Preferences Window 28"); }

void PrefWin::saveFrame() { tessel::Defaults::shared().setValue(frameKey(), saveGeometry()); }

void PrefWin::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    // Changes to a hidden window, such as the constructor's default placement, are not stored and
    // so cannot replace the user's frame.
    if (isVisible())
        saveFrame();
}

void PrefWin::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    if (isVisible())
        saveFrame();
}

// The frame is saved before the check, so it is kept whichever way the close ends. With a cache
// folder set the window closes at once; without one the user is asked in a modal alert.
void PrefWin::closeEvent(QCloseEvent* event) {
    saveFrame();
    if (AppSettings::cacheFolder().get()) {
        event->accept();
        return;
    }
    tessel::AlertSpec spec;
    spec.style = tessel::AlertStyle::warning;
    // The sentence names the program itself.
    spec.messageText = AppText::textCantRunWithoutAnCacheFolder();
    spec.buttons = {AppText::textOKSetupNow(), AppText::textQuitApp()};
    tessel::MacOSKit::applyThemeAppearance(spec);
    const int response = tessel::MacOSKit::alertPresenter().runModal(spec).response;
    // Ignoring the event keeps the window open so that a folder can be chosen.
    if (response == tessel::ModalResponse::firstButton) {
        event->ignore();
        return;
    }
    // Queued, so quitting starts from the event loop after this handler has returned, not from
    // inside the close.
    if (response == tessel::ModalResponse::secondButton)
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    event->accept();
}

}  // namespace corvane
