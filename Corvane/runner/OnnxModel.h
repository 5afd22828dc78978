#pragma once
// One compiled model on ONNX Runtime, shared by every frame lane of a run: a
// pool of single-thread inference sessions (one copy of the prepacked weights)
// serving one queue of passes. A frame too large for one pass runs over
// overlapping tiles whose seams are blended, so the picture is the same; the
// tiles of all frames in flight share the queue, so every session stays busy.
// Inputs and outputs are named and shaped as the file says; image inputs and
// outputs follow the tensor convention NCHW float32 RGB in [0, 1].

#include <QString>
#include <atomic>
#include <cstdint>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <opencv2/core.hpp>
#include <stdexcept>
#include <thread>
#include <vector>

#include "runner/AIKit.h"
#include "runner/LaneBuffers.h"

namespace corvane {

// A float tensor of any rank, row-major.
struct Tensor {
    std::vector<int64_t> shape;
    std::vector<float> data;
};

// The failure of a pass that cancelPasses() ended or dropped: not a fault of
// the frame, which is simply converted again by the next run.
class PassCancelled : public std::runtime_error {
public:
    PassCancelled() : std::runtime_error("the pass was cancelled") {}
};

class OnnxModel;

// What a load gives: the model, or why there is none. The reason names the
// file and carries the engine's own text: it is for the log, not for a user.
struct ModelLoad {
    std::shared_ptr<OnnxModel> model;
    QString error;
    explicit operator bool() const { return model != nullptr; }
};

class OnnxModel {
public:
    // Loads "<compiledFolder>/model.onnx" with its "meta.json" into `sessions`
    // sessions. Never throws: a missing file, an engine that refuses the model
    // or a failed session comes back as the result's error.
    [[nodiscard]] static ModelLoad load(const QString& compiledFolder, int sessions = 1);
    // The model of that folder already loaded in this process (by any lane of
    // the run), else a new load; the process keeps it while someone uses it.
    [[nodiscard]] static ModelLoad shared(const QString& compiledFolder, int sessions = 1);
    ~OnnxModel();
    OnnxModel(const OnnxModel&) = delete;
    OnnxModel& operator=(const OnnxModel&) = delete;

    const ModelMeta& meta() const { return meta_; }
    int sessionCount() const;
    // The first input's fixed width and height, or an empty size when free.
    cv::Size fixedInputSize() const;
    // Rank of the first output (4 for [1, C, H, W], 3 for [1, H, W]).
    int outputRank() const;

    // Runs the model on an RGB image (CV_32FC3, 0...1); the first output as an
    // H x W image of its channels (CV_32FC(C)), values as the model gives them.
    // Safe from several threads; throws std::runtime_error on a failed pass.
    // With `buffers` (the calling lane's), the output's memory is the lane's,
    // reused from frame to frame.
    cv::Mat runImage(const cv::Mat& rgb, LaneBuffers* buffers = nullptr);
    // One pass of raw inputs (in the file's input order); every output.
    std::vector<Tensor> run(const std::vector<Tensor>& inputs);
    // One pass of one raw input blob (OpenCV N-d float Mat); the named output.
    cv::Mat forward(const cv::Mat& blob, const QString& inputName, const QString& outputName);

    // Ends every pass under way at once and drops those queued: their callers
    // get PassCancelled now. The engine stops a pass between two nodes; one
    // inside a long node goes on at the lowest priority, its result dropped,
    // and its session takes no other pass before it has ended. Passes asked
    // for afterwards run as usual. Safe from any thread.
    void cancelPasses();
    // The same for the model of that folder, when this process has it loaded
    // (false when it has not).
    static bool cancelPasses(const QString& compiledFolder);
    // The model of that folder loaded by shared(), while someone uses it.
    static std::shared_ptr<OnnxModel> loaded(const QString& compiledFolder);
    // Passes a session is running now for a caller (not those a cancel left).
    int passesUnderWay() const;
    // Passes a cancel left going on, of every model of the process.
    static int abandonedPasses();
    // Waits until no pass a cancel left is going on; false when `giveUp`
    // (asked every tenth of a second) said to stop waiting first.
    static bool waitForAbandonedPasses(const std::function<bool()>& giveUp);
    // Marks the start of the calling thread's next piece of work (a frame): a
    // cancel from here on ends its passes, even those asked for later.
    static void beginWork();

    // Largest input and output pixel counts of one pass of a free-size model.
    void setPassLimits(qint64 maxInputPixels, qint64 maxOutputPixels);
    // True when an input of this size goes through the model in one pass.
    bool runsInOnePass(cv::Size input) const;
    // The tile edge (input pixels) of a frame of this size, or its own size
    // when it runs in one pass.
    cv::Size passSize(cv::Size input) const;

private:
    struct Pool;
    OnnxModel() = default;
    // The load itself; throws what the engine throws, or returns nothing with `error` set.
    static std::shared_ptr<OnnxModel> loadSessions(const QString& compiledFolder, int sessions, QString* error);
    // Queues one pass; the future holds its outputs or its failure.
    // `generation`: the cancel count when the caller's work began; a cancel
    // since then drops the pass. generation(): that count for the calling thread.
    // `storage`: memory for the first output (a lane's vector, filled in place when large enough).
    std::future<std::vector<Tensor>> enqueue(std::vector<Tensor> inputs, std::vector<std::string> outputs,
                                             std::uint64_t generation, std::vector<float> storage = {});
    std::vector<Tensor> submit(std::vector<Tensor> inputs, std::vector<std::string> outputs);
    cv::Mat runTiled(const cv::Mat& rgb, cv::Size tile, int overlap, std::uint64_t generation, LaneBuffers* buffers);
    std::uint64_t generation() const;
    qint64 onePassLimit() const;
    int overlap() const;

    ModelMeta meta_;
    std::vector<std::string> inputNames_;
    std::vector<std::string> outputNames_;
    // Set by every lane of a run (to the same values), read by all.
    std::atomic<qint64> maxInputPixels_{1920 * 1088};
    std::atomic<qint64> maxOutputPixels_{qint64(1920) * 1088 * 16};
    std::shared_ptr<Pool> pool_;
};

// [1, C, H, W], [1, H, W] or [H, W] float blob to an H x W image of C channels.
cv::Mat blobToImage(const cv::Mat& blob);
// An HxW image of C channels as a [1, C, H, W] tensor, and back.
Tensor imageToTensor(const cv::Mat& hwc);
// With `buffers`, the image is the lane's model output slot.
cv::Mat tensorToImage(const Tensor& t, LaneBuffers* buffers = nullptr);

}  // namespace corvane
