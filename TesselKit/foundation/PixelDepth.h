#pragma once
// The 8-bit pixel buffers the kit's image code works on, made from a picture
// of any depth and channel count Image holds.

#include <opencv2/core.hpp>

namespace tessel {

// 8 bits a channel (16-bit and float pictures scaled); the picture itself when it has them.
cv::Mat to8Bit(const cv::Mat& m);
// 8-bit BGRA, a buffer of its own that the caller may write into.
cv::Mat toBGRA8(const cv::Mat& m);

}  // namespace tessel
