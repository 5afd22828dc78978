#pragma once
// The observable model of one embedded player view: picture size, cover kind,
// play button, time texts, progress and loading state. Main thread only.

#include <QObject>
#include <QRect>
#include <QString>
#include <QUrl>
#include <memory>
#include <optional>

#include "player/VideoTime.h"

namespace corvane {

class PlayerCore;
class VideoView;

enum class CoverType { unknow, audio, movie };
enum class MPlayState { playing, paused };
enum class MPlayerInitState { loading, inited };

class MPlayerViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(double viewWidth READ viewWidth WRITE setViewWidth NOTIFY viewWidthChanged)
    Q_PROPERTY(double viewHeight READ viewHeight WRITE setViewHeight NOTIFY viewHeightChanged)
    Q_PROPERTY(QString durationText READ durationText NOTIFY durationTextChanged)
    Q_PROPERTY(QString currentText READ currentText NOTIFY currentTextChanged)
    Q_PROPERTY(QString currentTextSrt READ currentTextSrt WRITE setCurrentTextSrt NOTIFY currentTextSrtChanged)
    Q_PROPERTY(double percentage READ percentage NOTIFY percentageChanged)
    Q_PROPERTY(int updatePlayTimeMark READ updatePlayTimeMark NOTIFY updatePlayTimeMarkChanged)
public:
    // Picks a core from the pool (a free one, else a new one) and links to it.
    explicit MPlayerViewModel(std::optional<QUrl> mediaURL = std::nullopt, QObject* parent = nullptr);
    ~MPlayerViewModel() override;

    double viewWidth() const { return viewWidth_; }
    void setViewWidth(double width);
    double viewHeight() const { return viewHeight_; }
    void setViewHeight(double height);
    // Where the picture goes in an area of `size`: its view size, fitted to the
    // area's height when taller, centred.
    QRect pictureRect(QSize size) const;
    CoverType cover() const { return cover_; }
    void setCover(CoverType cover);
    MPlayState playState() const { return playState_; }
    void setPlayState(MPlayState state);
    MPlayerInitState initState() const { return initState_; }
    void setInitState(MPlayerInitState state);
    const QString& durationText() const { return durationText_; }
    const QString& currentText() const { return currentText_; }
    const QString& currentTextSrt() const { return currentTextSrt_; }
    void setCurrentTextSrt(const QString& text);
    double percentage() const { return percentage_; }
    int updatePlayTimeMark() const { return updatePlayTimeMark_; }

    const std::shared_ptr<VideoTime>& duration() const { return duration_; }
    const std::shared_ptr<VideoTime>& current() const { return current_; }
    double lastPlayingSecond() const { return lastPlayingSecond_; }
    double aspectRate() const { return aspectRate_; }
    PlayerCore* player() const { return player_; }
    const std::optional<QUrl>& mediaURL() const { return mediaURL_; }

    // The core's one video view, made on the first request.
    VideoView* videoViewForDisplay();
    // The picture size is known (width > 0).
    void setVideoSize(double width, double height);
    // Copies the core's position and duration into the texts and the progress.
    void updatePlayTime();

signals:
    void viewWidthChanged();
    void viewHeightChanged();
    void coverChanged();
    void playStateChanged();
    void initStateChanged();
    void durationTextChanged();
    void currentTextChanged();
    void currentTextSrtChanged();
    void percentageChanged();
    void updatePlayTimeMarkChanged();

private:
    static unsigned timeDisplayPrecision();

    double viewWidth_ = 500;
    CoverType cover_ = CoverType::unknow;
    MPlayState playState_ = MPlayState::paused;
    double viewHeight_ = 300;
    std::shared_ptr<VideoTime> duration_ = VideoTime::zero();
    std::shared_ptr<VideoTime> current_ = VideoTime::zero();
    QString durationText_;
    QString currentText_;
    QString currentTextSrt_;
    double percentage_ = 0;
    MPlayerInitState initState_ = MPlayerInitState::loading;
    int updatePlayTimeMark_ = 0;
    double lastPlayingSecond_ = 0;
    double aspectRate_ = 0;
    PlayerCore* player_ = nullptr;
    std::optional<QUrl> mediaURL_;
};

}  // namespace corvane
