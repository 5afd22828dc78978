#pragma once
// The memory one frame lane keeps from one frame to the next for the model's
// output side: at a 4x model's scale the engine's output, its merged picture,
// the blend sums of the tiles and the 8-bit picture are tens to hundreds of MB
// a frame. Taken from the system afresh for every frame (blocks that large are
// mapped on their own, see configureProcessMemory), each one faulted every
// page in again and its unmapping interrupted every core running the process.
// A slot's memory serves again only while no picture handed out still shares
// it, so a caller may keep what it got. One lane's: not shared between threads
// (the sessions fill a lane's vectors only while the lane waits for them).

#include <opencv2/core.hpp>
#include <vector>

namespace corvane {

class LaneBuffers {
public:
    enum class Slot { modelOutput, blendSums, blendWeights, pictureRgb, picture, count };

    // A matrix of that size and type in `slot`: the slot's own memory when
    // nothing handed out shares it any more, else new memory that the slot
    // keeps from then on. Its contents are whatever was there.
    cv::Mat mat(Slot slot, cv::Size size, int type);
    // A float vector for one pass's output: one given back before, when there is one.
    std::vector<float> takeVector();
    void giveBack(std::vector<float> v);

private:
    cv::Mat mats_[static_cast<int>(Slot::count)];
    std::vector<std::vector<float>> vectors_;
};

}  // namespace corvane
