/*
 * Builds the main window's root view and keeps it in step with the model. A stack switches between
 * the empty state and a splitter holding the list and a scrollable side pane, with the bottom bar
 * below it. The model's signals drive the redraws: project changes go through updateLayout, which
 * ends in updateSidePane, while selection and width changes go to updateSidePane directly. Clicks
 * and drops travel the other way, as calls on the model or ProjectKit, and their results come back
 * through those signals. Factories for the list, the bottom bar and the what's-new hook must be
 * set before the view is constructed.
 */
#include "app/ContentView.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "TesselKit/services/MacOSKit.h"
#include "TesselKit/services/TesselApp.h"
#include "TesselKit/ui/HUDManager.h"
#include "app/GlobalViewModel.h"
#include "app/MIcons.h"
#include "app/ProjectKit.h"
#include "app/StandInViews.h"
#include "texts/AppText.h"

namespace corvane {

namespace {

// An unset std::function tests false, which is how the view tells that a factory is missing.
struct Factories {
    ContentView::ListFactory list;
    ContentView::DetailFactory detail;
    ContentView::BatchFactory batch;
    ContentView::BottomBarFactory bottomBar;
    ContentView::WhatsNewHook whatsNew;
};

// Created on first use, so setters can run at any point of start-up, and never deleted, so no
// destructor of a stored callable runs at exit.
Factories& factories() {
    static Factories* f = new Factories();
    return *f;
}

// A label that runs an action on a click and shows the pointing hand over it.
class ClickLabel : public QLabel {
public:
    ClickLabel(std::function<void()> action, QWidget* parent) : QLabel(parent), action_(std::move(action)) {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    // The action waits for the release, and the position is checked because Qt sends the release
    // to the pressed widget even when the pointer has left it: dragging off the label cancels the
    // click.
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (rect().contains(e->position().toPoint()))
            action_();
    }

private:
    std::function<void()> action_;
};

}  // namespace

// The list factory is read once, in the constructor, so a later call doesn't change an existing
// view. The detail and batch factories are looked up whenever a side pane is built.
void ContentView::setListFactory(ListFactory f) { factories().list = std::move(f); }
void ContentView::setDetailFactory(DetailFactory f) { factories().detail = std::move(f); }
void ContentView::setBatchFactory(BatchFactory f) { factories().batch = std::move(f); }
void ContentView::setBottomBarFactory(BottomBarFactory f) { factories().bottomBar = std::move(f); }
void ContentView::setWhatsNewHook(WhatsNewHook f) { factories().whatsNew = std::move(f); }

ContentView::ContentView(GlobalViewModel* model, QWidget* parent) : QWidget(parent), model_(model) {
    setAcceptDrops(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    stack_ = new QStackedWidget(this);
    buildEmptyState();
    split_ = new QSplitter(Qt::Horizontal, stack_);
    split_->setChildrenCollapsible(false);
    list_ = factories().list ? factories().list(model_, split_) : new StandInProjectList(model_, split_);
    split_->addWidget(list_);
    sideScroll_ = new QScrollArea(split_);
    sideScroll_->setWidgetResizable(true);
    sideScroll_->setFrameShape(QFrame::NoFrame);
    split_->addWidget(sideScroll_);
    // Extra width goes to the list when the window grows; the side pane has stretch 0.
    split_->setStretchFactor(0, 1);
    split_->setStretchFactor(1, 0);
    stack_->addWidget(split_);
    layout->addWidget(stack_, 1);

    QWidget* bottom = factories().bottomBar ? factories().bottomBar(model_, this) : new StandInBottomBar(model_, this);
    layout->addWidget(bottom);

    tessel::hud(this, model_->hudManager());

    connect(model_, &GlobalViewModel::projectsChanged, this, &ContentView::updateLayout);
    connect(model_, &GlobalViewModel::modelChanged, this, &ContentView::updateLayout);
    connect(model_, &GlobalViewModel::projectSelectionsChanged, this, &ContentView::updateSidePane);
    connect(model_, &GlobalViewModel::selectedProjectChanged, this, &ContentView::updateSidePane);
    connect(model_, &GlobalViewModel::sideWidthsChanged, this, &ContentView::updateSidePane);
    connect(model_, &GlobalViewModel::isAlertShowChanged, this, [this](bool shown) {
        if (shown)
            presentAlert();
    });
    connect(model_, &GlobalViewModel::refusalAlertChanged, this, [this](const QString& text) {
        if (refusalAlert_)
            refusalAlert_->setText(text);
    });
    if (tessel::TesselApp::isFirstLaunch() && factories().whatsNew)
        factories().whatsNew(this);
    // The signals report only later changes, so the state the model already holds is applied once
    // here.
    updateLayout();
}

ContentView::~ContentView() = default;

void ContentView::buildEmptyState() {
    emptyState_ = new QWidget(stack_);
    emptyState_->setObjectName(QStringLiteral("emptyState"));
    auto* v = new QVBoxLayout(emptyState_);
    v->setSpacing(20);
    v->addStretch();
    auto* image = new ClickLabel([this] { model_->openMediaPanel(); }, emptyState_);
    image->setObjectName(QStringLiteral("emptyStateImage"));
    image->setPixmap(MIcons::image(QStringLiteral("EmptyState")).pixmap(150, 150));
    image->setFixedSize(150, 150);
    image->setScaledContents(true);
    image->setToolTip(AppText::textTapToAddVideoProject());
    v->addWidget(image, 0, Qt::AlignHCenter);

    QFont font = this->font();
    font.setPixelSize(16);
    auto* hint = new QLabel(AppText::textClikTopMenubarToStart(), emptyState_);
    hint->setFont(font);
    QPalette pal = hint->palette();
    QColor faint = pal.color(QPalette::WindowText);
    faint.setAlphaF(0.45);
    pal.setColor(QPalette::WindowText, faint);
    hint->setPalette(pal);
    v->addWidget(hint, 0, Qt::AlignHCenter);

    auto* demos = new ClickLabel([] { ProjectKit::createDemoProjects(); }, emptyState_);
    demos->setObjectName(QStringLiteral("tryDemos"));
    demos->setText(AppText::textOrTapHereTryDemos());
    QFont underlined = font;
    underlined.setUnderline(true);
    demos->setFont(underlined);
    demos->setStyleSheet(QStringLiteral("color: rgba(0, 122, 255, 0.6);"));
    v->addWidget(demos, 0, Qt::AlignHCenter);
    v->addStretch();
    stack_->addWidget(emptyState_);
}

bool ContentView::showsEmptyState() const { return stack_->currentWidget() == emptyState_; }

void ContentView::updateLayout() {
    stack_->setCurrentWidget(model_->projects().empty() ? emptyState_ : static_cast<QWidget*>(split_));
    updateSidePane();
}

// Chooses the side pane from the selection: one selected entry with a resolved project gives the
// detail panel, two or more give the batch view, and everything else gives none. One selected
// entry whose project can't be resolved therefore shows no detail.
void ContentView::updateSidePane() {
    const auto& selections = model_->projectSelections();
    const auto selected = model_->selectedProject();
    SidePane want = SidePane::none;
    if (selections.size() == 1 && selected)
        want = SidePane::detail;
    else if (selections.size() >= 2)
        want = SidePane::batch;
    // A different project gets a fresh panel ("detail_" + pid).
    const QString pid = want == SidePane::detail ? selected->pid : QString();
    // The panel is rebuilt only when its kind or project changes, so a width change keeps the open
    // one. Going from 2 to 3 selected projects also keeps the batch widget, since its pid is empty
    // both times.
    if (want != sidePane_ || pid != sidePid_) {
        if (side_)
            side_->deleteLater();
        side_ = nullptr;
        if (want == SidePane::detail) {
            side_ = factories().detail ? factories().detail(*selected, sideScroll_)
                                       : new StandInDetail(model_, *selected, sideScroll_);
            side_->setObjectName(QStringLiteral("detail_") + pid);
        } else if (want == SidePane::batch && factories().batch) {
            side_ = factories().batch(model_, sideScroll_);
        }
        // QScrollArea takes ownership and deletes the widget it held before, so a replaced panel
        // goes here; the deferred deletion above matters when nothing takes its place.
        if (side_)
            sideScroll_->setWidget(side_);
        sidePane_ = want;
        sidePid_ = pid;
    }
    const int minW = static_cast<int>(model_->sideMinWidth());
    const int maxW = static_cast<int>(model_->sideMaxWidth());
    // With content present the pane shows even at a maximum of 0, which then means no upper limit;
    // without content it shows only when the maximum is above 0.
    sideScroll_->setVisible(side_ != nullptr || maxW > 0);
    sideScroll_->setMinimumWidth(minW);
    sideScroll_->setMaximumWidth(maxW > 0 ? maxW : QWIDGETSIZE_MAX);
}

void ContentView::presentAlert() {
    tessel::AlertSpec spec;
    spec.messageText = model_->alertMsg();
    spec.buttons = {AppText::textOK()};
    tessel::MacOSKit::applyThemeAppearance(spec);
    QPointer<GlobalViewModel> model(model_);
    // The presenter call's result isn't used to reach its box, so the boxes under the window are
    // noted before and compared after. This relies on the box being a child of the window as soon
    // as beginSheet returns.
    const QList<QMessageBox*> before = window()->findChildren<QMessageBox*>();
    tessel::MacOSKit::alertPresenter().beginSheet(spec, window(), [model](int) {
        if (model)
            model->setAlertShow(false);
    });
    if (!model_->alertJoinsRefusals())
        return;
    // Files refused while it is open join this alert instead of stacking more.
    for (QMessageBox* box : window()->findChildren<QMessageBox*>())
        if (!before.contains(box))
            refusalAlert_ = box;
}

void ContentView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (appeared_)
        return;
    // Qt sends a show event each time the view is shown again; the flag is set before the work so
    // that a nested show can't start it twice.
    appeared_ = true;
    firstAppearance();
}

void ContentView::firstAppearance() {
    // Demo projects are created only into an empty list, and the selection reset is skipped in
    // that case.
    if (tessel::TesselApp::isFirstLaunch() && model_->projects().empty()) {
        ProjectKit::createDemoProjects();
        return;
    }
    model_->resetSelection();
}

// Qt delivers the drop only if the enter event was accepted. Any URL passes here; the sorting
// happens in dropEvent.
void ContentView::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void ContentView::dropEvent(QDropEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    event->acceptProposedAction();
    QList<QUrl> videos;
    // Every dropped file is tried: one that isn't a video is named in the alert
    // that says why. Addresses of other programs are left alone.
    for (const QUrl& url : urls)
        if (url.isLocalFile() && !QFileInfo(url.toLocalFile()).isDir())
            videos << url;
    // Dropping a folder, a web address and one local file passes on just the file; with the first
    // two alone nothing reaches the model.
    if (videos.isEmpty())
        return;
    // After the drop returns: the source program is not kept waiting on the probes.
    QMetaObject::invokeMethod(
        this, [this, videos] { model_->addUserMedia(videos); }, Qt::QueuedConnection);
}

}  // namespace corvane
