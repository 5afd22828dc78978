#include "player/MPlayerView.h"

#include <QEvent>
#include <QVBoxLayout>

#include "player/MPlayerViewModel.h"
#include "player/PlayerCore.h"
#include "player/Utility.h"
#include "player/VideoView.h"

namespace corvane {

MPlayerView::MPlayerView(const QUrl& videoURL, MPlayerViewModel* playerViewModel, QWidget* parent)
    : QWidget(parent), videoURL_(videoURL), playerViewModel_(playerViewModel), core_(playerViewModel->player()) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    videoView_ = playerViewModel->videoViewForDisplay();
    layout->addWidget(videoView_);
    videoView_->show();
}

bool MPlayerView::hostsVideoView() const { return videoView_ && videoView_->parentWidget() == this; }

MPlayerView::~MPlayerView() {
    // A newer view of the same player took the video view over: leave it alone.
    if (!hostsVideoView())
        return;
    stopPlayback();
    if (playerViewModel_)
        core_->releaseViewModel(playerViewModel_);
    videoView_->setBackdrop(Qt::black);  // the next window may not set one
    // The view belongs to the core and serves its next window: take it out of ours.
    layout()->removeWidget(videoView_);
    videoView_->setParent(nullptr);
}

void MPlayerView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (QWidget* win = window(); win != watchedWindow_) {
        if (watchedWindow_)
            watchedWindow_->removeEventFilter(this);
        watchedWindow_ = win;
        win->installEventFilter(this);
    }
    firstUpdate();
}

void MPlayerView::firstUpdate() {
    if (isInitedGL_)
        return;
    isInitedGL_ = true;
    PlayerConsole::print(QStringLiteral("------------------------------------ update playerCore ") +
                         QString::number(playerViewModel_ ? playerViewModel_->lastPlayingSecond() : 0));
    // Opened after this update has returned, once the view is in its window.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (playerViewModel_)
                playerViewModel_->setInitState(MPlayerInitState::loading);
            core_->openFile(videoURL_);
        },
        Qt::QueuedConnection);
}

bool MPlayerView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == watchedWindow_ && event->type() == QEvent::Close && hostsVideoView())
        stopPlayback();
    return QWidget::eventFilter(watched, event);
}

void MPlayerView::stopPlayback() {
    if (isInitedGL_)
        core_->stop();
}

}  // namespace corvane
