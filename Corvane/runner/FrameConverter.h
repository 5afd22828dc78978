#pragma once
// A worker's conversion of one frame: the project's model on the frame, in the
// way the model needs (squashed to a fixed square and back, unchanged, or the
// model-specific steps of the sketch, anime and background-removal models), or
// the colorizer; then the converted file written beside the source frame. One
// converter belongs to one worker thread and keeps its model for all frames.

#include <QString>
#include <memory>
#include <opencv2/core.hpp>
#include <optional>

#include "runner/LaneBuffers.h"
#include "runner/PassLayout.h"
#include "store/VProject.h"
#include "store/VTask.h"

#include "TesselKit/foundation/TextError.h"

namespace corvane {

// A converted frame that could not be written because the disk is full; the
// run stops at once instead of trying every frame.
class FrameDiskFull : public tessel::TextError {
public:
    FrameDiskFull(const QString& text, qint64 frameBytes) : tessel::TextError(text), frameBytes_(frameBytes) {}
    // Bytes the one frame needed: a measure of what the rest of the run needs.
    qint64 frameBytes() const { return frameBytes_; }

private:
    qint64 frameBytes_;
};

class ImageColorizer;
class LogMan;
class OnnxModel;

class FrameConverter {
public:
    // `rescale`: the factor applied to every written image (super-resolution
    // models at a smaller output scale).
    FrameConverter(VProject project, float rescale, std::shared_ptr<LogMan> projectLog);
    ~FrameConverter();

    // Converts the job's frame and writes its converted file; throws
    // tessel::TextError with the reason when the frame gets no file.
    void processFrame(const VTask& task);
    void convertFrame(const VTask& task);
    void colorizeFrame(const VTask& task);

    // The converted picture of a frame image (8-bit BGR or BGRA), before writing.
    cv::Mat convertImage(const cv::Mat& frame, const QString& frameText);

    // True when a frame of this size goes through the model in one pass (no tiles).
    bool runsInOnePass(cv::Size frame);
    // The run's sessions and pass size; applies to the next model load.
    void setLayout(const PassLayout& layout) { layout_ = layout; }
    // The model's input size for a frame of this size (the frame itself for
    // free-size models).
    cv::Size modelInputSize(cv::Size frame);

    // The run's model, loaded on first use and shared by every lane of the run;
    // nothing when it can't be loaded (the next call tries again).
    OnnxModel* aiModel();
    // The loaded model, shared (nothing before the first frame).
    std::shared_ptr<OnnxModel> loadedModel() const { return model_; }
    // The new background of the background remover as premultiplied BGRA floats
    // of the frame's size (transparent when there is none).
    cv::Mat backgroundImage(const cv::Mat& frame, const cv::Mat& mask);

    // The converted file of a source frame: same folder, "." replaced by "_.".
    static QString convertedPath(const QString& sourcePath);
    // Writes an image atomically (a reader never sees half a file): PNG when
    // `png`, else JPEG at `quality` (0...1), scaled by `scale`. False on failure;
    // throws FrameDiskFull when the disk had no room for it.
    [[nodiscard]] static bool writeImage(const cv::Mat& image, const QString& path, bool png, double quality,
                                         double scale);

private:
    cv::Mat runCodeModel(OnnxModel& model, const cv::Mat& rgb, const cv::Mat& frame, const QString& frameText);
    cv::Mat removeBackground(OnnxModel& model, const cv::Mat& rgb, const cv::Mat& frame, const QString& frameText);

    VProject project_;
    float rescale_;
    std::shared_ptr<LogMan> log_;
    PassLayout layout_;
    std::shared_ptr<OnnxModel> model_;
    QString modelError_;  // the folder of the model that could not be loaded (the user sees it)
    // The lane's memory for the model's output side, kept from frame to frame.
    LaneBuffers buffers_;
    std::unique_ptr<ImageColorizer> colorizer_;
    std::optional<cv::Mat> cachedBackground_;
};

}  // namespace corvane
