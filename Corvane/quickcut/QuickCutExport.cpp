// Chunks into files: segments, a merged file, a chunk's audio, and new projects.
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QTimer>
#include <QWidget>
#include <cmath>

#include "TesselKit/foundation/FileURL.h"
#include "TesselKit/foundation/KitHelpers.h"
#include "TesselKit/services/Identifiers.h"
#include "TesselKit/services/MText.h"
#include "TesselKit/services/MacOSKit.h"
#include "TesselKit/ui/HUDManager.h"
#include "app/DesktopOpen.h"
#include "app/GlobalViewModel.h"
#include "app/MTrack.h"
#include "quickcut/MediaKit.h"
#include "quickcut/Mp4EditList.h"
#include "quickcut/QuickCutViewModel.h"
#include "store/AppSettings.h"
#include "store/LogMan.h"
#include "store/StoreTexts.h"
#include "store/MSandbox.h"
#include "store/ProjectDBHelper.h"
#include "texts/AppText.h"
#include "time/SubtitlesTime.h"

namespace corvane {

// The cuts of one cutChunkFiles call, run one after another.
struct CutRun {
    QCChunks chunks;
    QString mediaPath;
    QUrl media;
    QString folder;
    // Sources of the projects: a segment never replaces a file a project works on.
    QSet<QString> projectSources;
    // Index of the chunk being cut; it moves on after a failure as well as a success, and the run
    // ends when it reaches the size of chunks.
    int next = 0;
    // Holds only the segments that were really cut, in chunk order, so its size against the number
    // of chunks tells how many failed.
    QStringList files;
    std::function<void(QStringList)> done;
};

namespace {

// The result also decides how a segment is cut, since cutNext asks Mp4EditList about the output's
// extension. A caf source yields wav files.
QString outputExtension(const QUrl& media) {
    const QString ext = QFileInfo(media.toLocalFile()).suffix();
    return ext.compare(QLatin1String("caf"), Qt::CaseInsensitive) == 0 ? QStringLiteral("wav") : ext;
}

QString baseName(const QUrl& media) { return QFileInfo(media.toLocalFile()).completeBaseName(); }

QString dotted(const QString& time) { return QString(time).replace(QLatin1Char(':'), QLatin1Char('.')); }

QString chunkStem(const QUrl& media, const QCChunk& chunk) {
    return baseName(media) + QLatin1Char('-') + dotted(QuickCutViewModel::timeText(chunk.t0)) + QLatin1Char('-') +
           dotted(QuickCutViewModel::timeText(chunk.t1)) + QStringLiteral("-seg") + QString::number(chunk.idx + 1);
}

// Paths are made absolute because segmentPath compares them as plain strings with absolute paths
// of its own; both sides must keep the same form.
QSet<QString> projectSources() {
    QSet<QString> paths;
    for (const VProject& p : ProjectDBHelper::allProjects()) {
        const QUrl url(p.video_url);
        if (url.isLocalFile())
            paths.insert(QFileInfo(url.toLocalFile()).absoluteFilePath());
    }
    return paths;
}

// The segment's path, or, when a project uses that file, the first free
// numbered form of it ("…-seg2-2.mp4"), so the project's source stays as it is.
QString segmentPath(const CutRun& run, const QCChunk& chunk) {
    const QDir dir(run.folder);
    const QString path =
        QFileInfo(dir.filePath(QuickCutViewModel::segmentFileName(run.media, chunk))).absoluteFilePath();
    // Only use by a project changes the name here; a file that merely exists at this path does
    // not.
    if (!run.projectSources.contains(path))
        return path;
    const QString stem = chunkStem(run.media, chunk), ext = QLatin1Char('.') + outputExtension(run.media);
    for (int n = 2;; ++n) {
        const QString other =
            QFileInfo(dir.filePath(stem + QLatin1Char('-') + QString::number(n) + ext)).absoluteFilePath();
        // A numbered name must be free on disk too, unlike the plain name above, because an
        // unrelated file may already carry it.
        if (!run.projectSources.contains(other) && !QFileInfo::exists(other))
            return other;
    }
}

// Tells the user how many of the chunks could not be cut; false when none failed.
bool reportFailedCuts(qsizetype made, qsizetype total) {
    if (made >= total)
        return false;
    tessel::MacOSKit::showAlert(
        QString(), AppText::get(QStringLiteral("textSomeChunksCouldNotBeCut")).arg(total - made).arg(total));
    return true;
}

// The merge's own error says in one sentence what failed; anything else is unexpected.
QString mergeErrorText(const std::exception_ptr& e) {
    // Rethrowing is the way to learn the type behind an exception_ptr. The pointer must not be
    // null, which mergeChunks checks before calling.
    try {
        std::rethrow_exception(e);
    } catch (const tessel::DomainError& error) {
        return error.message();
    } catch (...) {
        return userErrorText(std::current_exception());
    }
}

}  // namespace

QString QuickCutViewModel::timeText(double seconds) {
    // Whole milliseconds, truncated toward zero.
    const double ms = std::isfinite(seconds) && seconds > 0 ? std::trunc(seconds * 1000) : 0;
    const auto total = quint64(ms);
    // For 3661.25 seconds the total is 3661250 ms, split into 1 h, 1 min, 1 s and 250 ms:
    // "01:01:01.250". Negative, infinite and NaN input all come out as "00:00:00.000".
    const SubtitlesTime t(total / 3600000, total / 60000 % 60, total / 1000 % 60, total % 1000);
    return t.text(u"%02d:%02d:%02d.%03d");
}

QString QuickCutViewModel::segmentFileName(const QUrl& media, const QCChunk& chunk) {
    return chunkStem(media, chunk) + QLatin1Char('.') + outputExtension(media);
}

// True means the caller must stop. The state stays running until finishAction or abandonAction
// changes it, so a path that ends without either would block every later job.
bool QuickCutViewModel::refuseWhileRunning() {
    if (actionState_ != ActionState::running)
        return false;
    // Two jobs would write the same segment names and one merge list.
    LogMan::shared().info(QStringLiteral("A chunk job is running; the new one is not started."));
    return true;
}

// On false nothing has started and the state is as it was. On true the action is marked running,
// and the caller takes on the duty of having it finished or abandoned.
bool QuickCutViewModel::beginChunkAction(const QCChunks& list, CurrentQCAction action) {
    if (list.isEmpty()) {
        LogMan::shared().info(QStringLiteral("Checked chunks is empty. Please select chunks first."));
        return false;
    }
    if (refuseWhileRunning())
        return false;
    LogMan::shared().info(QStringLiteral("Checked chunks ") + QString::number(list.size()));
    setAction(action, ActionState::running, QString::number(list.size()) + QLatin1Char(' ') + AppText::textChunks());
    return true;
}

void QuickCutViewModel::finishAction() { setAction(std::nullopt, ActionState::finished, QString()); }

// A job that ended in an error: the editor is free for the next one.
void QuickCutViewModel::abandonAction() { setAction(std::nullopt, ActionState::normal, QString()); }

// A chunk passed in is taken whether or not it is marked for processing; null stands for all the
// marked chunks, in the order of the time line.
QCChunks QuickCutViewModel::chunksToWorkOn(const QCChunkPtr& chunk) const {
    if (chunk)
        return {chunk};
    QCChunks list;
    for (const QCChunkPtr& c : chunks_)
        if (c->isProcess())
            list.append(c);
    return list;
}

void QuickCutViewModel::exportCheckedChunks(const QCChunkPtr& chunk, CurrentQCAction action) {
    if (!mediaURL_)
        return;
    // The folder is obtained before the action is marked running, so a failure here can simply
    // return with no state to undo.
    const auto folder = quickCutFolder(*mediaURL_, true);
    if (!folder)
        return;
    const QCChunks list = chunksToWorkOn(chunk);
    if (!beginChunkAction(list, action))
        return;
    runChunkExport(list, action, *folder, *mediaURL_);
}

void QuickCutViewModel::cancelAction() {
    if (actionState_ != ActionState::running)
        return;
    LogMan::shared().info(QStringLiteral("Chunk job cancelled"));
    // The key-frame and duration probes belong to actionJobs_, and a job whose owner is gone never
    // calls back. No completion would then end the action, so the state is reset right here.
    renewOwner(actionJobs_);
    setActionStateDescCurrentPercent(QString());
    abandonAction();
}

std::optional<QCWrittenTimes> QuickCutViewModel::writtenTimes(const QCChunk& chunk) const {
    // Keyed by the chunk's times in whole milliseconds, 1.5 to 4 seconds being {1500, 4000}.
    // Chunks are rebuilt with new uuids after each change, so a uuid would lose the entry while
    // the times still find it.
    const auto it = writtenTimes_.constFind({qRound64(chunk.t0 * 1000), qRound64(chunk.t1 * 1000)});
    return it == writtenTimes_.cend() ? std::nullopt : std::optional<QCWrittenTimes>(*it);
}

void QuickCutViewModel::recordWrittenTimes(const QCChunk& chunk, double start, double duration) {
    writtenTimes_.insert({qRound64(chunk.t0 * 1000), qRound64(chunk.t1 * 1000)}, {start, duration});
    // The chunk that was cut may have been replaced by a rebuild while ffmpeg ran, so the current
    // chunks with the same times are the ones told to refresh.
    for (const QCChunkPtr& c : chunks_)
        if (c->t0 == chunk.t0 && c->t1 == chunk.t1)
            emit c->changed();
}

void QuickCutViewModel::runChunkExport(const QCChunks& list, CurrentQCAction action, const QString& folder,
                                       const QUrl& media) {
    const qsizetype total = list.size();
    if (action == CurrentQCAction::outChunksMerge) {
        const QString name = baseName(media) + QStringLiteral("-merge-") + tessel::UIDKit::timestamp() +
                             QLatin1Char('.') + outputExtension(media);
        mergeChunks(list, QDir(folder).filePath(name), media);
        return;
    }
    cutChunkFiles(list, [this, action, total](const QStringList& files) {
        if (action != CurrentQCAction::outChunks)
            return;
        // No file at all is a failed action; with at least one, the action counts as finished and
        // only the missing chunks are reported.
        if (files.isEmpty()) {
            reportFailedCuts(0, total);
            abandonAction();
            return;
        }
        finishAction();
        revealExported(files);
        reportFailedCuts(files.size(), total);
    });
}

void QuickCutViewModel::cutChunkFiles(const QCChunks& chunks, std::function<void(QStringList)> done) {
    const std::optional<QString> folder = mediaURL_ ? quickCutFolder(*mediaURL_) : std::nullopt;
    if (!folder || chunks.isEmpty()) {
        // Queued rather than called directly, so done never runs before cutChunkFiles has
        // returned, just as with a real run. Having actionJobs_ as context drops the call if that
        // object is destroyed first.
        QTimer::singleShot(0, actionJobs_, [done] { done({}); });
        return;
    }
    // Shared because no stack frame outlives the asynchronous steps: the callbacks' captures keep
    // the run alive from one cut to the next.
    auto run = std::make_shared<CutRun>();
    run->chunks = chunks;
    run->media = *mediaURL_;
    run->mediaPath = mediaURL_->toLocalFile();
    run->folder = *folder;
    // Taken once for the whole run; a project created while it is under way is not considered.
    run->projectSources = projectSources();
    run->done = std::move(done);
    cutNext(run);
}

// An MP4 or QuickTime segment starts at its cut: its edit lists hide the
// frames before it that stream copy has to keep. Other containers have no such
// lists, so their cuts start at the key frame stream copy begins at, and the
// segment's video and sound cover one interval from there. What was written is
// probed and kept for the chunk's row.
void QuickCutViewModel::cutNext(std::shared_ptr<CutRun> run) {
    // The chain ends here: each cut calls cutNext again from its callback, so one ffmpeg cut runs
    // at a time and done gets the files once, even when every cut failed.
    if (run->next >= run->chunks.size()) {
        const auto done = std::move(run->done);
        done(run->files);
        return;
    }
    const QCChunkPtr chunk = run->chunks[run->next];
    // Counts the chunks already dealt with, so the first of three shows "0/3".
    setActionStateDesc(QString::number(run->next) + QLatin1Char('/') + QString::number(run->chunks.size()));
    const QString out = segmentPath(*run, *chunk);
    const double t0 = chunk->t0;
    if (Mp4EditList::supports(out)) {
        cutChunkFrom(run, chunk, out, t0, timeText(t0));
        return;
    }
    MediaKit::keyframeAtOrBefore(
        actionJobs_, run->mediaPath, t0, [this, run, chunk, out, t0](std::optional<double> keyframe) {
            // Without a key frame the cut starts where it was asked to. With one, seekText is
            // needed because timeText truncates to milliseconds: a key frame at 8.341667 would
            // become 8.341, just before it, and the seek could land on the previous key frame.
            const double start = keyframe.value_or(t0);
            cutChunkFrom(run, chunk, out, start, keyframe ? MediaKit::seekText(start) : timeText(t0));
        });
}

void QuickCutViewModel::cutChunkFrom(std::shared_ptr<CutRun> run, QCChunkPtr chunk, const QString& out, double start,
                                     const QString& from) {
    // The length is measured from the real start: a chunk from 10.3 to 15 whose key frame is at 8
    // is cut as 7 seconds, not 4.7. The end stays at the chunk's t1 in either case.
    MediaKit::cutVideo(run->mediaPath, from, timeText(chunk->t1), chunk->t1 - start, out, this,
                       [this, run, chunk, out, start](bool ok) {
                           if (!ok) {
                               // A failed cut is left out of files and the run goes on with the
                               // next chunk; the callers work out the number of failures from the
                               // file count.
                               run->next += 1;
                               cutNext(run);
                               return;
                           }
                           run->files << out;
                           // The next cut waits for this probe. A duration of 0 means the file
                           // could not be read, so no times are recorded, yet the segment still
                           // counts as made.
                           MediaKit::probeDuration(actionJobs_, out, [this, run, chunk, start](double seconds) {
                               if (seconds > 0)
                                   recordWrittenTimes(*chunk, start, seconds);
                               run->next += 1;
                               cutNext(run);
                           });
                       });
}

// The merge is made from the media itself: chunks that meet make one interval,
// and each interval starts and ends on the frames of its cuts.
void QuickCutViewModel::mergeChunks(const QCChunks& chunks, const QString& output, const QUrl& media) {
    QList<MediaKit::Interval> intervals;
    double lastEnd = -1;
    for (const QCChunkPtr& c : chunks) {
        // Chunks 0–5, 5–9 and 12–15 become the intervals 0–9 and 12–15. Comparing doubles with ==
        // works because buildChunks copies each chunk's t1 unchanged into the next one's t0;
        // recomputed times could miss by a rounding error and split the stretch.
        if (!intervals.isEmpty() && c->t0 == lastEnd)
            intervals.last().to = timeText(c->t1);
        else
            intervals.append({timeText(c->t0), timeText(c->t1)});
        lastEnd = c->t1;
    }
    setActionStateDesc(AppText::textOutputChunksMerge());
    // Both ways of merging end here, an empty text meaning success, so the running state is
    // released whichever was taken.
    const auto finished = [this, output](const QString& error) {
        if (!error.isEmpty()) {
            tessel::MacOSKit::showAlert(QString(), error);
            abandonAction();
            return;
        }
        finishAction();
        revealExported({output});
    };
    // Chunks that meet end to end are one stretch of the media: stream copy
    // keeps it as it is, and the edit lists hold it to its frames.
    if (intervals.size() == 1 && Mp4EditList::supports(output)) {
        // One interval means that the chunks follow each other without a gap, so the last end
        // minus the first start is the full length.
        MediaKit::cutVideo(media.toLocalFile(), intervals[0].from, intervals[0].to,
                           chunks.last()->t1 - chunks.first()->t0, output, this, [finished](bool ok) {
                               finished(ok ? QString() : AppText::get(QStringLiteral("textMergeOfChunksFailed")));
                           });
        return;
    }
    // Several stretches, or a container without edit lists, go through decoding and encoding, as
    // stream copy could not start each stretch on its exact frame.
    MediaKit::mergeIntervals(this, media.toLocalFile(), intervals, output,
                             [finished](std::exception_ptr e) { finished(e ? mergeErrorText(e) : QString()); });
}

void QuickCutViewModel::exportSelectedChunk() {
    const QCChunkPtr chunk = selectedChunk();
    if (!chunk || !mediaURL_)
        return;
    const auto folder = quickCutFolder(*mediaURL_, true);
    if (!folder || refuseWhileRunning())
        return;
    // Set here because this path does not go through beginChunkAction; exportChunkAudio must then
    // release the state on every exit, early ones included.
    setAction(CurrentQCAction::outChunks, ActionState::running, QString());
    exportChunkAudio(chunk, *mediaURL_, *folder);
}

void QuickCutViewModel::exportChunkAudio(const QCChunkPtr& chunk, const QUrl& media, const QString& folder) {
    if (!mediaWavURL_) {
        tessel::MacOSKit::showAlert(QString(), tessel::MText::sysCantAccessFile() + QStringLiteral(" nil"));
        abandonAction();
        return;
    }
    const QString wav = mediaWavURL_->toLocalFile();
    if (!tessel::fileExists(wav)) {
        abandonAction();
        return;
    }
    LogMan::shared().info(QStringLiteral("Export chunk audio ") + mediaWavURL_->toString());
    // Carries the mark of the WAV in use into the output name, so exports of one chunk from a
    // "_dn" WAV and from the plain one do not overwrite each other.
    const QString dn = mediaWavURL_->toString().contains(QLatin1String("_dn.wav")) ? QStringLiteral("_dn") : QString();
    const QString out = QDir(folder).filePath(chunkStem(media, *chunk) + dn + QStringLiteral(".wav"));
    // Cuts the extracted WAV rather than the media, so no key frame is looked up and the chunk's
    // own times are used as they are.
    MediaKit::cutVideo(wav, timeText(chunk->t0), timeText(chunk->t1), chunk->duration, out, this, [this, out](bool ok) {
        if (!ok) {
            reportFailedCuts(0, 1);
            abandonAction();
            return;
        }
        finishAction();
        revealExported({out});
    });
}

// The export succeeded: a desktop that can't show its files says so on the
// window's heads-up display, not in an alert that stops the user.
void QuickCutViewModel::revealExported(const QStringList& files) {
    QString why;
    if (!DesktopOpen::showInFolderQuietly(files, &why))
        hud_->flash(why);
}

void QuickCutViewModel::revealWavInFinder() {
    if (!mediaURL_)
        return;
    const auto folder = workFolder(*mediaURL_);
    if (!folder)
        return;
    const QString wav = QDir(*folder).filePath(QStringLiteral("audio.wav"));
    // Falls back to showing the work folder when the WAV has not been made yet.
    DesktopOpen::showInFolder(QFileInfo(wav).isFile() ? wav : *folder);
}

void QuickCutViewModel::sendChunksToProject(const QCChunkPtr& chunk) {
    // The folder is only checked here, to stop before the action is marked running; cutChunkFiles
    // asks for it again itself.
    if (!mediaURL_ || !quickCutFolder(*mediaURL_, true))
        return;
    const QCChunks list = chunksToWorkOn(chunk);
    if (!beginChunkAction(list, CurrentQCAction::sendProject))
        return;
    MTrack::track(MTrack::TrackEvent::quickCutSendProject);
    cutChunkFiles(list, [this, total = list.size()](const QStringList& files) {
        if (files.isEmpty()) {
            reportFailedCuts(0, total);
            abandonAction();
            return;
        }
        sendChunkFilesToProjects(files);
        reportFailedCuts(files.size(), total);
    });
}

void QuickCutViewModel::sendChunkFilesToProjects(const QStringList& files) {
    GlobalViewModel& global = GlobalViewModel::shared();
    // Goes backwards because each new project becomes the selected one: with three files the order
    // is 3, 2, 1, which leaves the first segment's project selected.
    for (auto it = files.crbegin(); it != files.crend(); ++it) {
        const QUrl url = QUrl::fromLocalFile(*it);
        global.setSelectedVideo(url);
        if (!MSandbox::shared().startAccessing(url)) {
            global.showAlertAsync(AppText::textCantAccessSelectedVideo() + QLatin1Char(' ') + url.toString());
            // A file that can't be opened is reported and skipped; the remaining ones still get
            // their projects, and the same holds for an exception below.
            continue;
        }
        try {
            const VProject project = ProjectDBHelper::createProject(tessel::UIDKit::dateId(), url);
            global.reloadProjects();
            global.selectProject(project);
            global.makeCover(project.pid, url, project.duration > 60 ? 15 : 1);
            global.setScrollToProject(project);
        } catch (const std::exception& e) {
            global.showAlertAsync(userErrorText(e));
        }
    }
    // Queued, so the action stays running, and new chunk jobs are refused, until control is back
    // in the event loop.
    QTimer::singleShot(0, this, [this] {
        finishAction();
        if (QWidget* main = GlobalViewModel::shared().mainWindow()) {
            main->show();
            main->raise();
            main->activateWindow();
        }
    });
}

}  // namespace corvane
