#pragma once
// How a conversion pass spends the machine: how many single-thread inference
// sessions serve the queue, how large one pass (a tile or a whole frame) may
// be, and how many frames are in flight, all within a memory budget.

#include <QString>
#include <opencv2/core.hpp>

#include "runner/AIKit.h"

namespace corvane {

struct PassLayout {
    int sessions = 1;          // inference sessions, one thread each
    qint64 maxPassPixels = 0;  // input pixels of one pass (0: the model's own limit)
    int framesInFlight = 1;    // frames converted at once over all workers
    qint64 budgetBytes = 0;    // what the plan had to stay within
    qint64 plannedBytes = 0;   // what the plan expects to use

    // The layout for frames of `input` pixels (the model's input size) on
    // `cores` cores within `budgetBytes`. The pass memory comes from meta.json.
    static PassLayout plan(const ModelMeta& meta, cv::Size input, int cores, qint64 budgetBytes);
};

// "MemAvailable" of a /proc/meminfo text, in bytes; 0 when missing.
qint64 memAvailableBytes(const QString& meminfo);
// The budget of a pass: the setting "runner_memory_mb" when set, else half of
// what /proc/meminfo says is available now.
qint64 passMemoryBudget();

}  // namespace corvane
