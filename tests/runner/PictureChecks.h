#pragma once
// Measures of what a video's pictures look like: woven fields and frames
// decoded by ffmpeg through a filter.

#include <QString>
#include <cmath>
#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include "support/TestSupport.h"

namespace corvane::test {

// How strongly neighbouring lines disagree against lines two apart: about 1.3
// for woven fields of a moving picture, below 0.8 for a progressive one.
inline double combing(const cv::Mat& gray) {
    double comb = 0, smooth = 0;
    for (int y = 2; y < gray.rows - 2; ++y)
        for (int x = 0; x < gray.cols; ++x) {
            const auto at = [&](int row) { return double(gray.at<uchar>(row, x)); };
            comb += std::abs(2 * at(y) - at(y - 1) - at(y + 1));
            smooth += std::abs(2 * at(y) - at(y - 2) - at(y + 2));
        }
    return smooth > 0 ? comb / smooth : 0;
}

// Frame `frame` of a width x height video through ffmpeg's filter `filter`,
// which ends in "format=gray" (one channel) or "format=rgb24" (three); empty
// when it can't be decoded so.
inline cv::Mat decodedFrame(const QString& video, int frame, const QString& filter, int width, int height,
                            int channels) {
    const auto r = runProgram(
        CORVANE_FFMPEG, {"-v", "error", "-i", video, "-vf", QStringLiteral("select=eq(n\\,%1),").arg(frame) + filter,
                         "-frames:v", "1", "-f", "rawvideo", "-"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    if (r.out.size() != qsizetype(width) * height * channels)
        return {};
    return cv::Mat(height, width, channels == 1 ? CV_8UC1 : CV_8UC3, const_cast<char*>(r.out.constData())).clone();
}

// The tone mapping a PQ or HLG frame is compared with, gray (BT.709 luma).
inline const char* referenceToneMapping() {
    return "zscale=t=linear:npl=100,format=gbrpf32le,zscale=p=bt709,tonemap=tonemap=hable:desat=0,"
           "zscale=t=bt709:m=bt709:r=tv,format=yuv420p,format=gray";
}

}  // namespace corvane::test
