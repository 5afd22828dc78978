#pragma once
// What the runner reads of an ONNX file without loading it: the graph's real
// inputs and outputs with their dimensions (-1 where free) and the metadata
// properties ("corvane.tile", "corvane.overlap", "corvane.scale").

#include <QByteArray>
#include <QMap>
#include <QString>
#include <optional>
#include <vector>

namespace corvane {

struct OnnxTensorInfo {
    QString name;
    std::vector<qint64> shape;  // -1 for a free (named or unknown) dimension
};

// A float initializer stored in the file itself: its name, dimensions and
// where its little-endian values lie in the file's bytes.
struct OnnxFloatInitializer {
    QString name;
    std::vector<qint64> dims;
    qsizetype offset = 0;
    qsizetype bytes = 0;
};

struct OnnxInfo {
    std::vector<OnnxTensorInfo> inputs;  // initializers left out
    std::vector<OnnxTensorInfo> outputs;
    QMap<QString, QString> metadata;
    // The first tensor anywhere in the model (initializers, constants,
    // subgraphs, functions) whose data lies in another file; empty when none.
    QString externalTensor;

    // Parses the protobuf of an ONNX model; nothing when the bytes are no model.
    static std::optional<OnnxInfo> parse(const QByteArray& bytes);
    // The model with the named graph input's dimensions set to `shape` (OpenCV
    // imports some operators, DepthToSpace among them, only for fixed sizes);
    // everything else stays byte for byte. Empty when the bytes are no model.
    static QByteArray withFixedInput(const QByteArray& bytes, const QString& input, const std::vector<qint64>& shape);
    // The graph's float initializers held as raw data (others are left out).
    static std::vector<OnnxFloatInitializer> floatInitializers(const QByteArray& bytes);
};

}  // namespace corvane
