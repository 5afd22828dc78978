/*
 * Estimates how many multiply-adds a model spends per output pixel. ofProject() finds the compiled
 * model's name and ofCompiled() prefers the count stored with it, else has macsPerOutputPixel()
 * derive one from the graph. There a Counter visits the nodes once, in order, carrying each
 * tensor's picture area relative to the input and adding weights times area. A node must therefore
 * come after those that produce its inputs. A graph that can't be followed gives no count rather
 * than a partial one.
 */
#include "runner/ModelWork.h"

#include <QFile>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <cmath>

#include "runner/AIKit.h"
#include "runner/ModelChoice.h"
#include "runner/OnnxInfo.h"

namespace corvane {

namespace {

// The input holding the weights of an operator that multiplies by them; -1
// for the others. For the products of two tensors either side may hold them.
int weightInput(const QString& op) {
    // QLinearConv lists its picture, scale and zero point first, which puts the weights at input
    // 3.
    static const QHash<QString, int> index{{QStringLiteral("Conv"), 1},        {QStringLiteral("FusedConv"), 1},
                                           {QStringLiteral("NhwcConv"), 1},    {QStringLiteral("ConvInteger"), 1},
                                           {QStringLiteral("QLinearConv"), 3}, {QStringLiteral("ConvTranspose"), 1},
                                           {QStringLiteral("Gemm"), 1},        {QStringLiteral("FusedGemm"), 1}};
    return index.value(op, -1);
}

bool isProduct(const QString& op) {
    return op == QLatin1String("MatMul") || op == QLatin1String("MatMulInteger") ||
           op == QLatin1String("FusedMatMul") || op == QLatin1String("QLinearMatMul");
}

// Operators that hand a fixed tensor on with its values' count unchanged.
bool passesConstants(const QString& op) {
    static const QSet<QString> ops{QStringLiteral("DequantizeLinear"), QStringLiteral("Cast"),
                                   QStringLiteral("Identity"),         QStringLiteral("Reshape"),
                                   QStringLiteral("Transpose"),        QStringLiteral("Squeeze"),
                                   QStringLiteral("Unsqueeze"),        QStringLiteral("Flatten")};
    return ops.contains(op);
}

// The pixels of a stride's step: the product of the last two strides.
double strideArea(const OnnxNode& n) {
    // Without strides the area stays 1; {2, 2} gives 4. Values below 1 count as 1.
    const std::vector<qint64> strides = n.ints.value(QStringLiteral("strides"));
    double area = 1;
    for (size_t i = strides.size() > 2 ? strides.size() - 2 : 0; i < strides.size(); ++i)
        area *= double(std::max<qint64>(1, strides[i]));
    return area;
}

// The `i`th input's name; empty where the node has none.
QString input(const OnnxNode& n, int i) {
    return i >= 0 && size_t(i) < n.inputs.size() ? n.inputs[size_t(i)] : QString();
}

class Counter {
public:
    // Each graph input starts with area 1, so every later area and the work are per input pixel.
    explicit Counter(const OnnxGraph& g) : constants_(g.initializers) {
        for (const QString& in : g.inputs)
            area_.insert(in, 1.0);
    }

    // False where the graph's sizes can't be followed.
    bool add(const OnnxNode& n) {
        // The walk would miss the nodes inside a branch or loop body, and the count would come out
        // too low.
        if (n.hasSubgraph)
            return false;
        if (n.op == QLatin1String("Constant")) {
            if (n.value && !n.outputs.empty())
                constants_.insert(n.outputs[0], *n.value);
            return true;
        }
        const QString first = n.inputs.empty() ? QString() : n.inputs[0];
        if (passesConstants(n.op) && constants_.contains(first) && !area_.contains(first)) {
            // The tensor is recorded again under the output's name, so weights that pass through
            // DequantizeLinear, for example, are still found by the convolution behind it.
            OnnxConstant c = constants_.value(first);
            // The other operators may change or reorder the values, so only the element count is
            // kept.
            if (n.op != QLatin1String("Identity") && n.op != QLatin1String("Cast"))
                c.values.clear();
            if (!n.outputs.empty())
                constants_.insert(n.outputs[0], c);
            return true;
        }
        // When tensors of different areas meet, the largest wins: 1 and 0.25 give 1. Constants
        // have no area and don't take part.
        double in = -1;
        for (const QString& name : n.inputs)
            in = std::max(in, area_.value(name, -1));
        // Only the first input is the picture here. A size computed from a picture by a Shape node
        // carries an area too and must not be mistaken for it.
        if (n.op == QLatin1String("Resize") || n.op == QLatin1String("Upsample") ||
            n.op.endsWith(QLatin1String("ToSpace")) || n.op.endsWith(QLatin1String("ToDepth")))
            in = area_.value(first, -1);
        // Layers with constant weights pass uncounted here, including those behind a global pool,
        // whose cost doesn't grow with the picture. Weights that aren't constant stop the count.
        if (in < 0)  // no picture reaches it (sizes, shapes)
            return weightInput(n.op) < 0 || constants_.contains(input(n, weightInput(n.op)));
        // The output gets no area, so multiplying a picture by it later keeps the picture's area.
        if (n.op.startsWith(QLatin1String("Global")))
            return true;  // one value a channel: a picture no more
        const std::optional<double> out = outputArea(n, in);
        if (!out)
            return false;
        for (const QString& name : n.outputs)
            area_.insert(name, *out);
        return true;
    }

    double work() const { return work_; }
    double area(const QString& tensor) const { return area_.value(tensor, -1); }

private:
    std::optional<qint64> weights(const QString& name) const {
        if (!constants_.contains(name))
            return std::nullopt;
        return constants_.value(name).elements;
    }

    std::optional<double> outputArea(const OnnxNode& n, double in) {
        if (const int w = weightInput(n.op); w >= 0) {
            const std::optional<qint64> count = weights(input(n, w));
            if (!count)
                return std::nullopt;
            // A convolution's weights are spent once per output position, a
            // transposed one's once per input position.
            if (n.op == QLatin1String("ConvTranspose")) {
                // With stride {2, 2}, an input area of 0.25 becomes an output area of 1, but the
                // weights are charged at 0.25.
                work_ += double(*count) * in;
                return in * strideArea(n);
            }
            // A 3 x 3 convolution from 64 to 64 channels has 36864 weights. At input area 1 and
            // stride {2, 2} it adds 36864 * 0.25 = 9216. Gemm has no strides and keeps the area.
            const double out = n.op.contains(QLatin1String("Conv")) ? in / strideArea(n) : in;
            work_ += double(*count) * out;
            return out;
        }
        if (isProduct(n.op)) {
            // The right-hand side is tried first, then input 0.
            const int b = n.op == QLatin1String("QLinearMatMul") ? 3 : 1;
            // The product of two pictures' tensors (attention) has no weights to count.
            if (std::optional<qint64> count = weights(input(n, b)); count || (count = weights(input(n, 0))))
                work_ += double(*count) * in;
            return in;
        }
        // Global pools never get here, because add() returns before.
        if (n.op.endsWith(QLatin1String("Pool")))
            return in / strideArea(n);
        if (n.op == QLatin1String("DepthToSpace") || n.op == QLatin1String("SpaceToDepth")) {
            const std::vector<qint64> given = n.ints.value(QStringLiteral("blocksize"));
            const qint64 block = given.empty() ? 0 : given[0];
            if (block < 1)
                return std::nullopt;
            // A block of 2 turns area 1 into 4 for DepthToSpace and into 0.25 for SpaceToDepth.
            const double cells = double(block) * double(block);
            return n.op == QLatin1String("DepthToSpace") ? in * cells : in / cells;
        }
        if (n.op == QLatin1String("Resize") || n.op == QLatin1String("Upsample")) {
            std::vector<double> scales = n.floats.value(QStringLiteral("scales"));
            for (qint64 whole : n.ints.value(QStringLiteral("scales")))  // the engine's own Upsample
                scales.push_back(double(whole));
            if (scales.empty()) {
                // With two inputs the scales are the second; with more, the third, after Resize's
                // region input.
                const QString name = n.inputs.size() == 2 ? n.inputs[1] : n.inputs.size() > 2 ? n.inputs[2] : QString();
                scales = constants_.value(name).values;
            }
            // A Resize given only target sizes has no scales and ends the count. The negated
            // comparisons reject NaN as well.
            if (scales.size() < 2 || !(scales.end()[-1] > 0) || !(scales.end()[-2] > 0))
                return std::nullopt;
            // The last two scales are height and width: {1, 1, 2, 2} multiplies the area by 4.
            return in * scales.end()[-1] * scales.end()[-2];
        }
        // Any operator not handled above is taken to keep the picture's area.
        return in;
    }

    QMap<QString, OnnxConstant> constants_;
    QHash<QString, double> area_;  // a tensor's pixels relative to the input's
    double work_ = 0;              // multiply-adds for one input pixel
};

}  // namespace

std::optional<double> ModelWork::macsPerOutputPixel(const QByteArray& onnx, double scale) {
    const std::optional<OnnxGraph> g = OnnxInfo::graph(onnx);
    if (!g || g->outputs.empty() || !(scale > 0))
        return std::nullopt;
    Counter counter(*g);
    for (const OnnxNode& n : g->nodes)
        if (!counter.add(n))
            return std::nullopt;
    const double out = counter.area(g->outputs[0]);
    // The area reached must agree with the stated scale within 2 %. For scale 4 the target is 16:
    // 15.7 passes and 15 is rejected, since a mismatch means the walk lost track of the sizes.
    if (!(out > 0) || std::abs(out / (scale * scale) - 1) > 0.02 || !(counter.work() > 0))
        return std::nullopt;
    // Work is per input pixel, so it is divided by the output pixels each one yields: 1600000 at
    // scale 4 gives 100000.
    return counter.work() / out;
}

std::optional<ModelWork> ModelWork::ofProject(const VProject& project) {
    const QString name = compiledModelName(project);
    return name.isEmpty() ? std::nullopt : ofCompiled(name);
}

std::optional<ModelWork> ModelWork::ofCompiled(const QString& name) {
    const QString folder = AIKit::modelsFolderPath() + QLatin1Char('/') + name;
    const std::optional<ModelMeta> meta = ModelMeta::read(folder);
    if (!meta)
        return std::nullopt;
    ModelWork work{meta->macsPerPixel, meta->probeRate};
    if (work.macsPerPixel > 0)
        return work;
    // Compiled before the count was kept: counted from the compiled graph, once
    // for each compilation.
    static QMutex mutex;
    static QHash<QString, double> counted;
    // The hash in the key gives a recompiled model in the same folder its own entry.
    const QString id = folder + QLatin1Char('\n') + meta->sha256;
    // The lock is held while counting, so a second thread asking for the same model waits for the
    // result instead of repeating the work.
    QMutexLocker lock(&mutex);
    if (!counted.contains(id)) {
        QFile f(folder + QStringLiteral("/model.onnx"));
        const QByteArray bytes = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        // A file that can't be read or counted is stored as 0 and not tried again in this process.
        // Callers can therefore receive a ModelWork whose macsPerPixel is 0.
        counted.insert(id, macsPerOutputPixel(bytes, meta->scale).value_or(0));
    }
    work.macsPerPixel = counted.value(id);
    return work;
}

}  // namespace corvane
