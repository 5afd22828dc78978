#pragma once
// Helpers of the built-in model tests and benchmark: the converted files,
// loading one the way the frame workers do, and image measures.

#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <opencv2/core.hpp>

#include "runner/OnnxModel.h"

namespace corvane::builtin {

// The folder with the converted "<Key>.onnx" files and "embed.models.zip".
QString modelsDir();

// An .f32 blob of the reference data: four int32 dimensions, then float32 data.
cv::Mat readBlob(const QString& path);

// Compiles "<modelsDir>/<key>.onnx" into the models folder (once per process)
// and opens it as the run's workers do, with `sessions` sessions.
std::shared_ptr<OnnxModel> loadAsWorker(const QString& key, QString* error = nullptr, int sessions = 1);
// The ONNX file "<modelsDir>/<key>.onnx" as a compiled folder in `scratch`, loaded.
std::shared_ptr<OnnxModel> loadAsWorker(const QString& key, const QTemporaryDir& scratch, QString* error = nullptr);

// PSNR in dB of two RGB float images in [0, 1] after 8-bit rounding, with
// `shave` pixels of each border left out.
double psnr8(const cv::Mat& a, const cv::Mat& b, int shave);

// Variance of the luminance's Laplacian (a focus measure: higher is sharper),
// with `shave` pixels of each border left out.
double sharpness(const cv::Mat& rgb, int shave);

}  // namespace corvane::builtin
