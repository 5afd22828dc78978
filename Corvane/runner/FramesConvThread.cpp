#include "runner/FramesConvThread.h"

#include "TesselKit/foundation/TextError.h"
#include "runner/FrameConverter.h"
#include "runner/ProjectRunner.h"
#include "store/LogMan.h"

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
    auto& log = *projectRunner_->logman();
    // The network is made on this thread and used only here.
    converter_ = std::make_unique<FrameConverter>(project_, projectRunner_->aiImageRescale(), projectRunner_->logman());
    task_ = projectRunner_->nextTask(mode_ == ConvMode::scan);
    if (!task_) {
        log.info(QStringLiteral("no task to run"));
        leaveThreadGroup();
        return;
    }
    log.info(QStringLiteral("++ current thread priority %1").arg(static_cast<int>(priority())));
    while (task_) {
        if (projectRunner_->runningState.load() == ProjectRunState::interrupt) {
            log.info(QStringLiteral("Context state change to interrupt. exit now"));
            break;
        }
        try {
            processTask();
        } catch (const tessel::TextError& e) {
            log.error(e.text());
        } catch (const std::exception& e) {
            log.error(QString::fromUtf8(e.what()));
        }
        task_ = projectRunner_->nextTask(mode_ == ConvMode::scan);
    }
    log.info(QStringLiteral("Thread run complete"));
    leaveThreadGroup();
}

void FramesConvThread::processTask() {
    auto& log = *projectRunner_->logman();
    if (!task_) {
        log.error(QStringLiteral("Process an nil task, check the code flow"));
        return;
    }
    log.debug(QStringLiteral("Start to process frame[%1] %2").arg(task_->frame).arg(task_->url.fileName()));
    converter_->processFrame(*task_);
    projectRunner_->frameFinished(*task_);
}

void FramesConvThread::leaveThreadGroup() {
    converter_.reset();
    projectRunner_->logman()->info(modeText(mode_) + QStringLiteral(" leave()"));
    projectRunner_->workerLeft(this);
}

}  // namespace corvane
