#include "runner/FramesConvThread.h"

#include <functional>
#include <thread>

#include "TesselKit/foundation/TextError.h"
#include "runner/FrameConverter.h"
#include "runner/OnnxModel.h"
#include "runner/ProjectRunner.h"
#include "store/LogMan.h"
#include "store/StoreTexts.h"

namespace corvane {

QString modeText(ConvMode mode) { return mode == ConvMode::scan ? QStringLiteral("scan") : QStringLiteral("normal"); }

FramesConvThread::FramesConvThread(std::shared_ptr<ProjectRunner> projectRunner, ConvMode mode)
    : projectRunner_(std::move(projectRunner)), project_(projectRunner_->project()), mode_(mode) {
    setObjectName(QStringLiteral("FramesConv-") + modeText(mode));
    if (mode_ == ConvMode::scan)
        projectRunner_->logman()->info(QStringLiteral("scan thread mode started!!!"));
}

FramesConvThread::~FramesConvThread() {
    wait();
    projectRunner_->logman()->info(QStringLiteral("-- FramesConvThread deinited"));
}

void FramesConvThread::run() {
    // An exception must not leave a thread of ours (it would end the program):
    // it fails the run with its text.
    guarded([this] { runLanes(); });
    leaveThreadGroup();
}

void FramesConvThread::guarded(const std::function<void()>& body) {
    try {
        body();
    } catch (const tessel::TextError& e) {
        projectRunner_->logman()->error(e.text());
        projectRunner_->workerFailed(e.text());
    } catch (const std::exception& e) {
        // The detail goes to the logs; the user gets a sentence.
        projectRunner_->logman()->error(QString::fromUtf8(e.what()));
        projectRunner_->workerFailed(userErrorText(e));
    }
}

void FramesConvThread::runLanes() {
    // A stopped run may have left a pass to end on its own: this run's passes
    // wait for it, so that the two never share the cores and the memory.
    if (OnnxModel::abandonedPasses() > 0) {
        projectRunner_->logman()->info(QStringLiteral("waiting for the pass a stopped run left to end"));
        if (!OnnxModel::waitForAbandonedPasses(
                [this] { return projectRunner_->runningState.load() != ProjectRunState::normal; }))
            return;
    }
    // Every lane converts its own frames; the passes of all lanes of all
    // workers go to one queue served by the run's inference sessions.
    const PassLayout layout = projectRunner_->passLayout();
    auto makeConverter = [this, &layout] {
        auto c = std::make_unique<FrameConverter>(project_, projectRunner_->aiImageRescale(), projectRunner_->logman());
        c->setLayout(layout);
        return c;
    };
    converter_ = makeConverter();
    const int lanes = mode_ == ConvMode::scan ? 1 : projectRunner_->lanesPerWorker();
    std::vector<std::thread> extra;
    for (int i = 1; i < lanes; ++i)
        extra.emplace_back([this, &makeConverter] {
            guarded([this, &makeConverter] {
                auto own = makeConverter();
                runLane(*own);
            });
        });
    guarded([this] { runLane(*converter_); });
    for (auto& t : extra)
        t.join();
}

void FramesConvThread::runLane(FrameConverter& converter) {
    auto& log = *projectRunner_->logman();
    std::optional<VTask> task = projectRunner_->nextTask(mode_ == ConvMode::scan);
    if (!task) {
        log.info(QStringLiteral("no task to run"));
        return;
    }
    log.info(QStringLiteral("++ current thread priority %1").arg(static_cast<int>(priority())));
    while (task) {
        // Before the state is read: a stop after this ends the frame's passes.
        OnnxModel::beginWork();
        if (projectRunner_->runningState.load() != ProjectRunState::normal) {
            log.info(QStringLiteral("Context state change to interrupt. exit now"));
            break;
        }
        try {
            processTask(converter, *task);
        } catch (const PassCancelled&) {
            // The run is stopping; the frame has no file and is converted again on resume.
            log.info(QStringLiteral("frame[%1] left for the next run").arg(task->frame));
        } catch (const FrameDiskFull& e) {
            log.error(e.text());
            projectRunner_->frameFailed(*task, e.text(), e.frameBytes());
        } catch (const tessel::TextError& e) {
            log.error(e.text());
            projectRunner_->frameFailed(*task, e.text());
        } catch (const std::exception& e) {
            log.error(QString::fromUtf8(e.what()));
            projectRunner_->frameFailed(*task, userErrorText(e));
        }
        task = projectRunner_->nextTask(mode_ == ConvMode::scan);
    }
    log.info(QStringLiteral("Thread run complete"));
}

void FramesConvThread::processTask(FrameConverter& converter, const VTask& task) {
    projectRunner_->logman()->debug(
        QStringLiteral("Start to process frame[%1] %2").arg(task.frame).arg(task.url.fileName()));
    // A still picture (a slide, a title card, a paused screen) is converted once.
    if (projectRunner_->files().repeatsPrevious(task.frame))
        return projectRunner_->frameRepeats(task);
    converter.processFrame(task);
    projectRunner_->frameFinished(task);
}

void FramesConvThread::leaveThreadGroup() {
    if (converter_)
        projectRunner_->holdModel(converter_->loadedModel());
    converter_.reset();
    projectRunner_->logman()->info(modeText(mode_) + QStringLiteral(" leave()"));
    projectRunner_->workerLeft(this);
}

}  // namespace corvane
