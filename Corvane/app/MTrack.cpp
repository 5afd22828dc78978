/*
 * Queues usage events and sends them in batches, and sends error reports one by one as they occur.
 * Both go through one replaceable sender and share a process-wide state that has no lock: track()
 * and report() move to the main thread before touching it, and the other functions that use it
 * expect to be called there. setup() registers the common properties before it records the first
 * events. The default sender posts JSON to the configured endpoint, or writes the body to the
 * debug log when the endpoint is not acceptable.
 */
#include "app/MTrack.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>
#include <QTimer>

#include "TesselKit/foundation/MainThread.h"
#include "TesselKit/services/Defaults.h"
#include "TesselKit/services/MacOSKit.h"
#include "TesselKit/services/TesselApp.h"
#include "store/AppSettings.h"
#include "store/LogMan.h"
#include "store/StoreTexts.h"

namespace corvane {

namespace {

// Where the clients post; empty (the default) sends nothing.
const tessel::DefaultsKey<QString>& analyticsEndpoint() {
    static const tessel::DefaultsKey<QString> k(QStringLiteral("analytics_endpoint"), QString());
    return k;
}
// Optional: track() adds it to an event only when it is not empty.
const tessel::DefaultsKey<QString>& analyticsToken() {
    static const tessel::DefaultsKey<QString> k(QStringLiteral("analytics_token"), QString());
    return k;
}
// Kept apart from the event endpoint, so error reports can go to a different address or be
// configured alone.
const tessel::DefaultsKey<QString>& crashReportEndpoint() {
    static const tessel::DefaultsKey<QString> k(QStringLiteral("crash_report_endpoint"), QString());
    return k;
}

bool sendable(const QString& endpoint) {
    const QUrl url(endpoint);
    if (!url.isValid() || url.isEmpty())
        return false;
    // Outside addresses only over https; a local collector may use http.
    return url.scheme() == QLatin1String("https") ||
           (url.scheme() == QLatin1String("http") && (url.host() == QLatin1String("127.0.0.1") || url.host() == QLatin1String("localhost")));
}

void postJson(const QString& endpoint, const QJsonObject& body) {
    if (!sendable(endpoint)) {
        LogMan::shared().debug(QStringLiteral("Report kept local: ") + QString::fromUtf8(QJsonDocument(body).toJson(QJsonDocument::Compact)));
        return;
    }
    // Created on the first real post and then shared by all later ones; the application object
    // owns it.
    static QNetworkAccessManager* nam = new QNetworkAccessManager(QCoreApplication::instance());
    QNetworkRequest request{QUrl(endpoint)};
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    QNetworkReply* reply = nam->post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
    // The reply belongs to the caller of post(), so it is released once finished. Its result is
    // not read and nothing is sent again.
    QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
}

// Everything here is read and written on the main thread. Another thread has to go through
// tessel::postToMain() first.
struct State {
    // Called with the endpoint string and the JSON body; setSender() can replace it.
    MTrack::Sender sender = postJson;
    QJsonObject superProperties;
    QJsonArray pending;
    QJsonArray breadcrumbs;
    QTimer* flushTimer = nullptr;
    bool crashReporterStarted = false;
};

State& state() {
    // Allocated once and never deleted, so it stays valid for calls made while static objects are
    // being destroyed.
    static State* s = new State();
    return *s;
}

// Strings pass through scrubbed(); values of other types are converted as they are.
QJsonValue scrubbedValue(const QVariant& v) {
    if (v.typeId() == QMetaType::QString)
        return MTrack::scrubbed(v.toString());
    return QJsonValue::fromVariant(v);
}

// Sends at once instead of waiting for flush(). The body takes the breadcrumbs as they stand at
// this moment. Call it on the main thread.
void capture(const QString& message) {
    State& s = state();
    QJsonObject body{{QStringLiteral("level"), QStringLiteral("error")},
                     {QStringLiteral("message"), MTrack::scrubbed(message)},
                     {QStringLiteral("release"), tessel::TesselApp::appVersion()},
                     {QStringLiteral("timestamp"), QDateTime::currentDateTimeUtc().toString(Qt::ISODate)},
                     {QStringLiteral("breadcrumbs"), s.breadcrumbs}};
    s.sender(crashReportEndpoint().get(), body);
}

}  // namespace

// These strings are what the collector receives, so changing one starts a new event name there.
// The empty return covers a value outside the listed enumerators.
QString MTrack::eventName(TrackEvent event) {
    switch (event) {
    case TrackEvent::appStart: return QStringLiteral("Session Start");
    case TrackEvent::firstStart: return QStringLiteral("First Start");
    case TrackEvent::taskFinished: return QStringLiteral("Task Finished");
    case TrackEvent::frameResultViewer: return QStringLiteral("Frame result viewer");
    case TrackEvent::myAppClick: return QStringLiteral("My App Click");
    case TrackEvent::quickCutSendProject: return QStringLiteral("Quick Cut Send Project");
    case TrackEvent::updateSuccess: return QStringLiteral("Updater Success");
    case TrackEvent::updateFail: return QStringLiteral("Updater Fail");
    }
    return {};
}

QString MTrack::scrubbed(const QString& text) {
    const QString home = QDir::homePath();
    // With "/" as the home folder every slash would be replaced, turning "/usr/lib" into
    // "~usr~lib".
    if (home.isEmpty() || home == QLatin1String("/"))
        return text;
    QString out = text;
    // Replaces every occurrence: with "/home/user" as home, "/home/user/a.mp4" becomes "~/a.mp4".
    out.replace(home, QStringLiteral("~"));
    return out;
}

// An empty sender restores postJson, so the stored function can always be called.
void MTrack::setSender(Sender sender) { state().sender = sender ? std::move(sender) : Sender(postJson); }

void MTrack::registerSuperProperties() {
    // Replaces the whole set. Events already in the queue keep the properties copied into them
    // earlier.
    state().superProperties = QJsonObject{{QStringLiteral("MDevice UUID"), AppSettings::deviceUuid()},
                                          {QStringLiteral("MApp Pack"), QStringLiteral("UNI")}};
}

void MTrack::setup() {
    State& s = state();
    // A second call keeps the running timer. Without an application object no timer is made, and
    // events wait until flush() is called directly.
    if (!s.flushTimer && QCoreApplication::instance()) {
        s.flushTimer = new QTimer(QCoreApplication::instance());
        // In milliseconds: the queue is sent once a minute.
        s.flushTimer->setInterval(60000);
        QObject::connect(s.flushTimer, &QTimer::timeout, [] { MTrack::flush(); });
        s.flushTimer->start();
    }
    // Has to precede the track() calls below, which copy these properties into each event.
    registerSuperProperties();
    if (tessel::TesselApp::isFirstLaunch())
        track(TrackEvent::firstStart);
    track(TrackEvent::appStart);
    s.crashReporterStarted = true;
    s.breadcrumbs.append(QJsonObject{{QStringLiteral("level"), QStringLiteral("info")},
                                     {QStringLiteral("category"), QStringLiteral("app.marks")},
                                     {QStringLiteral("message"), QStringLiteral("device: ") + AppSettings::deviceUuid()}});
}

void MTrack::track(TrackEvent event, const QVariantMap& properties) { track(eventName(event), properties); }

void MTrack::track(const QString& name, const QVariantMap& properties) {
    // Captures copies, because on another thread the lambda may run after the caller's arguments
    // are gone.
    auto record = [name, properties] {
        State& s = state();
        QJsonObject props = s.superProperties;
        // insert() overwrites, so a caller's property wins over a common one of the same name, and
        // the token, added last, wins over both.
        for (auto it = properties.begin(); it != properties.end(); ++it)
            props.insert(it.key(), scrubbedValue(it.value()));
        const QString token = analyticsToken().get();
        if (!token.isEmpty())
            props.insert(QStringLiteral("token"), token);
        // The time is taken when the lambda runs on the main thread, in whole seconds, not when
        // track() was called.
        s.pending.append(QJsonObject{{QStringLiteral("event"), name},
                                     {QStringLiteral("properties"), props},
                                     {QStringLiteral("time"), QDateTime::currentSecsSinceEpoch()}});
        LogMan::shared().debug(QStringLiteral("Track event ") + name);
    };
    // The queue thread tracks too; the queue lives on the main thread.
    if (!tessel::isMainThread())
        tessel::postToMain(record);
    else
        record();
}

void MTrack::flush() {
    State& s = state();
    // An empty queue does not reach the sender, so an idle minute produces no request.
    if (s.pending.isEmpty())
        return;
    const QJsonObject body{{QStringLiteral("events"), s.pending}};
    // Emptied after the body has its copy and before the sender runs, so an event tracked during
    // sending goes into the next batch.
    s.pending = QJsonArray();
    s.sender(analyticsEndpoint().get(), body);
}

void MErr::report(const QString& description, const std::optional<QString>& extra, bool alert) {
    LogMan::shared().error(description);
    // The extra text goes into the report alone: "Export failed" with "code 3" is sent as "Export
    // failed code 3", while the log and the alert show only "Export failed".
    const QString message = extra ? description + QLatin1Char(' ') + *extra : description;
    if (!tessel::isMainThread())
        tessel::postToMain([message] { capture(message); });
    else
        capture(message);
    if (alert)
        tessel::postToMain([description] { tessel::MacOSKit::showAlert(QString(), description); });
}

void MErr::report(const std::exception& error, const std::optional<QString>& extra, bool alert) {
    // The report carries the exception's own text; the user sees a sentence.
    report(QString::fromUtf8(error.what()), extra, false);
    // The text is worked out now and stored in the lambda, since the exception may no longer exist
    // when the lambda runs. The call above passes false so that only this alert appears.
    if (alert)
        tessel::postToMain([text = userErrorText(error)] { tessel::MacOSKit::showAlert(QString(), text); });
}

}  // namespace corvane
