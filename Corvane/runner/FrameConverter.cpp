/*
 * Turns a source frame on disk into its converted picture beside it, through an ONNX model or the
 * colorizer. processFrame picks the path; the model path reads the frame, runs convertImage, which
 * branches on the model's process type, and hands the result to writeImage. The model, the
 * colorizer and a background that doesn't depend on the frame are made at first use and kept for
 * later frames. That state and the lane's buffers change without a lock, so a converter serves one
 * thread at a time. Failures leave processFrame as exceptions, mostly with a text for the user.
 */
#include "runner/FrameConverter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <cmath>
#include <limits>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "TesselKit/foundation/TextError.h"
#include "runner/AIKit.h"
#include "runner/ImageColorizer.h"
#include "runner/ModelChoice.h"
#include "runner/MultiArray.h"
#include "runner/OnnxModel.h"
#include "runner/ProjectFiles.h"
#include "runner/RunnerTexts.h"
#include "store/LogMan.h"
#include "store/MSandbox.h"
#include "store/StoreTexts.h"

namespace corvane {

namespace {

// `rest` is joined to the translated text as it stands, so callers bring their own leading space.
[[noreturn]] void fail(const char* key, const QString& rest = {}) { throw tessel::TextError(tr_(key) + rest); }

// 8-bit BGR becomes float RGB in 0...1, the form in which the frame goes to runImage.
cv::Mat toModelInput(const cv::Mat& bgr) {
    cv::Mat rgb;
    cv::cvtColor(bgr, rgb, cv::COLOR_BGR2RGB);
    rgb.convertTo(rgb, CV_32FC3, 1.0 / 255.0);
    return rgb;
}

// At the right size the same matrix comes back, sharing its pixels. A real resize of float data
// can overshoot the input's range near sharp edges, so callers that need 0...1 must clamp.
cv::Mat lanczos(const cv::Mat& image, int w, int h) {
    if (image.cols == w && image.rows == h)
        return image;
    cv::Mat out;
    cv::resize(image, out, {w, h}, 0, 0, cv::INTER_LANCZOS4);
    return out;
}

// A model's RGB float output (0...1) as an 8-bit BGR picture, in the lane's
// memory when there are `buffers`.
cv::Mat imageFromOutput(const cv::Mat& rgb, const char* failKey, const QString& frameText,
                        LaneBuffers* buffers = nullptr) {
    if (rgb.channels() != 3)
        fail(failKey, QLatin1Char(' ') + frameText);
    using Slot = LaneBuffers::Slot;
    cv::Mat eight = buffers ? buffers->mat(Slot::pictureRgb, rgb.size(), CV_8UC3) : cv::Mat();
    // convertTo saturates, so values below 0 or above 1 end as 0 or 255. It keeps the
    // destination's memory when size and type already match, which is what makes the lane's buffer
    // useful.
    rgb.convertTo(eight, CV_8UC3, 255.0);
    // Into another matrix: in place, cvtColor copies its source first.
    cv::Mat out = buffers ? buffers->mat(Slot::picture, rgb.size(), CV_8UC3) : cv::Mat();
    cv::cvtColor(eight, out, cv::COLOR_RGB2BGR);
    return out;
}

// The model's output (an H x W image of its channels) as the multi-array it was:
// [1, H, W] for a rank-3 output, [1, C, H, W] for rank 4.
MultiArray multiArrayOf(const cv::Mat& hwc, int rank) {
    MultiArray a;
    // Only the pointer is taken: the matrix must outlive the array, and the const_cast means
    // nobody may write through it.
    a.data = const_cast<uchar*>(hwc.data);
    const qint64 h = hwc.rows, w = hwc.cols, c = hwc.channels();
    if (rank == 3 && c == 1) {
        a.shape = {1, h, w};
        a.strides = {h * w, w, 1};
    } else {
        a.shape = {1, c, h, w};
        // Pixels are interleaved, so neighbouring channels are 1 element apart, columns c and rows
        // w * c. With h = 3, w = 4, c = 2 the strides are {24, 1, 8, 2}, and element [0, 1, 2, 3]
        // lies at 1 + 16 + 6 = 23, the last of 24.
        a.strides = {h * w * c, 1, w * c, c};
    }
    return a;
}

// Four channels are read as RGBA, not BGRA. A three-channel picture passes through unchanged and
// shares its pixels with the result.
cv::Mat toBgr(const cv::Mat& image) {
    cv::Mat out;
    if (image.channels() == 1)
        cv::cvtColor(image, out, cv::COLOR_GRAY2BGR);
    else if (image.channels() == 4)
        cv::cvtColor(image, out, cv::COLOR_RGBA2BGR);
    else
        out = image;
    return out;
}

// Core Image's blur radius is the Gaussian's standard deviation.
cv::Mat blurred(const cv::Mat& image, double radius) {
    cv::Mat out;
    // The empty kernel size lets OpenCV derive it from the radius; repeating the border pixels
    // keeps the picture's edges from mixing with black.
    cv::GaussianBlur(image, out, {0, 0}, radius, radius, cv::BORDER_REPLICATE);
    return out;
}

// Rounds to one decimal: 2.34 becomes 2.3.
double roundedRadius(float r) { return std::round(static_cast<double>(r) * 10.0) / 10.0; }

}  // namespace

// Nothing is loaded yet. The project log is used later without a null check, so it must be given.
FrameConverter::FrameConverter(VProject project, float rescale, std::shared_ptr<LogMan> projectLog)
    : project_(std::move(project)), rescale_(rescale), log_(std::move(projectLog)) {}

FrameConverter::~FrameConverter() = default;

QString FrameConverter::convertedPath(const QString& sourcePath) {
    const QFileInfo fi(sourcePath);
    return fi.path() + QLatin1Char('/') + ProjectFiles::convertedName(fi.fileName());
}

// Encodes in memory, then writes. A picture that can't be encoded or stored gives false; a write
// that failed for lack of space throws FrameDiskFull instead. PNG keeps a fourth channel as alpha.
bool FrameConverter::writeImage(const cv::Mat& image, const QString& path, bool png, double quality, double scale) {
    if (image.empty())
        return false;
    cv::Mat out = image;
    if (!png && image.channels() == 4) {
        // JPEG has no alpha: transparent parts become black.
        std::vector<cv::Mat> planes;
        cv::split(image, planes);
        cv::Mat bgr;
        cv::merge(std::vector<cv::Mat>{planes[0], planes[1], planes[2]}, bgr);
        cv::Mat alpha;
        cv::cvtColor(planes[3], alpha, cv::COLOR_GRAY2BGR);
        // Each colour is weighted by its alpha: 200 at alpha 128 becomes 200 * 128 / 255, about
        // 100.
        cv::multiply(bgr, alpha, out, 1.0 / 255.0);
    }
    // A scale of 0 or less means no scaling. Sizes are cut to whole pixels and kept at 1 or more:
    // 1921 at 0.5 gives 960. Area averaging is used for shrinking because it avoids moiré.
    if (scale > 0 && scale != 1.0) {
        const int w = std::max(1, static_cast<int>(out.cols * scale)),
                  h = std::max(1, static_cast<int>(out.rows * scale));
        cv::Mat resized;
        cv::resize(out, resized, {w, h}, 0, 0, scale < 1 ? cv::INTER_AREA : cv::INTER_LANCZOS4);
        out = resized;
    }
    std::vector<uchar> bytes;
    std::vector<int> params;
    // 0.9 becomes 90; the clamp keeps odd values within 1 to 100. PNG gets no parameters.
    if (!png)
        params = {cv::IMWRITE_JPEG_QUALITY, std::clamp(static_cast<int>(std::lround(quality * 100)), 1, 100)};
    try {
        if (!cv::imencode(png ? ".png" : ".jpg", out, bytes, params))
            return false;
    } catch (const cv::Exception&) {
        return false;
    }
    // Written under another name and renamed: a run killed mid-write leaves no
    // truncated frame that would count as converted.
    const QString part = path + QStringLiteral(".part");
    const qint64 size = static_cast<qint64>(bytes.size());
    QFile f(part);
    // QFile buffers its writes, so a full disk may show up at the flush; the file counts as
    // written only after that succeeds.
    const bool written = f.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                         f.write(reinterpret_cast<const char*>(bytes.data()), size) == size && f.flush();
    f.close();
    // QFile::rename doesn't replace an existing file, so an earlier result has to be removed
    // first.
    if (!written || (QFile::exists(path) && !QFile::remove(path)) || !QFile::rename(part, path)) {
        // Removed before the free space is read, so the space the partial file took counts as free
        // again.
        QFile::remove(part);
        // Told apart from other write failures, as no further frame can be written either.
        const qint64 free = QStorageInfo(QFileInfo(path).path()).bytesAvailable();
        // A negative figure means the free space is unknown and is not taken for a full disk. For
        // a 3 MB frame, less than 6 MB free counts as full; a failed remove or rename after a
        // complete write doesn't.
        if (!written && free >= 0 && free < size * 2)
            throw FrameDiskFull(tr_("textCantWriteFrame") + QLatin1Char(' ') + path, size);
        return false;
    }
    return true;
}

// Loads the model at first need. Null means that the project has no model, that no file name fits
// its settings or that loading failed; as model_ then stays empty, the next call tries again.
OnnxModel* FrameConverter::aiModel() {
    if (model_)
        return model_.get();
    if (!project_.aiModel)
        return nullptr;
    const QString name = compiledModelName(project_);
    const QString path = name.isEmpty() ? QString() : AIKit::modelsFolderPath() + QLatin1Char('/') + name;
    LogMan::shared().info(QStringLiteral("AI Model path: ") + (path.isEmpty() ? QStringLiteral("nil") : path));
    if (path.isEmpty())
        return nullptr;
    const ModelLoad loaded = OnnxModel::shared(path, layout_.sessions);
    if (!loaded) {
        // The engine's text goes to the log; the frame's failure names the model.
        log_->error(QStringLiteral("can't load the model at %1: %2").arg(path, loaded.error));
        // Kept for convertImage, which adds it to the message of the failed frame.
        modelError_ = QDir::toNativeSeparators(path);
        return nullptr;
    }
    model_ = loaded.model;
    // The plan's cut, whatever an earlier user of this shared model set.
    const qint64 pass = layout_.maxPassPixels > 0 ? layout_.maxPassPixels : std::numeric_limits<qint64>::max();
    // Without a planned limit the largest qint64 takes its place, and the second limit is left
    // equally open.
    model_->setPassLimits(pass, std::numeric_limits<qint64>::max());
    return model_.get();
}

// Tells at what size the model will see a frame. It has to follow the resizing in convertImage and
// runCodeModel, since runsInOnePass bases its answer on it.
cv::Size FrameConverter::modelInputSize(cv::Size frame) {
    if (!project_.aiModel)
        return frame;
    const QString key = project_.aiModel->modelKey;
    if (project_.aiModel->processType == ModelProcessType::fixedSizeInOut) {
        const int s = static_cast<int>(project_.aiModel->fixedWidth);
        return {s, s};
    }
    if (project_.aiModel->processType == ModelProcessType::code) {
        // A side of 0 means that the settings fix no size; the model's own fixed input is asked
        // next, which may load the model, and the frame's size is the last resort.
        const int side = isSketchModel(key) ? sketchSide(project_) : isAnimeModel(key) ? animeSide(project_) : 0;
        if (side > 0)
            return {side, side};
        if (OnnxModel* model = aiModel(); model && !model->fixedInputSize().empty())
            return model->fixedInputSize();
    }
    return frame;
}

// The colorizer is answered for without loading a project model. A model that can't be loaded
// gives false, not an exception.
bool FrameConverter::runsInOnePass(cv::Size frame) {
    if (project_.aiModel && isColorizerModel(project_.aiModel->modelKey))
        return true;
    OnnxModel* model = aiModel();
    return model && model->runsInOnePass(modelInputSize(frame));
}

// Returning normally means the converted file was written; every failure on either path is thrown.
void FrameConverter::processFrame(const VTask& task) {
    if (project_.aiModel && isColorizerModel(project_.aiModel->modelKey))
        colorizeFrame(task);
    else
        convertFrame(task);
}

// The project's quality text as a JPEG quality; "0.9" when it reads as no number.
static double qualityOf(const VProject& p) {
    bool ok = false;
    const double q = p.quality.toDouble(&ok);
    // Numbers outside the range fall back as well: "90" gives 0.9, and so does "0".
    return ok && q > 0 && q <= 1 ? q : 0.9;
}

void FrameConverter::convertFrame(const VTask& task) {
    const QString frameText = task.url.toString();
    // IMREAD_COLOR yields three 8-bit channels even for grey or transparent files, and the
    // per-pixel loops for the background count on that. An unreadable file gives an empty matrix.
    const cv::Mat frame = cv::imread(task.url.toLocalFile().toStdString(), cv::IMREAD_COLOR);
    if (frame.empty())
        fail("textCantInitImage", QLatin1Char(' ') + frameText);
    const cv::Mat result = convertImage(frame, frameText);
    // The format follows the quality setting here, while the file name comes from ProjectFiles, so
    // the two must agree on the extension.
    const bool png = project_.ui_quality == ImageQuality::ultra;
    const QString out = convertedPath(task.url.toLocalFile());
    if (!writeImage(result, out, png, qualityOf(project_), rescale_))
        fail("textCantWriteFrame", QLatin1Char(' ') + out);
}

// Expects an 8-bit BGR frame. Fixed-size and code models give a picture of the frame's size; a
// freeInOut result keeps the size the model produced. For the first and last of these process
// types the picture may lie in buffers_, so use it before converting another frame.
cv::Mat FrameConverter::convertImage(const cv::Mat& frame, const QString& frameText) {
    OnnxModel* model = aiModel();
    if (!model)
        fail("textCantInitAIModel", modelError_.isEmpty() ? QString() : QLatin1Char(' ') + modelError_);
    const cv::Mat rgb = toModelInput(frame);
    const int w = frame.cols, h = frame.rows;
    try {
        switch (project_.aiModel->processType) {
            case ModelProcessType::fixedSizeInOut: {
                const int s = static_cast<int>(project_.aiModel->fixedWidth);
                if (s <= 0)
                    fail("textUnableProcessToImageResult", QLatin1Char(' ') + frameText);
                // The frame is stretched to a square without padding: 1920 x 1080 with s = 512 is
                // squeezed to 512 x 512, and resizing the output back restores the proportions.
                const cv::Mat out = model->runImage(lanczos(rgb, s, s), &buffers_);
                return lanczos(imageFromOutput(out, "textUnableProcessToImageResult", frameText, &buffers_), w, h);
            }
            case ModelProcessType::freeInOut:
                return imageFromOutput(model->runImage(rgb, &buffers_), "textUnableProcessToImageResult", frameText,
                                       &buffers_);
            case ModelProcessType::code:
                return runCodeModel(*model, rgb, frame, frameText);
        }
    } catch (const tessel::TextError&) {
        // Already a text for the user, so it must not reach the general handler below, which would
        // replace it.
        throw;
    } catch (const PassCancelled&) {
        // A cancelled pass is no failed frame: it goes on to the caller unlogged and unchanged.
        throw;
    } catch (const std::exception& e) {
        // A failed pass of the engine or of OpenCV: the frame fails, the run
        // goes on; the detail goes to the logs, the user gets a sentence.
        log_->error(QStringLiteral("frame %1: %2").arg(frameText, QString::fromUtf8(e.what())));
        throw tessel::TextError(userErrorText(e));
    }
    // Reached when the process type matches none of the cases.
    fail("textUnableProcessToImageResult", QLatin1Char(' ') + frameText);
}

// Picks the pre- and post-processing by the model's key and brings the result back to the frame's
// size. The lane's buffers aren't passed on here, so these pictures get their own memory from
// imageFromOutput.
cv::Mat FrameConverter::runCodeModel(OnnxModel& model, const cv::Mat& rgb, const cv::Mat& frame,
                                     const QString& frameText) {
    const QString key = project_.aiModel->modelKey;
    const int w = frame.cols, h = frame.rows;
    if (isSketchModel(key)) {
        const int side = sketchSide(project_);
        // A side of 0 means the frame goes in at its own size.
        const cv::Mat out = model.runImage(side ? lanczos(rgb, side, side) : rgb);
        if (out.empty())
            fail("textUnableProcessToSketchResult", QLatin1Char(' ') + frameText);
        // One grey plane, as [1, H, W] or the usual [1, 1, H, W]; anything else
        // would be read as a wrong picture.
        const int rank = model.outputRank();
        if (out.channels() != 1 || (rank != 3 && rank != 4)) {
            // The message shows the model's declared output shape, with the channel count this run
            // really gave put in second place.
            std::vector<qint64> shape = model.meta().outputs.front().shape;
            if (rank == 4 && shape.size() == 4)
                shape[1] = out.channels();
            throw tessel::TextError(tr_("textUnableProcessToSketchResult") + QLatin1Char(' ') +
                                    tr_("textSketchOutputShape").arg(shapeText(shape)));
        }
        // Rank 3 serves both accepted shapes, because a single plane has the same memory layout
        // with or without the channel axis.
        const auto image = makeImage(multiArrayOf(out, 3), -1, 1);
        if (!image)
            fail("textUnableProcessToSketchResult", QStringLiteral(" - 3 ") + frameText);
        return lanczos(toBgr(*image), w, h);
    }
    if (isAnimeModel(key)) {
        const int side = animeSide(project_);
        const cv::Mat out = model.runImage(lanczos(rgb, side, side));
        const auto style = project_.ui_cartoonStyle;
        // The output of these styles is read as RGB in 0...1. The others go through makeImage with
        // the bounds -1 and 1.
        if (style == AnimeStyleModel::a || style == AnimeStyleModel::b || style == AnimeStyleModel::c)
            return lanczos(imageFromOutput(out, "textUnableProcessToImageResult", frameText), w, h);
        if (model.outputRank() != 4)
            fail("textUnableProcessToImageResult", QLatin1Char(' ') + frameText);
        // Borrows the pixels of `out`, which therefore has to stay alive through both tries.
        const MultiArray array = multiArrayOf(out, 4);
        auto image = makeImage(array, -1, 1, std::nullopt, Axes{1, 2, 3});
        // The second try keeps the array's axes: channel 0 as a grey picture.
        if (!image)
            image = makeImage(array, -1, 1, 0, Axes{1, 2, 3});
        if (!image)
            fail("textUnableProcessToImageResult", QLatin1Char(' ') + frameText);
        return lanczos(toBgr(*image), w, h);
    }
    if (isBackgroundModel(key))
        return removeBackground(model, rgb, frame, frameText);
    LogMan::shared().warn(QStringLiteral("⚠️ProcessType .code not fit for modelKey ") + key);
    fail("textUnableProcessToImageResult", QLatin1Char(' ') + frameText);
}

// Uses the model's one-channel output as a mask, 1 for the subject and 0 for the background, and
// blends the frame over backgroundImage. The result is BGRA with straight alpha, the channel order
// writeImage expects.
cv::Mat FrameConverter::removeBackground(OnnxModel& model, const cv::Mat& rgb, const cv::Mat& frame,
                                         const QString& frameText) {
    // The whole frame is stretched to the model's input.
    const cv::Size fixed = model.fixedInputSize();
    const cv::Mat out = model.runImage(fixed.empty() ? rgb : lanczos(rgb, fixed.width, fixed.height));
    if (out.channels() != 1)
        fail("textUnableProcessToImageResult", QLatin1Char(' ') + frameText);
    cv::Mat mask = lanczos(out, frame.cols, frame.rows);
    // Lanczos resizing can leave values slightly outside 0...1, which would give wrong weights in
    // the blend.
    cv::min(cv::max(mask, 0.0), 1.0, mask);
    const cv::Mat background = backgroundImage(frame, mask);

    cv::Mat result(frame.size(), CV_8UC4);
    for (int y = 0; y < frame.rows; ++y) {
        const uchar* f = frame.ptr<uchar>(y);
        const float* m = mask.ptr<float>(y);
        const float* bg = background.ptr<float>(y);
        uchar* r = result.ptr<uchar>(y);
        for (int x = 0; x < frame.cols; ++x) {
            // The background's colours are premultiplied, so they are weighted by 1 - k alone. The
            // sum is divided by alpha to get straight colour: a value of 200 with k = 0.25 over a
            // transparent background stays 200, with alpha 64.
            const float k = m[x], alpha = k + bg[x * 4 + 3] * (1 - k);
            for (int c = 0; c < 3; ++c) {
                const float premul = f[x * 3 + c] / 255.0f * k + bg[x * 4 + c] * (1 - k);
                // Where nothing covers the pixel, alpha is 0 and the division is skipped; the
                // pixel becomes transparent black.
                r[x * 4 + c] = cv::saturate_cast<uchar>(alpha > 0 ? premul / alpha * 255.0f : 0.0f);
            }
            r[x * 4 + 3] = cv::saturate_cast<uchar>(alpha * 255.0f);
        }
    }
    return result;
}

// Returns float BGRA, premultiplied, at the frame's size. A replacement picture comes first, then
// the frame's own blurred background, else transparency. A cached result has the size of the frame
// it was made for, so a converter must get frames of one size; callers share its pixels and must
// not write to them.
cv::Mat FrameConverter::backgroundImage(const cv::Mat& frame, const cv::Mat& mask) {
    if (cachedBackground_)
        return *cachedBackground_;
    const cv::Mat transparent = cv::Mat::zeros(frame.size(), CV_32FC4);
    const double radius = roundedRadius(project_.bg_blur_radius);
    if (project_.bg_replace && !project_.bg_replace->isEmpty()) {
        const QString path = ProjectFiles::localPath(*project_.bg_replace);
        cv::Mat picture;
        // Access is requested before reading; if it is refused, the picture stays empty as for a
        // missing file.
        if (QFileInfo(path).isFile() && MSandbox::shared().startAccessing(QUrl::fromLocalFile(path)))
            picture = cv::imread(path.toStdString(), cv::IMREAD_COLOR);
        if (!picture.empty()) {
            // Scaled to cover the frame, then centre-cropped.
            const double s = std::max(double(frame.cols) / picture.cols, double(frame.rows) / picture.rows);
            // Rounding up and the lower bound make sure the scaled picture is never smaller than
            // the frame, or the crop would reach outside it. A 960 x 960 picture for a 1920 x 1080
            // frame has s = 2, becomes 1920 x 1920 and is cropped from y = 420.
            cv::Mat scaled = lanczos(picture, std::max(frame.cols, int(std::ceil(picture.cols * s))),
                                     std::max(frame.rows, int(std::ceil(picture.rows * s))));
            const cv::Rect crop((scaled.cols - frame.cols) / 2, (scaled.rows - frame.rows) / 2, frame.cols, frame.rows);
            cv::Mat bgra;
            cv::cvtColor(scaled(crop), bgra, cv::COLOR_BGR2BGRA);
            bgra.convertTo(bgra, CV_32FC4, 1.0 / 255.0);
            if (project_.bg_blur_radius > 0)
                bgra = blurred(bgra, radius);
            cachedBackground_ = bgra;
        } else {
            // A picture that can't be read is remembered as transparency, so later frames don't
            // try the file again.
            cachedBackground_ = transparent;
        }
        return *cachedBackground_;
    }
    if (project_.bg_blur_radius > 0) {
        // The frame's own background with the subject cut out, blurred per frame
        // (premultiplied, so the cut-out doesn't bleed dark edges).
        cv::Mat cut(frame.size(), CV_32FC4);
        for (int y = 0; y < frame.rows; ++y) {
            const uchar* f = frame.ptr<uchar>(y);
            const float* m = mask.ptr<float>(y);
            float* c = cut.ptr<float>(y);
            for (int x = 0; x < frame.cols; ++x) {
                // The background's share of the pixel: where the mask is 0.25, colour and alpha
                // keep 0.75.
                const float inverse = 1.0f - m[x];
                for (int k = 0; k < 3; ++k)
                    c[x * 4 + k] = f[x * 3 + k] / 255.0f * inverse;
                c[x * 4 + 3] = inverse;
            }
        }
        // Not cached, because it depends on this frame and its mask.
        return blurred(cut, radius);
    }
    cachedBackground_ = transparent;
    return *cachedBackground_;
}

// The colorizer's counterpart of convertFrame: it needs no project model and doesn't apply
// rescale_.
void FrameConverter::colorizeFrame(const VTask& task) {
    const QString frameText = task.url.toString();
    const cv::Mat frame = cv::imread(task.url.toLocalFile().toStdString(), cv::IMREAD_COLOR);
    if (frame.empty())
        fail("textCantInitImage", QLatin1Char(' ') + frameText);
    if (!colorizer_)
        colorizer_ = std::make_unique<ImageColorizer>();
    const auto colorized = colorizer_->colorize(frame);
    // A frame counts only with its file: a failed colorizing is retried, not skipped.
    if (!colorized)
        fail("textUnableProcessToImageResult", QLatin1Char(' ') + frameText);
    const QString out = convertedPath(task.url.toLocalFile());
    // Here the format is read from the output name, so content and extension can't differ.
    const bool png = out.endsWith(QLatin1String(".png"));
    if (!writeImage(*colorized, out, png, qualityOf(project_), 1.0))
        fail("textCantWriteFrame", QLatin1Char(' ') + out);
    log_->info(QStringLiteral("frame<%1> convert complte").arg(task.frame));
}

}  // namespace corvane
