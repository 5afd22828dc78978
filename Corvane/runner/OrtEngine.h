#pragma once
// The process's ONNX Runtime: the C API table of the headers' version, one
// environment, and the options of the single-thread inference sessions the
// runner serves its queue of tiles with.

#include <QString>
#include <onnxruntime_cxx_api.h>

namespace corvane {

class OrtEngine {
public:
    OrtEngine() = delete;

    // True when the loaded library serves the headers' API version; the first
    // call initialises the C++ API. `error` says why not.
    static bool available(QString* error = nullptr);
    // The library's own version text (e.g. "1.31.1"); empty when unavailable.
    static QString libraryVersion();
    // The API version the headers ask for (ORT_API_VERSION).
    static int headerApiVersion() { return ORT_API_VERSION; }

    // The one environment; call only when available().
    static Ort::Env& env();
    // Options of a session on one thread, no spinning, graph optimisation at `level`.
    static Ort::SessionOptions sessionOptions(GraphOptimizationLevel level);
};

}  // namespace corvane
