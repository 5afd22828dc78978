#include "runner/OrtEngine.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "runner/PassAllocator.h"

namespace corvane {

namespace {

// The library carries its vendor's telemetry, on by default: at the creation of
// the environment it writes a device id and an event queue into
// ~/.cache/Microsoft/ and, seconds later, resolves and posts to its collector.
// Only this variable, read when the environment is created, stops both
// (DisableTelemetryEvents on the made environment leaves the folder and the
// upload in place). Set while the process loads, before any thread exists.
const bool telemetryOff = [] { return ::setenv("ORT_DISABLE_TELEMETRY", "1", 1) == 0; }();

struct ApiState {
    bool ok = false;
    QString error;
};

const ApiState& apiState() {
    static const ApiState state = [] {
        ApiState s;
        const OrtApiBase* base = OrtGetApiBase();
        const OrtApi* api = base ? base->GetApi(ORT_API_VERSION) : nullptr;
        if (!api) {
            s.error = QStringLiteral("ONNX Runtime %1 lacks C API version %2 of the headers")
                          .arg(QString::fromUtf8(base ? base->GetVersionString() : "?"))
                          .arg(ORT_API_VERSION);
            return s;
        }
        Ort::InitApi(api);
        s.ok = true;
        return s;
    }();
    return state;
}

}  // namespace

bool OrtEngine::available(QString* error) {
    const ApiState& s = apiState();
    if (!s.ok && error)
        *error = s.error;
    return s.ok;
}

QString OrtEngine::libraryVersion() {
    const OrtApiBase* base = OrtGetApiBase();
    return base ? QString::fromUtf8(base->GetVersionString()) : QString();
}

Ort::Env& OrtEngine::env() {
    // Warnings only: ORT's informational lines would flood the project log's console.
    static Ort::Env env = [] {
        const char* off = std::getenv("ORT_DISABLE_TELEMETRY");
        if (!telemetryOff || !off || std::strcmp(off, "1") != 0)
            throw Ort::Exception("the engine's telemetry could not be turned off", ORT_FAIL);
        Ort::Env e(ORT_LOGGING_LEVEL_ERROR, "corvane");
        Ort::ThrowOnError(Ort::GetApi().RegisterAllocator(e, PassAllocator::instance()));
        return e;
    }();
    return env;
}

Ort::SessionOptions OrtEngine::sessionOptions(GraphOptimizationLevel level) {
    Ort::SessionOptions o;
    // Many sessions of one thread each beat one session on many threads: the
    // runner keeps every core busy with a queue of tiles instead.
    o.SetIntraOpNumThreads(1);
    o.SetInterOpNumThreads(1);
    o.SetExecutionMode(ORT_SEQUENTIAL);
    o.AddConfigEntry("session.intra_op.allow_spinning", "0");
    o.AddConfigEntry("session.inter_op.allow_spinning", "0");
    o.SetGraphOptimizationLevel(level);
    return o;
}

}  // namespace corvane
