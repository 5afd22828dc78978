#pragma once
// The quick-cut editor's time line: cut points, the chunks between them and the
// small states the editor model publishes. A chunk's type lives on its end point,
// so the points alone (and the chunk file that stores them) rebuild the chunks.

#include <QList>
#include <QObject>
#include <QString>
#include <memory>

namespace corvane {

enum class QCChunkType { ignore = 0, process = 1 };
enum class ActionState { normal, running, finished };
enum class CurrentQCAction { outChunks, outChunksMerge, sendProject, chunksStrategy };
enum class WaveformState { drawing, drawDone };
enum class CutMediaWavState { notProcess, extractingWav, wavDone };

// One row of the media information panel.
struct QCProbeInfo {
    QString name;
    QString value;
    bool operator==(const QCProbeInfo&) const = default;
};

// Shared by reference: chunks, the editor's lists and the undo snapshots hold
// the same objects. Code that changes a point emits changed().
class QCCutPoint : public QObject {
    Q_OBJECT
public:
    // A time beyond any media: where the virtual last point stands until the
    // duration is known.
    static constexpr double virtualLastSecond = 9999999999.0;

    // The virtual last point.
    QCCutPoint();
    explicit QCCutPoint(double second, QCChunkType type = QCChunkType::process);
    // A copy keeps the source's uuid (it is equal to it) but is a separate object.
    static std::shared_ptr<QCCutPoint> copy(const QCCutPoint& source);

    QString uuid;
    double cutOnSecond = virtualLastSecond;
    QCChunkType leftChunkType = QCChunkType::process;
    bool isLast = false;
    bool isSelected = false;

    bool operator==(const QCCutPoint& o) const { return uuid == o.uuid; }

signals:
    void changed();
};

using QCCutPointPtr = std::shared_ptr<QCCutPoint>;
using QCCutPoints = QList<QCCutPointPtr>;

}  // namespace corvane
