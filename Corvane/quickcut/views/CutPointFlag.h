#pragma once
// The numbered flag at the end of one chunk on the waveform strip. A click
// selects or deselects the chunk; a drag moves the chunk's end while the
// player previews the position, and the release commits it.

#include <QPointer>
#include <QWidget>

#include "quickcut/QCChunk.h"

namespace corvane {

class QuickCutViewModel;

class CutPointFlag : public QWidget {
    Q_OBJECT
public:
    CutPointFlag(QuickCutViewModel* model, QCChunkPtr chunk, double containerWidth, QWidget* parent = nullptr);

    const QCChunkPtr& chunk() const { return chunk_; }
    void setContainerWidth(double width);
    // In the content's coordinates: the line at W × positionPercent, the
    // 12-point frame centred 6 points left of it.
    double lineX() const { return containerWidth_ * chunk_->positionPercent(); }
    double frameCentreX() const { return lineX() - 6; }
    QColor color() const;
    QString labelText() const { return QString::number(chunk_->idx + 1); }

    // The drag steps, x in the content's coordinates.
    void dragChanged(double x);
    void dragEnded(double x);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    void place();
    double contentX(QMouseEvent* e) const;

    QPointer<QuickCutViewModel> model_;
    QCChunkPtr chunk_;
    double containerWidth_;
    QPoint pressPos_;
    bool pressed_ = false;
    bool dragging_ = false;
};

}  // namespace corvane
