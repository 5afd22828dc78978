#include "runner/OnnxModel.h"

#include <QFile>
#include <algorithm>
#include <cmath>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <opencv2/imgproc.hpp>

namespace corvane {

namespace {

// Start positions of tiles of `tile` pixels along `length`, each sharing at
// least `overlap` pixels with the next; the last one ends at the edge.
std::vector<int> tileStarts(int length, int tile, int overlap) {
    if (length <= tile)
        return {0};
    const int step = std::max(1, tile - overlap);
    std::vector<int> starts;
    for (int p = 0; p + tile < length; p += step)
        starts.push_back(p);
    starts.push_back(length - tile);
    return starts;
}

// Weight of output pixel i of a tile edge: a ramp over the shared border with a
// neighbour, 1 elsewhere (and at the picture's own edges).
std::vector<float> edgeWeights(int size, int ramp, bool before, bool after) {
    std::vector<float> w(static_cast<size_t>(size), 1.0f);
    if (ramp <= 0)
        return w;
    for (int i = 0; i < size; ++i) {
        float v = 1.0f;
        if (before && i < ramp)
            v = std::min(v, (static_cast<float>(i) + 0.5f) / static_cast<float>(ramp));
        if (after && size - 1 - i < ramp)
            v = std::min(v, (static_cast<float>(size - 1 - i) + 0.5f) / static_cast<float>(ramp));
        w[static_cast<size_t>(i)] = v;
    }
    return w;
}

}  // namespace

cv::Mat blobToImage(const cv::Mat& blob) {
    if (blob.dims == 2)
        return blob.clone();
    const int h = blob.size[blob.dims - 2];
    const int w = blob.size[blob.dims - 1];
    const int c = blob.dims == 4 ? blob.size[1] : 1;
    std::vector<cv::Mat> planes;
    const float* data = blob.ptr<float>();
    for (int i = 0; i < c; ++i)
        planes.emplace_back(h, w, CV_32F, const_cast<float*>(data + static_cast<size_t>(i) * h * w));
    cv::Mat out;
    cv::merge(planes, out);
    return out;
}

std::unique_ptr<OnnxModel> OnnxModel::load(const QString& compiledFolder, QString* error) {
    auto fail = [&](const QString& why) -> std::unique_ptr<OnnxModel> {
        if (error)
            *error = why;
        return nullptr;
    };
    auto meta = ModelMeta::read(compiledFolder);
    if (!meta)
        return fail(QStringLiteral("no meta.json in ") + compiledFolder);
    QFile file(compiledFolder + QStringLiteral("/model.onnx"));
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("can't read ") + file.fileName());
    const QByteArray bytes = file.readAll();
    std::unique_ptr<OnnxModel> model(new OnnxModel);
    try {
        model->net_ = cv::dnn::readNetFromONNX(bytes.constData(), static_cast<size_t>(bytes.size()));
    } catch (const cv::Exception& e) {
        return fail(QString::fromStdString(e.msg));
    }
    if (model->net_.empty())
        return fail(QStringLiteral("OpenCV loaded an empty network from ") + file.fileName());
    model->bytes_ = bytes;
    model->net_.setPreferableBackend(cv::dnn::DNN_BACKEND_OPENCV);
    model->net_.setPreferableTarget(cv::dnn::DNN_TARGET_CPU);
    model->meta_ = *meta;
    model->inputName_ = meta->inputs.front().name.toStdString();
    model->outputName_ = meta->outputs.front().name.toStdString();
    return model;
}

cv::Size OnnxModel::fixedInputSize() const {
    const auto& shape = meta_.inputs.front().shape;
    if (shape.size() != 4 || shape[2] <= 0 || shape[3] <= 0)
        return {};
    return {static_cast<int>(shape[3]), static_cast<int>(shape[2])};
}

int OnnxModel::outputRank() const { return static_cast<int>(meta_.outputs.front().shape.size()); }

void OnnxModel::setPassLimits(qint64 maxInputPixels, qint64 maxOutputPixels) {
    maxInputPixels_ = maxInputPixels;
    maxOutputPixels_ = maxOutputPixels;
}

cv::Mat OnnxModel::forward(const cv::Mat& blob, const QString& inputName, const QString& outputName) {
    net_.setInput(blob, inputName.toStdString());
    return net_.forward(outputName.toStdString()).clone();
}

cv::Mat OnnxModel::forwardImage(cv::dnn::Net& net, const cv::Mat& rgb) {
    net.setInput(cv::dnn::blobFromImage(rgb), inputName_);
    return blobToImage(net.forward(outputName_));
}

void OnnxModel::setTileLanes(int lanes) {
    while (static_cast<int>(laneNets_.size()) < lanes - 1) {
        cv::dnn::Net net = cv::dnn::readNetFromONNX(bytes_.constData(), static_cast<size_t>(bytes_.size()));
        net.setPreferableBackend(cv::dnn::DNN_BACKEND_OPENCV);
        net.setPreferableTarget(cv::dnn::DNN_TARGET_CPU);
        laneNets_.push_back(net);
    }
    laneNets_.resize(static_cast<size_t>(std::max(0, lanes - 1)));
}

qint64 OnnxModel::onePassLimit() const {
    const double scale = std::max(1.0, meta_.scale);
    return std::min<qint64>(maxInputPixels_, static_cast<qint64>(static_cast<double>(maxOutputPixels_) / (scale * scale)));
}

bool OnnxModel::runsInOnePass(cv::Size input) const {
    const cv::Size fixed = fixedInputSize();
    if (!fixed.empty())
        return fixed == input;
    return static_cast<qint64>(input.area()) <= onePassLimit();
}

cv::Mat OnnxModel::runImage(const cv::Mat& rgb) {
    const cv::Size fixed = fixedInputSize();
    if (!fixed.empty()) {
        const int overlap = meta_.overlap > 0 ? meta_.overlap : std::min(16, std::min(fixed.width, fixed.height) / 8);
        return runTiled(rgb, fixed, overlap);
    }
    const qint64 limit = onePassLimit();
    if (static_cast<qint64>(rgb.total()) <= limit) {
        lastTiles_ = 1;
        return forwardImage(net_, rgb);
    }
    // Networks running side by side share the budget of one pass.
    const double share = static_cast<double>(limit) / static_cast<double>(laneNets_.size() + 1);
    const int edge = std::max(64, static_cast<int>(std::sqrt(share)) / 8 * 8);
    return runTiled(rgb, {edge, edge}, meta_.overlap > 0 ? meta_.overlap : 16);
}

cv::Mat OnnxModel::runTiled(const cv::Mat& rgb, cv::Size tile, int overlap) {
    // A frame smaller than a fixed tile is padded to it and the padding cropped off.
    cv::Mat src = rgb;
    const int padW = std::max(0, tile.width - rgb.cols), padH = std::max(0, tile.height - rgb.rows);
    if (padW || padH)
        cv::copyMakeBorder(rgb, src, 0, padH, 0, padW, cv::BORDER_REPLICATE);
    const auto xs = tileStarts(src.cols, tile.width, overlap);
    const auto ys = tileStarts(src.rows, tile.height, overlap);
    lastTiles_ = static_cast<int>(xs.size() * ys.size());

    std::vector<std::pair<size_t, size_t>> order;
    for (size_t yi = 0; yi < ys.size(); ++yi)
        for (size_t xi = 0; xi < xs.size(); ++xi)
            order.emplace_back(xi, yi);

    cv::Mat acc, weightSum;
    double scale = 0;
    int channels = 0;
    std::mutex accMutex;
    auto addTile = [&](size_t xi, size_t yi, const cv::Mat& out) {
        const cv::Rect in(xs[xi], ys[yi], tile.width, tile.height);
        const int ox = static_cast<int>(std::lround(in.x * scale)), oy = static_cast<int>(std::lround(in.y * scale));
        const int ramp = static_cast<int>(std::lround(overlap * scale));
        const auto wx = edgeWeights(out.cols, ramp, xi > 0, xi + 1 < xs.size());
        const auto wy = edgeWeights(out.rows, ramp, yi > 0, yi + 1 < ys.size());
        std::lock_guard lock(accMutex);
        const int rows = std::min(out.rows, acc.rows - oy), cols = std::min(out.cols, acc.cols - ox);
        for (int y = 0; y < rows; ++y) {
            const float* o = out.ptr<float>(y);
            float* a = acc.ptr<float>(oy + y) + static_cast<size_t>(ox) * channels;
            float* ws = weightSum.ptr<float>(oy + y) + ox;
            for (int x = 0; x < cols; ++x) {
                const float w = wx[static_cast<size_t>(x)] * wy[static_cast<size_t>(y)];
                for (int c = 0; c < channels; ++c)
                    a[x * channels + c] += o[x * channels + c] * w;
                ws[x] += w;
            }
        }
    };
    auto runTile = [&](cv::dnn::Net& net, size_t i) {
        const auto [xi, yi] = order[i];
        return forwardImage(net, src(cv::Rect(xs[xi], ys[yi], tile.width, tile.height)).clone());
    };
    // The first tile tells the output's scale and channels.
    const cv::Mat first = runTile(net_, 0);
    scale = static_cast<double>(first.rows) / tile.height;
    channels = first.channels();
    acc = cv::Mat::zeros(static_cast<int>(std::lround(src.rows * scale)), static_cast<int>(std::lround(src.cols * scale)), CV_32FC(channels));
    weightSum = cv::Mat::zeros(acc.size(), CV_32F);
    addTile(order[0].first, order[0].second, first);
    std::atomic<size_t> next{1};
    // A lane's exception stops the others and is thrown again here, on the
    // frame's own thread, once every lane has ended.
    std::exception_ptr failure;
    std::mutex failureMutex;
    auto lane = [&](cv::dnn::Net& net) {
        try {
            for (size_t i; (i = next++) < order.size();) {
                const cv::Mat out = runTile(net, i);
                addTile(order[i].first, order[i].second, out);
            }
        } catch (...) {
            next = order.size();
            std::lock_guard lock(failureMutex);
            if (!failure)
                failure = std::current_exception();
        }
    };
    std::vector<std::thread> lanes;
    for (size_t l = 0; l < laneNets_.size() && l + 1 < order.size(); ++l)
        lanes.emplace_back(lane, std::ref(laneNets_[l]));
    lane(net_);
    for (auto& t : lanes)
        t.join();
    if (failure)
        std::rethrow_exception(failure);
    for (int y = 0; y < acc.rows; ++y) {
        float* a = acc.ptr<float>(y);
        const float* ws = weightSum.ptr<float>(y);
        for (int x = 0; x < acc.cols; ++x)
            for (int c = 0; c < channels; ++c)
                a[x * channels + c] /= std::max(ws[x], 1e-6f);
    }
    const cv::Rect keep(0, 0, static_cast<int>(std::lround(rgb.cols * scale)), static_cast<int>(std::lround(rgb.rows * scale)));
    return (padW || padH) ? acc(keep & cv::Rect(0, 0, acc.cols, acc.rows)).clone() : acc;
}

}  // namespace corvane
