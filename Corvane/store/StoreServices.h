#pragma once
// What the store needs of the layers above it, handed down at start-up
// (Corvane/main wires the real implementations; tests wire fakes or the real ones).
// An unset member means "not available": the store logs instead.

#include <QString>
#include <functional>

#include "store/RModel.h"
#include "store/VInfo.h"

namespace corvane {

struct StoreServices {
    // Probes a media file with ffprobe. Throws tessel::TextError with the
    // user-facing text when the file can't become a project. Blocking.
    std::function<VInfo(const QString& path)> readMediaInfo;
    // Compiles "<models>/<name>.onnx" into "<models>/<name>.onnxc". Blocking,
    // called off the main thread; returns the error text, empty on success.
    std::function<QString(const QString& name)> compileModel;
    // Removes every file a model row's download or installation may have left.
    std::function<void(const RModel& model)> removeModelFiles;
    // Sends an error to the crash reporter (the shell's error reports).
    std::function<void(const QString& description)> reportError;

    static StoreServices& shared();
};

}  // namespace corvane
