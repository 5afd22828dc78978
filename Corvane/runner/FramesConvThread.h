#pragma once
// One worker thread of a project run: asks the runner for frame jobs one at a
// time, converts each with its own copy of the project's model and writes the
// converted file beside the source frame, until no job is left or the run is
// stopped or has failed (checked before every frame). A frame that fails is
// reported with its reason.

#include <QThread>
#include <functional>
#include <memory>
#include <optional>

#include "store/VProject.h"
#include "store/VTask.h"

namespace corvane {

class FrameConverter;
class ProjectRunner;

enum class ConvMode { normal, scan };
QString modeText(ConvMode mode);

class FramesConvThread : public QThread {
    Q_OBJECT
public:
    FramesConvThread(std::shared_ptr<ProjectRunner> projectRunner, ConvMode mode);
    ~FramesConvThread() override;

    ConvMode mode() const { return mode_; }

protected:
    void run() override;

private:
    void runLanes();
    // Runs `body`; an exception it throws fails the run with its text.
    void guarded(const std::function<void()>& body);
    // The job loop of one lane: a network of its own on a thread of its own.
    void runLane(FrameConverter& converter);
    void processTask(FrameConverter& converter, const VTask& task);
    void leaveThreadGroup();

    std::shared_ptr<ProjectRunner> projectRunner_;
    VProject project_;
    ConvMode mode_;
    std::unique_ptr<FrameConverter> converter_;
};

}  // namespace corvane
