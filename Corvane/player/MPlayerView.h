#pragma once
// Puts a player's video view into a window and opens its media on the first
// show. The video view belongs to the player core; when this view goes (or its
// window closes) playback stops and the core returns to the pool.

#include <QPointer>
#include <QUrl>
#include <QWidget>

#include "player/VideoView.h"  // QPointer needs the complete type

namespace corvane {

class MPlayerViewModel;
class PlayerCore;

class MPlayerView : public QWidget {
    Q_OBJECT
public:
    MPlayerView(const QUrl& videoURL, MPlayerViewModel* playerViewModel, QWidget* parent = nullptr);
    ~MPlayerView() override;

    const QUrl& videoURL() const { return videoURL_; }
    VideoView* videoView() const { return videoView_; }
    bool isInitedGL() const { return isInitedGL_; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void firstUpdate();
    bool hostsVideoView() const;
    void stopPlayback();

    QUrl videoURL_;
    QPointer<MPlayerViewModel> playerViewModel_;
    PlayerCore* core_ = nullptr;  // cores live for the process
    QPointer<VideoView> videoView_;
    QPointer<QWidget> watchedWindow_;
    bool isInitedGL_ = false;
};

}  // namespace corvane
