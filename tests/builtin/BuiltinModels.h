#pragma once
// Helpers of the built-in and downloadable model tests: the converted files,
// loading one the way the frame workers do, the comparison with the reference
// forward, archive entries and image measures.

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <opencv2/core.hpp>
#include <string>
#include <zip.h>

#include "runner/OnnxModel.h"

namespace corvane::builtin {

// The folder with the converted "<Key>.onnx" files and "embed.models.zip".
QString modelsDir();

// An .f32 blob of the reference data: four int32 dimensions, then float32 data.
cv::Mat readBlob(const QString& path);

// Compiles "<modelsDir>/<key>.onnx" into the models folder (once per process)
// and opens it as the run's workers do, with `sessions` sessions.
std::shared_ptr<OnnxModel> loadAsWorker(const QString& key, QString* error = nullptr, int sessions = 1);
// The graph the built-in archive ships as "<key>.onnx" (8-bit where the build
// chose it, else the float one), compiled and opened as the workers do.
std::shared_ptr<OnnxModel> loadShippedAsWorker(const QString& key, QString* error = nullptr);
// The ONNX file "<modelsDir>/<key>.onnx" as a compiled folder in `scratch`, loaded.
std::shared_ptr<OnnxModel> loadAsWorker(const QString& key, const QTemporaryDir& scratch, QString* error = nullptr);

// One forward pass of `model` on the reference input blob `inputPath` against
// the reference output `expectedPath`: the shapes agree and no value differs by
// `tolerance` or more (the largest difference is printed).
::testing::AssertionResult forwardMatchesReference(OnnxModel& model, const QString& inputPath,
                                                   const QString& expectedPath, double tolerance);

// The entry `name` of an open archive, empty when it is missing or fails its CRC.
QByteArray readEntry(zip_t* archive, const char* name);

// How a model's upscaling compares with bicubic interpolation.
struct Scores {
    double modelPsnr = 0, bicubicPsnr = 0, modelSharpness = 0, bicubicSharpness = 0;
    std::string text() const;
};

// PSNR in dB of two RGB float images in [0, 1] after 8-bit rounding, with
// `shave` pixels of each border left out.
double psnr8(const cv::Mat& a, const cv::Mat& b, int shave);

// Variance of the luminance's Laplacian (a focus measure: higher is sharper),
// with `shave` pixels of each border left out.
double sharpness(const cv::Mat& rgb, int shave);

}  // namespace corvane::builtin
