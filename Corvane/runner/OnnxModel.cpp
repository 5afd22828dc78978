#include "runner/OnnxModel.h"

#include <QFile>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <future>
#include <limits>
#include <map>
#include <optional>
#include <stdexcept>
#include <opencv2/imgproc.hpp>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>
#include <utility>

#include "runner/OnnxInfo.h"
#include "runner/OrtEngine.h"
#include "runner/PassAllocator.h"
#include "runner/PassLayout.h"

namespace corvane {

namespace {

// Cancels so far, of every model: a pass carries the count its caller's work
// began with and is dropped or ended once it has grown.
std::atomic<std::uint64_t> cancels{0};
// The count when the calling thread's current piece of work began (beginWork).
thread_local std::optional<std::uint64_t> workStart;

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

namespace {

// The one answer a pass gives its caller: its outputs, its failure, or the
// cancellation a stop gives at once; whatever comes after the first is dropped.
struct PassAnswer {
    std::mutex mutex;
    bool given = false;
    std::promise<std::vector<Tensor>> promise;

    void value(std::vector<Tensor> outputs) {
        std::lock_guard lock(mutex);
        if (!std::exchange(given, true))
            promise.set_value(std::move(outputs));
    }
    void error(std::exception_ptr e) {
        std::lock_guard lock(mutex);
        if (!std::exchange(given, true))
            promise.set_exception(std::move(e));
    }
};

// Passes a stop left to end on their own (a node of the graph the engine
// can't interrupt), of every model: their callers have their answer and their
// results are dropped. Left alive at exit, as those threads may still count.
struct Abandoned {
    std::mutex mutex;
    std::condition_variable ended;
    int running = 0;
};

Abandoned& abandoned() {
    static auto* instance = new Abandoned;
    return *instance;
}

// The lowest nice value for a thread left in a pass nobody waits for: other
// work comes first. Not the idle policy: on a machine other work keeps busy, an
// idle thread waits seconds for each slice, and at the program's end it must
// get one to leave (tessel::exitProcess). A thread can't raise it again unprivileged.
void lowerToIdle(pid_t thread) { (void)::setpriority(PRIO_PROCESS, static_cast<id_t>(thread), 19); }

}  // namespace

// The sessions' shared state: the queue of passes and the sessions' threads.
struct OnnxModel::Pool : std::enable_shared_from_this<OnnxModel::Pool> {
    // A pass to run, with the cancel count when its caller's work began. Its
    // body gets no run options when the pass was cancelled before it began.
    struct Job {
        std::uint64_t generation = 0;
        std::shared_ptr<PassAnswer> answer;
        std::function<void(Ort::Session&, Ort::RunOptions*)> run;
    };
    // A session and the thread that serves it. A stop gives the session to a
    // new thread; the one left in the pass ends with it, and the new one takes
    // no pass before (the session is busy till then).
    struct Seat {
        std::unique_ptr<Ort::Session> session;
        std::thread thread;
        std::uint64_t server = 0;  // the thread that serves the seat now
        std::shared_ptr<std::atomic<bool>> finished;
        bool busy = false;       // a pass runs on the session
        bool abandoned = false;  // a stop answered its caller; its thread leaves after it
        pid_t tid = 0;           // the thread of the pass
        Ort::RunOptions* options = nullptr;
        std::shared_ptr<PassAnswer> answer;
    };
    // A thread a stop left in its pass.
    struct Left {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> finished;
    };
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Job> jobs;
    bool stopping = false;
    std::uint64_t servers = 0;
    // The weights every session shares (declared first: they outlive the sessions).
    Ort::PrepackedWeightsContainer prepacked{nullptr};
    std::vector<std::vector<float>> weights;
    std::vector<Ort::Value> weightValues;
    std::vector<Seat> seats;
    std::vector<Left> left;

    // One copy of the file's float weights, handed to every session instead of
    // each session copying them out of the file (a dozen copies of a large
    // network add up to a sizeable share of the budget).
    void shareWeights(const QByteArray& bytes, Ort::SessionOptions& options) {
        const auto found = OnnxInfo::floatInitializers(bytes);
        const Ort::MemoryInfo cpu = Ort::MemoryInfo::CreateCpu(OrtDeviceAllocator, OrtMemTypeDefault);
        weights.reserve(found.size());
        weightValues.reserve(found.size());
        for (const auto& init : found) {
            if (init.bytes < 128)
                continue;  // ONNX Runtime wraps only buffers of 128 bytes or more
            auto& w = weights.emplace_back(static_cast<size_t>(init.bytes / 4));
            std::memcpy(w.data(), bytes.constData() + init.offset, static_cast<size_t>(init.bytes));
            const std::vector<int64_t> dims(init.dims.begin(), init.dims.end());
            weightValues.push_back(Ort::Value::CreateTensor<float>(cpu, w.data(), w.size(), dims.data(), dims.size()));
            options.AddInitializer(init.name.toUtf8().constData(), weightValues.back());
        }
    }

    // Starts the thread that serves seat `i` from now on (under the lock, or
    // before any thread runs).
    void startServer(size_t i) {
        Seat& seat = seats[i];
        seat.server = ++servers;
        seat.finished = std::make_shared<std::atomic<bool>>(false);
        seat.thread = std::thread([pool = shared_from_this(), i, me = seat.server, finished = seat.finished] {
            pool->serve(i, me);
            *finished = true;
        });
    }

    void serve(size_t i, std::uint64_t me) {
        PassAllocator::keepBlocksOnThisThread();
        const pid_t tid = static_cast<pid_t>(::gettid());
        for (;;) {
            Job job;
            Ort::RunOptions options;
            bool dropped = false;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [&] { return (stopping && jobs.empty()) || (!jobs.empty() && !seats[i].busy); });
                if (jobs.empty())
                    return;
                job = std::move(jobs.front());
                jobs.pop_front();
                dropped = job.generation != cancels.load();
                if (!dropped) {
                    Seat& seat = seats[i];
                    seat.busy = true;
                    seat.tid = tid;
                    seat.options = &options;
                    seat.answer = job.answer;
                }
            }
            job.run(*seats[i].session, dropped ? nullptr : &options);
            if (dropped)
                continue;
            std::lock_guard lock(mutex);
            Seat& seat = seats[i];
            seat.busy = false;
            seat.abandoned = false;
            seat.options = nullptr;
            seat.answer.reset();
            if (seat.server != me) {
                // A stop left this pass: its result is dropped, the seat's new thread goes on.
                {
                    std::lock_guard count(abandoned().mutex);
                    --abandoned().running;
                }
                abandoned().ended.notify_all();
                wake.notify_all();
                return;
            }
        }
    }

    void cancel() {
        std::vector<std::thread> ended;
        {
            std::lock_guard lock(mutex);
            ++cancels;
            // The queued passes are answered now too: a session may stay busy for minutes.
            for (Job& job : jobs)
                job.answer->error(std::make_exception_ptr(PassCancelled()));
            jobs.clear();
            for (size_t i = 0; i < seats.size(); ++i) {
                Seat& seat = seats[i];
                if (!seat.busy || seat.abandoned)
                    continue;
                // The engine checks the flag between two nodes of the graph; a
                // node that takes minutes is not waited for: the caller has its
                // answer now, the pass goes on at the lowest priority and its
                // session serves again once it has ended.
                seat.options->SetTerminate();
                seat.answer->error(std::make_exception_ptr(PassCancelled()));
                lowerToIdle(seat.tid);
                seat.abandoned = true;
                {
                    std::lock_guard count(abandoned().mutex);
                    ++abandoned().running;
                }
                left.push_back({std::move(seat.thread), seat.finished});
                startServer(i);
            }
            for (auto it = left.begin(); it != left.end();)
                if (*it->finished) {
                    ended.push_back(std::move(it->thread));
                    it = left.erase(it);
                } else {
                    ++it;
                }
        }
        for (auto& t : ended)
            t.join();
    }

    // At the model's end: its threads end, but for those still in a pass a stop
    // left, which keep the pool until they are through.
    void stop() {
        std::vector<std::thread> ending;
        {
            std::lock_guard lock(mutex);
            stopping = true;
            for (Seat& seat : seats)
                ending.push_back(std::move(seat.thread));
            for (Left& l : left) {
                if (*l.finished)
                    ending.push_back(std::move(l.thread));
                else
                    l.thread.detach();
            }
            left.clear();
        }
        wake.notify_all();
        for (auto& t : ending)
            t.join();
    }
};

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

Tensor imageToTensor(const cv::Mat& hwc) {
    const int c = hwc.channels();
    Tensor t;
    t.shape = {1, c, hwc.rows, hwc.cols};
    t.data.resize(static_cast<size_t>(c) * hwc.total());
    std::vector<cv::Mat> planes;
    for (int i = 0; i < c; ++i)
        planes.emplace_back(hwc.rows, hwc.cols, CV_32F, t.data.data() + static_cast<size_t>(i) * hwc.total());
    cv::split(hwc, planes);
    return t;
}

cv::Mat tensorToImage(const Tensor& t, LaneBuffers* buffers) {
    if (t.shape.size() < 2 || t.data.empty())
        return {};
    const int h = static_cast<int>(t.shape[t.shape.size() - 2]);
    const int w = static_cast<int>(t.shape.back());
    const int c = t.shape.size() == 4 ? static_cast<int>(t.shape[1]) : 1;
    if (static_cast<size_t>(h) * w * c != t.data.size())
        return {};
    std::vector<cv::Mat> planes;
    for (int i = 0; i < c; ++i)
        planes.emplace_back(h, w, CV_32F, const_cast<float*>(t.data.data() + static_cast<size_t>(i) * h * w));
    cv::Mat out = buffers ? buffers->mat(LaneBuffers::Slot::modelOutput, {w, h}, CV_32FC(c)) : cv::Mat();
    cv::merge(planes, out);
    return out;
}

ModelLoad OnnxModel::load(const QString& compiledFolder, int sessions) {
    ModelLoad result;
    QString engineError;
    if (!OrtEngine::available(&engineError)) {
        result.error = engineError;
        return result;
    }
    const QString path = compiledFolder + QStringLiteral("/model.onnx");
    try {
        result.model = loadSessions(compiledFolder, sessions, &result.error);
    } catch (const std::exception& e) {
        // The engine's reason (or a session thread that could not start), with the file.
        result.error = path + QStringLiteral(": ") + QString::fromUtf8(e.what());
    }
    if (!result.model && result.error.isEmpty())
        result.error = QStringLiteral("can't load ") + path;
    return result;
}

std::shared_ptr<OnnxModel> OnnxModel::loadSessions(const QString& compiledFolder, int sessions, QString* error) {
    auto meta = ModelMeta::read(compiledFolder);
    if (!meta) {
        *error = QStringLiteral("no meta.json in ") + compiledFolder;
        return nullptr;
    }
    QFile file(compiledFolder + QStringLiteral("/model.onnx"));
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("can't read ") + file.fileName();
        return nullptr;
    }
    const QByteArray bytes = file.readAll();
    std::shared_ptr<OnnxModel> model(new OnnxModel);
    model->meta_ = *meta;
    for (const auto& in : meta->inputs)
        model->inputNames_.push_back(in.name.toStdString());
    for (const auto& out : meta->outputs)
        model->outputNames_.push_back(out.name.toStdString());
    auto pool = std::make_shared<Pool>();
    pool->prepacked = Ort::PrepackedWeightsContainer();
    // The compiled graph is optimised already: loading it as it is is quick.
    Ort::SessionOptions options = OrtEngine::sessionOptions(ORT_DISABLE_ALL);
    // Passes take their memory from PassAllocator (see there), not from a
    // session arena of their own.
    options.DisableCpuMemArena();
    options.AddConfigEntry("session.use_env_allocators", "1");
    pool->shareWeights(bytes, options);
    // From the file, so anything the graph refers to resolves inside its own folder.
    const QByteArray path = QFile::encodeName(file.fileName());
    auto session = [&] {
        return std::make_unique<Ort::Session>(OrtEngine::env(), path.constData(), options, pool->prepacked);
    };
    // The first session packs the weights; the others share them. Made one
    // after another: fifteen made side by side spent most of their time
    // contending for the engine's locks in the kernel (measured on the default
    // model: 60 CPU-seconds in 5 s, against 4 CPU-seconds in 4 s this way).
    pool->seats.resize(static_cast<size_t>(sessions));
    for (auto& seat : pool->seats)
        seat.session = session();
    model->pool_ = pool;
    for (size_t i = 0; i < pool->seats.size(); ++i)
        pool->startServer(i);
    return model;
}

namespace {

// The models loaded by OnnxModel::shared, by folder.
struct Loaded {
    std::mutex mutex;
    std::map<QString, std::weak_ptr<OnnxModel>> models;
};

Loaded& loadedModels() {
    static Loaded instance;
    return instance;
}

}  // namespace

ModelLoad OnnxModel::shared(const QString& compiledFolder, int sessions) {
    std::lock_guard lock(loadedModels().mutex);
    auto& slot = loadedModels().models[compiledFolder];
    if (auto model = slot.lock(); model && model->sessionCount() >= sessions)
        return {model, {}};
    ModelLoad result = load(compiledFolder, sessions);
    if (result)
        slot = result.model;
    return result;
}

OnnxModel::~OnnxModel() {
    if (pool_)
        pool_->stop();
    pool_.reset();
}

int OnnxModel::sessionCount() const { return static_cast<int>(pool_->seats.size()); }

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

void OnnxModel::cancelPasses() { pool_->cancel(); }

std::shared_ptr<OnnxModel> OnnxModel::loaded(const QString& compiledFolder) {
    std::lock_guard lock(loadedModels().mutex);
    const auto it = loadedModels().models.find(compiledFolder);
    return it == loadedModels().models.end() ? nullptr : it->second.lock();
}

bool OnnxModel::cancelPasses(const QString& compiledFolder) {
    auto model = loaded(compiledFolder);
    if (model)
        model->cancelPasses();
    return model != nullptr;
}

int OnnxModel::passesUnderWay() const {
    std::lock_guard lock(pool_->mutex);
    return static_cast<int>(std::count_if(pool_->seats.begin(), pool_->seats.end(),
                                          [](const Pool::Seat& s) { return s.busy && !s.abandoned; }));
}

int OnnxModel::abandonedPasses() {
    std::lock_guard lock(abandoned().mutex);
    return abandoned().running;
}

bool OnnxModel::waitForAbandonedPasses(const std::function<bool()>& giveUp) {
    std::unique_lock lock(abandoned().mutex);
    while (abandoned().running > 0) {
        if (giveUp && giveUp())
            return false;
        abandoned().ended.wait_for(lock, std::chrono::milliseconds(100));
    }
    return true;
}

void OnnxModel::beginWork() { workStart = cancels.load(); }

std::uint64_t OnnxModel::generation() const { return workStart.value_or(cancels.load()); }

std::future<std::vector<Tensor>> OnnxModel::enqueue(std::vector<Tensor> inputs, std::vector<std::string> outputs,
                                                    std::uint64_t generation, std::vector<float> storage) {
    auto answer = std::make_shared<PassAnswer>();
    auto result = answer->promise.get_future();
    auto job = [answer, generation, names = inputNames_, inputs = std::move(inputs), outputs = std::move(outputs),
                storage = std::move(storage)](Ort::Session& session, Ort::RunOptions* options) mutable {
        if (!options) {
            answer->error(std::make_exception_ptr(PassCancelled()));
            return;
        }
        try {
            const Ort::MemoryInfo memory = Ort::MemoryInfo::CreateCpu(OrtDeviceAllocator, OrtMemTypeDefault);
            std::vector<Ort::Value> values;
            std::vector<const char*> inNames, outNames;
            for (size_t i = 0; i < inputs.size(); ++i) {
                values.push_back(Ort::Value::CreateTensor<float>(memory, inputs[i].data.data(), inputs[i].data.size(),
                                                                 inputs[i].shape.data(), inputs[i].shape.size()));
                inNames.push_back(names[i].c_str());
            }
            for (const auto& o : outputs)
                outNames.push_back(o.c_str());
            auto outs =
                session.Run(*options, inNames.data(), values.data(), values.size(), outNames.data(), outNames.size());
            std::vector<Tensor> tensors;
            for (auto& v : outs) {
                const auto info = v.GetTensorTypeAndShapeInfo();
                if (info.GetElementType() != ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT)
                    throw std::runtime_error("the model gave a tensor that is not float32");
                Tensor t;
                if (tensors.empty())
                    t.data = std::move(storage);  // assign() below reuses its pages
                t.shape = info.GetShape();
                const float* data = v.GetTensorData<float>();
                t.data.assign(data, data + info.GetElementCount());
                tensors.push_back(std::move(t));
            }
            inputs.clear();  // the pass's input goes now, not when the queue's copy of the job goes
            answer->value(std::move(tensors));
        } catch (const std::exception& e) {
            if (cancels.load() != generation)
                answer->error(std::make_exception_ptr(PassCancelled()));
            else
                answer->error(std::make_exception_ptr(std::runtime_error(e.what())));
        }
    };
    {
        std::lock_guard lock(pool_->mutex);
        // Work begun before a cancel gets no pass; its answer is given now.
        if (generation != cancels.load()) {
            answer->error(std::make_exception_ptr(PassCancelled()));
            return result;
        }
        pool_->jobs.push_back({generation, answer, std::move(job)});
    }
    // Every thread: a seat's new thread may not take the pass while its session is busy.
    pool_->wake.notify_all();
    return result;
}

std::vector<Tensor> OnnxModel::submit(std::vector<Tensor> inputs, std::vector<std::string> outputs) {
    return enqueue(std::move(inputs), std::move(outputs), generation()).get();
}

std::vector<Tensor> OnnxModel::run(const std::vector<Tensor>& inputs) {
    if (inputs.size() != inputNames_.size())
        throw std::runtime_error("the model takes " + std::to_string(inputNames_.size()) + " inputs");
    return submit(inputs, outputNames_);
}

cv::Mat OnnxModel::forward(const cv::Mat& blob, const QString& inputName, const QString& outputName) {
    if (inputNames_.size() != 1 || inputNames_.front() != inputName.toStdString())
        throw std::runtime_error("the model has no single input " + inputName.toStdString());
    Tensor in;
    for (int i = 0; i < blob.dims; ++i)
        in.shape.push_back(blob.size[i]);
    const cv::Mat dense = blob.isContinuous() ? blob : blob.clone();
    in.data.assign(dense.ptr<float>(), dense.ptr<float>() + dense.total());
    auto outs = submit({std::move(in)}, {outputName.toStdString()});
    const Tensor& t = outs.front();
    std::vector<int> dims(t.shape.begin(), t.shape.end());
    cv::Mat out(static_cast<int>(dims.size()), dims.data(), CV_32F);
    std::copy(t.data.begin(), t.data.end(), out.ptr<float>());
    return out;
}

qint64 OnnxModel::onePassLimit() const {
    const double scale = std::max(1.0, meta_.scale);
    const qint64 byInput = maxInputPixels_;
    // Compared as doubles: no output limit (the largest qint64) is beyond what
    // a qint64 holds once a double, and its cast gave the smallest limit of all.
    const double byOutput = static_cast<double>(maxOutputPixels_) / (scale * scale);
    return byOutput >= static_cast<double>(byInput) ? byInput : static_cast<qint64>(byOutput);
}

int OnnxModel::overlap() const { return tileOverlap(meta_); }

bool OnnxModel::runsInOnePass(cv::Size input) const {
    const cv::Size fixed = fixedInputSize();
    if (!fixed.empty())
        return fixed == input;
    return static_cast<qint64>(input.area()) <= onePassLimit();
}

cv::Size OnnxModel::passSize(cv::Size input) const {
    const cv::Size fixed = fixedInputSize();
    if (!fixed.empty())
        return fixed;
    return tileSize(input, onePassLimit(), overlap());
}

cv::Mat OnnxModel::runImage(const cv::Mat& rgb, LaneBuffers* buffers) {
    // Every tile of the frame belongs to the work begun now.
    const std::uint64_t gen = generation();
    const cv::Size fixed = fixedInputSize();
    if (!fixed.empty())
        return runTiled(rgb, fixed, overlap(), gen, buffers);
    const cv::Size pass = passSize(rgb.size());
    if (pass == rgb.size()) {
        auto outs = enqueue({imageToTensor(rgb)}, {outputNames_.front()}, gen,
                            buffers ? buffers->takeVector() : std::vector<float>{})
                        .get();
        cv::Mat image = tensorToImage(outs.front(), buffers);
        if (buffers)
            buffers->giveBack(std::move(outs.front().data));
        return image;
    }
    return runTiled(rgb, pass, overlap(), gen, buffers);
}

cv::Mat OnnxModel::runTiled(const cv::Mat& rgb, cv::Size tile, int overlap, std::uint64_t generation,
                            LaneBuffers* buffers) {
    // A frame smaller than a fixed tile is padded to it and the padding cropped off.
    cv::Mat src = rgb;
    const int padW = std::max(0, tile.width - rgb.cols), padH = std::max(0, tile.height - rgb.rows);
    if (padW || padH)
        cv::copyMakeBorder(rgb, src, 0, padH, 0, padW, cv::BORDER_REPLICATE);
    const auto xs = tileStarts(src.cols, tile.width, overlap);
    const auto ys = tileStarts(src.rows, tile.height, overlap);

    // Every tile joins the queue at once, so the sessions share the tiles of
    // all frames in flight; the results are blended here as they come.
    std::vector<std::future<std::vector<Tensor>>> pending;
    for (int y : ys)
        for (int x : xs) {
            // A frame of many tiles stops queueing them once its passes are cancelled.
            if (cancels.load() != generation)
                break;
            pending.push_back(enqueue({imageToTensor(src(cv::Rect(x, y, tile.width, tile.height)))},
                                      {outputNames_.front()}, generation,
                                      buffers ? buffers->takeVector() : std::vector<float>{}));
        }
    if (pending.size() < xs.size() * ys.size()) {
        for (auto& f : pending)
            f.wait();  // the queued tiles are dropped, the running ones end
        throw PassCancelled();
    }
    const double scale = meta_.scale > 0 ? meta_.scale : 1.0;
    const int ramp = static_cast<int>(std::lround(overlap * scale));
    cv::Mat acc, weightSum;
    int channels = 0;
    std::exception_ptr failure;
    for (size_t i = 0; i < pending.size(); ++i) {
        // Blended straight from the tile's planes: no interleaved copy of each tile.
        std::vector<Tensor> outs;
        try {
            outs = pending[i].get();
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
            continue;
        }
        if (failure)
            continue;
        const Tensor& t = outs.front();
        const size_t rank = t.shape.size();
        const int th = rank >= 2 ? static_cast<int>(t.shape[rank - 2]) : 0;
        const int tw = rank >= 2 ? static_cast<int>(t.shape[rank - 1]) : 0;
        const int tc = rank == 4 ? static_cast<int>(t.shape[1]) : 1;
        if (th <= 0 || tw <= 0 || tc <= 0 || static_cast<size_t>(th) * tw * tc != t.data.size()) {
            failure = std::make_exception_ptr(std::runtime_error("the model gave a tile of no image shape"));
            continue;
        }
        if (acc.empty()) {
            channels = tc;
            const cv::Size size(static_cast<int>(std::lround(src.cols * scale)),
                                static_cast<int>(std::lround(src.rows * scale)));
            acc = buffers ? buffers->mat(LaneBuffers::Slot::blendSums, size, CV_32FC(channels))
                          : cv::Mat(size, CV_32FC(channels));
            weightSum = buffers ? buffers->mat(LaneBuffers::Slot::blendWeights, size, CV_32F) : cv::Mat(size, CV_32F);
            acc.setTo(0);
            weightSum.setTo(0);
        }
        const size_t xi = i % xs.size(), yi = i / xs.size();
        const int ox = static_cast<int>(std::lround(xs[xi] * scale)),
                  oy = static_cast<int>(std::lround(ys[yi] * scale));
        const auto wx = edgeWeights(tw, ramp, xi > 0, xi + 1 < xs.size());
        const auto wy = edgeWeights(th, ramp, yi > 0, yi + 1 < ys.size());
        const int rows = std::min(th, acc.rows - oy), cols = std::min(tw, acc.cols - ox);
        const int c = std::min(channels, tc);
        const size_t plane = static_cast<size_t>(th) * tw;
        for (int y = 0; y < rows; ++y) {
            const float wyv = wy[static_cast<size_t>(y)];
            float* a = acc.ptr<float>(oy + y) + static_cast<size_t>(ox) * channels;
            float* ws = weightSum.ptr<float>(oy + y) + ox;
            for (int x = 0; x < cols; ++x)
                ws[x] += wx[static_cast<size_t>(x)] * wyv;
            for (int k = 0; k < c; ++k) {
                const float* o = t.data.data() + k * plane + static_cast<size_t>(y) * tw;
                for (int x = 0; x < cols; ++x)
                    a[x * channels + k] += o[x] * (wx[static_cast<size_t>(x)] * wyv);
            }
        }
        if (buffers)
            buffers->giveBack(std::move(outs.front().data));
    }
    if (failure)
        std::rethrow_exception(failure);
    for (int y = 0; y < acc.rows; ++y) {
        float* a = acc.ptr<float>(y);
        const float* ws = weightSum.ptr<float>(y);
        for (int x = 0; x < acc.cols; ++x)
            for (int c = 0; c < channels; ++c)
                a[x * channels + c] /= std::max(ws[x], 1e-6f);
    }
    const cv::Rect keep(0, 0, static_cast<int>(std::lround(rgb.cols * scale)),
                        static_cast<int>(std::lround(rgb.rows * scale)));
    return (padW || padH) ? acc(keep & cv::Rect(0, 0, acc.cols, acc.rows)).clone() : acc;
}

}  // namespace corvane
