// Opening a media file: reset, player, probe, waveform audio, saved cut points.
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QTimer>

#include "TesselKit/foundation/SecurityScopedURL.h"
#include "TesselKit/services/MacOSKit.h"
#include "app/MTrack.h"
#include "app/MWinKit.h"
#include "quickcut/MediaKit.h"
#include "quickcut/QuickCutViewModel.h"
#include "store/AppSettings.h"
#include "store/LogMan.h"
#include "store/LastFolder.h"
#include "store/StoreTexts.h"
#include "texts/AppText.h"

namespace corvane {

namespace {

// Starts in the last used folder and remembers a new one only when something was picked, so
// cancelling changes nothing.
QList<QUrl> runOpenPanel() {
    const QString filter = QuickCutViewModel::openPanelFilter();
    const QList<QUrl> urls =
        QFileDialog::getOpenFileUrls(nullptr, QString(), QUrl::fromLocalFile(LastFolder::start()), filter);
    if (!urls.isEmpty())
        LastFolder::remember(urls.first().toLocalFile());
    return urls;
}

// Rethrows to get at the message. The pointer must not be null, so it is called only after an
// error was found.
QString errorText(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

}  // namespace

QString QuickCutViewModel::openPanelFilter() {
    QStringList patterns;
    for (const QMimeType& type : QMimeDatabase().allMimeTypes()) {
        const QString name = type.name();
        if (!name.startsWith(QLatin1String("audio/")) && !name.startsWith(QLatin1String("video/")))
            continue;
        // Playlists (m3u, pls, asx) name other files: they are no media.
        static const QStringList playlists{QStringLiteral("audio/x-scpls"), QStringLiteral("audio/x-ms-asx"),
                                           QStringLiteral("audio/x-iriver-pla")};
        if (playlists.contains(name) || type.inherits(QStringLiteral("text/plain")) ||
            type.inherits(QStringLiteral("application/xml")))
            continue;
        for (const QString& pattern : type.globPatterns())
            // A space or parenthesis would end the pattern list of the filter.
            if (!pattern.contains(QLatin1Char(' ')) && !pattern.contains(QLatin1Char('(')) &&
                !pattern.contains(QLatin1Char(')')))
                patterns << pattern;
    }
    // Several types can share a pattern, so duplicates go. Sorting makes the filter independent of
    // the order of the MIME database.
    patterns.removeDuplicates();
    patterns.sort();
    return AppText::textFileFilterMedia() + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
           QStringLiteral(");;") + AppText::textFileFilterAll() + QStringLiteral(" (*)");
}

// Needs a cache folder: without one, two alerts in turn lead to the preferences and nothing is
// opened. A mediaPicker_, when set, replaces the file dialog.
bool QuickCutViewModel::openMediaFile() {
    if (AppSettings::cacheFolderPath().isEmpty()) {
        tessel::MacOSKit::showAlertSheet(AppText::textPleaseSetupCacheFolderFirst(), [](int) {
            tessel::MacOSKit::showAlertSheet(AppText::textQuickCutCacheFolderIsSameWi(),
                                             [](int) { MWinKit::showPreferences(); });
        });
        return false;
    }
    const QList<QUrl> urls = mediaPicker_ ? mediaPicker_() : runOpenPanel();
    if (urls.isEmpty() || urls.first().isEmpty())
        return false;
    return openMedia(urls.first());
}

// Resets the editor and starts the work for a new media. True means that the opening has begun;
// the probe and the waveform audio report later through callbacks.
bool QuickCutViewModel::openMedia(const QUrl& url) {
    if (!MediaKit::isQuoteFree(url)) {
        tessel::MacOSKit::showAlert(QString(), AppText::textFileNameContainSpecialChars());
        return false;
    }
    // The jobs of an earlier opening end here, with their partial files.
    renewOwner(openingJobs_);
    setWavState(CutMediaWavState::notProcess);
    // Must be read before setMediaURL() below, which would make a first opening look like a later
    // one.
    const bool first = !mediaURL_;
    // The chunk file of this media is read before anything may write it.
    chunkFileRead_ = false;
    writtenTimes_.clear();
    // One frame at 25 per second (1 / 25 = 0.04), used until the probe finds a valid frame rate.
    frameSeconds_ = 0.04;
    setMediaURL(url);
    if (!first) {
        setCutPoints({});
        updateChunks(false);
        saveCutPointsHistory();
        setWaveformState(WaveformState::drawing);
    }
    // The player waits for the probe's answer, showing nothing of the media before.
    if (playableURL_ && player_)
        player_->stop();
    setPlayableURL(std::nullopt);
    // A failed bookmark is only logged; the opening goes on.
    if (!tessel::saveBookmark(url))
        LogMan::shared().warn(QStringLiteral("can't bookmark the media ") + url.toString());
    // Must come before probeMediaInfo(), because it raises openingGeneration_ and the probe
    // captures the new value. If it goes from 4 to 5 here, the probe carries 5; in the reverse
    // order it would carry 4 and its answer would be dropped as stale.
    prepareWaveformAudio();
    probeMediaInfo();
    setIsShowManual(false);
    return true;
}

// Gets audio.wav for the waveform, from the work folder if it is already there, else by extracting
// it. Success and failure both end in restoreLater(), as long as no later opening has begun.
void QuickCutViewModel::prepareWaveformAudio() {
    const quint64 generation = ++openingGeneration_;
    setWavState(CutMediaWavState::extractingWav);
    mediaWavURL_.reset();
    // The saved cut points come back once the duration is known; a later opening
    // makes the results of this one stale.
    const auto restoreLater = [this, generation] {
        // The generation is tested again here because another opening can start between scheduling
        // and running.
        QTimer::singleShot(0, openingJobs_, [this, generation] {
            if (generation == openingGeneration_)
                restoreChunkFile();
        });
    };
    const auto folder = mediaURL_ ? workFolder(*mediaURL_, true) : std::nullopt;
    // Without a work folder there is no place for the audio, but the saved cut points are still
    // asked for.
    if (!folder) {
        restoreLater();
        return;
    }
    const QString audio = QDir(*folder).filePath(QStringLiteral("audio.wav"));
    // An earlier opening left the audio, so only the duration has to be loaded before wavReady()
    // can use it.
    if (QFileInfo(audio).isFile()) {
        MediaKit::loadMediaDuration(this, [this, generation, audio, restoreLater](std::exception_ptr error) {
            if (generation != openingGeneration_)
                return;
            if (error) {
                const QString text = userErrorText(error);
                LogMan::shared().error(text);
                MErr::report(text, {}, true);
            } else {
                wavReady(QUrl::fromLocalFile(audio));
            }
            restoreLater();
        });
        return;
    }
    MediaKit::extractQuickCutWav(this, audio, [this, generation, audio, restoreLater](std::exception_ptr error) {
        if (generation != openingGeneration_)
            return;
        // A failed extraction doesn't stop the editing: the waveform counts as done and the media
        // as having no audio channel.
        if (error) {
            LogMan::shared().error(errorText(error));
            setWavState(CutMediaWavState::wavDone);
            setWaveformState(WaveformState::drawDone);
            setWaveformNoAudioChannel(true);
            // A duration never loaded (-1) would put the end of the time line before 0.
            if (mediaDuration_ > 0) {
                lastPoint_->cutOnSecond = mediaDuration_;
                emit lastPointChanged();
            }
        } else {
            wavReady(QUrl::fromLocalFile(audio));
        }
        restoreLater();
    });
}

// Shared end of both successful paths. The last point takes mediaDuration_ as it stands now, so
// the duration has to be loaded before this call.
void QuickCutViewModel::wavReady(const QUrl& wav) {
    mediaWavURL_ = wav;
    setWaveformNoAudioChannel(false);
    setWavState(CutMediaWavState::wavDone);
    lastPoint_->cutOnSecond = mediaDuration_;
    emit lastPointChanged();
}

}  // namespace corvane
