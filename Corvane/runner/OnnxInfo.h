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

// A tensor of fixed value (an initializer or a Constant node's value): its
// element count, and its values when it is small and of float or integer type.
struct OnnxConstant {
    qint64 elements = 0;
    std::vector<double> values;
};

// A node of the main graph: what the work of a pass is counted from.
struct OnnxNode {
    QString op;
    std::vector<QString> inputs;  // empty for an omitted optional input
    std::vector<QString> outputs;
    QMap<QString, std::vector<qint64>> ints;    // int and ints attributes
    QMap<QString, std::vector<double>> floats;  // float and floats attributes
    std::optional<OnnxConstant> value;          // the "value" tensor of a Constant
    bool hasSubgraph = false;                   // If, Loop, Scan and the like
};

struct OnnxGraph {
    std::vector<OnnxNode> nodes;  // in the file's (topological) order
    QMap<QString, OnnxConstant> initializers;
    std::vector<QString> inputs;  // initializers left out
    std::vector<QString> outputs;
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
    // The main graph's nodes and initializers; nothing when the bytes are no model.
    static std::optional<OnnxGraph> graph(const QByteArray& bytes);
    // The graph's float initializers held as raw data (others are left out).
    static std::vector<OnnxFloatInitializer> floatInitializers(const QByteArray& bytes);
};

}  // namespace corvane
