/*
 * Turns the state of a borrowed player core into values a view can bind to. The constructor takes
 * a core from the pool and the destructor gives it back. setVideoSize() reduces the picture to a
 * height/width ratio, from which the view height is derived now and on later width changes. While
 * a file plays, the core queues updatePlayTime(), which refreshes the time texts and the progress.
 */
#include "player/MPlayerViewModel.h"

#include <cmath>

#include "player/MPreference.h"
#include "player/PlayerCore.h"
#include "player/Utility.h"
#include "player/VideoView.h"
#include "store/LogMan.h"
#include "time/SubtitlesTime.h"

namespace corvane {

MPlayerViewModel::MPlayerViewModel(std::optional<QUrl> mediaURL, QObject* parent)
    : QObject(parent), mediaURL_(std::move(mediaURL)) {
    player_ = PlayerCore::playerCoreFor(this);
}

MPlayerViewModel::~MPlayerViewModel() {
    // The core drops its link only if it still points to this model.
    if (player_)
        player_->releaseViewModel(this);
}

void MPlayerViewModel::setViewWidth(double width) {
    if (width == viewWidth_)
        return;
    viewWidth_ = width;
    emit viewWidthChanged();
    // The ratio is 0 until a picture size is known, and the height then stays as it is. With
    // 1920x1080 it is 0.5625, so a width of 800 gives a height of 450.
    if (aspectRate_ != 0)
        setViewHeight(width * aspectRate_);
}

void MPlayerViewModel::setViewHeight(double height) {
    if (height == viewHeight_)
        return;
    viewHeight_ = height;
    emit viewHeightChanged();
}

QRect MPlayerViewModel::pictureRect(QSize size) const {
    double w = viewWidth_;
    double h = viewHeight_;
    // A 500x300 view in a 400x150 area shrinks to 250x150 and lands at x 75, y 0. The width is not
    // fitted, so a view wider than the area gets a negative x.
    if (h > size.height() && h > 0) {
        w = w * size.height() / h;
        h = size.height();
    }
    return QRect(int(std::lround((size.width() - w) / 2)), int(std::lround((size.height() - h) / 2)),
                 int(std::lround(w)), int(std::lround(h)));
}

void MPlayerViewModel::setCover(CoverType cover) {
    if (cover == cover_)
        return;
    cover_ = cover;
    emit coverChanged();
}

void MPlayerViewModel::setPlayState(MPlayState state) {
    if (state == playState_)
        return;
    playState_ = state;
    emit playStateChanged();
}

void MPlayerViewModel::setInitState(MPlayerInitState state) {
    if (state == initState_)
        return;
    initState_ = state;
    emit initStateChanged();
}

void MPlayerViewModel::setCurrentTextSrt(const QString& text) {
    if (text == currentTextSrt_)
        return;
    currentTextSrt_ = text;
    emit currentTextSrtChanged();
}

VideoView* MPlayerViewModel::videoViewForDisplay() {
    if (player_->mainVideoView) {
        PlayerConsole::print(QStringLiteral("////////////////////// reuse mainVideoView "));
        return player_->mainVideoView;
    }
    PlayerConsole::print(QStringLiteral("////////////////////// create new mainVideoView "));
    auto* view = new VideoView(player_);
    // Kept on the core, so the view outlives this model and the core's next model reuses it.
    player_->mainVideoView = view;
    return view;
}

void MPlayerViewModel::setVideoSize(double width, double height) {
    aspectRate_ = width > 0 ? height / width : 0;
    LogMan::shared().trace(QStringLiteral("aspectRate: %1").arg(aspectRate_));
    // Audio gets a fixed height whatever the shape of its cover image, so the cover kind has to be
    // set before the size.
    setViewHeight(cover_ == CoverType::audio ? 200 : viewWidth_ * aspectRate_);
    if (initState_ == MPlayerInitState::loading)
        setInitState(MPlayerInitState::inited);
}

unsigned MPlayerViewModel::timeDisplayPrecision() {
    // Read once per process; a stored negative value counts as 0.
    static const unsigned precision =
        unsigned(std::max<qint64>(0, MPreference::intValue(MPreference::timeDisplayPrecision)));
    return precision;
}

void MPlayerViewModel::updatePlayTime() {
    if (!player_->mpv()->fileLoaded())
        return;
    const PlaybackInfo& info = player_->info();
    if (!info.videoDuration) {
        PlayerConsole::print(QStringLiteral("Video duration not available"));
        return;
    }
    if (!info.videoPosition) {
        PlayerConsole::print(QStringLiteral("Video position not available"));
        return;
    }
    const double position = info.videoPosition->second;
    // An unchanged position is only logged; the duration may still be new, so the update goes on.
    if (position == lastPlayingSecond_)
        PlayerConsole::print(QStringLiteral("Time second not change %1").arg(position));
    // These share the core's objects, which it moves in place. No old time is left to compare
    // with, hence the comparison of texts below.
    duration_ = info.videoDuration;
    current_ = info.videoPosition;
    const unsigned precision = timeDisplayPrecision();
    if (const QString d = duration_->timeText(precision); d != durationText_) {
        durationText_ = d;
        emit durationTextChanged();
    }
    if (const QString c = current_->timeText(precision); c != currentText_) {
        currentText_ = c;
        emit currentTextChanged();
    }
    // Cut to whole milliseconds, not rounded, so the text does not run ahead: 61.2349 becomes
    // 61.234.
    const SubtitlesTime srt(std::trunc(position * 1000) / 1000);
    setCurrentTextSrt(QString::asprintf("%02d:%02d:%02d.%03d", int(srt.hour()), int(srt.minute()), int(srt.second()),
                                        int(srt.millisecond())));
    // A file without a known length has no progress, not NaN.
    const double pct = duration_->second > 0 ? position / duration_->second * 100 : 0;
    if (pct != percentage_) {
        percentage_ = pct;
        emit percentageChanged();
    }
    // Changes on each completed update, even when the texts and the progress stay the same.
    ++updatePlayTimeMark_;
    emit updatePlayTimeMarkChanged();
    lastPlayingSecond_ = position;
}

}  // namespace corvane
