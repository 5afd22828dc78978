/*
 * Colorizes a frame by predicting colour at a small size and joining it to the full-size
 * lightness. colorize() drives the work: it shrinks the frame, runs the model on its lightness,
 * and calls LabImage to move between 8-bit BGR and float Lab at each stage. Both directions share
 * one pair of LittleCMS transforms built on first use, while the loaded model is kept per
 * ImageColorizer and reused by later calls.
 */
#include "runner/ImageColorizer.h"

#include <QFile>
#include <cstdio>
#include <lcms2.h>
#include <mutex>
#include <opencv2/imgproc.hpp>

#include "TesselKit/foundation/ResourceLocator.h"
#include "runner/AIKit.h"
#include "runner/OnnxModel.h"

namespace corvane {

namespace {

void report(const char* what) { std::printf("[colorizer] %s\n", what); }

// A file that exists but can't be opened as a profile takes the same fallback as a missing one.
// The caller closes the returned handle.
cmsHPROFILE openRgbProfile(const char* fileName) {
    const QString path = tessel::ResourceLocator::path(QString::fromLatin1(fileName));
    if (!path.isEmpty())
        if (cmsHPROFILE p = cmsOpenProfileFromFile(QFile::encodeName(path).constData(), "r"))
            return p;
    // A missing profile file falls back to LittleCMS's own sRGB profile.
    std::printf("[colorizer] profile %s not found, using the built-in sRGB profile\n", fileName);
    return cmsCreate_sRGBProfile();
}

struct Transforms {
    cmsHTRANSFORM rgb2lab = nullptr;
    cmsHTRANSFORM lab2rgb = nullptr;
};

// Created once for the process; LittleCMS transforms without a cache may be
// used from several threads at once.
const Transforms& transforms() {
    static Transforms t;
    static std::once_flag once;
    std::call_once(once, [] {
        cmsHPROFILE lab = cmsCreateLab4Profile(cmsD50_xyY());
        cmsHPROFILE in = openRgbProfile("sRGB_v4_ICC_preference.icc");
        cmsHPROFILE out = openRgbProfile("sRGB_ICC_v4_Appearance.icc");
        // The float formats fix the ranges on both sides: RGB runs from 0 to 1, and Lab uses its
        // real units, with L from 0 to 100.
        t.rgb2lab = cmsCreateTransform(in, TYPE_RGB_FLT, lab, TYPE_Lab_FLT, INTENT_PERCEPTUAL, cmsFLAGS_NOCACHE);
        t.lab2rgb = cmsCreateTransform(lab, TYPE_Lab_FLT, out, TYPE_RGB_FLT, INTENT_PERCEPTUAL, cmsFLAGS_NOCACHE);
        // A finished transform no longer needs its profiles, so they can be closed here.
        cmsCloseProfile(lab);
        cmsCloseProfile(in);
        cmsCloseProfile(out);
    });
    return t;
}

}  // namespace

LabPlanes LabImage::toLab(const cv::Mat& bgr) {
    cv::Mat rgb;
    cv::cvtColor(bgr, rgb, cv::COLOR_BGR2RGB);
    rgb.convertTo(rgb, CV_32FC3, 1.0 / 255.0);
    cv::Mat lab(rgb.size(), CV_32FC3);
    const auto& t = transforms();
    // The transform takes a pixel count and knows nothing of row strides, so each row is converted
    // by its own call.
    for (int y = 0; y < rgb.rows; ++y)
        cmsDoTransform(t.rgb2lab, rgb.ptr<float>(y), lab.ptr<float>(y), static_cast<cmsUInt32Number>(rgb.cols));
    std::vector<cv::Mat> planes;
    cv::split(lab, planes);
    return {planes[0], planes[1], planes[2]};
}

cv::Mat LabImage::fromLab(const cv::Mat& L, const cv::Mat& a, const cv::Mat& b) {
    cv::Mat lab, rgb(L.size(), CV_32FC3);
    cv::merge(std::vector<cv::Mat>{L, a, b}, lab);
    const auto& t = transforms();
    for (int y = 0; y < lab.rows; ++y)
        cmsDoTransform(t.lab2rgb, lab.ptr<float>(y), rgb.ptr<float>(y), static_cast<cmsUInt32Number>(lab.cols));
    cv::Mat out;
    // convertTo rounds and saturates, so out-of-gamut values clamp instead of wrapping.
    rgb.convertTo(out, CV_8UC3, 255.0);
    cv::cvtColor(out, out, cv::COLOR_RGB2BGR);
    return out;
}

ImageColorizer::ImageColorizer() = default;
ImageColorizer::~ImageColorizer() = default;

std::optional<cv::Mat> ImageColorizer::colorize(const cv::Mat& bgr) {
    if (bgr.empty() || bgr.type() != CV_8UC3) {
        report("preprocessFailure");
        return std::nullopt;
    }
    cv::Mat small;
    cv::resize(bgr, small, {inputSide, inputSide}, 0, 0, cv::INTER_LINEAR);
    const LabPlanes smallLab = LabImage::toLab(small);

    // A failed load leaves model_ empty, so the next frame tries again.
    if (!model_) {
        const ModelLoad loaded = OnnxModel::load(AIKit::modelsFolderPath() + QStringLiteral("/colorizerA.onnxc"));
        if (!loaded) {
            std::printf("[colorizer] %s\n", loaded.error.toLocal8Bit().constData());
            return std::nullopt;
        }
        model_ = loaded.model;
    }
    cv::Mat ab;
    try {
        const int shape[] = {1, 1, inputSide, inputSide};
        cv::Mat input(4, shape, CV_32F);
        // The target is a header over the tensor's own memory. Its size and type match the L
        // plane, so copyTo fills the tensor in place instead of allocating.
        smallLab.L.copyTo(cv::Mat(inputSide, inputSide, CV_32F, input.ptr<float>()));
        ab = model_->forward(input, QStringLiteral("input"), QStringLiteral("var_518"));
    } catch (const cv::Exception& e) {
        std::printf("[colorizer] %s\n", e.msg.c_str());
        return std::nullopt;
    } catch (const std::runtime_error& e) {
        std::printf("[colorizer] %s\n", e.what());
        return std::nullopt;
    }
    // The planes below are read through raw pointers, so the shape must be proven first. Channels
    // after the second are ignored.
    if (ab.dims != 4 || ab.size[1] < 2 || ab.size[2] != inputSide || ab.size[3] != inputSide) {
        report("postprocessFailure");
        return std::nullopt;
    }
    const cv::Mat a(inputSide, inputSide, CV_32F, ab.ptr<float>());
    // The second channel starts 256 * 256 = 65536 floats after the first. Both planes only borrow
    // the memory of ab.
    const cv::Mat b(inputSide, inputSide, CV_32F, ab.ptr<float>() + inputSide * inputSide);
    const cv::Mat smallColor = LabImage::fromLab(smallLab.L, a, b);

    cv::Mat big;
    cv::resize(smallColor, big, bgr.size(), 0, 0, cv::INTER_LINEAR);
    const LabPlanes bigLab = LabImage::toLab(big);
    const LabPlanes fullLab = LabImage::toLab(bgr);
    // Only the colour comes from the enlarged picture, so the frame keeps its own sharpness in L.
    return LabImage::fromLab(fullLab.L, bigLab.a, bigLab.b);
}

}  // namespace corvane
