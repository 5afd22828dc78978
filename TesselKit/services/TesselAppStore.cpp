// The outward members of TesselApp: the store version check and the links.
#include <QDesktopServices>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QWidget>
#include <QCoreApplication>
#include <cstdio>
#include <variant>

#include "TesselKit/services/KitKeys.h"
#include "TesselKit/services/KitNetwork.h"
#include "TesselKit/services/MText.h"
#include "TesselKit/services/MacOSKit.h"
#include "TesselKit/services/TesselApp.h"

namespace tessel {

namespace {

// Starts false and is set when checkNewVersionIfNeeded finds a newer version; nothing sets it
// back, so it holds until the process ends.
bool gHasNewVersion = false;  // main thread only

// Empty until setOtherAppsWindowFactory is called, so test it before calling it.
TesselApp::OtherAppsWindowFactory& otherAppsFactory() {
    static TesselApp::OtherAppsWindowFactory factory;
    return factory;
}

// Used both for a status outside 2xx and for JSON of the wrong shape; the set versionError tells
// these from transport and parse errors.
StoreCheckFailure invalidResponse() {
    return {VersionError::invalidResponse, QStringLiteral("The store's answer holds no version.")};
}

// The store's version from its answer, or the failure.
std::variant<QString, StoreCheckFailure> storeVersion(const QByteArray& body) {
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return StoreCheckFailure{std::nullopt, parseError.errorString()};
    // Qt returns empty values for a missing key or a wrong type, so this chain can run before the
    // shape is checked below.
    const QJsonArray results = doc.object().value(QStringLiteral("results")).toArray();
    if (!doc.isObject() || results.isEmpty() || !results.first().isObject())
        return invalidResponse();
    const QJsonValue version = results.first().toObject().value(QStringLiteral("version"));
    if (!version.isString())
        return invalidResponse();
    return version.toString();
}

// A text that is malformed or has no scheme, such as an unset link, opens nothing and reports
// nothing.
void openLink(const QString& text) {
    const QUrl url(text, QUrl::StrictMode);
    if (url.isValid() && !url.scheme().isEmpty())
        QDesktopServices::openUrl(url);
}

}  // namespace

bool TesselApp::hasNewVersion() { return gHasNewVersion; }

bool TesselApp::isVersionNewer(const QString& running, const QString& store) {
    const QStringList a = running.split(QLatin1Char('.'));
    const QStringList b = store.split(QLatin1Char('.'));
    // Fields are compared from the left and the first difference decides: 1.9 against a store
    // version 1.10 compares 9 with 10 and gives true. 1.2 and 1.2.0 are equal, so the result is
    // false.
    for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i) {
        // A field that isn't a plain number, such as "2b", also counts as 0.
        const qlonglong x = i < a.size() ? a[i].toLongLong() : 0;
        const qlonglong y = i < b.size() ? b[i].toLongLong() : 0;
        if (x != y)
            return y > x;
    }
    return false;
}

QNetworkReply* TesselApp::fetchStoreVersion(StoreCheckCompletion completion, VersionError* failedAtOnce) {
    const QString running = appVersion();
    const QString identifier = bundleIdentifier();
    const QUrl url(KitKeys::storeLookupURL().get() + QStringLiteral("/lookup?bundleId=") + identifier,
                   QUrl::StrictMode);
    // On this path the completion is not called; the null result and failedAtOnce are the only
    // signs of failure.
    if (running.isEmpty() || identifier.isEmpty() || !KitNetwork::isPermittedAddress(url)) {
        if (failedAtOnce)
            *failedAtOnce = VersionError::invalidBundleInfo;
        return nullptr;
    }
    QNetworkRequest request(url);
    // Bypasses the cache, so that an old stored answer can't hide a new release.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    // In milliseconds: a transfer stalled for a minute is aborted, which still ends in the
    // finished handler.
    request.setTransferTimeout(60000);
    QNetworkReply* reply = KitNetwork::manager().get(request);
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, running, completion] {
        // Deletion waits for the event loop, so the reply can still be read in the rest of this
        // handler.
        reply->deleteLater();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // Status 0 means that no HTTP answer came. A 404 also sets an error on the reply, but it
        // has a status and is reported below as an invalid response.
        if (reply->error() != QNetworkReply::NoError && status == 0) {
            completion(std::nullopt, StoreCheckFailure{std::nullopt, reply->errorString()});
            return;
        }
        if (status < 200 || status > 299) {
            completion(std::nullopt, invalidResponse());
            return;
        }
        const auto version = storeVersion(reply->readAll());
        if (const auto* failure = std::get_if<StoreCheckFailure>(&version))
            completion(std::nullopt, *failure);
        else
            completion(isVersionNewer(running, std::get<QString>(version)), std::nullopt);
    });
    return reply;
}

void TesselApp::checkNewVersionIfNeeded(StoreCheckCompletion completion) {
    // Runs at counts 7, 14, 21 and so on. On other launches the completion isn't called, so
    // callers must not wait for it.
    if (currentLaunchCount() % 7 != 0)
        return;
    if (appId() == MyAppsId::unset) {
        const AlertSpec spec = [] {
            AlertSpec s{AlertStyle::warning, KitTexts::tesselTextPleaseInitAppId(), {}, {MText::sysOK()}, std::nullopt,
                        std::nullopt};
            MacOSKit::applyThemeAppearance(s);
            return s;
        }();
        MacOSKit::alertPresenter().runModal(spec);
        return;
    }
    fetchStoreVersion([completion](std::optional<bool> newer, std::optional<StoreCheckFailure> error) {
        if (error)
            std::fprintf(stderr, "store version check: %s\n", qPrintable(error->description));
        else if (newer.value_or(false))
            QMetaObject::invokeMethod(
                qApp,
                [] {
                    // The alert is modal, so it is queued: the reply's handler and the caller's
                    // completion finish before it opens.
                    gHasNewVersion = true;
                    showUpdateAlert();
                },
                Qt::QueuedConnection);
        // The completion may be empty here, because fetchStoreVersion receives the wrapping lambda
        // and not this one.
        if (completion)
            completion(newer, error);
    });
}

void TesselApp::showUpdateAlert() {
    AlertSpec spec{AlertStyle::warning,
                   KitTexts::tesselTextNewVersionAvaliable(),
                   {},
                   {KitTexts::tesselTextUpgrade(), KitTexts::tesselTextLater()},
                   std::nullopt,
                   std::nullopt};
    MacOSKit::applyThemeAppearance(spec);
    // Any answer but the first button, including a closed alert, counts as later.
    if (MacOSKit::alertPresenter().runModal(spec).response != ModalResponse::firstButton)
        return;
    if (const std::optional<QUrl> url = MyApps::appStoreURL(appId()))
        QDesktopServices::openUrl(*url);
}

// The enum's raw value doubles as the store id: 3 for corvane, 0 while unset.
qint64 TesselApp::appStoreId() { return static_cast<qint64>(appId()); }

void TesselApp::openIssueTracker(MyAppsId id) {
    // An application without an identity has no tracker of its own, so the search engine opens
    // instead.
    openLink(id == MyAppsId::unset ? KitKeys::searchEngineURL().get() : KitKeys::issueTrackerURL().get());
}

void TesselApp::openDeveloperPage() { openLink(KitKeys::developerPageURL().get()); }

void TesselApp::openContactMail() {
    const QString address = KitKeys::contactMail().get();
    // Tested here because a bare "mailto:" has a scheme and could pass openLink's check.
    if (!address.isEmpty())
        openLink(QStringLiteral("mailto:") + address);
}

void TesselApp::setOtherAppsWindowFactory(OtherAppsWindowFactory factory) { otherAppsFactory() = std::move(factory); }

void TesselApp::showOtherApps(const QList<MyAppsId>& ids) {
    if (!otherAppsFactory())
        return;
    // The factory may return null, in which case nothing is shown.
    if (QWidget* window = otherAppsFactory()(ids)) {
        window->show();
        window->raise();
        window->activateWindow();
    }
}

}  // namespace tessel
