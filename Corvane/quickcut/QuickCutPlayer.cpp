/*
 * Passes the quick-cut model's player commands on to the core behind a player view model. The view
 * model is held weakly and its core may be absent, so both are looked up again on use. Commands
 * for a missing core are dropped.
 */
#include "quickcut/QuickCutPlayer.h"

#include <mpv/client.h>

#include "player/MPlayerViewModel.h"
#include "player/PlayerCore.h"

namespace corvane {

MPlayerControl::MPlayerControl(MPlayerViewModel* viewModel) : viewModel_(viewModel) {}

double MPlayerControl::currentSecond() const { return viewModel_ ? viewModel_->current()->second : 0; }

// No core counts as loading, so that callers who wait for loading to end don't seek.
bool MPlayerControl::isLoading() const {
    PlayerCore* core = viewModel_ ? viewModel_->player() : nullptr;
    return !core || core->info().fileLoading;
}

bool MPlayerControl::isPaused() const { return !viewModel_ || viewModel_->playState() == MPlayState::paused; }

void MPlayerControl::seekAbsolute(double seconds) {
    if (PlayerCore* core = viewModel_ ? viewModel_->player() : nullptr)
        core->seekAbsolute(seconds);
}

void MPlayerControl::seekPercent(double percent, bool forceExact) {
    if (PlayerCore* core = viewModel_ ? viewModel_->player() : nullptr)
        core->seekPercent(percent, forceExact);
}

void MPlayerControl::setSpeed(double speed) {
    PlayerCore* core = viewModel_ ? viewModel_->player() : nullptr;
    // The speed is set directly on the mpv handle, so the whole chain down to it must exist.
    if (!core || !core->mpv() || !core->mpv()->mpv())
        return;
    mpv_set_property(core->mpv()->mpv(), "speed", MPV_FORMAT_DOUBLE, &speed);
}

void MPlayerControl::togglePause() {
    if (PlayerCore* core = viewModel_ ? viewModel_->player() : nullptr)
        core->togglePause();
}

void MPlayerControl::openFile(const QUrl& url) {
    if (!viewModel_)
        return;
    viewModel_->setViewHeight(300);
    // The view is switched to loading before the core gets the file, so it doesn't lag behind the
    // core.
    viewModel_->setInitState(MPlayerInitState::loading);
    if (PlayerCore* core = viewModel_->player())
        core->openFile(url);
}

void MPlayerControl::stop() {
    if (PlayerCore* core = viewModel_ ? viewModel_->player() : nullptr)
        core->stop();
}

}  // namespace corvane
