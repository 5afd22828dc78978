#pragma once
// Adds colour to a grayscale frame: the colorizer model sees the lightness (CIE
// Lab L, 0...100) of a 256 x 256 copy and predicts the a and b planes; these are
// enlarged to the frame's size and joined with the frame's own full-size
// lightness. sRGB and Lab convert through LittleCMS with the two ICC profiles
// "sRGB_v4_ICC_preference.icc" (to Lab) and "sRGB_ICC_v4_Appearance.icc" (back).

#include <QString>
#include <memory>
#include <opencv2/core.hpp>
#include <optional>

namespace corvane {

class OnnxModel;

enum class ColorizerError { preprocessFailure, postprocessFailure };

// The Lab planes of an 8-bit BGR image: three CV_32F planes L, a, b.
struct LabPlanes {
    cv::Mat L, a, b;
};

class LabImage {
public:
    static LabPlanes toLab(const cv::Mat& bgr);
    // An 8-bit BGR image of the planes' size; out-of-gamut values are clamped.
    static cv::Mat fromLab(const cv::Mat& L, const cv::Mat& a, const cv::Mat& b);
};

class ImageColorizer {
public:
    ImageColorizer();
    ~ImageColorizer();

    // The colorized frame (8-bit BGR, the frame's size), or nothing; failures are
    // printed on the standard output.
    std::optional<cv::Mat> colorize(const cv::Mat& bgr);

    static constexpr int inputSide = 256;

private:
    std::shared_ptr<OnnxModel> model_;
};

}  // namespace corvane
