#pragma once
// What one player knows about its current file. Written and read on the main
// thread only: the libmpv client hands every event to the main thread first.

#include <QList>
#include <QString>
#include <QUrl>
#include <memory>
#include <optional>

#include "player/MPVTrack.h"
#include "player/VideoTime.h"

namespace corvane {

class PlayerCore;

class PlaybackInfo {
public:
    explicit PlaybackInfo(PlayerCore& player) : player(player) {}

    PlayerCore& player;

    bool isIdle = true;
    bool fileLoading = false;
    std::optional<QUrl> currentURL;
    std::optional<qint64> videoWidth, videoHeight;
    std::optional<qint64> displayWidth, displayHeight;
    qint64 rotation = 0;
    std::shared_ptr<VideoTime> videoPosition;  // shared: moved in place while playing
    std::shared_ptr<VideoTime> videoDuration;
    bool isSeeking = false;
    bool isPaused = false;
    bool justOpenedFile = false;
    QString hwdec = QStringLiteral("no");
    bool hdrEnabled = true;
    double volume = 50.0;
    bool isMuted = false;
    double playSpeed = 1.0;
    double audioDelay = 0;
    QList<MPVTrack> audioTracks, videoTracks, subTracks;
    std::optional<qint64> aid, sid, vid, secondSid;
    std::optional<QString> subEncoding;
    qint64 chapter = 0;
};

}  // namespace corvane
