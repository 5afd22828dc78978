#pragma once
// GIF encoding of one picture with libavcodec's GIF encoder. The palette is
// chosen for the picture (k-means over a sample of its colours, at most 256
// entries); pixels with alpha below one half take the one transparent entry.

#include <QByteArray>
#include <optional>

#include <opencv2/core.hpp>

namespace tessel {

// An 8-bit BGR or BGRA picture (any depth and channel count Image holds) as a
// whole GIF file; none when the encoder fails.
std::optional<QByteArray> encodeGif(const cv::Mat& picture);

}  // namespace tessel
