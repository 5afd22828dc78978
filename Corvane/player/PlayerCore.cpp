/*
 * Runs libmpv players that are pooled for the whole process and lent to one view model at a time.
 * openFile() prepares the video output before loadFile() sends the path, which is held back while
 * the render context is missing. The event handlers then copy libmpv's properties into the shared
 * PlaybackInfo and pass size and cover kind on to the view model, while a timer keeps the position
 * moving. The stopped and shutdown flags decide which handlers still act on late events.
 */
#include "player/PlayerCore.h"

#include <QMetaObject>
#include <cmath>

#include "player/MPVNode.h"
#include "player/MPlayerViewModel.h"
#include "player/SleepPreventer.h"
#include "player/Utility.h"
#include "player/VideoView.h"

namespace corvane {

namespace {
struct Pool {
    QList<PlayerCore*> cores;  // never shrinks: cores live for the process
    int playerCoreCount = 0;
};
Pool& pool() {
    static Pool* p = new Pool;  // never destroyed: the cores outlive every static
    return *p;
}
}  // namespace

PlayerCore::PlayerCore() : info_(std::make_unique<PlaybackInfo>(*this)) {
    mpv_ = std::make_unique<MPVController>(*this);
    // 25 updates a second once startSyncUITimer() has been called; nothing ticks before that.
    syncPlayTimeTimer_.setInterval(40);
    connect(&syncPlayTimeTimer_, &QTimer::timeout, this, &PlayerCore::syncUITime);
}

PlayerCore::~PlayerCore() {
    mpv_.reset();  // frees the view's render context first
    delete mainVideoView;
}

PlayerCore* PlayerCore::newPlayerCore() {
    auto* core = new PlayerCore();
    // The counter is raised after the engine has started, so labels run from "0".
    core->label = QString::number(pool().playerCoreCount);
    pool().cores.append(core);
    core->startPlayerEngine();
    ++pool().playerCoreCount;
    return core;
}

PlayerCore* PlayerCore::playerCoreFor(MPlayerViewModel* viewModel) {
    PlayerCore* chosen = nullptr;
    for (PlayerCore* core : pool().cores)
        if (core->isFree()) {
            chosen = core;
            break;
        }
    if (!chosen)
        chosen = newPlayerCore();
    // The link is what takes the core: isFree() is false from now on, so a second model asking
    // before any file is opened gets another core.
    chosen->mPlayerViewModel = viewModel;
    return chosen;
}

const QList<PlayerCore*>& PlayerCore::playerCores() { return pool().cores; }

bool PlayerCore::isFree() const {
    // A core shown by a live view model stays with it: one video view fits one window.
    return info_->isIdle && !info_->fileLoading && !isShutdown && !isShuttingDown && mPlayerViewModel.isNull();
}

void PlayerCore::checkAllowSleep() {
    // Display sleep is shared by the whole process, so one playing core is enough to block it, and
    // it is allowed again only if no core in the pool is playing.
    for (PlayerCore* core : pool().cores)
        if (!core->isShutdown && !core->info().isIdle && !core->info().isPaused) {
            SleepPreventer::preventDisplaySleep();
            return;
        }
    SleepPreventer::allowDisplaySleep();
}

void PlayerCore::startPlayerEngine() {
    mpv_->setUpMpv();
    const QString saved = MPreference::stringValue(MPreference::audioDevice).value_or(QString());
    // A saved device that libmpv still lists leaves the setting alone. If it is gone, such as an
    // unplugged headset, the loop ends without a match and the output goes back to "auto". The
    // list needs a handle, so setUpMpv() comes first.
    for (const QVariant& device : audioDeviceList()) {
        const QVariantMap map = device.toMap();
        if (map.contains(QStringLiteral("name")) && map.value(QStringLiteral("name")).toString() == saved)
            return;
    }
    if (mpv_->mpv())
        mpv_set_property_string(mpv_->mpv(), "audio-device", "auto");
}

QVariantList PlayerCore::audioDeviceList() {
    if (!mpv_->mpv())
        return {};
    mpv_node node{};
    if (mpv_get_property(mpv_->mpv(), "audio-device-list", MPV_FORMAT_NODE, &node) < 0)
        return {};
    QVariant value;
    // Caught here so that the node's contents are freed on both paths; after a failed parse the
    // value stays invalid and yields an empty list.
    try {
        value = MPVNode::parse(node);
    } catch (const MMPVError&) {}
    mpv_free_node_contents(&node);
    QVariantList devices;
    // One entry that is not a map, or one value in it that is not text, discards the whole list,
    // not just that entry.
    for (const QVariant& entry : value.toList()) {
        if (entry.typeId() != QMetaType::QVariantMap)
            return {};
        const QVariantMap map = entry.toMap();
        for (const QVariant& v : map)
            if (v.typeId() != QMetaType::QString)
                return {};
        devices.append(map);
    }
    return devices;
}

void PlayerCore::openFile(const QUrl& url) {
    info_->hdrEnabled = MPreference::boolValue(MPreference::enableHdrSupport);
    info_->currentURL = url;
    if (mainVideoView) {
        // stop() halts the display link but keeps the rendering, so a later file only needs the
        // link started again. The full setup runs for the first file opened with a view.
        if (isLinkedDisplayLayer) {
            mainVideoView->startDisplayLink();
        } else {
            setUpVideoOutput();
            isLinkedDisplayLayer = true;
        }
    }
    // Set before the load command: from here the core is not free for another model, and size
    // changes are ignored until fileDidLoad() clears the flag.
    info_->fileLoading = true;
    info_->justOpenedFile = true;
    isStopped = false;
    loadFile(url.isLocalFile() ? url.toLocalFile() : url.path());
}

void PlayerCore::loadFile(const QString& path) {
    // With a video view, libmpv's video output needs the render context before the
    // file starts, else the file plays without video: wait for the view.
    if (mainVideoView && !mpv_->mpvRenderContext() && mpv_->mpv()) {
        pendingPath_ = path;
        return;
    }
    pendingPath_.reset();
    mpv_->command(QStringLiteral("loadfile"), {path}, true);
}

void PlayerCore::videoRenderingReady() {
    if (pendingPath_)
        loadFile(*pendingPath_);
}

void PlayerCore::setUpVideoOutput() {
    // The rendering has to exist before the display link starts to drive it.
    mainVideoView->ensureRendering();
    mainVideoView->startDisplayLink();
}

void PlayerCore::stopVideoOutput() {
    if (!mainVideoView)
        return;
    // The reverse of setUpVideoOutput(): the link stops first, so it is not still running when the
    // rendering behind it goes.
    mainVideoView->stopDisplayLink();
    mainVideoView->uninit();
}

void PlayerCore::stop() {
    // A stop we asked for is no opening error, and a file waiting for the view never starts.
    pendingPath_.reset();
    info_->fileLoading = false;
    stopSyncUITimer();
    if (mainVideoView)
        mainVideoView->stopDisplayLink();
    mpv_->command(QStringLiteral("stop"), {}, true);
}

void PlayerCore::releaseViewModel(const MPlayerViewModel* viewModel) {
    // A late release from an earlier model must not unhook the current one. A repeated release,
    // first by the view and then by the model's destructor, finds no match and does nothing.
    if (mPlayerViewModel == viewModel)
        mPlayerViewModel = nullptr;
}

void PlayerCore::fileStarted(const QString& path) {
    // Back to unknown, which lets refreshMediaKind() choose a cover again for the new file.
    currentMediaIsAudio = CurrentMediaIsAudioStatus::unknown;
    QUrl url;
    // Text with "://" is taken as an address, anything else as a local path. If the encoding
    // yields nothing, the raw text is tried; strict parsing rejects a malformed address instead of
    // repairing it, and currentURL is then absent.
    if (path.contains(QStringLiteral("://"))) {
        const QString encoded = Utility::encodeLocation(path);
        url = QUrl(encoded.isEmpty() ? path : encoded, QUrl::StrictMode);
    } else {
        url = QUrl::fromLocalFile(path);
    }
    if (url.isValid())
        info_->currentURL = url;
    else
        info_->currentURL.reset();
}

void PlayerCore::fileDidLoad() {
    stopSyncUITimer();
    info_->fileLoading = false;
    // Must be cleared before refreshMediaKind(), which returns at once for a stopped core.
    isStopped = false;
    // Also sets the cover kind, which setVideoSize() below needs to choose the height.
    refreshMediaKind();
    PlayerConsole::print(QStringLiteral("file loaded: duration %1 s, %2x%3, tracks: %4 video, %5 audio, %6 sub")
                             .arg(info_->videoDuration ? info_->videoDuration->second : 0)
                             .arg(info_->videoWidth.value_or(0))
                             .arg(info_->videoHeight.value_or(0))
                             .arg(info_->videoTracks.size())
                             .arg(info_->audioTracks.size())
                             .arg(info_->subTracks.size()));
    // With no video track selected, vid reads 0 and there may be no size change to react to. The
    // size is sent from here instead, which also takes a loading model to inited.
    if (info_->vid == 0 && mPlayerViewModel) {
        const auto [w, h] = videoSizeForDisplay();
        mPlayerViewModel->setVideoSize(double(w), double(h));
    }
}

void PlayerCore::refreshMediaKind() {
    if (isStopped || isShuttingDown || isShutdown)
        return;
    readTrackList();
    readSelectedTracks();
    // Taken before the update: the cover is set only on the step from unknown to a known kind, so
    // a later refresh for the same file leaves it alone.
    const auto old = currentMediaIsAudio;
    if (info_->audioTracks.isEmpty() && info_->videoTracks.isEmpty()) {
        currentMediaIsAudio = CurrentMediaIsAudioStatus::unknown;
        return;
    }
    // True for an empty list as well, so a file with nothing but audio tracks counts as audio. So
    // does a song whose single video track is its cover picture; one real video track makes it a
    // movie.
    const bool allAlbumArt = std::all_of(info_->videoTracks.cbegin(), info_->videoTracks.cend(),
                                         [](const MPVTrack& t) { return t.isAlbumart; });
    currentMediaIsAudio = allAlbumArt ? CurrentMediaIsAudioStatus::isAudio : CurrentMediaIsAudioStatus::notAudio;
    if (old == CurrentMediaIsAudioStatus::unknown && mPlayerViewModel)
        mPlayerViewModel->setCover(allAlbumArt ? CoverType::audio : CoverType::movie);
}

void PlayerCore::readTrackList() {
    info_->audioTracks.clear();
    info_->videoTracks.clear();
    info_->subTracks.clear();
    const qint64 count = std::max<qint64>(0, mpvprop::int64(mpv_->mpv(), "track-list/count"));
    for (int i = 0; i < count; ++i) {
        const auto track = MPVTrack::read(mpv_->mpv(), i);
        // Entries without a known type are skipped, so a place in these lists need not match
        // libmpv's index; the track's id identifies it.
        if (!track)
            continue;
        switch (track->type) {
            case MPVTrack::TrackType::video:
                info_->videoTracks.append(*track);
                break;
            case MPVTrack::TrackType::audio:
                info_->audioTracks.append(*track);
                break;
            case MPVTrack::TrackType::sub:
                info_->subTracks.append(*track);
                break;
            case MPVTrack::TrackType::secondSub:
                break;
        }
    }
}

void PlayerCore::readSelectedTracks() {
    // A track that is switched off has no number and reads as 0, so after this the fields hold 0,
    // not an absent value.
    info_->aid = mpvprop::int64(mpv_->mpv(), "aid");
    info_->vid = mpvprop::int64(mpv_->mpv(), "vid");
    info_->sid = mpvprop::int64(mpv_->mpv(), "sid");
    info_->secondSid = mpvprop::int64(mpv_->mpv(), "secondary-sid");
}

void PlayerCore::trackChanged(const QByteArray& property, std::optional<qint64>& field) {
    // Once shutdown has begun the handle is left alone and the field keeps its last value.
    if (isShuttingDown || isShutdown)
        return;
    field = mpvprop::int64(mpv_->mpv(), property);
}

void PlayerCore::videoTrackChanged() { trackChanged("vid", info_->vid); }
void PlayerCore::audioTrackChanged() { trackChanged("aid", info_->aid); }
void PlayerCore::subtitleTrackChanged() { trackChanged("sid", info_->sid); }
void PlayerCore::secondSubtitleTrackChanged() { trackChanged("secondary-sid", info_->secondSid); }

void PlayerCore::videoColorParamsChanged() {
    if (isStopped || isShuttingDown || isShutdown || !mainVideoView)
        return;
    mainVideoView->refreshHdrState();
}

void PlayerCore::displaySizeChanged() {
    if (info_->fileLoading || isShuttingDown || isShutdown)
        return;
    qint64 w = mpvprop::int64(mpv_->mpv(), "dwidth");
    qint64 h = mpvprop::int64(mpv_->mpv(), "dheight");
    if (info_->rotation == 90 || info_->rotation == 270)
        std::swap(w, h);
    // An unchanged size ends here, so the view model is not told again.
    if (info_->displayWidth == w && info_->displayHeight == h)
        return;
    // 0x0 from an idle core is no picture size; the last one is kept.
    if (w == 0 && h == 0 && mpvprop::flag(mpv_->mpv(), "core-idle"))
        return;
    info_->displayWidth = w;
    info_->displayHeight = h;
    if (mPlayerViewModel) {
        const auto [dw, dh] = videoSizeForDisplay();
        mPlayerViewModel->setVideoSize(double(dw), double(dh));
    }
}

QPair<qint64, qint64> PlayerCore::videoSizeForDisplay() {
    qint64 w = 640, h = 360;
    if (!info_->displayWidth || !info_->displayHeight) {
        PlayerConsole::print(QStringLiteral("videoSizeForDisplay: Cannot get dwidth and dheight"));
    } else {
        // Each side has its own fallback: 0x720 becomes 640x720.
        w = *info_->displayWidth == 0 ? 640 : *info_->displayWidth;
        h = *info_->displayHeight == 0 ? 360 : *info_->displayHeight;
    }
    // The file's own rotation less the one set by the user, brought back to a positive angle: 0 -
    // 90 gives 270, so 1920x1080 is returned as 1080x1920.
    qint64 rotation = mpvprop::int64(mpv_->mpv(), "video-params/rotate") - mpvprop::int64(mpv_->mpv(), "video-rotate");
    if (rotation < 0)
        rotation += 360;
    if (rotation == 90 || rotation == 270)
        return {h, w};
    return {w, h};
}

void PlayerCore::togglePause() {
    const bool wasPaused = info_->isPaused;
    if (wasPaused) {
        resume();
    } else if (mpv_->mpv()) {
        int yes = 1;
        mpv_set_property(mpv_->mpv(), "pause", MPV_FORMAT_FLAG, &yes);
    }
    // The button follows the request at once; info_->isPaused is not written here.
    if (mPlayerViewModel)
        mPlayerViewModel->setPlayState(wasPaused ? MPlayState::playing : MPlayState::paused);
}

void PlayerCore::resume() {
    if (!mpv_->mpv())
        return;
    // At the end of the file there is nothing left to play, so it goes back to the start before
    // the pause is lifted.
    if (mpvprop::flag(mpv_->mpv(), "eof-reached"))
        seekAbsolute(0);
    int no = 0;
    mpv_set_property(mpv_->mpv(), "pause", MPV_FORMAT_FLAG, &no);
}

void PlayerCore::seekPercent(double percent, bool forceExact) {
    // NaN fails both range tests below and would reach libmpv as text.
    if (std::isnan(percent))
        return;
    // The limits apply only with a known length: -5 becomes 0 and 150 ends just below 100. Without
    // one the value is passed on unchanged.
    if (info_->videoDuration && info_->videoDuration->second > 0) {
        if (percent < 0)
            percent = 0;
        else if (percent >= 100)
            percent = 99.99999999999999;  // 100 would land past the last frame
    }
    // An exact seek decodes up to the requested point; otherwise libmpv may settle on a nearby
    // keyframe, which is faster.
    const bool exact = forceExact || MPreference::boolValue(MPreference::useExactSeek);
    mpv_->command(QStringLiteral("seek"),
                  {Utility::shortestDouble(percent),
                   exact ? QStringLiteral("absolute-percent+exact") : QStringLiteral("absolute-percent")},
                  false);
}

void PlayerCore::seekAbsolute(double seconds) {
    // Infinity has to be caught as well as NaN, since the lower limit below would let it through.
    if (!std::isfinite(seconds))
        return;
    // libmpv reads a negative absolute time from the end of the file.
    seconds = std::max(seconds, 0.0);
    mpv_->command(QStringLiteral("seek"), {Utility::shortestDouble(seconds), QStringLiteral("absolute+exact")}, true);
}

void PlayerCore::startSyncUITimer() { syncPlayTimeTimer_.start(); }
void PlayerCore::stopSyncUITimer() { syncPlayTimeTimer_.stop(); }
void PlayerCore::syncUITime() { syncUI(UISyncKind::time); }

void PlayerCore::syncUI(UISyncKind kind) {
    if (kind == UISyncKind::playButton) {
        if (mPlayerViewModel)
            mPlayerViewModel->setPlayState(info_->isPaused ? MPlayState::paused : MPlayState::playing);
        return;
    }
    auto& position = info_->videoPosition;
    const auto& duration = info_->videoDuration;
    if (position) {
        // Written into the shared object, so a view model that holds it sees the new position too.
        // A failed read gives 0.
        position->second = mpvprop::number(mpv_->mpv(), "time-pos");
        // At the end the position is pinned to the full length, so the progress reaches 100 even
        // if time-pos is missing or falls short.
        if (duration && mpvprop::flag(mpv_->mpv(), "eof-reached"))
            position->second = duration->second;
        // With a length of 60, a position of 60.04 becomes 60. The inner maximum keeps the upper
        // limit from dropping below 0, which std::clamp does not allow.
        if (duration)
            position->second = std::clamp(position->second, 0.0, std::max(0.0, duration->second));
    }
    // Queued to run after the current event; if the model is destroyed first, the call is dropped
    // with it.
    if (mPlayerViewModel)
        QMetaObject::invokeMethod(mPlayerViewModel, &MPlayerViewModel::updatePlayTime, Qt::QueuedConnection);
}

void PlayerCore::errorOpeningFile() {
    // Queued so that the alert opens after the current event handling has returned.
    QMetaObject::invokeMethod(
        this, [] { Utility::showAlert(QStringLiteral("error_open"), std::nullopt, {}, AlertStyle::critical); },
        Qt::QueuedConnection);
    isStopped = true;
}

// Late track refreshes and colour changes are then ignored until openFile() or fileDidLoad()
// clears the flag.
void PlayerCore::playbackStopped() { isStopped = true; }

void PlayerCore::mpvDidShutdown() {
    // The flags go up before the output is taken down, so handlers reached meanwhile return early.
    // Nothing here lowers the shutdown flags again: the core stays in the pool but is no longer
    // free, and checkAllowSleep() passes over it.
    isStopped = true;
    isShutdown = true;
    isShuttingDown = true;
    stopSyncUITimer();
    stopVideoOutput();
}

}  // namespace corvane
