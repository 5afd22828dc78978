/*
 * Turns cut points into the chunks between them. buildChunks walks the points in the order given,
 * starting each chunk where the one before it ended, and every chunk shares its end point object
 * with the caller's list. setIsProcess therefore writes the choice through to that point, which
 * lets it survive the next rebuild.
 */
#include "quickcut/QCChunk.h"

#include "TesselKit/services/Identifiers.h"

namespace corvane {

QCCutPoint::QCCutPoint() : uuid(tessel::UIDKit::randomId()), isLast(true) {}

QCCutPoint::QCCutPoint(double second, QCChunkType type)
    : uuid(tessel::UIDKit::randomId()), cutOnSecond(second), leftChunkType(type) {}

QCCutPointPtr QCCutPoint::copy(const QCCutPoint& source) {
    // The constructor draws a fresh uuid, so the source's must be put back for the two to compare
    // equal.
    auto p = std::make_shared<QCCutPoint>(source.cutOnSecond, source.leftChunkType);
    p->uuid = source.uuid;
    p->isLast = source.isLast;
    p->isSelected = source.isSelected;
    return p;
}

QCChunk::QCChunk(QCCutPointPtr endCutPoint) : uuid(tessel::UIDKit::randomId()), endCutPoint(std::move(endCutPoint)) {}

void QCChunk::setPositionPercent(double value) {
    if (value == positionPercent_)
        return;
    positionPercent_ = value;
    emit positionPercentChanged();
}

void QCChunk::setIsProcess(bool on) {
    isProcess_ = on;
    type = on ? QCChunkType::process : QCChunkType::ignore;
    endCutPoint->leftChunkType = type;
    emit changed();
}

QCChunks buildChunks(const QCCutPoints& points) {
    QCChunks chunks;
    if (points.isEmpty())
        return chunks;
    const double total = points.last()->cutOnSecond;
    double previousEnd = 0;
    double share = 0;
    int index = 0;
    for (const QCCutPointPtr& p : points) {
        auto c = std::make_shared<QCChunk>(p);
        c->idx = index++;
        c->t0 = previousEnd;
        c->t1 = p->cutOnSecond;
        c->duration = c->t1 - c->t0;
        c->percent = c->duration / total;
        c->setIsProcess(p->leftChunkType == QCChunkType::process);
        // Running sum of the shares: points at 4 and 10 give percents 0.4 and 0.6, and positions
        // 0.4 and 1.0.
        share += c->percent;
        c->setPositionPercent(share);
        chunks.append(c);
        previousEnd = c->t1;
    }
    return chunks;
}

}  // namespace corvane
