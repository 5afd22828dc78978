/*
 * Shows one project and keeps the panel in step with its stored record. The constructor lays out
 * the header, the media facts, the settings and a lower area, then starts an observer on the
 * project's key. Each change it reports goes through projectChanged, which passes the new record
 * to both boxes but rebuilds the header icon and lower area only when the state differs. Button
 * handlers read the panel's own copy of the project when clicked, so they act on the latest record
 * received.
 */
#include "projects/ProjectDetailView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "TesselKit/services/MText.h"
#include "projects/DetailInfoBox.h"
#include "projects/DetailResultLink.h"
#include "projects/DetailSettingsBox.h"
#include "projects/ProjectStyle.h"
#include "projects/ProjectViewsModel.h"
#include "projects/SmallControls.h"
#include "store/Database.h"
#include "store/MDBHelper.h"
#include "texts/AppText.h"

namespace corvane {

namespace ps = projectstyle;

namespace {

// Keeps the full text apart from the displayed one, so a name cut at a narrow width comes back
// whole when the label widens.
class ElidedLabel : public QLabel {
public:
    using QLabel::QLabel;
    void setFullText(const QString& t) {
        // Unchanged text is skipped unless nothing is displayed yet.
        if (t == full_ && !text().isEmpty())
            return;
        full_ = t;
        setToolTip(t);
        refit();
    }
    // QLabel would ask for the width of its text; a fixed 20 pixels lets the layout shrink the
    // label below that and elide it.
    QSize minimumSizeHint() const override { return QSize(20, QLabel::minimumSizeHint().height()); }

protected:
    void resizeEvent(QResizeEvent* e) override {
        QLabel::resizeEvent(e);
        refit();
    }

private:
    void refit() { setText(fontMetrics().elidedText(full_, Qt::ElideRight, width())); }
    QString full_;
};

}  // namespace

ProjectDetailView::ProjectDetailView(const VProject& project, ProjectViewsModel* vm, QWidget* parent)
    // The stored record, not the caller's copy: a panel rebuilt right after a
    // state action (Pause) would otherwise show the state before it.
    : QWidget(parent), project_(MDBHelper::shared().database().project(project.key).value_or(project)), viewModel_(vm) {
    setObjectName(identity());
    setFont(ps::systemFont(12));
    stack_ = new QVBoxLayout(this);
    stack_->setContentsMargins(15, 15, 15, 15);
    stack_->setSpacing(20);

    auto* header = new QHBoxLayout;
    headerIcon_ = new QLabel(this);
    headerIcon_->setFixedSize(12, 12);
    headerName_ = new ElidedLabel(this);
    headerName_->setObjectName(QStringLiteral("detailHeaderName"));
    header->addWidget(headerIcon_);
    header->addWidget(headerName_, 1);
    auto* top = new QVBoxLayout;
    top->setSpacing(20);
    top->addLayout(header);
    info_ = new DetailInfoBox(project_, this);
    top->addWidget(info_);
    stack_->addLayout(top);

    settings_ = new DetailSettingsBox(project_, vm, this);
    stack_->addWidget(settings_);
    // Must run before the stretch is added: with no lower area yet, rebuildLower inserts at
    // count(), here 2, after the header block and the settings. The stretch then follows at 3 and
    // keeps everything at the top.
    rebuildHeader();
    rebuildLower();
    stack_->addStretch(1);

    // Created last, because projectChanged uses the widgets built above. As a child of the panel,
    // the observer goes away with it.
    observer_ = new ProjectObserver(MDBHelper::shared().database(), project_.key, this);
    connect(observer_, &ProjectObserver::changed, this, &ProjectDetailView::projectChanged);
}

void ProjectDetailView::projectChanged(const VProject& project) {
    // Compared before project_ is overwritten, otherwise no change of state would be seen.
    const bool stateChanged = project.state != project_.state;
    project_ = project;
    info_->setProject(project_);
    settings_->setProject(project_);
    if (stateChanged) {
        rebuildHeader();
        rebuildLower();
    } else {
        static_cast<ElidedLabel*>(headerName_)->setFullText(project_.displayName());
    }
}

void ProjectDetailView::rebuildHeader() {
    const QColor color = project_.state == ProjectState::running ? ps::orange() : palette().color(QPalette::WindowText);
    headerIcon_->setPixmap(ps::symbolPixmap(QStringLiteral("film"), color, 12));
    static_cast<ElidedLabel*>(headerName_)->setFullText(project_.displayName());
}

void ProjectDetailView::rebuildLower() {
    // lowerState_ means something only once lower_ exists, so the pointer is tested first and the
    // first call always builds.
    if (lower_ && lowerState_ == project_.state)
        return;
    // The position is taken before the delete, since a deleted widget drops out of its layout. The
    // new area then takes the same place, above the stretch.
    const int at = lower_ ? stack_->indexOf(lower_) : stack_->count();
    delete lower_;
    lowerState_ = project_.state;
    if (project_.state == ProjectState::finish) {
        auto* holder = new QWidget(this);
        auto* v = new QVBoxLayout(holder);
        v->setContentsMargins(0, 10, 0, 0);
        v->addWidget(new DetailResultLink(project_, viewModel_, holder));
        lower_ = holder;
    } else {
        lower_ = new QWidget(this);
        // queueActionTexts recognises the button area by this name; the holder of the result link
        // has none.
        lower_->setObjectName(QStringLiteral("queueActions"));
        auto* v = new QVBoxLayout(lower_);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(10);
        ProjectViewsModel* vm = viewModel_;
        v->addWidget(new ActionButtonView(QStringLiteral("play.circle"), ps::gray(), AppText::textPlaySourceMedia(),
                                          [this, vm] { vm->openSourceVideo(project_); }, lower_));
        // Stop offers queueing, created and pause offer pausing, and other unfinished states keep
        // just the play button.
        if (project_.state == ProjectState::stop)
            v->addWidget(new ActionButtonView(QStringLiteral("figure.run"), ps::blue(), AppText::textAddToQueue(),
                                              [this, vm] { vm->queueProjects(project_); }, lower_));
        else if (project_.state == ProjectState::created || project_.state == ProjectState::pause)
            v->addWidget(new ActionButtonView(QStringLiteral("moon.zzz"), ps::yellow(), tessel::MText::sysPause(),
                                              [this, vm] { vm->pauseProjects(project_); }, lower_));
    }
    stack_->insertWidget(at, lower_);
}

QStringList ProjectDetailView::queueActionTexts() const {
    QStringList out;
    if (lower_->objectName() != QLatin1String("queueActions"))
        return out;
    for (auto* b : lower_->findChildren<ActionButtonView*>())
        out << b->text();
    return out;
}

}  // namespace corvane
