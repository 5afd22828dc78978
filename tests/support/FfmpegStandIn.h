#pragma once
// A stand-in for ffmpeg, written into a test's folder: it runs the real one,
// at the input's own pace (-re) when asked, so a job is still running when the
// test acts; while held, every ffmpeg it starts waits until released, so a test
// can act while a job is known not to have ended.

#include <QString>

namespace corvane::test {

class FfmpegStandIn {
public:
    enum class Pace { asFastAsItCan, inputsOwn };

    FfmpegStandIn(const QString& folder, Pace pace);
    // Released: a held child must not outlive the test that held it.
    ~FfmpegStandIn();
    FfmpegStandIn(const FfmpegStandIn&) = delete;
    FfmpegStandIn& operator=(const FfmpegStandIn&) = delete;

    QString program() const { return program_; }
    void hold();
    void release();

private:
    QString program_;
    QString holdFile_;
};

}  // namespace corvane::test
