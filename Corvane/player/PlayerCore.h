#pragma once
// One embedded player: a libmpv instance with its client, the state of the file
// it plays, its one video view and the view model that shows it. Cores are pooled
// for the process and handed to a new view model when they are free. Main thread.

#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QVariant>
#include <memory>
#include <optional>

#include "player/MPVController.h"
#include "player/PlaybackInfo.h"

namespace corvane {

class MPlayerViewModel;
class VideoView;

class PlayerCore : public QObject {
    Q_OBJECT
public:
    enum class CurrentMediaIsAudioStatus { unknown, isAudio, notAudio };
    enum class UISyncKind { time, playButton };

    ~PlayerCore() override;

    // Creates, registers and starts a core, labelled by the pool counter.
    static PlayerCore* newPlayerCore();
    // The first free core of the pool, else a new one; linked to `viewModel`.
    static PlayerCore* playerCoreFor(MPlayerViewModel* viewModel);
    // Every core ever made, in creation order.
    static const QList<PlayerCore*>& playerCores();
    // Keeps the display awake while any busy core plays.
    static void checkAllowSleep();

    // Free for another view model: idle, not loading, alive and shown by no view model.
    bool isFree() const;

    void openFile(const QUrl& url);
    void togglePause();
    void resume();
    void seekPercent(double percent, bool forceExact = false);
    void seekAbsolute(double seconds);
    // Stops playback; the core goes idle and becomes free once no view model holds it.
    void stop();
    // The view model that showed this core is done with it.
    void releaseViewModel(const MPlayerViewModel* viewModel);

    PlaybackInfo& info() { return *info_; }
    MPVController* mpv() { return mpv_.get(); }

    QString label;
    VideoView* mainVideoView = nullptr;           // owned by the core
    QPointer<MPlayerViewModel> mPlayerViewModel;  // not owned: it lives with its window
    bool isLinkedDisplayLayer = false;
    bool isShuttingDown = false;
    bool isShutdown = false;
    bool isStopped = true;
    CurrentMediaIsAudioStatus currentMediaIsAudio = CurrentMediaIsAudioStatus::unknown;

    // Reactions of the libmpv client, on the main thread.
    void fileStarted(const QString& path);
    void fileDidLoad();
    void displaySizeChanged();
    void videoTrackChanged();
    void audioTrackChanged();
    void subtitleTrackChanged();
    void secondSubtitleTrackChanged();
    void refreshMediaKind();
    void videoColorParamsChanged();
    void syncUI(UISyncKind kind);
    void startSyncUITimer();
    void stopSyncUITimer();
    bool syncUITimerActive() const { return syncPlayTimeTimer_.isActive(); }
    void errorOpeningFile();
    void playbackStopped();
    void mpvDidShutdown();

    // The video view has its render context: a file that waited for it loads now.
    void videoRenderingReady();
    QPair<qint64, qint64> videoSizeForDisplay();

private:
    PlayerCore();
    void startPlayerEngine();
    void setUpVideoOutput();
    void stopVideoOutput();
    QVariantList audioDeviceList();
    void readTrackList();
    void readSelectedTracks();
    void syncUITime();
    void loadFile(const QString& path);
    void trackChanged(const QByteArray& property, std::optional<qint64>& field);

    std::unique_ptr<PlaybackInfo> info_;
    std::unique_ptr<MPVController> mpv_;
    QTimer syncPlayTimeTimer_;
    std::optional<QString> pendingPath_;
};

}  // namespace corvane
