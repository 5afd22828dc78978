/*
 * Takes one project from its stored state to a finished video: extraction, a conversion pass by
 * several workers, a scan pass for the frames left over, then the combination. Each stage starts
 * the next from its completion callback, and run enters the chain where the stored state says.
 * Workers fetch frames through nextTask on the main thread and post their results to the runner,
 * which is why the frame lists carry no lock. Project writes pass through writeProject, which
 * first checks that nobody else has changed the state. endRun closes the run once and leaves the
 * run group.
 */
#include "runner/ProjectRunner.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QLocale>
#include <QStorageInfo>
#include <QThreadPool>
#include <cmath>
#include <opencv2/core.hpp>
#include <sys/statvfs.h>

#include "TesselKit/foundation/NumberTexts.h"
#include "TesselKit/foundation/MainThread.h"
#include "TesselKit/foundation/TextError.h"
#include "runner/AIKit.h"
#include "runner/CorvaneKit.h"
#include "runner/ModelChoice.h"
#include "runner/OnnxModel.h"
#include "runner/FramesConvThread.h"
#include "runner/RunnerHost.h"
#include "runner/RunnerTexts.h"
#include "store/AppSettings.h"
#include "store/Database.h"
#include "store/LogMan.h"
#include "store/MDBHelper.h"
#include "store/MSandbox.h"
#include "store/ProjectDBHelper.h"

namespace corvane {

namespace {

double now() { return static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0; }

bool isUltra(const VProject& p) { return p.ui_quality == ImageQuality::ultra; }

// The output of a super-resolution project: 1X, 2X or 4X of the frame.
int chosenScale(const VProject& p) { return p.ui_scale == 1 ? 1 : p.ui_scale == 2 ? 2 : 4; }

// How many times the project's model enlarges a frame: what its compiled
// model says, else the catalogue's factor.
double networkScale(const VProject& p) {
    if (const QString name = compiledModelName(p); !name.isEmpty())
        if (const auto meta = ModelMeta::read(AIKit::modelsFolderPath() + QLatin1Char('/') + name);
            meta && meta->scale >= 1)
            return meta->scale;
    // At least 1, because the constructor divides by this value.
    return std::max(1, superResolutionFactor(p.aiModel->modelKey));
}

QString floatText(float f) {
    QString t = QString::number(static_cast<double>(f));
    return t.contains(QLatin1Char('.')) ? t : t + QStringLiteral(".0");
}

// The abbreviated duration text: "2h 5m 3s", units that are 0 left out.
QString durationText(double seconds) {
    // Rounds to the nearest second, negatives to 0. 7384.6 becomes 7385: 2 hours, then 185 seconds
    // left, which give 3m and 5s. A duration of 0 still reads "0s".
    qint64 s = static_cast<qint64>(std::max(0.0, seconds) + 0.5);
    const qint64 h = s / 3600, m = (s % 3600) / 60;
    s %= 60;
    QStringList parts;
    if (h)
        parts << QStringLiteral("%1h").arg(h);
    if (m)
        parts << QStringLiteral("%1m").arg(m);
    if (s || parts.isEmpty())
        parts << QStringLiteral("%1s").arg(s);
    return parts.join(QLatin1Char(' '));
}

MediaJobProject mediaJobProject(const VProject& p) {
    MediaJobProject m;
    m.pid = p.pid;
    m.audio = p.audio;
    m.audioCodecName = p.audio_codec_name;
    m.totalFrames = p.total_frames;
    // Converted by number, so ImageQuality and JobQuality must keep matching values; a quality
    // added to one belongs in the other at the same place.
    m.quality = static_cast<JobQuality>(static_cast<int>(p.ui_quality));
    m.width = p.width;
    m.height = p.height;
    m.rate = p.rate;
    m.videoUrl = p.video_url;
    m.mov = p.output_filetype == OutputFileType::mov;
    m.realFrames = p.real_frames;
    m.aspect = p.video_aspect_ratio;
    return m;
}

// What the log says of a pass's layout: the cut a frame gets, the sessions and
// frames the budget allows.
QString layoutText(const PassLayout& l) {
    const QString passes =
        l.tile.empty()
            ? QStringLiteral("whole frames")
            : QStringLiteral("%1 pixels (tiles of %2x%3)").arg(l.maxPassPixels).arg(l.tile.width).arg(l.tile.height);
    return QStringLiteral("%1 sessions, passes of %2, %3 frames in flight, memory %4 of %5 MB%6")
        .arg(l.sessions)
        .arg(passes)
        .arg(l.framesInFlight)
        .arg(l.plannedBytes / (1024 * 1024))
        .arg(l.budgetBytes / (1024 * 1024))
        .arg(l.overBudget() ? QStringLiteral(", over the budget with one session") : QString());
}

}  // namespace

void RunGroup::enter() {
    std::lock_guard lock(mutex_);
    ++count_;
}

void RunGroup::leave() {
    std::lock_guard lock(mutex_);
    // The test for a positive count keeps a surplus leave from pushing it below zero, where wait
    // would never see 0 again.
    if (count_ > 0 && --count_ == 0)
        cv_.notify_all();
}

void RunGroup::wait() {
    std::unique_lock lock(mutex_);
    // The condition is tested before sleeping and after each wake-up, so an already empty group
    // returns at once and a spurious wake-up does no harm.
    cv_.wait(lock, [this] { return count_ == 0; });
}

// files_ is built from the members project_ and projectFolder_, since the parameters have been
// moved from by then. Both members must therefore be declared before files_ in the class.
ProjectRunner::ProjectRunner(VProject project, std::shared_ptr<LogMan> logman, QString cacheFolder,
                             QString projectFolder, std::shared_ptr<RunGroup> globalRunnerGroup, RunnerHost* host)
    : project_(std::move(project)),
      logman_(std::move(logman)),
      cacheFolder_(std::move(cacheFolder)),
      projectFolder_(std::move(projectFolder)),
      files_(projectFolder_, project_.total_frames, isUltra(project_)),
      globalRunnerGroup_(std::move(globalRunnerGroup)),
      host_(host),
      contextStartTime_(now()) {
    if (project_.aiModel) {
        const QString key = project_.aiModel->modelKey;
        // The network's output brought to the chosen scale (a 2x network at 4X is enlarged further).
        if (isSuperResolutionModel(key))
            aiImageRescale_ = static_cast<float>(chosenScale(project_) / networkScale(project_));
        LogMan::shared().trace(QStringLiteral("aiImageRescale -> ") + floatText(aiImageRescale_));
    }
    // Stays empty for a project without a compiled model; cancelPasses then has nothing to cancel.
    if (const QString name = compiledModelName(project_); !name.isEmpty())
        modelFolder_ = AIKit::modelsFolderPath() + QLatin1Char('/') + name;
}

// The state is set before the passes are cancelled, so a worker released by the cancellation
// already finds the interrupt.
void ProjectRunner::interrupt() {
    runningState = ProjectRunState::interrupt;
    cancelPasses();
}

void ProjectRunner::cancelPasses() {
    if (!modelFolder_.isEmpty() && OnnxModel::cancelPasses(modelFolder_))
        logman_->info(QStringLiteral("the passes under way end now"));
}

// May be called repeatedly: the warning and the interrupt come only while the run is active and
// not yet interrupted. The abandoned_ mark then makes the later stages end without writing to the
// project.
void ProjectRunner::leaveProject() {
    if (outcome_ == RunOutcome::running && runningState.load() != ProjectRunState::interrupt) {
        logman_->warn(
            QStringLiteral("project %1 was changed or removed outside the run; the run stops").arg(project_.pid));
        interrupt();
    }
    abandoned_ = true;
}

void ProjectRunner::onProjectChanged(qint64 key) {
    // A reset or a delete is seen at once, not at the run's next write.
    if (key == project_.id() && outcome_ == RunOutcome::running && !abandoned_ && !ownsProject())
        leaveProject();
}

ProjectRunner::~ProjectRunner() { LogMan::shared().info(QStringLiteral("-- Project runner deinited")); }

bool ProjectRunner::ownsRecord(const VProject& live) const {
    // Anyone else's write (reset, delete, pause, stop) takes the project away
    // from this run; the runner then never writes over it.
    return live.state == lastWrittenState_.value_or(project_.state);
}

bool ProjectRunner::ownsProject() const {
    const auto live = MDBHelper::shared().database().thaw(project_);
    return live && ownsRecord(*live);
}

// The single way this run changes its record. The change is applied to a freshly read record, not
// to the snapshot project_, so fields written since the snapshot survive. project_ itself stays as
// it was until refreshSnapshot. False means the record is gone or taken over, and the run has
// already been told to stop.
bool ProjectRunner::writeProject(const std::function<void(VProject&)>& change, std::optional<ProjectState> state) {
    Database& db = MDBHelper::shared().database();
    auto live = db.thaw(project_);
    if (!live || !ownsRecord(*live)) {
        leaveProject();
        return false;
    }
    WriteTransaction txn(db);
    if (change)
        change(*live);
    if (state) {
        ProjectDBHelper::setState(txn, *live, *state);
        // The mark by which ownsRecord recognises the run's own write; without it the next write
        // would look like someone else's change.
        lastWrittenState_ = *state;
    } else {
        txn.update(*live);
    }
    return true;
}

void ProjectRunner::writeCounts(const std::function<void(VProject&)>& change) {
    // A lost count needs no handling of its own: the failed write has already stopped the run
    // through leaveProject.
    if (!writeProject(change))
        logman_->debug(QStringLiteral("a count of project %1 not written: the project left the run").arg(project_.pid));
}

void ProjectRunner::refreshSnapshot() {
    if (auto live = MDBHelper::shared().database().thaw(project_))
        project_ = *live;
}

void ProjectRunner::setProjectState(ProjectState state) {
    // The captured pointer keeps the runner alive until the posted call has run.
    auto self = shared_from_this();
    tessel::postTo(this, [self, state] {
        if (!self->writeProject({}, state))
            self->logman_->info(
                QStringLiteral("project %1 was changed outside the run; its state stays").arg(self->project_.pid));
    });
}

void ProjectRunner::run() {
    logman_->info(QStringLiteral("Start to run project"));
    Database& db = MDBHelper::shared().database();
    // A removal uses the same slot as a change: the record can then no longer be read, so
    // ownsProject is false.
    connect(&db, &Database::projectChanged, this, &ProjectRunner::onProjectChanged);
    connect(&db, &Database::projectRemoved, this, &ProjectRunner::onProjectChanged);
    // The shell shows this project's share from now on, not the last project's.
    if (host_) {
        const QString percent = project_.progressText(1);
        host_->setCurrentProjectCompletePercent(percent.isEmpty() ? percentString(0, 1, 1) : percent);
    }
    const ProjectState state = project_.state;
    // The stored state says that only the combination is left, so the checks and the inventory
    // below are skipped; runCombination checks the converted files itself.
    if (state == ProjectState::combine) {
        runCombination();
        return;
    }
    if (!MDBHelper::shared().database().thaw(project_))
        throw tessel::TextError(tr_("textCantThawProject"));
    // Before any frame is extracted or converted: the combination would refuse them.
    if (const auto refusal = outputRefusal(project_))
        throw tessel::TextError(*refusal);
    // real_frames is written only after a successful extraction, so 0 means that none was
    // completed. A paused project with frames goes on to resumeConversion instead.
    const bool toExtract =
        (state == ProjectState::created || state == ProjectState::pause || state == ProjectState::extract) &&
        project_.real_frames == 0;
    if (toExtract)
        warnIfCacheTooSmall();
    if (toExtract) {
        // Figures of an earlier attempt are cleared in the same write that sets the new state, so
        // the two can't disagree after a kill.
        const bool written = writeProject(
            [](VProject& p) {
                p.used_time = 0;
                p.avg_conv_time = 0;
                p.finish_frames = 0;
            },
            ProjectState::extract);
        if (!written)
            return endRun(RunOutcome::abandoned);
        runExtraction(false);
    } else if (state == ProjectState::framed) {
        // In this state the scan pass had already confirmed the converted frames, so only the
        // combination is repeated.
        if (!writeProject({}, ProjectState::running))
            return endRun(RunOutcome::abandoned);
        runCombination();
    } else {
        resumeConversion();
    }
}

int ProjectRunner::outputScale(const VProject& project) {
    // The super-resolution models write at the project's scale; the others at the frame's size.
    if (!project.aiModel || !isSuperResolutionModel(project.aiModel->modelKey))
        return 1;
    return chosenScale(project);
}

std::optional<QString> ProjectRunner::outputRefusal(const VProject& project) {
    // 64-bit, so that the products below are too. A 1920 x 1080 frame at 4X is checked as 7680 x
    // 4320.
    const qint64 scale = outputScale(project);
    return CorvaneKit::outputSizeRefusal(project.width * scale, project.height * scale,
                                         project.output_filetype == OutputFileType::mov);
}

qint64 ProjectRunner::cacheFilesNeeded(const VProject& project) {
    // An extracted and a converted file per frame, and the audio, the timecode
    // list, the frame list and the output.
    return 2 * std::max<qint64>(0, project.total_frames) + 4;
}

qint64 ProjectRunner::cacheBytesNeeded(const VProject& project, qint64 blockSize) {
    const double pixels = static_cast<double>(std::max<qint64>(0, project.width)) * std::max<qint64>(0, project.height);
    const double outScale = outputScale(project);
    // Bytes per pixel of a frame file: PNG (ultra) about 0.6 of the raw RGB,
    // JPEG at the qualities offered about 0.15 (measured on video frames).
    const double perPixel = 3.0 * (isUltra(project) ? 0.6 : 0.15);
    const double frames = static_cast<double>(std::max<qint64>(0, project.total_frames));
    // Each file takes whole blocks of the disk: a million tiny frames take a
    // block each, whatever their own size.
    const double block = static_cast<double>(std::max<qint64>(1, blockSize));
    auto onDisk = [block](double bytes) { return std::max(1.0, std::ceil(bytes / block)) * block; };
    // For 1920 x 1080 as JPEG with 4096-byte blocks, the source takes 2073600 x 0.45 = 933120
    // bytes, rounded up to 228 blocks. At 2X the converted frame has four times the pixels and
    // takes 912 blocks. Together that is 4669440 bytes per frame.
    return static_cast<qint64>(frames * (onDisk(pixels * perPixel) + onDisk(pixels * outScale * outScale * perPixel)));
}

void ProjectRunner::warnIfCacheTooSmall() {
    struct statvfs fs {};
    // The check only warns, so a file system that can't be asked doesn't hold up the run.
    if (::statvfs(QFile::encodeName(cacheFolder_).constData(), &fs) != 0)
        return;
    // statvfs counts its blocks in units of f_frsize; f_bsize stands in where that is 0.
    const qint64 block = static_cast<qint64>(fs.f_frsize > 0 ? fs.f_frsize : fs.f_bsize);
    const qint64 needed = cacheBytesNeeded(project_, block);
    const qint64 available = static_cast<qint64>(fs.f_bavail) * block;
    const QLocale c = QLocale::c();
    auto warn = [this](const QString& text) {
        logman_->warn(text);
        if (host_)
            host_->showAlertAsync(text);
    };
    // The three values go in with one arg call, so a "%1" inside the folder's path isn't taken for
    // a placeholder.
    if (needed > 0 && available < needed)
        warn(tr_("textCacheFolderTooSmall")
                 .arg(c.formattedDataSize(available, 1, QLocale::DataSizeTraditionalFormat),
                      c.formattedDataSize(needed, 1, QLocale::DataSizeTraditionalFormat), cacheFolder_));
    // Every file takes an inode too; a file system without a fixed count reports none.
    const qint64 files = cacheFilesNeeded(project_);
    const auto freeFiles = static_cast<qint64>(fs.f_favail);
    if (fs.f_files > 0 && freeFiles < files)
        warn(tr_("textCacheFolderTooFewFiles").arg(c.toString(freeFiles), c.toString(files), cacheFolder_));
}

qint64 ProjectRunner::takeInventory() {
    // The list gets real_frames + 1 slots and is later indexed by frame number, so
    // project_.real_frames must be current before this is called.
    FrameInventory inv = files_.inventory(project_.real_frames);
    converted_ = std::move(inv.converted);
    convertedCount_ = inv.convertedCount;
    inventoryTaken_ = true;
    return inv.lostCount;
}

void ProjectRunner::ensureInventory() {
    if (!inventoryTaken_)
        takeInventory();
}

void ProjectRunner::resumeConversion() {
    // The progress is what the folder holds, not what an earlier run had
    // counted when it ended (a kill loses the last counts).
    const qint64 lost = takeInventory();
    const bool audioLost = project_.audio != 0 && !QFile::exists(files_.audioPath());
    const qint64 count = convertedCount_;
    // The counted files and the running state go into one write, so the progress shown starts from
    // what is really there.
    if (!writeProject([count](VProject& p) { p.finish_frames = count; }, ProjectState::running))
        return endRun(RunOutcome::abandoned);
    if (lost > 0 || audioLost) {
        // Removed between runs (by the user or a clean-up tool): extracted
        // again; the converted frames stay and are not converted again.
        logman_->warn(QStringLiteral("%1 source frame(s)%2 missing: extracting again")
                          .arg(lost)
                          .arg(audioLost ? QStringLiteral(" and the audio") : QString()));
        runExtraction(true);
        return;
    }
    startWorkerPass();
}

void ProjectRunner::runExtraction(bool keepConverted) {
    const QString path = ProjectFiles::localPath(project_.video_url);
    if (path.isEmpty())
        throw tessel::TextError(QStringLiteral("Error url"));
    if (!MSandbox::shared().startAccessing(QUrl::fromLocalFile(path)) || !QFileInfo(path).isFile())
        throw tessel::TextError(tr_("textCantAccessSelectedVideo") + QLatin1Char(' ') + path);
    // Leftovers of an earlier, interrupted extraction would be counted as frames.
    if (!keepConverted)
        files_.removeFrameFiles();
    // Held by both callbacks, so the runner outlives the extraction job.
    auto self = shared_from_this();
    CorvaneKit::extractFrame(
        mediaJobProject(project_), path, projectFolder_, logman_,
        [self](qint64 frame) { self->writeCounts([frame](VProject& p) { p.extract_frames = frame; }); },
        [self](const JobOutcome& out) {
            // An abandoned run also ends its job without success, so that case is told apart
            // before the error counts as a failure. A full disk gets a text with sizes in place of
            // the job's own error.
            if (!out.ok)
                return self->endRun(self->abandoned_ ? RunOutcome::abandoned : RunOutcome::failed,
                                    self->extractionDiskFull(out.log).value_or(out.error));
            self->updateCacheSize();
            if (out.frames == 0)
                return self->endRun(RunOutcome::failed, tr_("textVideoHasNoFrames"));
            if (!self->writeProject([&out](VProject& p) { p.real_frames = out.frames; }, ProjectState::running))
                return self->endRun(RunOutcome::abandoned);
            // writeProject changed the record but not project_. The inventory and the worker pass
            // both read project_.real_frames, so the order of these three calls matters.
            self->refreshSnapshot();
            self->takeInventory();
            self->startWorkerPass();
        });
}

void ProjectRunner::startWorkerPass() {
    logman_->info(QStringLiteral("ready to run project ") + project_.pid);
    const int n = static_cast<int>(AppSettings::runnerThreadCount());
    // The frame lanes have the cores: OpenCV's own threads would only compete.
    if (!savedCvThreads_)
        savedCvThreads_ = cv::getNumThreads();
    // This number belongs to the whole process. The former value is stored only if none is held
    // yet, so a second call can't store the 1 set here, and endRun gives it back.
    cv::setNumThreads(1);
    passLayout_ = planPass(project_, n, aiImageRescale_);
    // Rounded up: 10 frames in flight over 4 workers give (10 + 3) / 4 = 3 lanes each.
    lanesPerWorker_ = std::max(1, (passLayout_.framesInFlight + n - 1) / n);
    logman_->info(QStringLiteral("conversion layout: ") + layoutText(passLayout_));
    auto self = shared_from_this();
    // Set before the first worker starts, because the last one to leave is what triggers it.
    onWorkersDone_ = [self] {
        self->logman_->info(QStringLiteral("all thread run done"));
        self->cacheThreads_.clear();
        self->onConvThreadsDone();
    };
    for (int i = 1; i <= n; ++i) {
        logman_->info(QStringLiteral("<Thread-%1> start").arg(i));
        startConvThread(ConvMode::normal);
    }
}

// Works out the frame size the model will really be given and lets PassLayout::plan fit sessions
// and tiles into the memory budget. Without readable model data it falls back to one session and
// at least one frame in flight per worker.
PassLayout ProjectRunner::planPass(const VProject& project, int workers, double keptScale) {
    const int cores = std::max(1, QThread::idealThreadCount());
    PassLayout layout;
    layout.sessions = 1;
    layout.framesInFlight = std::max(cores, workers);
    const QString name = compiledModelName(project);
    const auto meta =
        name.isEmpty() ? std::nullopt : ModelMeta::read(AIKit::modelsFolderPath() + QLatin1Char('/') + name);
    if (!meta || !project.aiModel)
        return layout;  // the colorizer, or a model that fails to load on every frame anyway
    cv::Size input(static_cast<int>(project.width), static_cast<int>(project.height));
    const QString key = project.aiModel->modelKey;
    if (project.aiModel->processType == ModelProcessType::fixedSizeInOut) {
        // A fixed-size model is planned as a square with fixedWidth as its side.
        input = {static_cast<int>(project.aiModel->fixedWidth), static_cast<int>(project.aiModel->fixedWidth)};
    } else if (project.aiModel->processType == ModelProcessType::code) {
        // For the models run by their own code, the sketch or anime side goes first, then the
        // fixed shape in the model file, read as N, C, H, W, and last the project's frame size.
        const int side = isSketchModel(key) ? sketchSide(project) : isAnimeModel(key) ? animeSide(project) : 0;
        const auto& shape = meta->inputs.front().shape;
        if (side > 0)
            input = {side, side};
        else if (shape.size() == 4 && shape[2] > 0 && shape[3] > 0)
            input = {static_cast<int>(shape[3]), static_cast<int>(shape[2])};
    }
    // A project whose width or height is still 0 is planned as if its frames were 1920 x 1080.
    if (input.empty())
        input = {1920, 1080};
    return PassLayout::plan(*meta, input, cores, passMemoryBudget(), keptScale);
}

void ProjectRunner::startConvThread(ConvMode mode) {
    // Counted before the start, so a worker that leaves at once still finds itself in the count.
    ++activeWorkers_;
    auto worker = std::make_shared<FramesConvThread>(shared_from_this(), mode);
    cacheThreads_.push_back(worker);
    worker->start();
    logman_->debug(QStringLiteral("cache threads %1").arg(cacheThreads_.size()));
}

void ProjectRunner::workerLeft(FramesConvThread*) {
    auto self = shared_from_this();
    tessel::postTo(this, [self] {
        if (--self->activeWorkers_ == 0 && self->onWorkersDone_) {
            // Moved out before the call because the callback may set the next one: the end of the
            // conversion pass installs the callback of the scan pass, and clearing afterwards
            // would erase it. Letting go of it also drops the pointer to the runner it captured.
            auto done = std::move(self->onWorkersDone_);
            self->onWorkersDone_ = nullptr;
            done();
        }
    });
}

// Ends the run if anything has asked for it since the workers started, and tells the caller by
// true to go no further. The order counts: leaving a project also sets the interrupt, and an
// abandoned project must not be written as paused; a pending failure likewise goes before a pause.
bool ProjectRunner::endedBetweenPasses() {
    if (abandoned_) {
        endRun(RunOutcome::abandoned);
    } else if (pendingFailure_) {
        failRun(*pendingFailure_);
    } else if (runningState.load() == ProjectRunState::interrupt) {
        // If the project was taken over just before this write, the pause isn't stored and the run
        // counts as abandoned.
        endRun(writeProject({}, ProjectState::pause) ? RunOutcome::paused : RunOutcome::abandoned);
    } else {
        return false;
    }
    return true;
}

void ProjectRunner::onConvThreadsDone() {
    if (repeatedCount_ > 0)
        logman_->info(QStringLiteral("%1 of %2 frames repeat the frame before: converted once")
                          .arg(repeatedCount_)
                          .arg(project_.real_frames));
    if (endedBetweenPasses())
        return;
    logman_->info(QStringLiteral("Auto start validate thread"));
    auto self = shared_from_this();
    onWorkersDone_ = [self] {
        self->cacheThreads_.clear();
        self->onScanThreadDone();
    };
    // The scan keeps its own position and starts at frame 1, since gaps can lie anywhere in the
    // range.
    scanFrame_ = 1;
    scanTries_ = 0;
    // A single worker, unlike the conversion pass.
    startConvThread(ConvMode::scan);
}

void ProjectRunner::onScanThreadDone() {
    logman_->info(QStringLiteral("scan thread run done"));
    if (endedBetweenPasses())
        return;
    if (!MDBHelper::shared().database().thaw(project_)) {
        logman_->error(QStringLiteral("can't thaw project"));
        return endRun(RunOutcome::abandoned);
    }
    // Frames the validation pass could not convert either fail the project
    // instead of being combined into a short video.
    ensureInventory();
    // If frames 5 and 9 have no converted file, missing ends at 2 and first at 5. The increment is
    // reached only for a frame that is absent both from the list and from the disk.
    qint64 missing = 0, first = 0;
    for (qint64 n = 1; n <= project_.real_frames; ++n)
        if (!converted_[static_cast<size_t>(n)] && !QFile::exists(files_.convertedPath(n)) && ++missing == 1)
            first = n;
    if (missing > 0)
        return endRun(RunOutcome::failed, tr_("textFramesNotConverted").arg(missing).arg(first));
    if (!writeProject({}, ProjectState::framed))
        return endRun(RunOutcome::abandoned);
    runCombination();
}

void ProjectRunner::runCombination() {
    // Repeated here because run can come straight to the combination without a scan. With no
    // frames at all the loop finds nothing wrong, and the check below catches it.
    for (qint64 n = 1; n <= project_.real_frames; ++n)
        if (!QFile::exists(files_.convertedPath(n)))
            return failRun(tr_("textConvertedFrameMissing").arg(n));
    if (project_.real_frames <= 0)
        return failRun(tr_("textVideoHasNoFrames"));
    auto self = shared_from_this();
    CorvaneKit::combineFrame(
        mediaJobProject(project_), files_.extension(), projectFolder_, logman_, combineScale_,
        [self](qint64 frame) { self->writeCounts([frame](VProject& p) { p.combine_frames = frame; }); },
        [self](const JobOutcome& out) {
            if (!out.ok) {
                // The job also fails when the project was taken away; such a run ends quietly
                // instead of being marked as an error.
                if (self->abandoned_)
                    return self->endRun(RunOutcome::abandoned);
                return self->failRun(self->combinationDiskFull(out).value_or(out.error));
            }
            // Counting the output's frames reads the whole file: off the main thread.
            const QString output = out.outputPath;
            QThreadPool::globalInstance()->start([self, output] {
                const qint64 frames = CorvaneKit::countVideoFrames(output);
                tessel::postTo(self.get(), [self, output, frames] {
                    // The job's success alone isn't trusted: the output is accepted only if its
                    // counted frames equal the extracted ones. A negative count stands for a file
                    // that couldn't be read.
                    if (frames == self->project_.real_frames)
                        return self->finishCombination(output);
                    // A video that isn't the project's is no result to keep.
                    if (!QFile::remove(output))
                        self->logman_->error(QStringLiteral("can't remove the wrong output ") + output);
                    self->failRun(frames < 0
                                      ? tr_("textCombinedVideoUnreadable")
                                      : tr_("textCombinedFrameCountWrong").arg(frames).arg(self->project_.real_frames));
                });
            });
        });
}

std::optional<QString> ProjectRunner::combinationDiskFull(const JobOutcome& out) const {
    // The cause is recognised from the system's message texts in the job's log; without one of
    // them the caller keeps the job's own error.
    if (!out.log.contains(QLatin1String("No space left on device")) &&
        !out.log.contains(QLatin1String("Disk quota exceeded")))
        return std::nullopt;
    // How large the video would have been is not known: what is free after
    // the unfinished one was removed is.
    const qint64 available = std::max<qint64>(0, QStorageInfo(cacheFolder_).bytesAvailable());
    return tr_("textCacheDiskFullForOutput")
        .arg(QDir::toNativeSeparators(cacheFolder_), tessel::byteCountText(available));
}

void ProjectRunner::finishCombination(const QString& output) {
    if (!MDBHelper::shared().database().thaw(project_))
        return failRun(tr_("textCantThawProject"));
    // The verified output and the finish in one transaction: a kill at any
    // moment leaves either a run to resume or a finished project.
    const bool written = writeProject(
        [&output](VProject& p) {
            p.out_file = output;
            p.finish_frames = p.real_frames;
        },
        ProjectState::finish);
    if (!written)
        return endRun(RunOutcome::abandoned);
    // Tens of thousands of files: removed off the main thread; the run ends
    // (and the queue goes on) once they are gone.
    auto self = shared_from_this();
    // A copy, so the removal thread doesn't read the runner's members.
    const ProjectFiles files = files_;
    ProjectDBHelper::startFrameRemoval([self, files] {
        files.removeFrameFiles();
        const qint64 size = ProjectDBHelper::folderSize(files.folder());
        tessel::postTo(self.get(), [self, size] {
            // The size is written before endRun, because leaving the group may let others go on
            // while this run still writes.
            self->writeCounts([size](VProject& p) { p.cache_size = size; });
            self->endRun(RunOutcome::finished);
        });
    });
}

void ProjectRunner::updateCacheSize() {
    // Walks the whole folder, so it is done once after the extraction; onFrameFinished then adds
    // the size of each newly converted file.
    const qint64 size = ProjectDBHelper::folderSize(cacheFolder_ + QLatin1Char('/') + project_.pid);
    writeCounts([size](VProject& p) { p.cache_size = size; });
}

// For failures that should also show in runningState; endRun alone leaves that state as it was.
void ProjectRunner::failRun(const QString& error) {
    lastError_ = error;
    runningState = ProjectRunState::error;
    endRun(RunOutcome::failed, error);
}

void ProjectRunner::endRun(RunOutcome outcome, const QString& error) {
    // The first outcome stands. Several paths can arrive here for one run, and a second leave
    // would release the group on behalf of another run.
    if (outcome_ != RunOutcome::running)
        return;
    outcome_ = outcome;
    {
        std::lock_guard lock(heldModelMutex_);
        heldModel_.reset();
    }
    if (savedCvThreads_)
        cv::setNumThreads(*savedCvThreads_);  // the process's own count again
    if (!error.isEmpty())
        lastError_ = error;
    // Last, because it can wake a thread waiting for the group; by then the outcome, the error
    // text and the thread count are settled.
    globalRunnerGroup_->leave();
}

void ProjectRunner::holdModel(std::shared_ptr<OnnxModel> model) {
    // An empty pointer is ignored rather than dropping the model already held.
    if (!model)
        return;
    std::lock_guard lock(heldModelMutex_);
    heldModel_ = std::move(model);
}

std::optional<VTask> ProjectRunner::nextTask(bool scan) {
    std::optional<VTask> job;
    // Blocks the worker until the main thread has picked a frame, which makes the captured
    // reference to the local job valid. Picking in one thread also keeps two workers from getting
    // the same frame.
    tessel::runOnMainAndWait([this, scan, &job] { job = scan ? getScanTask() : getNextTask(); });
    return job;
}

void ProjectRunner::frameFinished(const VTask& task) {
    auto self = shared_from_this();
    // The task is captured by value, as the caller's may be gone when the posted call runs.
    tessel::postTo(this, [self, task] {
        self->onFrameFinished(task);
        self->logman_->trace(QStringLiteral("Frame finish task count = %1").arg(self->tasks_.size()));
    });
}

void ProjectRunner::frameRepeats(const VTask& task) {
    auto self = shared_from_this();
    tessel::postTo(this, [self, task] { self->onFrameRepeats(task); });
}

void ProjectRunner::frameFailed(const VTask& task, const QString& reason, qint64 diskFullBytes) {
    auto self = shared_from_this();
    tessel::postTo(this, [self, task, reason, diskFullBytes] { self->onFrameFailed(task, reason, diskFullBytes); });
}

void ProjectRunner::workerFailed(const QString& reason) {
    auto self = shared_from_this();
    tessel::postTo(this, [self, reason] { self->stopWorkersWith(reason); });
}

void ProjectRunner::stopWorkersWith(const QString& reason) {
    // Several workers can report the same trouble; the first reason is kept and later ones are
    // dropped.
    if (pendingFailure_ || outcome_ != RunOutcome::running)
        return;
    logman_->error(QStringLiteral("the run stops: ") + reason);
    pendingFailure_ = reason;
    // The workers stop before their next frame; the run fails once they have left.
    ProjectRunState normal = ProjectRunState::normal;
    // Replaces only the normal state, so an interrupt requested in the meantime isn't overwritten.
    runningState.compare_exchange_strong(normal, ProjectRunState::error);
    cancelPasses();
}

QString ProjectRunner::diskFullText(qint64 neededBytes) const {
    // Qt gives -1 for a volume it can't query, which the maximum turns into 0.
    const qint64 available = std::max<qint64>(0, QStorageInfo(cacheFolder_).bytesAvailable());
    return tr_("textCacheDiskFull")
        .arg(QDir::toNativeSeparators(cacheFolder_), tessel::byteCountText(neededBytes),
             tessel::byteCountText(available));
}

std::optional<QString> ProjectRunner::extractionDiskFull(const QString& jobLog) const {
    if (!jobLog.contains(QLatin1String("No space left on device")))
        return std::nullopt;
    // The frames written so far tell the size of the rest, and of the
    // converted frames at the model's scale.
    const qint64 written = std::max<qint64>(1, files_.countSourceFrames());
    const qint64 perFrame = ProjectDBHelper::folderSize(projectFolder_) / written;
    // At least one more than the frames written, so the remainder below can't come out as zero or
    // negative even if the stored total was too low.
    const qint64 total = std::max(project_.total_frames, written + 1);
    double scale = aiImageRescale_;
    if (const QString name = compiledModelName(project_); !name.isEmpty())
        if (const auto meta = ModelMeta::read(AIKit::modelsFolderPath() + QLatin1Char('/') + name))
            scale *= std::max(1.0, meta->scale);
    // If 100 of 1000 frames take 50 MB, a frame is 0.5 MB and the other 900 need 450 MB. At scale
    // 2 the converted frames need 1000 x 0.5 x 4 = 2000 MB, so the text speaks of 2450 MB.
    const auto converted = static_cast<qint64>(static_cast<double>(total * perFrame) * scale * scale);
    return diskFullText((total - written) * perFrame + converted);
}

void ProjectRunner::onFrameFailed(const VTask& task, const QString& reason, qint64 diskFullBytes) {
    ++failures_;
    logman_->debug(QStringLiteral("frame[%1] failed: %2").arg(task.frame).arg(reason));
    // A full disk fails every later frame too.
    if (diskFullBytes > 0)
        return stopWorkersWith(
            diskFullText(std::max<qint64>(1, project_.real_frames - convertedCount_) * diskFullBytes));
    // The first reason is the yardstick. Once another one turns up, sameFailure_ stays false and
    // the early stop below no longer applies.
    if (failures_ == 1)
        firstFailure_ = reason;
    else if (reason != firstFailure_)
        sameFailure_ = false;
    // The first frames all failing alike (a model that can't be loaded): so would the rest.
    const qint64 enough = std::min<qint64>(failFastFrames, std::max<qint64>(1, project_.real_frames));
    // One success is enough to rule this out. A project with fewer frames than failFastFrames
    // stops once as many failures as it has frames were counted.
    if (successes_ == 0 && sameFailure_ && failures_ >= enough)
        stopWorkersWith(firstFailure_);
}

std::optional<VTask> ProjectRunner::getScanTask() {
    ensureInventory();
    // One walk over the frames for the whole pass; an unconverted frame is
    // handed out again until it is converted or its tries are used up.
    while (scanFrame_ <= project_.real_frames) {
        const qint64 m = scanFrame_;
        // A reference into the list, so setting it below records the frame as converted.
        auto& done = converted_[static_cast<size_t>(m)];
        // A converted file can exist without having been counted, for instance when its report
        // could not be stored.
        if (!done && QFile::exists(files_.convertedPath(m))) {
            done = 1;
            ++convertedCount_;
        }
        const QString source = files_.framePath(m);
        // The walk moves on when the frame is converted, its tries are used up or its source is
        // missing; only the last case is logged. The tries start again at 0 for the next frame.
        if (done || scanTries_ >= scanAttemptsPerFrame || !QFile::exists(source)) {
            if (!done && scanTries_ < scanAttemptsPerFrame)
                logman_->error(QStringLiteral("frame ") + QUrl::fromLocalFile(source).toString() +
                               QStringLiteral(" not exist"));
            ++scanFrame_;
            scanTries_ = 0;
            continue;
        }
        // Counted when handed out, not when it fails, so a frame whose failure is never reported
        // can't keep the scan going forever.
        ++scanTries_;
        return VTask{m, QUrl::fromLocalFile(source)};
    }
    return std::nullopt;
}

std::optional<VTask> ProjectRunner::getNextTask() {
    ensureInventory();
    // Frames converted in an earlier run are stepped over, which is how a resumed project avoids
    // doing them twice.
    while (nextFrame_ <= project_.real_frames && converted_[static_cast<size_t>(nextFrame_)])
        ++nextFrame_;
    if (nextFrame_ > project_.real_frames) {
        logman_->debug(QStringLiteral("nextframe > totalFrames return nil task"));
        return std::nullopt;
    }
    const qint64 n = nextFrame_++;
    const QString source = files_.framePath(n);
    const QUrl url = QUrl::fromLocalFile(source);
    if (!QFile::exists(source)) {
        logman_->error(QStringLiteral("frame ") + url.toString() + QStringLiteral(" not exist"));
        return std::nullopt;
    }
    logman_->trace(QStringLiteral("get nextframe %1").arg(n));
    // Stays in the list until the frame is finished.
    tasks_.push_back(VTask{n, url});
    return tasks_.back();
}

void ProjectRunner::onFrameFinished(const VTask& task) {
    const double t = now();
    // The time since the previous finish, not the time this frame took. With finishes 10 and 12
    // seconds after the start, the deltas are 10 and 2, so frames worked on side by side add up to
    // elapsed time.
    const double delta = t - contextStartTime_ - contextUsedTime_;
    contextUsedTime_ = t - contextStartTime_;
    logman_->debug(QStringLiteral("remove frame[%1]").arg(task.frame));
    std::erase_if(tasks_, [&task](const VTask& j) { return j.frame == task.frame; });
    auto live = MDBHelper::shared().database().thaw(project_);
    if (!live) {
        logman_->error(QStringLiteral("can't thaw project"));
        return;
    }
    ensureInventory();
    ++successes_;
    // A count of converted files: a frame converted again is not counted twice.
    qint64 size = 0;
    if (task.frame >= 1 && task.frame <= project_.real_frames && !converted_[static_cast<size_t>(task.frame)]) {
        converted_[static_cast<size_t>(task.frame)] = 1;
        ++convertedCount_;
        size = QFileInfo(files_.convertedPath(task.frame)).size();
    }
    const double used = delta + live->used_time;
    const qint64 n = convertedCount_;
    // With 100 seconds used and 50 of 200 frames converted, the average is 2 seconds and the
    // estimate 150 x 2 = 300 seconds, shown as "5m".
    const double avg = used / static_cast<double>(std::max<qint64>(1, n));
    const double estimate = avg * static_cast<double>(std::max<qint64>(0, live->real_frames - n));
    const bool written = writeProject([&](VProject& p) {
        p.estimate_time = durationText(estimate);
        p.avg_conv_time = avg;
        p.used_time = used;
        p.finish_frames = n;
        // size is 0 for a frame already counted, so replacing its file doesn't add to the total
        // again.
        p.cache_size += size;
    });
    if (!written)
        return;
    if (auto updated = MDBHelper::shared().database().thaw(project_); updated && host_)
        host_->setCurrentProjectCompletePercent(updated->progressText(1));
    logman_->debug(QStringLiteral("project finish frames[%1] set to %2").arg(task.frame).arg(n));
    if (const auto waiting = repeatsWaiting_.find(task.frame); waiting != repeatsWaiting_.end()) {
        // Copied before the erase, which would invalidate a reference. The call below ends in
        // onFrameFinished again, so a chain of repeats resolves itself: when 5 is done, 6 follows,
        // then 7.
        const VTask next = waiting->second;
        repeatsWaiting_.erase(waiting);
        takePreviousResult(next);
    }
}

// Gives a frame that equals its predecessor the predecessor's converted file. If that file isn't
// there yet, the task waits under the predecessor's number: frame 6 is stored under 5, and
// onFrameFinished for 5 picks it up.
void ProjectRunner::onFrameRepeats(const VTask& task) {
    ensureInventory();
    const qint64 before = task.frame - 1;
    if (before < 1 || task.frame > project_.real_frames)
        return;
    if (converted_[static_cast<size_t>(before)] || QFile::exists(files_.convertedPath(before)))
        return takePreviousResult(task);
    // The frame before is still in a lane (or failed: the validation pass then
    // hands out both again, in order).
    repeatsWaiting_[before] = task;
}

void ProjectRunner::takePreviousResult(const VTask& task) {
    if (!files_.shareConverted(task.frame - 1, task.frame)) {
        // Left unconverted: the validation pass converts it.
        logman_->error(QStringLiteral("frame[%1] repeats the one before, whose converted file could not be shared")
                           .arg(task.frame));
        std::erase_if(tasks_, [&task](const VTask& j) { return j.frame == task.frame; });
        return;
    }
    // Counted before onFrameFinished marks the frame as converted; afterwards this test would
    // always be false.
    if (!converted_[static_cast<size_t>(task.frame)])
        ++repeatedCount_;
    onFrameFinished(task);
}

}  // namespace corvane
