#pragma once
// The arithmetic of one pass of an image model, counted from its graph: the
// multiply-adds it spends on each pixel of its output. Times are foretold from
// it and this machine's rate (multiply-adds per second), so one run of any
// model tells the time of every model.

#include <QByteArray>
#include <QString>
#include <optional>

namespace corvane {

struct VProject;

struct ModelWork {
    double macsPerPixel = 0;  // multiply-adds per output pixel; 0 when unknown
    double probeRate = 0;     // multiply-adds per second of the compiler's probe; 0 when unknown

    // Counts the weights of Conv, ConvTranspose, MatMul and Gemm (and their
    // 8-bit forms), each weighted by the size of the picture it works on
    // relative to the output, which changes at Resize/Upsample,
    // DepthToSpace/SpaceToDepth, strided convolutions and pooling. Nothing when
    // the graph can't be read, holds subgraphs, resizes by a size computed at run
    // time, or when the output it arrives at is not `scale` times the input (a
    // size change it does not see): better no figure than a wrong one.
    static std::optional<double> macsPerOutputPixel(const QByteArray& onnx, double scale);
    // The figures of the compiled model "<models>/<folder>" (e.g. "K.onnxc"):
    // from its "meta.json", else counted once from its graph.
    static std::optional<ModelWork> ofCompiled(const QString& folder);
    // Those of the compiled model a run of the project uses (by its options).
    static std::optional<ModelWork> ofProject(const VProject& project);
};

}  // namespace corvane
