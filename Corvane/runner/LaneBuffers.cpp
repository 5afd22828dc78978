#include "runner/LaneBuffers.h"

namespace corvane {

cv::Mat LaneBuffers::mat(Slot slot, cv::Size size, int type) {
    cv::Mat& m = mats_[static_cast<int>(slot)];
    // Shared with a picture handed out earlier: that one keeps the memory.
    if (m.u && CV_XADD(&m.u->refcount, 0) > 1)
        m.release();
    m.create(size, type);
    return m;
}

std::vector<float> LaneBuffers::takeVector() {
    if (vectors_.empty())
        return {};
    std::vector<float> v = std::move(vectors_.back());
    vectors_.pop_back();
    return v;
}

void LaneBuffers::giveBack(std::vector<float> v) {
    if (v.capacity() > 0)
        vectors_.push_back(std::move(v));
}

}  // namespace corvane
