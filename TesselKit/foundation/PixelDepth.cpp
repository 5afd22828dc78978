/*
 * Converts pictures to 8 bits a channel and to BGRA.
 */
#include "TesselKit/foundation/PixelDepth.h"

#include <opencv2/imgproc.hpp>

namespace tessel {

cv::Mat to8Bit(const cv::Mat& m) {
    // The result shares its pixels with the argument.
    if (m.depth() == CV_8U)
        return m;
    cv::Mat out;
    // 65535 / 257 is exactly 255; other depths are scaled as if 1.0 were full brightness.
    m.convertTo(out, CV_8U, m.depth() == CV_16U ? 1.0 / 257.0 : 255.0);
    return out;
}

cv::Mat toBGRA8(const cv::Mat& m) {
    const cv::Mat m8 = to8Bit(m);
    cv::Mat out;
    switch (m8.channels()) {
        case 1:
            cv::cvtColor(m8, out, cv::COLOR_GRAY2BGRA);
            break;
        case 3:
            cv::cvtColor(m8, out, cv::COLOR_BGR2BGRA);
            break;
        default:
            // A converted picture is already a buffer of its own.
            out = m8.data == m.data ? m8.clone() : m8;
            break;
    }
    return out;
}

}  // namespace tessel
