/*
 * Cut points are the primary data here, and the chunks are derived from them. An edit that adds,
 * moves or removes points has updateChunks sort them, close the list with lastPoint_, rebuild
 * chunks_ and write chunks.txt, and has saveCutPointsHistory store copies for undo. Undo and redo
 * pass through the same rebuild but take no snapshot. The media's end is kept apart in lastPoint_,
 * so it is in the chunk file but not in the history. While chunkFileRead_ is false nothing is
 * written; restoreChunkFile lifts that once it takes over the saved points.
 */
#include "quickcut/QuickCutViewModel.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QTimer>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "TesselKit/foundation/FileURL.h"
#include "TesselKit/foundation/PrivateFolder.h"
#include "TesselKit/services/MacOSKit.h"
#include "TesselKit/ui/HUDManager.h"
#include "texts/AppText.h"
#include "time/TimeHelper.h"
#include "player/MPlayerViewModel.h"
#include "store/AppSettings.h"
#include "store/LogMan.h"

namespace corvane {

namespace {

// True only when the value really changed, so a setter built on it emits once per change and a
// view that writes back the value it was just given starts no signal loop.
template <typename T>
bool assign(T& field, const T& value) {
    if (field == value)
        return false;
    field = value;
    return true;
}

// The shortest text that reads back to the same double, with a fraction for
// whole numbers (5.0, 12.5, 9999999999.0).
QString secondText(double v) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    QString text = QString::fromLatin1(buf, int(r.ptr - buf));
    if (!text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    return text;
}

// QSaveFile writes to a temporary file and renames it over the target in commit, so a reader finds
// either the old text or the new one. commit also fails when the write before it failed, which is
// why the result of write is not looked at.
bool writeAtomically(const QString& path, const QString& text) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(text.toUtf8());
    return file.commit();
}

}  // namespace

QuickCutViewModel::QuickCutViewModel()
    : hud_(new tessel::HUDManager(this)), isShowManual_(AppSettings::quickcutWelcomePage().get()) {
    // Both owners start as null, and deleting null does nothing, so the same call creates them
    // here and replaces them later.
    renewOwner(openingJobs_);
    renewOwner(actionJobs_);
    // The first snapshot, with no points, moves cutPointsIdx_ from -1 to 0. It is the floor undo
    // stops at.
    saveCutPointsHistory();
}

QuickCutViewModel::~QuickCutViewModel() {
    // Before any field goes: the jobs end here and call nothing back.
    delete openingJobs_;
    delete actionJobs_;
    LogMan::shared().info(QStringLiteral("🎉QuickCutVM released"));
}

// Takes the pointer by reference, since the field itself must change: the old owner dies with its
// child objects, and the field then holds a fresh one. A copy of the old pointer kept elsewhere
// dangles after this.
QObject* QuickCutViewModel::renewOwner(QObject*& owner) {
    delete owner;
    owner = new QObject(this);
    return owner;
}

// --- fields ---------------------------------------------------------------

void QuickCutViewModel::setMediaURL(const std::optional<QUrl>& url) {
    if (assign(mediaURL_, url))
        emit mediaURLChanged();
}
void QuickCutViewModel::setWavState(CutMediaWavState s) {
    if (assign(wavState_, s))
        emit wavStateChanged();
}
void QuickCutViewModel::setWaveformState(WaveformState s) {
    if (assign(waveformState_, s))
        emit waveformStateChanged();
}
void QuickCutViewModel::setWaveformNoAudioChannel(bool on) {
    if (assign(waveformNoAudioChannel_, on))
        emit waveformNoAudioChannelChanged();
}
void QuickCutViewModel::setWaveformZoomLevel(double level) {
    if (assign(waveformZoomLevel_, level))
        emit waveformZoomLevelChanged();
}
void QuickCutViewModel::setIsFoldProbeInfo(bool on) {
    if (assign(isFoldProbeInfo_, on))
        emit isFoldProbeInfoChanged();
}
void QuickCutViewModel::setWavExtractPercent(double fraction) {
    if (assign(wavExtractPercent_, fraction))
        emit wavExtractPercentChanged();
}
void QuickCutViewModel::setIsShowManual(bool on) {
    if (assign(isShowManual_, on))
        emit isShowManualChanged();
}
void QuickCutViewModel::setIsShowPopKBHelp(bool on) {
    if (assign(isShowPopKBHelp_, on))
        emit isShowPopKBHelpChanged();
}
void QuickCutViewModel::setIsTextFieldFocused(bool on) {
    if (assign(isTextFieldFocused_, on))
        emit isTextFieldFocusedChanged();
}
void QuickCutViewModel::setShowToast(bool on) {
    if (assign(showToast_, on))
        emit showToastChanged();
}
// Emits without comparing, unlike the setters above. It neither rebuilds the chunks nor takes a
// snapshot, so callers follow it with updateChunks.
void QuickCutViewModel::setCutPoints(const QCCutPoints& points) {
    cutPoints_ = points;
    emit cutPointsChanged();
}
void QuickCutViewModel::setActionStateDescCurrentPercent(const QString& text) {
    if (assign(actionStateDescCurrentPercent_, text))
        emit actionStateDescCurrentPercentChanged();
}

// The three fields share one signal, sent after the last is set, so an observer never sees a new
// state beside an old description.
void QuickCutViewModel::setAction(std::optional<CurrentQCAction> type, ActionState state, const QString& desc) {
    actionType_ = type;
    actionState_ = state;
    actionStateDesc_ = desc;
    emit actionChanged();
}

void QuickCutViewModel::setActionStateDesc(const QString& desc) {
    actionStateDesc_ = desc;
    emit actionChanged();
}

// A null view model drops the control too. The edits then read the current second as 0, and
// canSeek is false.
void QuickCutViewModel::setPlayerViewModel(MPlayerViewModel* viewModel) {
    playerViewModel_ = viewModel;
    player_ = viewModel ? std::make_unique<MPlayerControl>(viewModel) : nullptr;
}

void QuickCutViewModel::setPlayerControl(std::unique_ptr<QCPlayerControl> control) { player_ = std::move(control); }

QString QuickCutViewModel::folderName(const QUrl& media) {
    const QFileInfo info(media.toLocalFile());
    // The size is part of the identity, so a file replaced by one of another size gets new folders
    // and does not pick up the old cuts. For "/a/clip.mp4" of 1000 bytes the hashed text is that
    // path, a newline and 1000, and the name is "clip-" plus eight hex digits. A missing file
    // counts as size 0.
    const QByteArray identity =
        QDir::cleanPath(info.absoluteFilePath()).toUtf8() + '\n' + QByteArray::number(info.exists() ? info.size() : 0);
    const QString key =
        QString::fromLatin1(QCryptographicHash::hash(identity, QCryptographicHash::Md5).toHex().left(8));
    return info.completeBaseName() + QLatin1Char('-') + key;
}

namespace {

// Folder names follow from the media's path and size, so in a cache folder
// others can write to, a folder or link of theirs may wait under one: only a
// folder of this user's own, closed to others, is used (as for project folders).
std::optional<QString> madeFolder(const QString& folder, bool tellWhenRefused) {
    // Asked before ensure, which may create the folder, because the answer picks the alert's text.
    // The link test is needed as well: exists follows links and is false for one whose target is
    // gone.
    const bool existed = QFileInfo::exists(folder) || QFileInfo(folder).isSymLink();
    if (const QString why = tessel::PrivateFolder::ensure(folder); !why.isEmpty()) {
        LogMan::shared().error(QStringLiteral("quick-cut folder refused: ") + why);
        if (tellWhenRefused)
            tessel::MacOSKit::showAlert(
                QString(),
                existed ? AppText::get(QStringLiteral("textProjectFolderNotOwn")).arg(folder)
                        : AppText::get(QStringLiteral("textCantCreateProjectCacheFolder")) + QLatin1Char(' ') + folder);
        return std::nullopt;
    }
    return QDir::cleanPath(folder);
}

}  // namespace

std::optional<QString> QuickCutViewModel::quickCutFolder(const QUrl& media, bool tellWhenRefused) {
    const QString cache = AppSettings::cacheFolderPath();
    if (cache.isEmpty() || !media.isLocalFile())
        return std::nullopt;
    return madeFolder(QDir(cache).filePath(folderName(media)), tellWhenRefused);
}

std::optional<QString> QuickCutViewModel::workFolder(const QUrl& media, bool tellWhenRefused) {
    const QString cache = AppSettings::cacheFolderPath();
    if (cache.isEmpty() || !media.isLocalFile())
        return std::nullopt;
    // The parent is checked on its own first: a link in place of ".quickcut" would lead every
    // working folder elsewhere, however sound the inner one looks.
    if (!madeFolder(QDir(cache).filePath(QStringLiteral(".quickcut")), tellWhenRefused))
        return std::nullopt;
    return madeFolder(QDir(cache).filePath(QStringLiteral(".quickcut/") + folderName(media)), tellWhenRefused);
}

// --- cut editing ------------------------------------------------------------

void QuickCutViewModel::updateChunks(bool save) {
    // Without a duration or any point there are no chunks at all, not even one for the whole
    // media. With points but no duration, the points stay and wait for a later call.
    if (mediaDuration_ <= 0 || cutPoints_.isEmpty()) {
        if (mediaDuration_ <= 0)
            LogMan::shared().error(QStringLiteral("Media duration is wrong"));
        if (!chunks_.isEmpty()) {
            chunks_.clear();
            emit chunksChanged();
        }
        // Written all the same: otherwise cleared points come back at the next opening.
        if (save && mediaDuration_ > 0)
            saveChunkFile();
        return;
    }
    // A moved point (a dragged flag, the M key) can pass its neighbours.
    std::stable_sort(cutPoints_.begin(), cutPoints_.end(),
                     [](const QCCutPointPtr& a, const QCCutPointPtr& b) { return a->cutOnSecond < b->cutOnSecond; });
    emit cutPointsChanged();
    // Works on a copy, so that lastPoint_ closes the final chunk without ever entering cutPoints_,
    // where removal, undo and the chunk file would treat it as an ordinary point.
    QCCutPoints points = cutPoints_;
    points.append(lastPoint_);
    QCChunks fresh = buildChunks(points);
    // A chunk whose end point and bounds stay is the same chunk: its views stay too.
    QHash<QString, QCChunkPtr> old;
    for (const QCChunkPtr& c : chunks_)
        old.insert(c->endCutPoint->uuid, c);
    bool same = fresh.size() == chunks_.size();
    for (qsizetype i = 0; i < fresh.size(); ++i) {
        const QCChunkPtr kept = old.value(fresh[i]->endCutPoint->uuid);
        // The same end point object is required, not just the same uuid. Undo puts copies in place
        // of the points, and a chunk kept on the old object would set its selection on a point no
        // longer in cutPoints_.
        if (kept && kept->endCutPoint == fresh[i]->endCutPoint && kept->t0 == fresh[i]->t0 &&
            kept->t1 == fresh[i]->t1 && kept->idx == fresh[i]->idx && kept->isProcess() == fresh[i]->isProcess()) {
            // These two are left out of the comparison, so the kept chunk takes the fresh values
            // before it replaces the new one.
            kept->percent = fresh[i]->percent;
            kept->setPositionPercent(fresh[i]->positionPercent());
            fresh[i] = kept;
        }
        // Compares pointers, after kept chunks have been put back. When the sizes differ, same is
        // already false and chunks_[i] is not read, so a longer fresh list can't run past its end.
        same = same && fresh[i] == chunks_[i];
    }
    if (!same) {
        chunks_ = fresh;
        emit chunksChanged();
    }
    // Saved even when no chunk changed.
    if (save)
        saveChunkFile();
}

void QuickCutViewModel::saveChunkFile() {
    // Until the saved points are read, a save would replace them with the few cuts made while the
    // media was opening.
    if (!mediaURL_ || !chunkFileRead_)
        return;
    const auto folder = workFolder(*mediaURL_);
    if (!folder)
        return;
    writeAtomically(QDir(*folder).filePath(QStringLiteral("chunks.txt")), chunkFileText());
}

// Items are joined by "&", each a second and a flag for the chunk to its left, with the media's
// end last. Points at 5 (process) and 12.5 (ignore) and an end at 20 (process) give
// "5.0=1&12.5=0&20.0=1".
QString QuickCutViewModel::chunkFileText() const {
    QStringList items;
    auto item = [](const QCCutPoint& p) {
        return secondText(p.cutOnSecond) +
               (p.leftChunkType == QCChunkType::process ? QStringLiteral("=1") : QStringLiteral("=0"));
    };
    for (const QCCutPointPtr& p : cutPoints_)
        items << item(*p);
    items << item(*lastPoint_);
    return items.join(QLatin1Char('&'));
}

std::optional<QString> QuickCutViewModel::readChunkFile() const {
    if (!mediaURL_)
        return std::nullopt;
    const auto folder = workFolder(*mediaURL_);
    if (!folder)
        return std::nullopt;
    const QString path = QDir(*folder).filePath(QStringLiteral("chunks.txt"));
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    return tessel::textContents(path);
}

QCCutPoints QuickCutViewModel::parseChunkFile(const QString& text) {
    // Anchored, so the whole flag must be digits with an optional sign. toLongLong alone would
    // also accept spaces around them.
    static const QRegularExpression integer(QRegularExpression::anchoredPattern(QStringLiteral("[+-]?[0-9]+")));
    QCCutPoints points;
    for (const QString& part : text.split(QLatin1Char('&'))) {
        const QStringList pieces = part.split(QLatin1Char('='));
        if (pieces.size() != 2)
            continue;
        bool ok = false;
        const bool process = integer.match(pieces[1]).hasMatch() && pieces[1].toLongLong(&ok) == 1 && ok;
        const auto second = TimeHelper::parseDouble(pieces[0]);
        // A hand-edited file may hold nan, inf or negative times: they can't be cut.
        if (!second || !std::isfinite(*second) || *second < 0)
            continue;
        points.append(std::make_shared<QCCutPoint>(*second, process ? QCChunkType::process : QCChunkType::ignore));
    }
    return points;
}

void QuickCutViewModel::restoreChunkFile() {
    // Set before anything else, as the saves below, direct or through updateChunks, do nothing
    // while it is false.
    chunkFileRead_ = true;
    const auto text = readChunkFile();
    QCCutPoints points = text ? parseChunkFile(*text) : QCCutPoints();
    // The last item is the media's end, so a single item holds no cut. That is what a file written
    // after clearing the points looks like.
    if (points.size() < 2) {
        // Nothing saved to bring back: cuts made while the media opened stay,
        // and are saved now (their own saves were held back until this read).
        if (!cutPoints_.isEmpty())
            saveChunkFile();
        return;
    }
    // Taken off before the rest becomes cutPoints_, which must not hold the end.
    lastPoint_ = points.takeLast();
    // A file saved before the duration was known still ends at the media's end.
    if (mediaDuration_ > 0 && lastPoint_->cutOnSecond > mediaDuration_)
        lastPoint_->cutOnSecond = mediaDuration_;
    emit lastPointChanged();
    setCutPoints(points);
    updateChunks();
    // Makes the restored points a snapshot, so undoing the next edit returns to them.
    saveCutPointsHistory();
}

void QuickCutViewModel::cutAtCurrentSecond() {
    const double t = player_ ? player_->currentSecond() : 0;
    LogMan::shared().info(QStringLiteral("Cut current second ") + QString::number(t, 'g', 17));
    addCutPoint(t);
}

bool QuickCutViewModel::addCutPoint(double second) {
    // Within a millisecond is the same place: the chunk between would be empty.
    const auto taken = [second](double t) { return std::abs(t - second) < 0.001; };
    if (!std::isfinite(second) || second < 0 || taken(lastPoint_->cutOnSecond) ||
        std::any_of(cutPoints_.cbegin(), cutPoints_.cend(),
                    [&](const QCCutPointPtr& p) { return taken(p->cutOnSecond); })) {
        LogMan::shared().info(QStringLiteral("A cut point stands at ") + QString::number(second, 'f', 3) +
                              QStringLiteral(" already"));
        return false;
    }
    cutPoints_.append(std::make_shared<QCCutPoint>(second));
    // Sorted before the signal, so observers get the points in time order. updateChunks needs no
    // particular order from its callers.
    std::stable_sort(cutPoints_.begin(), cutPoints_.end(),
                     [](const QCCutPointPtr& a, const QCCutPointPtr& b) { return a->cutOnSecond < b->cutOnSecond; });
    emit cutPointsChanged();
    updateChunks();
    saveCutPointsHistory();
    return true;
}

void QuickCutViewModel::moveChunkEndToCurrentTime(const QCChunkPtr& chunk) {
    // The player's time is read when the timer fires, not at the call. Having this as context
    // drops the step if the model goes first, and the captured pointer keeps the chunk alive if a
    // rebuild replaces it meanwhile.
    QTimer::singleShot(100, this, [this, chunk] {
        chunk->endCutPoint->cutOnSecond = player_ ? player_->currentSecond() : 0;
        emit chunk->endCutPoint->changed();
        // Taken before updateChunks sorts, so the snapshot may be out of order if the point passed
        // a neighbour. Undo and redo sort it again when they rebuild.
        saveCutPointsHistory();
        updateChunks();
    });
}

// Leaves at most one chunk selected: the others are cleared and the given one flips, so a second
// call on it selects nothing. The flag sits on the end cut point, which is how removal and moving
// find the selected point.
void QuickCutViewModel::toggleChunkSelection(int index) {
    if (index < 0 || index >= chunks_.size())
        return;
    const QCChunkPtr chunk = chunks_[index];
    for (const QCChunkPtr& other : chunks_) {
        if (other->uuid == chunk->uuid)
            continue;
        other->endCutPoint->isSelected = false;
        emit other->changed();
    }
    chunk->endCutPoint->isSelected = !chunk->endCutPoint->isSelected;
    emit chunk->endCutPoint->changed();
    emit chunk->changed();
    // Only selecting seeks, and it goes to the chunk's end, the point that can then be moved or
    // removed. canSeek also covers a missing player.
    if (chunk->endCutPoint->isSelected && canSeek())
        player_->seekAbsolute(chunk->t1);
    QTimer::singleShot(100, this, [this] { toggleScrollCurrentMark(); });
}

void QuickCutViewModel::saveCutPointsHistory() {
    const QCCutPoints snapshot = copyCutPoints(cutPoints_);
    // A new edit after undo ends the redo branch: with five snapshots and the index at 2, those at
    // 3 and 4 go and the new one lands at 3. Afterwards the index is at the last snapshot again.
    while (cutPointsIdx_ < cutPointsHistory_.size() - 1)
        cutPointsHistory_.removeLast();
    cutPointsHistory_.append(snapshot);
    cutPointsIdx_ += 1;
}

QCCutPoints QuickCutViewModel::copyCutPoints(const QCCutPoints& points) {
    QCCutPoints copies;
    copies.reserve(points.size());
    for (const QCCutPointPtr& p : points)
        copies.append(QCCutPoint::copy(*p));
    return copies;
}

// Undo and redo restore copies: later in-place edits must not rewrite the history.
void QuickCutViewModel::undoCutPoints() {
    // Index 0 is the oldest state. With snapshots of no points, one and two, and the index at 2,
    // undo restores the one point at index 1, and redo can return to index 2.
    if (cutPointsIdx_ < 1)
        return;
    cutPointsIdx_ -= 1;
    setCutPoints(copyCutPoints(cutPointsHistory_[cutPointsIdx_]));
    // Also writes the chunk file, so an undone edit stays undone at the next opening. A snapshot
    // here would cut off the states redo needs.
    updateChunks();
}

void QuickCutViewModel::redoCutPoints() {
    if (cutPointsIdx_ >= cutPointsHistory_.size() - 1)
        return;
    cutPointsIdx_ += 1;
    setCutPoints(copyCutPoints(cutPointsHistory_[cutPointsIdx_]));
    updateChunks();
}

void QuickCutViewModel::removeSelectedCutPoints() {
    QSet<QString> selected;
    for (const QCCutPointPtr& p : cutPoints_)
        if (p->isSelected)
            selected.insert(p->uuid);
    if (selected.isEmpty()) {
        // The media's end can be selected through the last chunk but is not in cutPoints_, so the
        // user is told why nothing was removed.
        if (lastPoint_->isSelected)
            tessel::MacOSKit::showAlert(QString(), AppText::textLastCutPointIsAnVirtualPoin());
        return;
    }
    cutPoints_.removeIf([&](const QCCutPointPtr& p) { return selected.contains(p->uuid); });
    emit cutPointsChanged();
    updateChunks();
    saveCutPointsHistory();
}

void QuickCutViewModel::clearCutPoints() {
    setCutPoints({});
    updateChunks();
    // The snapshot of no points lets undo bring the cleared ones back.
    saveCutPointsHistory();
}

void QuickCutViewModel::moveSelectedCutPointToCurrentTime() {
    for (const QCCutPointPtr& p : cutPoints_) {
        if (!p->isSelected)
            continue;
        p->cutOnSecond = player_ ? player_->currentSecond() : 0;
        emit p->changed();
        saveCutPointsHistory();
        updateChunks();
        // Must leave the loop here: updateChunks has just sorted the list being walked, so p may
        // now refer to another point.
        return;
    }
}

// Searches the chunks, not the points: a selected point counts only while a chunk ends at it. Null
// when none does.
QCChunkPtr QuickCutViewModel::selectedChunk() const {
    for (const QCChunkPtr& c : chunks_)
        if (c->endCutPoint->isSelected)
            return c;
    return nullptr;
}

// Changes the type in place, with no rebuild and no snapshot, so it is not an undo step of its
// own.
void QuickCutViewModel::setChunkProcess(const QCChunkPtr& chunk, bool on) {
    chunk->setIsProcess(on);
    saveChunkFile();
}

void QuickCutViewModel::toggleSelectedChunkProcess() {
    if (const QCChunkPtr c = selectedChunk())
        c->setIsProcess(!c->isProcess());
    saveChunkFile();
}

bool QuickCutViewModel::deselectChunk() {
    const QCChunkPtr c = selectedChunk();
    if (!c)
        return false;
    c->endCutPoint->isSelected = false;
    // The point and the chunk are separate objects with their own signals, so both are told.
    emit c->endCutPoint->changed();
    emit c->changed();
    return true;
}

}  // namespace corvane
