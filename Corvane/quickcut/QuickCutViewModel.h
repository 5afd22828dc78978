#pragma once
// The model of one quick-cut editor window: the media being cut, the waveform
// audio, the cut points and their chunks with an undo history, zoom and speed,
// the running chunk action, and the marks the editor's views observe (a mark's
// value means nothing: writers invert it, observers react to the change).
// Main thread only; the media jobs call back on the main thread too, and only
// while the model lives: the model ends its jobs when it goes.
//
// Each media has two folders in the cache folder, named after its file name
// without the extension and a short key of its identity (path and size), so two
// files of one name keep apart: the quick-cut folder holds only the user's
// results (segments, merges, chunk audio); the working folder under ".quickcut"
// holds the editor's own files ("audio.wav", "chunks.txt", "README.md").

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

#include "quickcut/QCChunk.h"
#include "quickcut/QCCutPoint.h"
#include "quickcut/QuickCutPlayer.h"

#include <QHash>
#include <QPair>

namespace tessel {
class HUDManager;
}

namespace corvane {

class MPlayerViewModel;

struct QCWrittenTimes {
    double start = 0;     // where the written segment starts in the media
    double duration = 0;  // its probed length
};

class QuickCutViewModel : public QObject {
    Q_OBJECT
public:
    QuickCutViewModel();
    ~QuickCutViewModel() override;

    // --- published fields ------------------------------------------------
    bool winCloseMark() const { return winCloseMark_; }
    void setWinCloseMark(bool on) {
        winCloseMark_ = on;
        emit winCloseMarkChanged();
    }  // every write closes
    const std::optional<QUrl>& mediaURL() const { return mediaURL_; }
    void setMediaURL(const std::optional<QUrl>& url);
    // The media once the guarded probe has accepted it: the player opens
    // nothing else (a playlist under a video's name is refused before it).
    const std::optional<QUrl>& playableURL() const { return playableURL_; }
    CutMediaWavState wavState() const { return wavState_; }
    void setWavState(CutMediaWavState s);
    WaveformState waveformState() const { return waveformState_; }
    void setWaveformState(WaveformState s);
    bool waveformNoAudioChannel() const { return waveformNoAudioChannel_; }
    void setWaveformNoAudioChannel(bool on);
    double waveformZoomLevel() const { return waveformZoomLevel_; }
    void setWaveformZoomLevel(double level);
    bool isFoldProbeInfo() const { return isFoldProbeInfo_; }
    void setIsFoldProbeInfo(bool on);
    double wavExtractPercent() const { return wavExtractPercent_; }
    void setWavExtractPercent(double fraction);
    double currentSpeed() const { return currentSpeed_; }
    bool isShowManual() const { return isShowManual_; }
    void setIsShowManual(bool on);
    bool isShowPopKBHelp() const { return isShowPopKBHelp_; }
    void setIsShowPopKBHelp(bool on);
    bool isTextFieldFocused() const { return isTextFieldFocused_; }
    void setIsTextFieldFocused(bool on);
    bool showToast() const { return showToast_; }
    void setShowToast(bool on);
    void toggleScrollCurrentMark() {
        scrollCurrentMark_ = !scrollCurrentMark_;
        emit scrollCurrentMarkChanged();
    }
    void toggleZoomRedrawMark() {
        zoomRedrawMark_ = !zoomRedrawMark_;
        emit zoomRedrawMarkChanged();
    }
    void toggleCurrentPosFocusMark() {
        currentPosFocusMark_ = !currentPosFocusMark_;
        emit currentPosFocusMarkChanged();
    }
    void toggleFocusNoBeepMark() {
        focusNoBeepMark_ = !focusNoBeepMark_;
        emit focusNoBeepMarkChanged();
    }
    bool scrollCurrentMark() const { return scrollCurrentMark_; }
    bool zoomRedrawMark() const { return zoomRedrawMark_; }
    bool currentPosFocusMark() const { return currentPosFocusMark_; }

    const QCCutPointPtr& lastPoint() const { return lastPoint_; }
    const QCCutPoints& cutPoints() const { return cutPoints_; }
    void setCutPoints(const QCCutPoints& points);
    const QCChunks& chunks() const { return chunks_; }
    const QList<QCProbeInfo>& mediaProbeInfos() const { return mediaProbeInfos_; }

    std::optional<CurrentQCAction> actionType() const { return actionType_; }
    ActionState actionState() const { return actionState_; }
    const QString& actionStateDesc() const { return actionStateDesc_; }
    const QString& actionStateDescCurrentPercent() const { return actionStateDescCurrentPercent_; }
    void setActionStateDescCurrentPercent(const QString& text);

    // --- plain fields ----------------------------------------------------
    const std::optional<QUrl>& mediaWavURL() const { return mediaWavURL_; }
    double mediaDuration() const { return mediaDuration_; }
    void setMediaDuration(double seconds) { mediaDuration_ = seconds; }
    double mediaDurationWavProcessed() const { return mediaDurationWavProcessed_; }
    void setMediaDurationWavProcessed(double ms) { mediaDurationWavProcessed_ = ms; }
    const QList<double>& waveZoomLevels() const { return waveZoomLevels_; }
    const QList<double>& speeds() const { return speeds_; }
    const QList<QCCutPoints>& cutPointsHistory() const { return cutPointsHistory_; }
    int cutPointsIdx() const { return cutPointsIdx_; }

    // The window's player view model (its control wraps it); tests set a control.
    void setPlayerViewModel(MPlayerViewModel* viewModel);
    MPlayerViewModel* playerViewModel() const { return playerViewModel_; }
    void setPlayerControl(std::unique_ptr<QCPlayerControl> control);
    QCPlayerControl* player() const { return player_.get(); }

    // The quick-cut folder and the working folder of a media (created 0700 when
    // missing); none without a cache folder, for a media that is no local file,
    // or when the folder is a link or another user's (tessel::PrivateFolder),
    // which `tellWhenRefused` also says in an alert.
    static std::optional<QString> quickCutFolder(const QUrl& media, bool tellWhenRefused = false);
    static std::optional<QString> workFolder(const QUrl& media, bool tellWhenRefused = false);
    // "<base>-<key>": the base name and eight hex digits of the path and size.
    static QString folderName(const QUrl& media);

    // The owners of the media jobs of the opening (extraction, probes) and of
    // the chunk action (cuts, merge): the first is replaced, ending its jobs, by
    // the next opening, the second when the action is cancelled.
    QObject* openingJobs() const { return openingJobs_; }
    QObject* actionJobs() const { return actionJobs_; }

    // --- cut editing, undo and the chunk file ----------------------------
    // Rebuilds the chunks (keeping the ones whose bounds stay) and writes the
    // chunk file unless `save` is false.
    void updateChunks(bool save = true);
    // Writes "chunks.txt", once the saved points of the media have been read.
    void saveChunkFile();
    QString chunkFileText() const;
    std::optional<QString> readChunkFile() const;
    static QCCutPoints parseChunkFile(const QString& text);
    void restoreChunkFile();
    void cutAtCurrentSecond();
    // False (nothing changes) when a point or the media's end stands there already.
    bool addCutPoint(double second);
    void moveChunkEndToCurrentTime(const QCChunkPtr& chunk);
    void toggleChunkSelection(int index);
    void saveCutPointsHistory();
    static QCCutPoints copyCutPoints(const QCCutPoints& points);
    void undoCutPoints();
    void redoCutPoints();
    // The key map's edits: each changes the points, rebuilds and takes a snapshot.
    void removeSelectedCutPoints();
    void clearCutPoints();
    void moveSelectedCutPointToCurrentTime();
    // Toggles the selected chunk's type and writes the chunk file.
    void toggleSelectedChunkProcess();
    // Checks or unchecks a chunk and saves it with the cut points.
    void setChunkProcess(const QCChunkPtr& chunk, bool on);
    // Clears the selected chunk's selection; false when none was selected.
    bool deselectChunk();
    QCChunkPtr selectedChunk() const;

    // --- navigation, zoom and speed --------------------------------------
    void clickOnWaveform(double x, double width);
    void seekToFraction(double fraction);
    void changePlayPosition(const QString& text);
    void movePlayPosition(int step, bool moveSelected, bool byChunk);
    QCChunkPtr nextChunk(const QCChunkPtr& chunk) const;
    void selectNextChunk();
    void setZoomLevel(int index);
    void stepZoomLevel(bool down);
    void stepSpeed(bool down);
    void changeSpeed(double speed);

    // --- media probe ------------------------------------------------------
    void probeMediaInfo();

    // --- export, merge and hand-over ---------------------------------------
    void exportCheckedChunks(const QCChunkPtr& chunk, CurrentQCAction action);
    // Ends the running chunk action: its ffmpeg child and partial files go.
    void cancelAction();
    // What the last export wrote of a chunk's interval, once probed.
    std::optional<QCWrittenTimes> writtenTimes(const QCChunk& chunk) const;
    // One frame of the media's video (0.04 s when unknown): a start that moved more is shown.
    double frameSeconds() const { return frameSeconds_; }
    void exportSelectedChunk();
    void revealWavInFinder();
    // The window's heads-up display: notes that need no answer.
    tessel::HUDManager* hudManager() const { return hud_; }
    void sendChunksToProject(const QCChunkPtr& chunk);
    // Cuts each chunk into its segment file in the quick-cut folder; `done`
    // gets the files cut, in order.
    void cutChunkFiles(const QCChunks& chunks, std::function<void(QStringList files)> done);
    static QString segmentFileName(const QUrl& media, const QCChunk& chunk);
    static QString timeText(double seconds);

    // --- media opening ------------------------------------------------------
    // The open panel; tests put in a picker. None when cancelled.
    using MediaPicker = std::function<QList<QUrl>()>;
    void setMediaPicker(MediaPicker picker) { mediaPicker_ = std::move(picker); }
    bool openMediaFile();
    // The open panel's filters: media, by the file-name patterns of every audio
    // and video type the system's media-type database knows, then all files.
    static QString openPanelFilter();
    // Opens a chosen file (the panel's answer); false when it is refused.
    bool openMedia(const QUrl& url);
    void prepareWaveformAudio();
    void wavReady(const QUrl& wav);

signals:
    void winCloseMarkChanged();
    void mediaURLChanged();
    void playableURLChanged();
    void wavStateChanged();
    void waveformStateChanged();
    void waveformNoAudioChannelChanged();
    void waveformZoomLevelChanged();
    void scrollCurrentMarkChanged();
    void isFoldProbeInfoChanged();
    void wavExtractPercentChanged();
    void currentSpeedChanged();
    void isShowManualChanged();
    void zoomRedrawMarkChanged();
    void currentPosFocusMarkChanged();
    void focusNoBeepMarkChanged();
    void isShowPopKBHelpChanged();
    void isTextFieldFocusedChanged();
    void lastPointChanged();
    void cutPointsChanged();
    void chunksChanged();
    void mediaProbeInfosChanged();
    void actionChanged();  // actionType, actionState, actionStateDesc
    void actionStateDescCurrentPercentChanged();
    void showToastChanged();

private:
    void setAction(std::optional<CurrentQCAction> type, ActionState state, const QString& desc);
    void setActionStateDesc(const QString& desc);
    void recordWrittenTimes(const QCChunk& chunk, double start, double duration);
    QObject* renewOwner(QObject*& owner);
    void finishAction();
    void abandonAction();
    bool refuseWhileRunning();
    QCChunks chunksToWorkOn(const QCChunkPtr& chunk) const;
    // Starts `action` on `list`; false (logged) when the list is empty or a job runs.
    bool beginChunkAction(const QCChunks& list, CurrentQCAction action);
    bool canSeek() const { return player_ && !player_->isLoading(); }
    void seekTo(double seconds);
    void appendStreamInfos(const QJsonObject& stream, bool& audioDone);
    void showMediaProbe(const std::optional<QJsonObject>& probe);
    void setPlayableURL(const std::optional<QUrl>& url);
    void runChunkExport(const QCChunks& list, CurrentQCAction action, const QString& folder, const QUrl& media);
    void mergeChunks(const QCChunks& chunks, const QString& output, const QUrl& media);
    void exportChunkAudio(const QCChunkPtr& chunk, const QUrl& media, const QString& folder);
    void sendChunkFilesToProjects(const QStringList& files);
    void revealExported(const QStringList& files);
    void cutNext(std::shared_ptr<struct CutRun> run);
    void cutChunkFrom(std::shared_ptr<struct CutRun> run, QCChunkPtr chunk, const QString& out, double start,
                      const QString& from);

    tessel::HUDManager* hud_;
    bool winCloseMark_ = false;
    std::optional<QUrl> mediaURL_;
    std::optional<QUrl> playableURL_;
    // The first accepted media reaches the player through its view; later ones
    // through the control.
    bool playerHadMedia_ = false;
    CutMediaWavState wavState_ = CutMediaWavState::notProcess;
    WaveformState waveformState_ = WaveformState::drawing;
    bool waveformNoAudioChannel_ = false;
    double waveformZoomLevel_ = 1.0;
    bool scrollCurrentMark_ = false;
    bool isFoldProbeInfo_ = false;
    double wavExtractPercent_ = 0;
    double currentSpeed_ = 1.0;
    bool isShowManual_ = true;
    bool zoomRedrawMark_ = false;
    bool currentPosFocusMark_ = false;
    bool focusNoBeepMark_ = false;
    bool isShowPopKBHelp_ = false;
    bool isTextFieldFocused_ = false;
    QCCutPointPtr lastPoint_ = std::make_shared<QCCutPoint>();
    QCCutPoints cutPoints_;
    QCChunks chunks_;
    QList<QCProbeInfo> mediaProbeInfos_;
    std::optional<CurrentQCAction> actionType_;
    ActionState actionState_ = ActionState::normal;
    QString actionStateDesc_;
    QString actionStateDescCurrentPercent_;
    bool showToast_ = false;

    std::optional<QUrl> mediaWavURL_;
    MPlayerViewModel* playerViewModel_ = nullptr;
    std::unique_ptr<QCPlayerControl> player_;
    double mediaDuration_ = -1;
    double mediaDurationWavProcessed_ = -1;
    QList<double> waveZoomLevels_{1, 4, 8};
    QList<double> speeds_{1, 2, 4, 8};
    QList<QCCutPoints> cutPointsHistory_;
    int cutPointsIdx_ = -1;
    MediaPicker mediaPicker_;
    // Counts openings: the results of an older opening's preparation are dropped.
    quint64 openingGeneration_ = 0;
    // The chunk file is written only after the media's saved points were read.
    bool chunkFileRead_ = true;
    // Owners of the running jobs: replacing one ends its jobs and pending steps.
    QObject* openingJobs_ = nullptr;
    QObject* actionJobs_ = nullptr;
    QHash<QPair<qint64, qint64>, QCWrittenTimes> writtenTimes_;
    double frameSeconds_ = 0.04;
};

}  // namespace corvane
