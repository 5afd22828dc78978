#pragma once
// One loaded network of a compiled model, owned by one worker thread. Image
// inputs and outputs follow the tensor convention NCHW float32 RGB in [0, 1].
// A frame too large for one pass (or a model of fixed input size) runs over
// overlapping tiles whose seams are blended, so the picture is the same.

#include <QString>
#include <memory>
#include <opencv2/core.hpp>
#include <opencv2/dnn.hpp>

#include "runner/AIKit.h"

namespace corvane {

class OnnxModel {
public:
    // Loads "<compiledFolder>/model.onnx" with its "meta.json"; nothing when
    // either is missing or OpenCV refuses the model (`error` says why).
    static std::unique_ptr<OnnxModel> load(const QString& compiledFolder, QString* error = nullptr);

    const ModelMeta& meta() const { return meta_; }
    // The first input's fixed width and height, or an empty size when free.
    cv::Size fixedInputSize() const;
    // Rank of the first output (4 for [1, C, H, W], 3 for [1, H, W]).
    int outputRank() const;

    // Runs the model on an RGB image (CV_32FC3, 0...1); the first output as an
    // H x W image of its channels (CV_32FC(C)), values as the model gives them.
    cv::Mat runImage(const cv::Mat& rgb);
    // One pass of a raw input blob; the named output's blob.
    cv::Mat forward(const cv::Mat& blob, const QString& inputName, const QString& outputName);

    // Largest input and output pixel counts of one pass of a free-size model.
    void setPassLimits(qint64 maxInputPixels, qint64 maxOutputPixels);
    // Tiles run by the last runImage (1 when the frame went through whole).
    int lastTileCount() const { return lastTiles_; }
    // True when an input of this size goes through the model in one pass.
    bool runsInOnePass(cv::Size input) const;
    // Networks that run the tiles of one frame side by side (1: one after another).
    void setTileLanes(int lanes);

private:
    OnnxModel() = default;
    cv::Mat forwardImage(cv::dnn::Net& net, const cv::Mat& rgb);
    cv::Mat runTiled(const cv::Mat& rgb, cv::Size tile, int overlap);
    qint64 onePassLimit() const;

    cv::dnn::Net net_;
    std::vector<cv::dnn::Net> laneNets_;
    QByteArray bytes_;
    ModelMeta meta_;
    std::string inputName_;
    std::string outputName_;
    qint64 maxInputPixels_ = 1920 * 1088;
    qint64 maxOutputPixels_ = 1920 * 1088;
    int lastTiles_ = 0;
};

// [1, C, H, W], [1, H, W] or [H, W] float blob to an H x W image of C channels.
cv::Mat blobToImage(const cv::Mat& blob);

}  // namespace corvane
