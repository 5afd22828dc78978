/*
 * Runs an update check from the feed to the downloaded file, with its dialogs behind replaceable
 * Prompts. check() fetches the feed, feedLoaded() picks a release and asks, startDownload() stores
 * the file and reveals it. canCheck_ is the gate: it is closed during the fetch and again during
 * the download, and a check that finds it closed returns without a signal. The userInitiated flag
 * travels along and decides whether a missing host, a feed error or "nothing newer" is told to the
 * user or passed over without a dialog.
 */
#include "prefs/MUpdaterViewModel.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>

#include "TesselKit/foundation/FileURL.h"
#include "TesselKit/services/MText.h"
#include "TesselKit/services/MacOSKit.h"
#include "TesselKit/services/TesselApp.h"
#include "app/MTrack.h"
#include "store/LogMan.h"
#include "texts/AppText.h"

namespace corvane {

namespace {

// Plain pointers, so that exists() can answer without creating the object; shared() fills them on
// first use.
MUpdaterViewModelHelper* helperInstance = nullptr;
MUpdaterViewModel* modelInstance = nullptr;

QString notConfiguredText() { return AppText::get(QStringLiteral("textUpdatesNotConfigured")); }
QString upToDateText() {
    return AppText::get(QStringLiteral("textUpdateIsNewest")).arg(tessel::TesselApp::appVersion());
}

}  // namespace

bool MUpdaterViewModelHelper::usePreReleaseFeed = false;

MUpdaterViewModelHelper& MUpdaterViewModelHelper::shared() {
    if (!helperInstance)
        helperInstance = new MUpdaterViewModelHelper();
    return *helperInstance;
}

bool MUpdaterViewModelHelper::exists() { return helperInstance != nullptr; }

const tessel::DefaultsKey<QString>& MUpdaterViewModelHelper::updateHost() {
    static const tessel::DefaultsKey<QString> key(QStringLiteral("update_host_url"), QString());
    return key;
}

const tessel::DefaultsKey<bool>& MUpdaterViewModelHelper::checksAutomatically() {
    static const tessel::DefaultsKey<bool> key(QStringLiteral("update_check_automatically"), true);
    return key;
}

QString MUpdaterViewModelHelper::feedURLString() const {
    QString host = updateHost().get().trimmed();
    if (host.isEmpty())
        return {};
    // However many slashes end the host, the path appended below is joined with exactly one.
    while (host.endsWith(QLatin1Char('/')))
        host.chop(1);
    return host +
           (usePreReleaseFeed ? QStringLiteral("/Corvane/appcast-pre.xml") : QStringLiteral("/Corvane/appcast.xml"));
}

void MUpdaterViewModelHelper::didDownloadUpdate() { MTrack::track(MTrack::TrackEvent::updateSuccess, {}); }

void MUpdaterViewModelHelper::failedToDownloadUpdate() { MTrack::track(MTrack::TrackEvent::updateFail, {}); }

MUpdaterViewModel& MUpdaterViewModel::shared() {
    if (!modelInstance)
        modelInstance = new MUpdaterViewModel();
    return *modelInstance;
}

bool MUpdaterViewModel::exists() { return modelInstance != nullptr; }

MUpdaterViewModel::MUpdaterViewModel() : prompts_(defaultPrompts()) {
    // Creates the helper too, so its exists() is true whenever the model exists.
    MUpdaterViewModelHelper::shared();
    setCanCheck(true);
    // Queued, so the check starts from the event loop after shared() has stored the instance.
    // Prompts set or signals connected right after creation are then in place for it.
    if (MUpdaterViewModelHelper::checksAutomatically().get())
        QMetaObject::invokeMethod(this, &MUpdaterViewModel::checkForUpdatesInBackground, Qt::QueuedConnection);
}

MUpdaterViewModel::Prompts MUpdaterViewModel::defaultPrompts() {
    Prompts p;
    p.offer = [](const AppcastItem& item) {
        QMessageBox box(
            QMessageBox::Information, tessel::MText::sysCheckForUpdates(),
            AppText::get(QStringLiteral("textUpdateAvailable")).arg(item.version, tessel::TesselApp::appVersion()),
            QMessageBox::NoButton);
        // The version in the text comes from the feed; as plain text, markup in it is shown and
        // not interpreted.
        box.setTextFormat(Qt::PlainText);
        // The notes come from the feed: only their text and https links are shown,
        // and a link opens only when it is clicked.
        box.setInformativeText(AppcastReader::sanitizedNotes(item.notes));
        // QMessageBox creates this label inside setInformativeText(), so the lookup has to follow
        // that call. The name is Qt's internal one; if it is not found, the notes keep the label's
        // default handling.
        if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))) {
            label->setTextFormat(Qt::RichText);
            label->setOpenExternalLinks(true);
        }
        QPushButton* download = box.addButton(tessel::MText::sysDownload(), QMessageBox::AcceptRole);
        box.addButton(tessel::MText::sysCancel(), QMessageBox::RejectRole);
        box.setDefaultButton(download);
        box.exec();
        // Cancel, Escape and closing the box do not leave the download button here, so they count
        // as no.
        return box.clickedButton() == download;
    };
    p.inform = [](const QString& message) {
        tessel::MacOSKit::showAlert(tessel::MText::sysCheckForUpdates(), message);
    };
    p.fail = [](const QString& message) { tessel::MacOSKit::showErrorAlert(message); };
    p.downloadFolder = [] { return QStandardPaths::writableLocation(QStandardPaths::DownloadLocation); };
    p.reveal = [](const QString& path) { tessel::revealInFinder(path); };
    return p;
}

void MUpdaterViewModel::setPrompts(Prompts prompts) { prompts_ = std::move(prompts); }

void MUpdaterViewModel::setCanCheck(bool can) {
    canCheck_ = can;
    // The signal goes out even when the value is unchanged.
    emit canCheckForUpdatesChanged(can);
}

void MUpdaterViewModel::checkForUpdates() { check(true); }

void MUpdaterViewModel::checkForUpdatesInBackground() { check(false); }

void MUpdaterViewModel::check(bool userInitiated) {
    if (!canCheck_)
        return;
    const QString feed = MUpdaterViewModelHelper::shared().feedURLString();
    if (feed.isEmpty()) {
        LogMan::shared().info(QStringLiteral("Update check skipped: no update server set"));
        if (userInitiated)
            prompts_.inform(notConfiguredText());
        // This path ends without a fetch, so it has to emit checkFinished itself.
        emit checkFinished();
        return;
    }
    LogMan::shared().info(QStringLiteral("Update check: ") + feed);
    setCanCheck(false);
    AppcastReader::fetch(QUrl(feed), [this, userInitiated](const AppcastReader::Parsed& parsed) {
        // Reopened before feedLoaded(): that call may start a download, which closes the gate
        // again. Reopening afterwards would allow a second check while the download runs.
        setCanCheck(true);
        feedLoaded(parsed, userInitiated);
        // Emitted after the offer has been answered, but without waiting for a download it
        // started.
        emit checkFinished();
    });
}

void MUpdaterViewModel::feedLoaded(const AppcastReader::Parsed& parsed, bool userInitiated) {
    if (parsed.error) {
        LogMan::shared().error(*parsed.error);
        if (userInitiated)
            prompts_.fail(*parsed.error);
        return;
    }
    const auto best = AppcastReader::bestUpdate(parsed.items, tessel::TesselApp::appVersion());
    if (!best) {
        if (userInitiated)
            prompts_.inform(upToDateText());
        return;
    }
    LogMan::shared().info(QStringLiteral("Update available: ") + best->version);
    if (best->sha256.isEmpty()) {
        // Nothing without a digest is downloaded: there would be no way to check it.
        LogMan::shared().error(QStringLiteral("Update refused: the feed gives no SHA-256 for ") + best->version);
        if (userInitiated)
            prompts_.fail(AppText::get(QStringLiteral("textUpdateNoDigest")));
        return;
    }
    if (prompts_.offer(*best))
        startDownload(*best);
}

void MUpdaterViewModel::startDownload(const AppcastItem& item) {
    setCanCheck(false);
    AppcastReader::download(item, prompts_.downloadFolder(),
                            [this](const std::optional<QString>& path, const QString& error) {
                                setCanCheck(true);
                                if (!path) {
                                    // The user agreed to this download, so its failure is shown
                                    // even when a background check led to it.
                                    LogMan::shared().error(QStringLiteral("Update download failed: ") + error);
                                    MUpdaterViewModelHelper::shared().failedToDownloadUpdate();
                                    prompts_.fail(error);
                                    return;
                                }
                                LogMan::shared().info(QStringLiteral("Update downloaded: ") + *path);
                                MUpdaterViewModelHelper::shared().didDownloadUpdate();
                                prompts_.reveal(*path);
                            });
}

}  // namespace corvane
