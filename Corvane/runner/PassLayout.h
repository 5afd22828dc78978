#pragma once
// How a conversion pass spends the machine: how large one pass (a tile or a
// whole frame) is, how many single-thread inference sessions serve the queue
// and how many frames are in flight. The cut of a frame depends on the model
// and the frame size only, so the same frame gives the same pixels on every
// run and after a resume; the memory budget decides only how much runs at once.

#include <QString>
#include <opencv2/core.hpp>

#include "runner/AIKit.h"

namespace corvane {

struct PassLayout {
    int sessions = 1;          // inference sessions, one thread each
    qint64 maxPassPixels = 0;  // input pixels of one pass (0: whole frames)
    cv::Size tile;             // the tile those passes cut (empty: whole frames)
    int framesInFlight = 1;    // frames converted at once over all workers
    qint64 budgetBytes = 0;    // what the plan had to stay within
    qint64 plannedBytes = 0;   // what the plan expects to use

    // Input pixels of one pass for frames of `input` pixels (the model's input
    // size), 0 when they go whole: a pass stays within a fixed working set
    // measured from meta.json, whatever memory is free.
    static qint64 passPixels(const ModelMeta& meta, cv::Size input);
    // The layout for frames of `input` pixels on `cores` cores within
    // `budgetBytes`; `keptScale` is the share of the model's output side that
    // is kept (a 4x model's output written at 1X keeps a quarter). When not
    // even one session fits, it runs one (plannedBytes says by how much).
    static PassLayout plan(const ModelMeta& meta, cv::Size input, int cores, qint64 budgetBytes,
                           double keptScale = 1.0);
    // Every frame in one pass whatever its size, the sessions within the
    // budget as above: the bench's whole-frame loop beside the runner's plan.
    static PassLayout planWhole(const ModelMeta& meta, cv::Size input, int cores, qint64 budgetBytes);
    bool overBudget() const { return plannedBytes > budgetBytes; }

private:
    static PassLayout planCut(const ModelMeta& meta, cv::Size input, int cores, qint64 budgetBytes, double keptScale,
                              qint64 cut);
};

// The pixels the tiles of a frame share: the model's own figure, else an
// eighth of a fixed input's shorter side up to 16, else 16.
int tileOverlap(const ModelMeta& meta);
// The tile of a frame of `input` pixels cut into passes of at most
// `maxPassPixels` that share `overlap` pixels: the grid that computes the
// fewest pixels; the frame itself when it fits one pass.
cv::Size tileSize(cv::Size input, qint64 maxPassPixels, int overlap);

// "MemAvailable" of a /proc/meminfo text, in bytes; 0 when missing.
qint64 memAvailableBytes(const QString& meminfo);
// The budget of a pass: the setting "runner_memory_mb" when set, else half of
// what /proc/meminfo says is available now.
qint64 passMemoryBudget();

}  // namespace corvane
