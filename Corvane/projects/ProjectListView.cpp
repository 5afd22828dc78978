/*
 * Shows the project list and ties it to the view model in both directions. Selection changes
 * travel from the list to the view model as a set of keys and come back as row selections, with
 * one flag stopping the echo. A timer runs while some row is in a spinning state; each tick
 * advances the phase held by the row delegate and repaints just the strip where the spinner
 * stands. Scroll requests, context menus and double-clicks find their project through the list
 * model, by key or by row.
 */
#include "projects/ProjectListView.h"

#include <QListView>
#include <QMenu>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "models/ProjectRowAIModel.h"
#include "projects/ProjectContextMenus.h"
#include "projects/ProjectListModel.h"
#include "projects/ProjectRow.h"
#include "projects/ProjectViewsModel.h"
#include "store/AppSettings.h"
#include "store/StoredEnums.h"

namespace corvane {

namespace {
// Built at first use, so it exists however early the setter is called. The view's constructor
// reads it once, so a factory set later reaches only views created after that.
ProjectListView::FirstGuideFactory& guideFactory() {
    static ProjectListView::FirstGuideFactory f;
    return f;
}
// Rows in these states keep the spinner timer running and have their right edge repainted at each
// tick.
bool spins(ProjectState s) { return s == ProjectState::running || s == ProjectState::framed; }

// QListView repaints its whole viewport for any data change; rows here have one
// fixed height, so a changed row needs only its own rectangle redrawn. That
// keeps a progress write at the cost of one row.
class RowList : public QListView {
public:
    using QListView::QListView;

protected:
    // A change to one valid cell takes the short path; a range, or an invalid index, still gets
    // the base class's full handling.
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles) override {
        if (topLeft == bottomRight && topLeft.isValid()) {
            viewport()->update(visualRect(topLeft));
            return;
        }
        QListView::dataChanged(topLeft, bottomRight, roles);
    }
};
}  // namespace

void ProjectListView::setFirstGuideFactory(FirstGuideFactory factory) { guideFactory() = std::move(factory); }

ProjectListView::ProjectListView(ProjectViewsModel* viewModel, Database& db, QWidget* parent)
    : QWidget(parent), viewModel_(viewModel) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    if (guideFactory()) {
        guide_ = guideFactory()(this);
        stack->addWidget(guide_);
        guide_->setVisible(AppSettings::firstGuide().get());
        AppSettings::firstGuide().observe(this, [this](bool on) { guide_->setVisible(on); });
    }

    model_ = new ProjectListModel(viewModel, db, this);
    row_ = new ProjectRow(viewModel, this);
    badge_ = new ProjectRowAIModel(std::nullopt, this);
    badge_->hide();
    row_->setBadge(badge_);

    list_ = new RowList(this);
    list_->setModel(model_);
    list_->setItemDelegate(row_);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->setUniformItemSizes(true);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setMouseTracking(true);
    stack->addWidget(list_, 1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    spinner_ = new QTimer(this);
    spinner_->setInterval(100);
    connect(spinner_, &QTimer::timeout, this, &ProjectListView::tickSpinner);

    // This must come after setModel, which gives the view a new selection model; a connection made
    // earlier would listen to the old one.
    connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ProjectListView::pushSelectionToModel);
    connect(viewModel_, &ProjectViewsModel::projectSelectionsChanged, this, &ProjectListView::pullSelectionFromModel);
    // A reset clears the view's selection and sends no dataChanged for the new rows, so both the
    // selection and the timer are worked out afresh. As this is connected after setModel, the view
    // has dealt with the reset before the selection is put back.
    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        pullSelectionFromModel();
        updateSpinnerTimer();
    });
    connect(model_, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& from) {
        // Only a change into or out of a spinning state can start or stop the timer.
        if (spins(model_->projectAt(from.row()).state) != spinner_->isActive())
            updateSpinnerTimer();
    });
    connect(viewModel_, &ProjectViewsModel::scrollToProjectRequested, this, &ProjectListView::scrollToKey);
    connect(list_, &QWidget::customContextMenuRequested, this, &ProjectListView::showContextMenu);
    // As the guide says: a double-click on a finished project plays its result.
    connect(list_, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        const VProject p = model_->projectAt(index.row());
        if (p.state == ProjectState::finish)
            viewModel_->openOutput(p);
    });
    pullSelectionFromModel();
    updateSpinnerTimer();
}

// Sends keys rather than row numbers, since rows move when a project is removed. While syncing_ is
// set, the view model's answering signal cannot start a pull in the middle of the push.
void ProjectListView::pushSelectionToModel() {
    if (syncing_)
        return;
    QSet<qint64> keys;
    for (const QModelIndex& i : list_->selectionModel()->selectedIndexes())
        keys.insert(model_->projectAt(i.row()).key);
    syncing_ = true;
    viewModel_->setProjectSelections(keys);
    syncing_ = false;
}

// Makes the list's selection equal to the view model's, as far as the keys have rows. A key
// without a row is skipped here but stays selected in the view model, because syncing_ keeps the
// smaller selection from being pushed back.
void ProjectListView::pullSelectionFromModel() {
    if (syncing_)
        return;
    QItemSelection selection;
    for (qint64 key : viewModel_->projectSelections()) {
        const QModelIndex i = model_->indexOfKey(key);
        if (i.isValid())
            selection.select(i, i);
    }
    syncing_ = true;
    list_->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    syncing_ = false;
}

void ProjectListView::scrollToKey(qint64 key) {
    const QModelIndex i = model_->indexOfKey(key);
    if (!i.isValid())
        return;
    QScrollBar* bar = list_->verticalScrollBar();
    const int from = bar->value();
    // The jump serves only to learn where the scroll bar would end, with the view's own limits
    // applied; the old value is put back before the animation starts. With rows of 74 pixels, row
    // 10 gives 740, or less if the list ends sooner.
    list_->scrollTo(i, QAbstractItemView::PositionAtTop);
    const int to = bar->value();
    if (from == to)
        return;
    bar->setValue(from);
    // An animation still under way would pull the bar towards its old target. The finished one is
    // kept until here, so the pointer never outlives its object.
    delete scrollAnimation_;
    scrollAnimation_ = new QVariantAnimation(this);
    scrollAnimation_->setStartValue(from);
    scrollAnimation_->setEndValue(to);
    scrollAnimation_->setDuration(250);
    scrollAnimation_->setEasingCurve(QEasingCurve::InOutQuad);
    connect(scrollAnimation_, &QVariantAnimation::valueChanged, bar, [bar](const QVariant& v) { bar->setValue(v.toInt()); });
    scrollAnimation_->start();
}

// The number of selected projects picks the menu, while the row only supplies the project for the
// single one. Each call builds a new menu owned by this view.
QMenu* ProjectListView::contextMenuForRow(int row) {
    if (row < 0 || row >= model_->rowCount())
        return nullptr;
    const qsizetype selected = viewModel_->projectSelections().size();
    if (selected == 1)
        return new SingleProjectContextMenu(model_->projectAt(row), viewModel_, this);
    if (selected >= 2)
        return new MultiProjectContextMenu(viewModel_, this);
    return nullptr;
}

void ProjectListView::showContextMenu(const QPoint& pos) {
    const QModelIndex i = list_->indexAt(pos);
    if (!i.isValid())
        return;
    QMenu* menu = contextMenuForRow(i.row());
    if (!menu)
        return;
    // Without this, each click would leave one more closed menu among the view's children.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(list_->viewport()->mapToGlobal(pos));
}

// The scan stops at the first spinning row. An active timer is left alone, since start() would
// begin its interval again and delay the next tick.
void ProjectListView::updateSpinnerTimer() {
    bool any = false;
    for (int r = 0; r < model_->rowCount() && !any; ++r)
        any = spins(model_->projectAt(r).state);
    if (any && !spinner_->isActive())
        spinner_->start();
    else if (!any)
        spinner_->stop();
}

void ProjectListView::tickSpinner() {
    // A step of an eighth every 100 ms makes a full turn in 0.8 seconds; fmod brings the phase
    // back to 0 after the eighth step.
    phase_ = std::fmod(phase_ + 0.125, 1.0);
    row_->setSpinnerPhase(phase_);
    // Repaint only the visible spinning rows' right edges.
    const QRect viewport = list_->viewport()->rect();
    const QModelIndex first = list_->indexAt(viewport.topLeft());
    if (!first.isValid())
        return;
    for (int r = first.row(); r < model_->rowCount(); ++r) {
        const QRect rect = list_->visualRect(model_->index(r));
        if (rect.top() > viewport.bottom())
            break;
        // The state icon begins 26 pixels from the row's right edge, 10 of padding plus 16 of
        // icon, so a strip of 40 covers it.
        if (spins(model_->projectAt(r).state))
            list_->viewport()->update(QRect(rect.right() - 40, rect.top(), 40, rect.height()));
    }
}

}  // namespace corvane
