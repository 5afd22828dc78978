#pragma once
// One segment of the time line, closed by its end cut point. Chunks are never
// stored: buildChunks makes new ones from the points after every change.

#include <QObject>

#include "quickcut/QCCutPoint.h"

namespace corvane {

class QCChunk : public QObject {
    Q_OBJECT
    Q_PROPERTY(double positionPercent READ positionPercent WRITE setPositionPercent NOTIFY positionPercentChanged)
public:
    explicit QCChunk(QCCutPointPtr endCutPoint);

    const QString uuid;
    int idx = 0;
    double t0 = 0;
    double t1 = 0;
    QCChunkType type = QCChunkType::process;
    double duration = 0;
    const QCCutPointPtr endCutPoint;
    double percent = 0;

    double positionPercent() const { return positionPercent_; }
    void setPositionPercent(double value);

    bool isProcess() const { return isProcess_; }
    // Keeps type and the end point's leftChunkType in step, then emits changed().
    void setIsProcess(bool on);
    bool isSelected() const { return endCutPoint->isSelected; }

    bool operator==(const QCChunk& o) const { return uuid == o.uuid; }

signals:
    void positionPercentChanged();
    void changed();

private:
    double positionPercent_ = 0;
    bool isProcess_ = true;
};

using QCChunkPtr = std::shared_ptr<QCChunk>;
using QCChunks = QList<QCChunkPtr>;

// One chunk per point, in the points' order (not sorted here); the last point
// closes the last chunk and gives the total of the shares.
QCChunks buildChunks(const QCCutPoints& points);

}  // namespace corvane
