#pragma once
// The context menu of a chunk's chip and row: check this chunk, check or
// uncheck all, and the jobs on the selected chunk (which need not be this one).

#include <QMenu>
#include <QPointer>

#include "quickcut/QCChunk.h"

namespace corvane {

class QuickCutViewModel;

class SegmentContextMenu : public QMenu {
    Q_OBJECT
public:
    SegmentContextMenu(QuickCutViewModel* model, QCChunkPtr chunk, QWidget* parent = nullptr);

    QAction* checkedAction() const { return checked_; }
    QAction* allCheckedAction() const { return allChecked_; }
    QAction* allUncheckedAction() const { return allUnchecked_; }
    QAction* exportAction() const { return export_; }
    QAction* exportAudioAction() const { return exportAudio_; }
    QAction* sendAction() const { return send_; }

    // Opens a menu for the chunk at a global position; it deletes itself when closed.
    static void popupFor(QuickCutViewModel* model, const QCChunkPtr& chunk, QPoint globalPos, QWidget* parent);

private:
    void setAllChecked(bool on);

    QPointer<QuickCutViewModel> model_;
    QCChunkPtr chunk_;
    QAction* checked_;
    QAction* allChecked_;
    QAction* allUnchecked_;
    QAction* export_;
    QAction* exportAudio_;
    QAction* send_;
};

}  // namespace corvane
