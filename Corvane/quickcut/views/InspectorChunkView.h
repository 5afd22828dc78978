#pragma once
// One row of the chunk list: number, start and end with milliseconds, the
// duration, and the checkbox that checks the chunk for processing. After an
// export it also shows where the written file really starts and how long it
// is, marked when stream copy moved the start by more than a frame.

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QPointer>

#include "quickcut/QCChunk.h"

namespace corvane {

class QuickCutViewModel;

class InspectorChunkView : public QFrame {
    Q_OBJECT
public:
    InspectorChunkView(QuickCutViewModel* model, QCChunkPtr chunk, QWidget* parent = nullptr);

    const QCChunkPtr& chunk() const { return chunk_; }
    QLabel* indexLabel() const { return index_; }
    QLabel* timeLabel() const { return time_; }
    QLabel* durationLabel() const { return duration_; }
    QLabel* writtenLabel() const { return written_; }
    // The written start lies more than one frame before the cut.
    bool showsMovedStart() const;
    QCheckBox* checkBox() const { return check_; }
    QColor borderColor() const;

protected:
    void paintEvent(QPaintEvent*) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void refresh();

    QPointer<QuickCutViewModel> model_;
    QCChunkPtr chunk_;
    QLabel* index_;
    QLabel* time_;
    QLabel* duration_;
    QLabel* written_;
    QCheckBox* check_;
};

}  // namespace corvane
