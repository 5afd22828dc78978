/*
 * Reads ONNX models straight from their protobuf bytes. Wire is the cursor that the readers share:
 * it hands out sub-cursors over the same buffer, and a reader takes the fields it knows by number
 * and skips the rest. parse gives inputs, outputs, metadata and the first tensor stored outside
 * the file; graph runs parse first and then collects nodes and constants, while floatInitializers
 * locates raw float weights within the bytes. withFixedInput goes the other way and re-encodes the
 * nested messages around one input's shape. The bytes must stay alive while a cursor is in use.
 */
#include "runner/OnnxInfo.h"

#include <QSet>
#include <cstring>
#include <functional>
#include <vector>

namespace corvane {

namespace {

// A cursor over protobuf wire format; any malformed input ends it.
class Wire {
public:
    // A sub-cursor has a failure flag of its own: a fault inside it does not reach the cursor it
    // came from, so whoever needs to know must ask failed() at each level.
    Wire(const char* data, qsizetype size) : p_(data), end_(data + size) {}

    bool atEnd() const { return p_ >= end_ || failed_; }
    qsizetype remaining() const { return end_ - p_; }
    const char* pos() const { return p_; }
    bool failed() const { return failed_; }

    // Seven bits a byte, lowest group first, the high bit telling that more follow: AC 02 is 0x2C
    // + (2 << 7) = 300. A value that runs past the buffer or over ten bytes fails and gives 0, so
    // a 0 alone doesn't tell a failure.
    quint64 varint() {
        quint64 v = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            if (p_ >= end_)
                return fail();
            const auto byte = static_cast<quint8>(*p_++);
            v |= static_cast<quint64>(byte & 0x7f) << shift;
            if (!(byte & 0x80))
                return v;
        }
        return fail();
    }

    // Next field: its number and wire type; false at the end.
    bool next(int& field, int& type) {
        if (atEnd())
            return false;
        // The key packs both numbers: 0x3A is 58, so field 7 (58 >> 3) with wire type 2 (58 & 7).
        // After a true result the caller must read or skip the value, or the next key would be
        // taken from the middle of it.
        const quint64 key = varint();
        field = static_cast<int>(key >> 3);
        type = static_cast<int>(key & 7);
        return !failed_;
    }

    // Moves past the whole value at once, however much of the sub-cursor the caller then reads.
    // The length is compared unsigned with what is left before it is narrowed, so a huge one can't
    // pass as negative.
    Wire bytes() {
        const quint64 n = varint();
        if (failed_ || n > static_cast<quint64>(end_ - p_)) {
            fail();
            return Wire(end_, 0);
        }
        Wire sub(p_, static_cast<qsizetype>(n));
        p_ += n;
        return sub;
    }

    QString text() {
        Wire w = bytes();
        return QString::fromUtf8(w.p_, w.end_ - w.p_);
    }

    void skip(int type) {
        switch (type) {
            case 0:
                varint();
                break;
            case 1:
                advance(8);
                break;
            case 2:
                bytes();
                break;
            case 5:
                advance(4);
                break;
            // Wire types 3 and 4 (groups) and the unassigned 6 and 7 have no length to skip by, so
            // they end the reading.
            default:
                fail();
        }
    }

private:
    quint64 fail() {
        // Moving to the end as well makes loops over next() or atEnd() stop without a check of
        // their own.
        failed_ = true;
        p_ = end_;
        return 0;
    }
    void advance(qsizetype n) {
        if (end_ - p_ < n)
            fail();
        else
            p_ += n;
    }

    const char* p_;
    const char* end_;
    bool failed_ = false;
};

std::vector<qint64> readShape(Wire shape) {
    std::vector<qint64> dims;
    int f, t;
    while (shape.next(f, t)) {
        if (f != 1 || t != 2) {
            shape.skip(t);
            continue;
        }
        Wire dim = shape.bytes();
        qint64 value = -1;
        int df, dt;
        while (dim.next(df, dt)) {
            if (df == 1 && dt == 0)
                value = static_cast<qint64>(dim.varint());
            else
                dim.skip(dt);
        }
        // A symbolic, missing or zero size becomes -1 but keeps its place, so rank and axis order
        // hold: a batch named N before 3 x 224 x 224 gives [-1, 3, 224, 224].
        dims.push_back(value > 0 ? value : -1);
    }
    return dims;
}

// Goes down through the type (field 2) and its tensor type (1) to the shape (2). A value of
// another type, such as a sequence, keeps its name and gets an empty shape.
OnnxTensorInfo readValueInfo(Wire w) {
    OnnxTensorInfo info;
    int f, t;
    while (w.next(f, t)) {
        if (f == 1 && t == 2) {
            info.name = w.text();
        } else if (f == 2 && t == 2) {
            Wire type = w.bytes();
            int tf, tt;
            while (type.next(tf, tt)) {
                if (tf != 1 || tt != 2) {
                    type.skip(tt);
                    continue;
                }
                Wire tensor = type.bytes();
                int xf, xt;
                while (tensor.next(xf, xt)) {
                    if (xf == 2 && xt == 2)
                        info.shape = readShape(tensor.bytes());
                    else
                        tensor.skip(xt);
                }
            }
        } else {
            w.skip(t);
        }
    }
    return info;
}

// A TensorProto's name, dimensions, type and raw data; `offset` counts from `origin`.
std::optional<OnnxFloatInitializer> floatInitializer(Wire w, const char* origin) {
    OnnxFloatInitializer init;
    qint64 type = 0;
    bool raw = false;
    int f, t;
    while (w.next(f, t)) {
        if (f == 1 && t == 0) {
            init.dims.push_back(static_cast<qint64>(w.varint()));
        } else if (f == 1 && t == 2) {
            for (Wire packed = w.bytes(); !packed.atEnd();)
                init.dims.push_back(static_cast<qint64>(packed.varint()));
        } else if (f == 2 && t == 0) {
            type = static_cast<qint64>(w.varint());
        } else if (f == 8 && t == 2) {
            init.name = w.text();
        } else if (f == 9 && t == 2) {
            const Wire data = w.bytes();
            init.offset = data.pos() - origin;
            init.bytes = data.remaining();
            raw = true;
        } else {
            w.skip(t);
        }
    }
    qint64 count = 1;
    for (qint64 d : init.dims)
        count = d < 0 ? -1 : count * d;
    // Only float32 (type 1) tensors whose raw data has just the right length pass: [64, 3, 3, 3]
    // needs 1728 * 4 = 6912 bytes, and a scalar without dims counts as one value. Values kept in a
    // typed list or in another file leave raw false.
    if (w.failed() || !raw || type != 1 || init.name.isEmpty() || count < 0 || count * 4 != init.bytes)
        return std::nullopt;
    return init;
}

// Little-endian values of a fixed width (the format's raw data and fixed32 fields).
template <typename T>
T littleEndian(const char* p) {
    T v;
    // The data can start at any byte, so it is copied instead of read through a T pointer, which
    // would need alignment. The bytes keep their order, so the host must be little-endian too.
    std::memcpy(&v, p, sizeof v);
    return v;
}

constexpr qint64 kSmallTensor = 16;  // values kept for tensors up to this size

// A TensorProto as a constant: its name, element count and, when small,
// its values (float and 64-bit integer types only).
std::optional<std::pair<QString, OnnxConstant>> constantTensor(Wire w) {
    QString name;
    OnnxConstant c;
    std::vector<qint64> dims;
    qint64 type = 0;
    std::vector<double> listed;
    const char* raw = nullptr;
    qsizetype rawBytes = 0;
    int f, t;
    while (w.next(f, t)) {
        if (f == 1 && t == 0) {
            dims.push_back(static_cast<qint64>(w.varint()));
        } else if (f == 1 && t == 2) {
            for (Wire packed = w.bytes(); !packed.atEnd();)
                dims.push_back(static_cast<qint64>(packed.varint()));
        } else if (f == 2 && t == 0) {
            type = static_cast<qint64>(w.varint());
        } else if (f == 4 && t == 2) {
            Wire packed = w.bytes();
            // The list may grow to 17 values, one more than is kept, which is enough to make a
            // longer list fail the comparison with a small element count below.
            for (; packed.remaining() >= 4 && listed.size() <= size_t(kSmallTensor);
                 packed = Wire(packed.pos() + 4, packed.remaining() - 4))
                listed.push_back(littleEndian<float>(packed.pos()));
        } else if (f == 7 && t == 2) {
            for (Wire packed = w.bytes(); !packed.atEnd() && listed.size() <= size_t(kSmallTensor);)
                listed.push_back(double(static_cast<qint64>(packed.varint())));
        } else if (f == 7 && t == 0) {
            listed.push_back(double(static_cast<qint64>(w.varint())));
        } else if (f == 8 && t == 2) {
            name = w.text();
        } else if (f == 9 && t == 2) {
            const Wire data = w.bytes();
            raw = data.pos();
            rawBytes = data.remaining();
        } else {
            w.skip(t);
        }
    }
    if (w.failed())
        return std::nullopt;
    c.elements = 1;
    for (qint64 d : dims)
        if (d < 0 || __builtin_mul_overflow(c.elements, d, &c.elements))
            return std::nullopt;
    // What doesn't fit here (too large, another raw type, a wrong length) still returns its name
    // and element count with values empty, so a user of the values must check their number first.
    if (c.elements <= kSmallTensor) {
        if (raw && type == 1 && rawBytes == c.elements * 4)
            for (qint64 i = 0; i < c.elements; ++i)
                c.values.push_back(littleEndian<float>(raw + 4 * i));
        else if (raw && type == 7 && rawBytes == c.elements * 8)
            for (qint64 i = 0; i < c.elements; ++i)
                c.values.push_back(double(littleEndian<qint64>(raw + 8 * i)));
        else if (!raw && qint64(listed.size()) == c.elements)
            c.values = listed;
    }
    return std::make_pair(name, c);
}

// AttributeProto into the node: numbers, the tensor of a Constant, subgraphs.
bool readAttribute(Wire w, OnnxNode& node) {
    QString name;
    std::vector<qint64> ints;
    std::vector<double> floats;
    std::optional<OnnxConstant> tensor;
    int f, t;
    while (w.next(f, t)) {
        if (f == 1 && t == 2) {
            name = w.text();
        } else if (f == 2 && t == 5 && w.remaining() >= 4) {
            floats.push_back(littleEndian<float>(w.pos()));
            w.skip(t);
        } else if (f == 3 && t == 0) {
            ints.push_back(static_cast<qint64>(w.varint()));
        } else if (f == 5 && t == 2) {
            if (auto c = constantTensor(w.bytes()))
                tensor = c->second;
        } else if ((f == 6 || f == 11) && t == 2) {
            node.hasSubgraph = true;
            w.skip(t);
        } else if (f == 7 && t == 2) {
            Wire packed = w.bytes();
            for (; packed.remaining() >= 4; packed = Wire(packed.pos() + 4, packed.remaining() - 4))
                floats.push_back(littleEndian<float>(packed.pos()));
        } else if (f == 7 && t == 5 && w.remaining() >= 4) {
            floats.push_back(littleEndian<float>(w.pos()));
            w.skip(t);
        } else if (f == 8 && t == 2) {
            for (Wire packed = w.bytes(); !packed.atEnd();)
                ints.push_back(static_cast<qint64>(packed.varint()));
        } else if (f == 8 && t == 0) {
            ints.push_back(static_cast<qint64>(w.varint()));
        } else {
            w.skip(t);
        }
    }
    if (w.failed())
        return false;
    if (!ints.empty())
        node.ints.insert(name, ints);
    if (!floats.empty())
        node.floats.insert(name, floats);
    if (tensor && name == QLatin1String("value"))
        node.value = tensor;
    return true;
}

// Inputs and outputs keep their order, since ONNX gives them meaning by position. An input with an
// empty name stands for an omitted optional one and stays in the list, so that those after it keep
// their index.
std::optional<OnnxNode> readNode(Wire w) {
    OnnxNode node;
    int f, t;
    while (w.next(f, t)) {
        if (f == 1 && t == 2)
            node.inputs.push_back(w.text());
        else if (f == 2 && t == 2)
            node.outputs.push_back(w.text());
        else if (f == 4 && t == 2)
            node.op = w.text();
        else if (f == 5 && t == 2) {
            if (!readAttribute(w.bytes(), node))
                return std::nullopt;
        } else
            w.skip(t);
    }
    if (w.failed())
        return std::nullopt;
    return node;
}

QString initializerName(Wire w) {
    int f, t;
    while (w.next(f, t)) {
        if (f == 8 && t == 2)
            return w.text();
        w.skip(t);
    }
    return {};
}

// TensorProto: external_data (13) or data_location EXTERNAL (14 = 1).
bool tensorIsExternal(Wire w, QString& name) {
    bool external = false;
    int f, t;
    while (w.next(f, t)) {
        if (f == 8 && t == 2) {
            name = w.text();
        } else if (f == 14 && t == 0) {
            // The varint must come first: were external tested before it, the short circuit would
            // leave the value unread and the cursor standing on it.
            external = w.varint() == 1 || external;
        } else {
            external = external || (f == 13 && t == 2);
            w.skip(t);
        }
    }
    return external;
}

// The messages of the ONNX format and, for each, its fields that hold a
// message (length-delimited, by number): the whole format as far as it nests,
// so a tensor is found wherever a message may carry one. Fields of scalars,
// strings and packed numbers are skipped.
enum Kind {
    kModel,
    kGraph,
    kNode,
    kAttribute,
    kTensor,
    kSparse,
    kFunction,
    kTraining,
    kValueInfo,
    kType,
    kTypeTensor,
    kTypeSequence,
    kTypeMap,
    kTypeOptional,
    kShape,
    kDimension,
    kNodeDevice,
    kSharding,
    kShardedDim,
    kSimpleSharding,
    kDeviceConfig,
    kLeaf,  // a message without message fields (entries, opset ids, segments)
    kNone,
};

struct Field {
    int number;
    Kind kind;
};

// The table is built once, on the first call. A field left out of it counts as holding no message,
// and externalIn then passes over any tensor beneath it, so the table has to keep up with the
// format.
const std::vector<Field>& messageFields(Kind kind) {
    static const std::vector<Field> none;
    static const std::vector<std::vector<Field>> fields = [] {
        // kNone doubles as the number of kinds, so it must stay last in the enum; a new kind goes
        // before it and gets its row here.
        std::vector<std::vector<Field>> f(kNone);
        f[kModel] = {{7, kGraph}, {8, kLeaf}, {14, kLeaf}, {20, kTraining}, {25, kFunction}, {26, kDeviceConfig}};
        f[kGraph] = {{1, kNode},       {5, kTensor}, {11, kValueInfo}, {12, kValueInfo},
                     {13, kValueInfo}, {14, kLeaf},  {15, kSparse},    {16, kLeaf}};
        f[kNode] = {{5, kAttribute}, {9, kLeaf}, {10, kNodeDevice}};
        f[kAttribute] = {{5, kTensor}, {6, kGraph}, {10, kTensor}, {11, kGraph},
                         {14, kType},  {15, kType}, {22, kSparse}, {23, kSparse}};
        f[kTensor] = {{3, kLeaf}, {13, kLeaf}, {16, kLeaf}};
        f[kSparse] = {{1, kTensor}, {2, kTensor}};
        f[kFunction] = {{7, kNode}, {9, kLeaf}, {11, kAttribute}, {12, kValueInfo}, {14, kLeaf}};
        f[kTraining] = {{1, kGraph}, {2, kGraph}, {3, kLeaf}, {4, kLeaf}};
        f[kValueInfo] = {{2, kType}, {4, kLeaf}};
        f[kType] = {{1, kTypeTensor}, {4, kTypeSequence}, {5, kTypeMap},
                    {7, kLeaf},       {8, kTypeTensor},   {9, kTypeOptional}};
        f[kTypeTensor] = {{2, kShape}};
        f[kTypeSequence] = {{1, kType}};
        f[kTypeMap] = {{2, kType}};
        f[kTypeOptional] = {{1, kType}};
        f[kShape] = {{1, kDimension}};
        f[kDimension] = {};
        f[kNodeDevice] = {{2, kSharding}};
        f[kSharding] = {{3, kLeaf}, {4, kShardedDim}};
        f[kShardedDim] = {{2, kSimpleSharding}};
        f[kSimpleSharding] = {};
        f[kDeviceConfig] = {};
        f[kLeaf] = {};
        return f;
    }();
    return kind < kNone ? fields[kind] : none;
}

Kind fieldKind(Kind kind, int number) {
    for (const Field& f : messageFields(kind))
        if (f.number == number)
            return f.kind;
    return kNone;
}

// The first tensor below the message `w` of `kind` (itself included) whose
// data lies outside the file; empty when there is none.
QString externalIn(Wire w, Kind kind, int depth) {
    // A non-empty text means found, so too deep a nesting is answered like an external tensor and
    // not like a search without result. The limit also bounds the stack this recursion can use.
    if (depth > 64)
        return QStringLiteral("(nested too deep)");
    // A tensor ends the descent. Its name may be empty, which would read as nothing found, so a
    // fixed text takes its place.
    if (kind == kTensor) {
        QString name;
        if (tensorIsExternal(w, name))
            return name.isEmpty() ? QStringLiteral("(unnamed)") : name;
        return {};
    }
    int f, t;
    while (w.next(f, t)) {
        const Kind child = t == 2 ? fieldKind(kind, f) : kNone;
        if (child == kNone || child == kLeaf) {
            w.skip(t);
            continue;
        }
        if (QString found = externalIn(w.bytes(), child, depth + 1); !found.isEmpty())
            return found;
    }
    return {};
}

// The reverse of Wire::varint: 300 becomes AC 02. The loop runs at least once, so 0 is written as
// one zero byte and not as nothing.
QByteArray varintBytes(quint64 v) {
    QByteArray out;
    do {
        quint8 byte = v & 0x7f;
        v >>= 7;
        if (v)
            byte |= 0x80;
        out.append(static_cast<char>(byte));
    } while (v);
    return out;
}

QByteArray lengthDelimited(int field, const QByteArray& payload) {
    return varintBytes(static_cast<quint64>(field) << 3 | 2) + varintBytes(static_cast<quint64>(payload.size())) +
           payload;
}

// Copies a message field by field; a length-delimited field `target` is
// replaced by what `change` makes of its payload (nothing changes when it
// gives an empty array). Empty on malformed input.
QByteArray rewriteField(const QByteArray& message, int target,
                        const std::function<QByteArray(const QByteArray&)>& change) {
    Wire w(message.constData(), message.size());
    QByteArray out;
    int f, t;
    while (true) {
        // Noted before the key is read, so that a field kept as it is can be copied byte for byte,
        // key and length included.
        const char* start = w.pos();
        if (!w.next(f, t))
            break;
        if (f == target && t == 2) {
            Wire payload = w.bytes();
            const QByteArray inner(payload.pos(), w.pos() - payload.pos());
            // An empty answer falls through to the copy below, so a nested rewrite that fails on
            // malformed data leaves its field unchanged.
            const QByteArray changed = change(inner);
            if (!changed.isEmpty()) {
                out += lengthDelimited(f, changed);
                continue;
            }
        } else {
            w.skip(t);
        }
        out.append(start, w.pos() - start);
    }
    return w.failed() ? QByteArray() : out;
}

QByteArray shapeMessage(const std::vector<qint64>& shape) {
    QByteArray out;
    // Each size is a message of its own holding field 1: 640 is 08 80 05, wrapped as 0A 03 08 80
    // 05.
    for (qint64 d : shape)
        out += lengthDelimited(1, varintBytes(1 << 3 | 0) + varintBytes(static_cast<quint64>(d)));
    return out;
}

}  // namespace

// Each lambda rewrites one level and hands on to the next: graph (7), input (11), type (2), tensor
// type (1), shape (2). Every level is re-encoded because a new shape changes the length that each
// enclosing message carries. If no input bears the name, its type has no shape field or `shape` is
// empty, the model comes back with its shapes as they were.
QByteArray OnnxInfo::withFixedInput(const QByteArray& bytes, const QString& input, const std::vector<qint64>& shape) {
    const QByteArray newShape = shapeMessage(shape);
    auto tensorType = [&](const QByteArray& m) {
        return rewriteField(m, 2, [&](const QByteArray&) { return newShape; });
    };
    auto type = [&](const QByteArray& m) { return rewriteField(m, 1, tensorType); };
    auto valueInfo = [&](const QByteArray& m) {
        if (readValueInfo(Wire(m.constData(), m.size())).name != input)
            return QByteArray();
        return rewriteField(m, 2, type);
    };
    auto graph = [&](const QByteArray& m) { return rewriteField(m, 11, valueInfo); };
    return rewriteField(bytes, 7, graph);
}

namespace {

// Calls `field(number, wireType, graph)` for every field of the model's graphs;
// the call reads the field or skips it, and returns false to stop. False when
// stopped or when a graph's bytes are cut short.
template <typename Field>
bool forEachGraphField(const QByteArray& bytes, Field field) {
    Wire model(bytes.constData(), bytes.size());
    int f, t;
    while (model.next(f, t)) {
        if (f != 7 || t != 2) {
            model.skip(t);
            continue;
        }
        Wire graph = model.bytes();
        int gf, gt;
        while (graph.next(gf, gt))
            if (!field(gf, gt, graph))
                return false;
        if (graph.failed())
            return false;
    }
    return true;
}

}  // namespace

// Tensors that floatInitializer turns down are left out and the search goes on, so the list may be
// shorter than the graph's own. Offsets count from the start of `bytes` and fit only that same
// content.
std::vector<OnnxFloatInitializer> OnnxInfo::floatInitializers(const QByteArray& bytes) {
    std::vector<OnnxFloatInitializer> found;
    forEachGraphField(bytes, [&](int gf, int gt, Wire& graph) {
        if (gf == 5 && gt == 2) {
            if (auto init = floatInitializer(graph.bytes(), bytes.constData()))
                found.push_back(std::move(*init));
        } else {
            graph.skip(gt);
        }
        return true;
    });
    return found;
}

// parse comes first: it refuses a file broken at the outer level, which forEachGraphField doesn't
// report, and gives the inputs without the weights. After it, one unreadable node or initializer
// refuses the whole graph, so none goes missing unnoticed.
std::optional<OnnxGraph> OnnxInfo::graph(const QByteArray& bytes) {
    const std::optional<OnnxInfo> info = parse(bytes);
    if (!info)
        return std::nullopt;
    OnnxGraph g;
    for (const auto& in : info->inputs)
        g.inputs.push_back(in.name);
    for (const auto& out : info->outputs)
        g.outputs.push_back(out.name);
    const bool read = forEachGraphField(bytes, [&](int gf, int gt, Wire& graph) {
        if (gf == 1 && gt == 2) {
            std::optional<OnnxNode> node = readNode(graph.bytes());
            if (!node)
                return false;
            g.nodes.push_back(std::move(*node));
        } else if (gf == 5 && gt == 2) {
            std::optional<std::pair<QString, OnnxConstant>> c = constantTensor(graph.bytes());
            if (!c)
                return false;
            g.initializers.insert(c->first, c->second);
        } else {
            graph.skip(gt);
        }
        return true;
    });
    if (!read)
        return std::nullopt;
    return g;
}

std::optional<OnnxInfo> OnnxInfo::parse(const QByteArray& bytes) {
    Wire model(bytes.constData(), bytes.size());
    OnnxInfo info;
    bool hasGraph = false;
    std::vector<OnnxTensorInfo> inputs;
    QSet<QString> initializers;
    int f, t;
    while (model.next(f, t)) {
        if (f == 7 && t == 2) {
            hasGraph = true;
            Wire graph = model.bytes();
            int gf, gt;
            while (graph.next(gf, gt)) {
                if (gf == 5 && gt == 2)
                    initializers.insert(initializerName(graph.bytes()));
                else if (gf == 11 && gt == 2)
                    inputs.push_back(readValueInfo(graph.bytes()));
                else if (gf == 12 && gt == 2)
                    info.outputs.push_back(readValueInfo(graph.bytes()));
                else
                    graph.skip(gt);
            }
            // The model cursor is already past the graph and knows nothing of a fault in it, so
            // the graph's cursor is asked separately.
            if (graph.failed())
                return std::nullopt;
        } else if (f == 14 && t == 2) {
            Wire entry = model.bytes();
            QString key, value;
            int ef, et;
            while (entry.next(ef, et)) {
                if (ef == 1 && et == 2)
                    key = entry.text();
                else if (ef == 2 && et == 2)
                    value = entry.text();
                else
                    entry.skip(et);
            }
            info.metadata.insert(key, value);
        } else {
            model.skip(t);
        }
    }
    if (model.failed() || !hasGraph)
        return std::nullopt;
    // A separate walk over the whole model, since tensors may also sit in attributes, functions or
    // training graphs that the loop above skips. What it finds is only recorded and doesn't refuse
    // the file.
    info.externalTensor = externalIn(Wire(bytes.constData(), bytes.size()), kModel, 0);
    // ONNX files may list their weights among the graph inputs too, so names that have an
    // initializer are dropped here. This waits until after the loop because the fields may come in
    // any order.
    for (auto& in : inputs)
        if (!initializers.contains(in.name))
            info.inputs.push_back(std::move(in));
    if (info.inputs.empty() || info.outputs.empty())
        return std::nullopt;
    return info;
}

}  // namespace corvane
