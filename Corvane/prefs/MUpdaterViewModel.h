#pragma once
// Software updates. MUpdaterViewModel (one per process, made the first time the
// About pane shows) checks the feed that MUpdaterViewModelHelper names: the
// release feed, or the pre-release one after the developer button. A found
// release is offered to the user; only on the user's word is it downloaded
// (digest checked) into the downloads folder and shown in the file manager;
// it is never run. With no update host set a check says updates are not
// configured. Main thread only.

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

#include "TesselKit/services/Defaults.h"
#include "prefs/AppcastReader.h"

namespace corvane {

class MUpdaterViewModelHelper {
public:
    static MUpdaterViewModelHelper& shared();
    static bool exists();

    // "https://<host>" of the maker's update server; empty: updates not configured.
    static const tessel::DefaultsKey<QString>& updateHost();        // "update_host_url"
    static const tessel::DefaultsKey<bool>& checksAutomatically();  // "update_check_automatically", true

    // Set by the About pane's two buttons; read before each check.
    static bool usePreReleaseFeed;
    // The feed of the current choice: <host>/Corvane/appcast.xml or appcast-pre.xml;
    // empty without a host.
    QString feedURLString() const;
    // Analytics of a finished download.
    void didDownloadUpdate();
    void failedToDownloadUpdate();

private:
    MUpdaterViewModelHelper() = default;
};

class MUpdaterViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool canCheckForUpdates READ canCheckForUpdates NOTIFY canCheckForUpdatesChanged)
public:
    static MUpdaterViewModel& shared();
    static bool exists();

    bool canCheckForUpdates() const { return canCheck_; }
    // The About pane's buttons: a check the user asked for (results and
    // failures are shown).
    void checkForUpdates();
    // A check that only speaks up when a newer release is found.
    void checkForUpdatesInBackground();

    // What the user is asked and told; tests replace them.
    struct Prompts {
        // Offer the release; true to download it.
        std::function<bool(const AppcastItem& item)> offer;
        std::function<void(const QString& message)> inform;
        std::function<void(const QString& message)> fail;
        std::function<QString()> downloadFolder;
        std::function<void(const QString& path)> reveal;
    };
    void setPrompts(Prompts prompts);
    static Prompts defaultPrompts();

signals:
    void canCheckForUpdatesChanged(bool can);
    void checkFinished();

private:
    MUpdaterViewModel();
    void check(bool userInitiated);
    void feedLoaded(const AppcastReader::Parsed& parsed, bool userInitiated);
    void startDownload(const AppcastItem& item);
    void setCanCheck(bool can);

    Prompts prompts_;
    bool canCheck_ = false;
};

}  // namespace corvane
