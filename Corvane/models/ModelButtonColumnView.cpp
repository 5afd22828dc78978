/*
 * Builds the widgets of one row's actions cell once and afterwards shows, hides, enables and
 * relabels them. setModel stores a copy of the record and picks the controls from its state, from
 * whether the model can be had here and from whether a download is running; refreshOrigins repeats
 * that pass over the stored copy. Clicks hand the copy to the view model and leave the cell as it
 * is until setModel is called again. Text colours take a separate path through applyColors, driven
 * by selection and palette changes.
 */
#include "models/ModelButtonColumnView.h"

#include <QEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "TesselKit/foundation/NumberTexts.h"
#include "TesselKit/services/MText.h"
#include "models/ModelCellStyle.h"
#include "models/ModelConfViewModel.h"
#include "models/ModelSources.h"
#include "texts/AppText.h"

namespace corvane {

namespace {

QPushButton* iconButton(const QIcon& icon, const QString& text, QWidget* parent) {
    auto* b = new QPushButton(icon, text, parent);
    b->setIconSize(QSize(12, 12));
    return b;
}

}  // namespace

ModelButtonColumnView::ModelButtonColumnView(ModelConfViewModel* viewModel, const RModel& model, QWidget* parent)
    : QWidget(parent), viewModel_(viewModel), model_(model) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 2, 6, 2);
    row->setSpacing(10);

    percent_ = new QLabel(this);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(10);
    percent_->setFont(mono);
    bar_ = new QProgressBar(this);
    // The bar counts in thousandths, so it moves in steps finer than one percent.
    bar_->setRange(0, 1000);
    bar_->setTextVisible(false);
    bar_->setMaximumWidth(150);
    bar_->setFixedHeight(8);

    downloadA_ = iconButton(modelcells::downloadIcon(), QString(), this);
    downloadB_ = iconButton(modelcells::downloadIcon(), QString(), this);
    stop_ = new QPushButton(tessel::MText::sysStop(), this);
    delete_ = iconButton(modelcells::deleteIcon(), QString(), this);
    unavailable_ = new QLabel(AppText::get(QStringLiteral("textModelNotAvailableInBuild")), this);

    for (QWidget* w : {static_cast<QWidget*>(percent_), static_cast<QWidget*>(bar_), static_cast<QWidget*>(downloadA_),
                       static_cast<QWidget*>(downloadB_), static_cast<QWidget*>(stop_), static_cast<QWidget*>(delete_),
                       static_cast<QWidget*>(unavailable_)})
        row->addWidget(w);
    // Hidden widgets take no room in the layout, so the stretch keeps whichever controls are
    // visible together at the left.
    row->addStretch(1);

    // The handlers read model_ at the time of the click, so they act on the record last given to
    // setModel, not on the constructor's argument.
    connect(downloadA_, &QPushButton::clicked, this, [this] { viewModel_->download(model_, ModelSource::a); });
    connect(downloadB_, &QPushButton::clicked, this, [this] { viewModel_->download(model_, ModelSource::b); });
    connect(stop_, &QPushButton::clicked, this, [this] { viewModel_->cancelDownload(model_); });
    connect(delete_, &QPushButton::clicked, this, [this] { viewModel_->deleteModel(model_); });
    setModel(model);
    applyColors();
}

void ModelButtonColumnView::setSelected(bool selected) {
    if (selected_ == selected)
        return;
    selected_ = selected;
    applyColors();
}

void ModelButtonColumnView::changeEvent(QEvent* event) {
    // The colours go to the two labels and not to this widget, so applyColors raises no further
    // PaletteChange here.
    if (event->type() == QEvent::PaletteChange)
        applyColors();
    QWidget::changeEvent(event);
}

void ModelButtonColumnView::applyColors() {
    // Uses the cell's palette because the labels' own palettes hold the colour of an earlier call:
    // derived from those, a deselected row would keep a shade of the highlight's text colour.
    const QColor secondary = modelcells::cellTextColor(palette(), modelcells::CellText::secondary, selected_);
    modelcells::setTextColor(percent_, secondary);
    modelcells::setTextColor(unavailable_, secondary);
}

void ModelButtonColumnView::refreshOrigins() { setModel(model_); }

void ModelButtonColumnView::setModel(const RModel& model) {
    model_ = model;
    const ModelState s = model.state;
    const bool downloading = s == ModelState::downloading;
    // A failed record offers the download again, or it could never be fetched.
    const bool wanted = s == ModelState::notDownload || s == ModelState::pause || s == ModelState::error;
    const bool available = ModelSources::isAvailableHere(model.modelKey);
    // A wanted record shows either both download buttons or the unavailable label, never both; in
    // the other states neither appears.
    const bool offersDownload = wanted && available;
    percent_->setVisible(downloading);
    bar_->setVisible(downloading);
    stop_->setVisible(downloading);
    downloadA_->setVisible(offersDownload);
    downloadB_->setVisible(offersDownload);
    unavailable_->setVisible(wanted && !available);
    unavailable_->setToolTip(available ? QString() : ModelSources::unavailableReason(model.modelKey));
    // One download at a time: while one runs (or installs), the other rows'
    // buttons wait, and their tip says why; so does an origin that isn't set.
    const bool oneRuns = ModelConfViewModel::runningDownload() != nullptr;
    // A missing base URL is tested before a running download, because that button stays disabled
    // even after the download ends.
    const auto name = [oneRuns](ModelSource source, QPushButton* b, const QString& role) {
        b->setText(ModelSources::originName(source));
        const QString origin = ModelSources::origin(source);
        const bool set = !ModelSources::baseURL(source).isEmpty();
        b->setEnabled(set && !oneRuns);
        if (!set)
            b->setToolTip(AppText::get(QStringLiteral("textNoSecondModelOrigin")));
        else if (oneRuns)
            b->setToolTip(AppText::textCurrentHasUnfinishDownl());
        else
            b->setToolTip(origin.isEmpty() ? role : role + QStringLiteral(": ") + origin);
    };
    name(ModelSource::a, downloadA_, tessel::MText::sysMasterDownloadServer());
    name(ModelSource::b, downloadB_, tessel::MText::sysSlaverDownloadServer());
    delete_->setVisible(s == ModelState::downloaded);
    if (downloading) {
        percent_->setText(tessel::percentString(double(model.progress), 1, 1));
        // A progress of 0.5 becomes 500. The clamp matters because QProgressBar ignores a value
        // outside its range and would keep the old one.
        bar_->setValue(qBound(0, int(model.progress * 1000.0f), 1000));
    }
}

}  // namespace corvane
