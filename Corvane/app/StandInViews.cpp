/*
 * Shows projects in three Qt widgets that read from a GlobalViewModel: a list, a detail panel for
 * one project and a status line. The list stores each project's id on its row and keeps its
 * selection in step with the model in both directions, with a flag that stops one direction from
 * setting off the other. The panel follows a single project through a database observer and
 * borrows the list's status wording. The list and the status line fill themselves once when built
 * and again on the model's signals.
 */
#include "app/StandInViews.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "TesselKit/services/MText.h"
#include "app/GlobalViewModel.h"
#include "app/ProjectKit.h"
#include "store/Database.h"
#include "store/MDBHelper.h"
#include "texts/AppText.h"

namespace corvane {

namespace {

constexpr int coverWidth = 96;
constexpr int coverHeight = 54;

// A missing path, a missing file and a file that can't be decoded end alike in a null pixmap, and
// so in a plain grey tile. A real cover is scaled to fit inside 96 by 54 with its shape kept: 1920
// by 1080 becomes 96 by 54, while a square image becomes 54 by 54, which the row's label then
// centres.
QPixmap coverPixmap(const VProject& p) {
    QPixmap pm;
    if (p.cover && QFileInfo::exists(*p.cover))
        pm.load(*p.cover);
    if (pm.isNull()) {
        pm = QPixmap(coverWidth, coverHeight);
        pm.fill(QColor(0x44, 0x48, 0x50));
        return pm;
    }
    return pm.scaled(coverWidth, coverHeight, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

}  // namespace

// Builds the model's name, a dot and the state. Without an aiModel the name is empty and the state
// stands alone. Static, so that StandInDetail can show the same wording.
QString StandInProjectList::statusText(const VProject& p) {
    const QString model = p.aiModel ? AppText::get(QStringLiteral("textMName_") + p.aiModel->modelKey) : QString();
    QString state;
    switch (p.state) {
        case ProjectState::created:
        case ProjectState::pause:
            state = AppText::textQueued();
            break;
        case ProjectState::extract:
            state = AppText::textExtracting() + QLatin1Char(' ') + p.extractProgressText();
            break;
        case ProjectState::running:
        case ProjectState::framed:
            state = p.progressText(1);
            // The remaining time is left out while it is empty, so no label stands without a
            // value.
            if (!p.estimate_time.isEmpty())
                state += QStringLiteral("  ") + AppText::textEstimatedRemainTime() + QLatin1Char(' ') + p.estimate_time;
            break;
        case ProjectState::combine:
            state = AppText::textMerging() + QLatin1Char(' ') + p.combineProgressText();
            break;
        case ProjectState::finish:
            state = AppText::textConvertFinished();
            break;
        case ProjectState::stop:
            state = AppText::textNotQueue();
            break;
        case ProjectState::error:
            state = tessel::MText::sysError();
            break;
        // A deleted project gets no state text.
        case ProjectState::deleted:
            break;
    }
    return model.isEmpty() ? state : model + QStringLiteral(" · ") + state;
}

StandInProjectList::StandInProjectList(GlobalViewModel* model, QWidget* parent) : QListWidget(parent), model_(model) {
    setObjectName(QStringLiteral("projectList"));
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setMinimumWidth(240);
    connect(model_, &GlobalViewModel::projectsChanged, this, &StandInProjectList::rebuild);
    connect(model_, &GlobalViewModel::projectSelectionsChanged, this, &StandInProjectList::syncSelectionFromModel);
    // Passes the user's selection on to the model as a complete set that replaces the old one.
    // Changes the list makes itself while syncing_ is set must not come back this way.
    connect(this, &QListWidget::itemSelectionChanged, this, [this] {
        if (syncing_)
            return;
        QSet<qint64> ids;
        for (QListWidgetItem* item : selectedItems())
            ids.insert(item->data(Qt::UserRole).toLongLong());
        model_->setProjectSelections(ids);
    });
    // Without a project to scroll to, the loop ends before its first step; an id that no row
    // carries scrolls nothing.
    connect(model_, &GlobalViewModel::scrollToProjectChanged, this, [this] {
        const auto p = model_->scrollToProject();
        for (int i = 0; p && i < count(); ++i)
            if (item(i)->data(Qt::UserRole).toLongLong() == p->id())
                scrollToItem(item(i));
    });
    rebuild();
}

// Returning before the base class keeps QListWidget's own select-all from running on this key.
void StandInProjectList::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::SelectAll))
        return;
    QListWidget::keyPressEvent(event);
}

// The labels are children of the row, so they go when the row does. The stretch of 1 gives the
// texts the width the cover leaves.
void StandInProjectList::fillRow(QWidget* row, const VProject& p) {
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(6, 4, 6, 4);
    auto* cover = new QLabel(row);
    cover->setFixedSize(coverWidth, coverHeight);
    cover->setAlignment(Qt::AlignCenter);
    cover->setPixmap(coverPixmap(p));
    h->addWidget(cover);
    auto* v = new QVBoxLayout();
    auto* name = new QLabel(p.displayName(), row);
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    auto* status = new QLabel(statusText(p), row);
    status->setObjectName(QStringLiteral("rowStatus"));
    v->addWidget(name);
    v->addWidget(status);
    h->addLayout(v, 1);
}

// Makes each row anew from tableData. syncing_ covers the clearing, so a selection lost with the
// old rows isn't written to the model, which still holds it for the sync at the end.
void StandInProjectList::rebuild() {
    syncing_ = true;
    clear();
    for (const VProject& p : model_->tableData()) {
        auto* item = new QListWidgetItem(this);
        item->setData(Qt::UserRole, p.id());
        auto* row = new QWidget(this);
        fillRow(row, p);
        // 54 + 12 gives 66 pixels: the cover, the row's margins of 4 above and below, and 4 to
        // spare.
        item->setSizeHint(QSize(0, coverHeight + 12));
        setItemWidget(item, row);
    }
    syncing_ = false;
    syncSelectionFromModel();
}

// Selects row by row, and each step can signal a change. Unguarded, a model selection of 3 and 5
// would be overwritten with 3 alone after the first row. The flag is a plain bool cleared at the
// end, so a call from inside another guarded stretch would end that guard early.
void StandInProjectList::syncSelectionFromModel() {
    syncing_ = true;
    const auto& ids = model_->projectSelections();
    for (int i = 0; i < count(); ++i)
        item(i)->setSelected(ids.contains(item(i)->data(Qt::UserRole).toLongLong()));
    syncing_ = false;
}

// The name and the size are set here once; later changes reach the status and the buttons through
// refresh. The model pointer is kept by a button's handler, so the model must outlive the panel.
StandInDetail::StandInDetail(GlobalViewModel* model, const VProject& project, QWidget* parent) : QWidget(parent) {
    auto* v = new QVBoxLayout(this);
    auto* name = new QLabel(project.displayName(), this);
    name->setWordWrap(true);
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    v->addWidget(name);
    v->addWidget(new QLabel(QStringLiteral("%1 × %2").arg(project.width).arg(project.height), this));
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("detailStatus"));
    status_->setWordWrap(true);
    v->addWidget(status_);
    resultButtons_ = new QWidget(this);
    auto* buttons = new QVBoxLayout(resultButtons_);
    buttons->setContentsMargins(0, 0, 0, 0);
    const qint64 key = project.key;
    // The handlers keep the key, not the project, and read the record at the click. They act on
    // its present state, and do nothing when the database no longer has it.
    auto current = [key]() { return MDBHelper::shared().database().project(key); };
    auto* play = new QPushButton(AppText::textPlayResultMedia(), resultButtons_);
    play->setObjectName(QStringLiteral("playResult"));
    connect(play, &QPushButton::clicked, this, [current] {
        if (auto p = current())
            ProjectKit::openOutput(*p);
    });
    auto* reveal = new QPushButton(AppText::textOpenResultFolder(), resultButtons_);
    connect(reveal, &QPushButton::clicked, this, [current] {
        if (auto p = current())
            ProjectKit::revealOutput(*p);
    });
    auto* again = new QPushButton(AppText::textEnhanceRepeat(), resultButtons_);
    connect(again, &QPushButton::clicked, this, [model, current] {
        if (auto p = current())
            model->reuseOutputAsMedia(*p);
    });
    buttons->addWidget(play);
    buttons->addWidget(reveal);
    buttons->addWidget(again);
    v->addWidget(resultButtons_);
    v->addStretch();
    // A child of the panel, so the observing ends with it.
    auto* observer = new ProjectObserver(MDBHelper::shared().database(), key, this);
    connect(observer, &ProjectObserver::changed, this, &StandInDetail::refresh);
    // Fills the panel now instead of at the first change.
    refresh(project);
}

// The result buttons need both a finished state and an output path to work on.
void StandInDetail::refresh(const VProject& project) {
    status_->setText(StandInProjectList::statusText(project));
    resultButtons_->setVisible(project.state == ProjectState::finish && !project.out_file.isEmpty());
}

StandInBottomBar::StandInBottomBar(GlobalViewModel* model, QWidget* parent) : QWidget(parent), model_(model) {
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(8, 2, 8, 4);
    label_ = new QLabel(this);
    label_->setObjectName(QStringLiteral("bottomStatus"));
    h->addWidget(label_);
    h->addStretch();
    connect(model_, &GlobalViewModel::projectsChanged, this, &StandInBottomBar::refresh);
    connect(model_, &GlobalViewModel::currentProjectCompletePercentChanged, this, &StandInBottomBar::refresh);
    connect(model_, &GlobalViewModel::isGlobalRunningChanged, this, &StandInBottomBar::refresh);
    refresh();
}

// The percentage is optional; without one the line holds just the project count and its word.
void StandInBottomBar::refresh() {
    QString text = QStringLiteral("%1 %2").arg(model_->projects().size()).arg(tessel::MText::sysProjects());
    if (const auto percent = model_->currentProjectCompletePercent())
        text += QStringLiteral("  ·  ") + *percent;
    label_->setText(text);
}

}  // namespace corvane
