/*
 * Builds the panel's content from the view model and feeds the user's checks and clicks back into
 * it. The constructor sets up a fixed outer layout with an inner one, and rebuild() empties and
 * refills the inner one, once at the start and then on the model's two change signals. List rows
 * are matched to chunks by position, so the list has to keep the order of the model's chunks. The
 * model is held through a weak pointer, which the handlers test before use.
 */
#include "quickcut/QuickCutInspectorView.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "TesselKit/services/KitKeys.h"
#include "TesselKit/ui/KitTheme.h"
#include "quickcut/QuickCutViewModel.h"
#include "texts/AppText.h"

namespace corvane {

QuickCutInspectorView::QuickCutInspectorView(QuickCutViewModel* model, QWidget* parent)
    : QWidget(parent), model_(model) {
    auto* outer = new QVBoxLayout(this);
    // Room on the left for the dividing line.
    outer->setContentsMargins(1, 0, 0, 10);
    content_ = new QVBoxLayout;
    outer->addLayout(content_);
    outer->addStretch(1);
    connect(model, &QuickCutViewModel::chunksChanged, this, &QuickCutInspectorView::rebuild);
    connect(model, &QuickCutViewModel::mediaProbeInfosChanged, this, &QuickCutInspectorView::rebuild);
    // The colour of the dividing line depends on a setting, so a changed default asks for a
    // repaint.
    connect(&tessel::Defaults::shared(), &tessel::Defaults::changed, this, [this] { update(); });
    rebuild();
}

void QuickCutInspectorView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QColor line = tessel::KitKeys::colorSchemeLight().get() ? QColor("#d3d3d3") : QColor("#000000");
    line.setAlphaF(0.3f);
    // One pixel wide, matching the left margin of 1 that the constructor leaves free of child
    // widgets.
    p.fillRect(0, 0, 1, height(), line);
}

void QuickCutInspectorView::rebuild() {
    while (QLayoutItem* item = content_->takeAt(0)) {
        // Deletion is deferred because a rebuild can be set off by a signal of one of these
        // widgets. The layout item doesn't own its widget, so it is deleted separately.
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
    if (!model_)
        return;
    showsChunks_ = !model_->chunks().isEmpty();
    if (showsChunks_) {
        content_->addWidget(makeChunkList(), 1);
        content_->addWidget(makeBatchActions());
    } else {
        content_->addWidget(makeProbeInfo());
    }
}

QWidget* QuickCutInspectorView::makeProbeInfo() {
    auto* box = new QWidget;
    auto* form = new QFormLayout(box);
    for (const QCProbeInfo& row : model_->mediaProbeInfos())
        form->addRow(row.name, new QLabel(row.value));
    return box;
}

QWidget* QuickCutInspectorView::makeChunkList() {
    auto* list = new QListWidget;
    for (const QCChunkPtr& c : model_->chunks()) {
        auto* item = new QListWidgetItem(QStringLiteral("%1   %2 - %3")
                                             .arg(c->idx + 1)
                                             .arg(QuickCutViewModel::timeText(c->t0), QuickCutViewModel::timeText(c->t1)));
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        item->setCheckState(c->isProcess() ? Qt::Checked : Qt::Unchecked);
        item->setSelected(c->isSelected());
        list->addItem(item);
    }
    // Connected after the list is filled, so that setting the first check states can't write the
    // chunk file.
    connect(list, &QListWidget::itemChanged, this, [this, list](QListWidgetItem* item) {
        const int row = list->row(item);
        if (!model_ || row < 0 || row >= model_->chunks().size())
            return;
        const QCChunkPtr c = model_->chunks()[row];
        // itemChanged also reports changes other than the check mark. The file is saved only when
        // the mark differs from the chunk's own state.
        if (c->isProcess() != (item->checkState() == Qt::Checked)) {
            c->setIsProcess(item->checkState() == Qt::Checked);
            model_->saveChunkFile();
        }
    });
    connect(list, &QListWidget::itemClicked, this, [this, list](QListWidgetItem* item) {
        if (model_)
            model_->toggleChunkSelection(list->row(item));
    });
    return list;
}

QWidget* QuickCutInspectorView::makeBatchActions() {
    auto* box = new QWidget;
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    const struct {
        QString title;
        std::function<void(QuickCutViewModel*)> run;
    } actions[] = {
        {AppText::get(QStringLiteral("textOutputChunks")),
         [](QuickCutViewModel* m) { m->exportCheckedChunks(nullptr, CurrentQCAction::outChunks); }},
        {AppText::get(QStringLiteral("textOutputChunksMerge")),
         [](QuickCutViewModel* m) { m->exportCheckedChunks(nullptr, CurrentQCAction::outChunksMerge); }},
        {AppText::get(QStringLiteral("textSendCheckedToQuillon")), [](QuickCutViewModel* m) { m->sendChunksToProject(nullptr); }},
    };
    for (const auto& a : actions) {
        auto* button = new QPushButton(a.title);
        // The button keeps its own copy, since the actions array is gone once this function
        // returns.
        auto run = a.run;
        connect(button, &QPushButton::clicked, this, [this, run] {
            if (model_)
                run(model_);
        });
        row->addWidget(button);
    }
    return box;
}

}  // namespace corvane
