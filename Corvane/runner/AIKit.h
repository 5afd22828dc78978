#pragma once
// Model compilation: "<models>/K.onnx" becomes the folder "<models>/K.onnxc"
// holding "model.onnx" (ONNX Runtime's offline optimisation of the graph, so a
// start loads it as it is) and "meta.json". The folder appears only after the
// engine has run the optimised graph on small inputs (which also measures the
// memory of a pass); the source is then removed.

#include <QString>
#include <optional>
#include <vector>

#include "runner/OnnxInfo.h"

namespace corvane {

// "meta.json" of a compiled model.
struct ModelMeta {
    std::vector<OnnxTensorInfo> inputs;
    std::vector<OnnxTensorInfo> outputs;
    qint64 size = 0;   // bytes of model.onnx
    QString sha256;    // lower-case hex of model.onnx
    int tile = 0;      // tile edge for a model of fixed input size, else 0
    int overlap = 0;   // pixels the tiles share
    double scale = 1;  // output size / input size
    // Memory of one pass of an image model: fixed bytes plus bytes per input
    // pixel (measured at compilation; 0 when unknown).
    qint64 passBytesFixed = 0;
    double passBytesPerPixel = 0;
    // Multiply-adds per output pixel counted from the graph, and the rate of
    // the compiler's larger probe pass in multiply-adds per second (0 when unknown).
    double macsPerPixel = 0;
    double probeRate = 0;
    QString engine;  // e.g. "onnxruntime 1.31.1", the library that optimised model.onnx

    static std::optional<ModelMeta> read(const QString& compiledFolder);
    [[nodiscard]] bool write(const QString& compiledFolder) const;
};

class AIKit {
public:
    AIKit() = delete;

    // "models" in the data root; not created here.
    static QString modelsFolderPath();
    // Compiles the model named `name`; returns the error text, empty on success.
    // Blocking; never on the main thread in the application.
    [[nodiscard]] static QString compileModel(const QString& name);
    // Removes a file, folder or link (the link itself) when present; throws
    // tessel::TextError naming the path when that fails.
    static void removeFileIfExists(const QString& path);

private:
    static QString compileGuarded(const QString& name);
};

}  // namespace corvane
