#include "runner/RunnerTexts.h"

#include <QHash>
#include <mutex>

namespace corvane {

namespace {

const QHash<QString, QString>& englishTexts() {
    static const QHash<QString, QString> texts{
        {"textNoConvertProjectToRunOrProj", "There is no project to convert, or every project's model is still missing."},
        {"textAiModelNotSet", "The project has no AI model set."},
        {"textAiModelIsNotReadyToUsePleas", "The AI model is not ready to use. Please download it first."},
        {"textPleaseSetupCacheFolderFirst", "Please set up the cache folder first."},
        {"textCantCreateProjectCacheFolder", "Can't create the project's folder in the cache folder."},
        {"textCantThawProject", "The project no longer exists."},
        {"textCantAccessSelectedVideo", "Can't access the selected video:"},
        {"textProject", "Project"},
        {"textConvertFinished", "conversion finished"},
        {"textExtractVideoFramesFail", "Extracting the video's frames failed."},
        {"textExtractVideoCoverFail", "Extracting the video's cover failed."},
        {"textCombineVideoFramesFail", "Combining the frames into a video failed."},
        {"textCantGetProbeMediaInfo", "Can't read the media information of the file."},
        {"textMediaInfoNotExist", "The file holds no media information."},
        {"textVideoStreamNotExist", "The file has no video stream."},
        {"textCantInitImage", "Can't read the frame image"},
        {"textCantInitAIModel", "Can't load the AI model."},
        {"textCantInitCoremlRequest", "Can't prepare the AI model's request."},
        {"textUnableProcessToImageResult", "The AI model gave no usable image for"},
        {"textUnableProcessToSketchResult", "The sketch model gave no usable result for"},
        {"textVideoHasNoFrames", "The video has no frames."},
        {"textFramesNotConverted", "%1 frame(s) could not be converted, the first is frame %2. See the project log."},
        {"textConvertedFrameMissing", "The converted frame %1 is missing; the video was not combined."},
        {"textCombinedFrameCountWrong", "The combined video has %1 frames instead of %2; the frames are kept."},
        {"textCantWriteFrame", "Can't write the converted frame"},
    };
    return texts;
}

std::mutex& lookupMutex() {
    static std::mutex m;
    return m;
}

std::function<QString(const QString&)>& lookupFn() {
    static std::function<QString(const QString&)> fn;
    return fn;
}

}  // namespace

QString RunnerTexts::get(const char* key) {
    const QString k = QString::fromLatin1(key);
    {
        std::lock_guard lock(lookupMutex());
        if (lookupFn()) {
            const QString t = lookupFn()(k);
            if (!t.isEmpty() && t != k)
                return t;
        }
    }
    return englishTexts().value(k, k);
}

void RunnerTexts::setTextLookup(std::function<QString(const QString&)> lookup) {
    std::lock_guard lock(lookupMutex());
    lookupFn() = std::move(lookup);
}

}  // namespace corvane
