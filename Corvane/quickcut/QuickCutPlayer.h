#pragma once
// What the quick-cut model asks of its player: the play position, seeks, speed
// and opening a file. The window attaches the real player view model through
// MPlayerControl; tests attach a recording one.

#include <QPointer>
#include <QUrl>
#include <memory>

#include "player/MPlayerViewModel.h"

namespace corvane {

class QCPlayerControl {
public:
    virtual ~QCPlayerControl() = default;
    virtual double currentSecond() const = 0;
    // The core is loading a file: seeks are dropped meanwhile.
    virtual bool isLoading() const = 0;
    virtual bool isPaused() const = 0;
    virtual void seekAbsolute(double seconds) = 0;
    virtual void seekPercent(double percent, bool forceExact) = 0;
    virtual void setSpeed(double speed) = 0;
    virtual void togglePause() = 0;
    // A further media in the same window: the view shows "loading", the core opens it.
    virtual void openFile(const QUrl& url) = 0;
    // The media shown is no longer the editor's: the core plays nothing until the next openFile.
    virtual void stop() = 0;
};

class MPlayerControl : public QCPlayerControl {
public:
    explicit MPlayerControl(MPlayerViewModel* viewModel);
    MPlayerViewModel* viewModel() const { return viewModel_; }

    double currentSecond() const override;
    bool isLoading() const override;
    bool isPaused() const override;
    void seekAbsolute(double seconds) override;
    void seekPercent(double percent, bool forceExact) override;
    void setSpeed(double speed) override;
    void togglePause() override;
    void openFile(const QUrl& url) override;
    void stop() override;

private:
    QPointer<MPlayerViewModel> viewModel_;
};

}  // namespace corvane
