/*
 * Shows a hint and a download button while a project's model isn't usable. The row keeps its own
 * copy of the record, and an observer replaces that copy on each change and refreshes the widgets.
 * A click passes the model key to a replaceable handler, or to the preferences window when none is
 * set, and then emits the signal.
 */
#include "models/ProjectRowAIModel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "TesselKit/services/MText.h"
#include "app/MWinKit.h"
#include "models/ModelSources.h"
#include "store/Database.h"
#include "store/MDBHelper.h"
#include "texts/AppText.h"

namespace corvane {

namespace {
// One handler shared by all rows, created on first use.
ProjectRowAIModel::ShowModelHandler& showModelHandler() {
    static ProjectRowAIModel::ShowModelHandler handler;
    return handler;
}
}  // namespace

ProjectRowAIModel::ProjectRowAIModel(const std::optional<RModel>& aiModel, QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    label_ = new QLabel(hintText(), this);
    button_ = new QPushButton(tessel::MText::sysDownload(), this);
    button_->setDefault(true);
    layout->addWidget(label_);
    layout->addWidget(button_);
    layout->addStretch(1);
    connect(button_, &QPushButton::clicked, this, &ProjectRowAIModel::requestDownload);
    setModel(aiModel);
}

void ProjectRowAIModel::setModel(const std::optional<RModel>& aiModel) {
    // The old observer goes first, so that it can't overwrite the new record with changes of the
    // previous one.
    delete observer_;
    observer_ = nullptr;
    model_ = aiModel;
    // A record with key 0 is shown as passed in, without following changes.
    if (model_ && model_->key != 0) {
        observer_ = new ModelObserver(MDBHelper::shared().database(), model_->key, this);
        connect(observer_, &ModelObserver::changed, this, [this](const RModel& m) {
            model_ = m;
            refresh();
        });
    }
    refresh();
}

bool ProjectRowAIModel::isHintShown() const { return model_ && !model_->isAvailable(); }

QString ProjectRowAIModel::hintText() {
    return QStringLiteral("\u2728 %1").arg(AppText::textPleaseDownloadAiModelFirst());
}

QString ProjectRowAIModel::hintTextFor(const RModel& model) {
    if (canDownload(model))
        return hintText();
    return QStringLiteral("\u2728 %1").arg(AppText::get(QStringLiteral("textModelNotAvailableInBuild")));
}

bool ProjectRowAIModel::canDownload(const RModel& model) { return ModelSources::isAvailableHere(model.modelKey); }

void ProjectRowAIModel::setShowModelHandler(ShowModelHandler handler) { showModelHandler() = std::move(handler); }

void ProjectRowAIModel::refresh() {
    const bool shown = isHintShown();
    label_->setVisible(shown);
    // A shown hint implies that a record is set, so the short-circuit keeps the empty optional
    // from being dereferenced.
    button_->setVisible(shown && canDownload(*model_));
    if (shown)
        label_->setText(hintTextFor(*model_));
}

void ProjectRowAIModel::requestDownload() {
    if (!model_)
        return;
    // Copied because the handler may lead to another record being set before the signal is
    // emitted.
    const QString key = model_->modelKey;
    if (auto& handler = showModelHandler())
        handler(QStringLiteral("prefModels"), key);
    else
        MWinKit::showPreferences(QStringLiteral("prefModels"), key);
    emit downloadRequested(key);
}

}  // namespace corvane
