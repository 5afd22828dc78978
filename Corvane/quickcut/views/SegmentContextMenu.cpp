/*
 * Builds a menu whose entries act on different targets: the first toggles the chunk it was opened
 * for, two set the check of all the model's chunks, and the last three work on the model's
 * selected chunk. The model is held by a guarded pointer, so its entries do nothing once it is
 * gone.
 */
#include "quickcut/views/SegmentContextMenu.h"

#include "TesselKit/services/MText.h"
#include "quickcut/QuickCutViewModel.h"
#include "texts/AppText.h"

namespace corvane {

// The chunk must not be null, as its state is read at once.
SegmentContextMenu::SegmentContextMenu(QuickCutViewModel* model, QCChunkPtr chunk, QWidget* parent)
    : QMenu(parent), model_(model), chunk_(std::move(chunk)) {
    checked_ = addAction(tessel::MText::sysChecked() + QStringLiteral(" - Enter"));
    checked_->setCheckable(true);
    checked_->setChecked(chunk_->isProcess());
    // Flips the chunk's own state at the moment of the click.
    connect(checked_, &QAction::triggered, this, [this] { chunk_->setIsProcess(!chunk_->isProcess()); });
    allChecked_ = addAction(AppText::textMakeAllChecked(), this, [this] { setAllChecked(true); });
    allUnchecked_ = addAction(AppText::textMakeAllUnchecked(), this, [this] { setAllChecked(false); });
    addSeparator();
    // The selection is looked up when the entry is triggered, and without one nothing happens.
    export_ = addAction(AppText::textExportChunkNow(), this, [this] {
        if (model_)
            if (QCChunkPtr selected = model_->selectedChunk())
                model_->exportCheckedChunks(selected, CurrentQCAction::outChunks);
    });
    exportAudio_ = addAction(AppText::textExportChunkAudioNow(), this, [this] {
        if (model_)
            model_->exportSelectedChunk();
    });
    addSeparator();
    send_ = addAction(AppText::textSendChunkToQuillonNow(), this, [this] {
        if (model_)
            if (QCChunkPtr selected = model_->selectedChunk())
                model_->sendChunksToProject(selected);
    });
}

void SegmentContextMenu::setAllChecked(bool on) {
    if (!model_)
        return;
    for (const QCChunkPtr& c : model_->chunks())
        c->setIsProcess(on);
}

void SegmentContextMenu::popupFor(QuickCutViewModel* model, const QCChunkPtr& chunk, QPoint globalPos,
                                  QWidget* parent) {
    // popup() returns at once, so the menu lives on the heap and frees itself on closing.
    auto* menu = new SegmentContextMenu(model, chunk, parent);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(globalPos);
}

}  // namespace corvane
