#pragma once
// The segment chip of one chunk on the waveform strip: as wide as the chunk's
// share of the time line, its number and duration, filled while checked,
// outlined in orange while selected. Click selects; right click opens the menu.

#include <QPointer>
#include <QWidget>

#include "quickcut/QCChunk.h"

namespace corvane {

class QuickCutViewModel;

class CuttedSegmentView : public QWidget {
    Q_OBJECT
public:
    static constexpr int height = 16;

    CuttedSegmentView(QuickCutViewModel* model, QCChunkPtr chunk, double containerWidth, QWidget* parent = nullptr);

    const QCChunkPtr& chunk() const { return chunk_; }
    // containerWidth × the chunk's share.
    double preferredWidth() const;
    void setContainerWidth(double width) { containerWidth_ = width; }
    QString labelText() const;

protected:
    void paintEvent(QPaintEvent*) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QPointer<QuickCutViewModel> model_;
    QCChunkPtr chunk_;
    double containerWidth_;
};

}  // namespace corvane
