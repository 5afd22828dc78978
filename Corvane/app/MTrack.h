#pragma once
// Product analytics and crash reports. Both clients post JSON to endpoints
// named in the settings ("analytics_endpoint" with "analytics_token",
// "crash_report_endpoint"); with no endpoint set, the default, they only log
// and send nothing. What is sent carries the derived device identifier and
// never a home-folder path ("~" stands for it).

#include <QJsonObject>
#include <QString>
#include <QVariantMap>
#include <exception>
#include <functional>
#include <optional>

namespace corvane {

class MTrack {
public:
    MTrack() = delete;

    enum class TrackEvent {
        appStart,
        firstStart,
        taskFinished,
        frameResultViewer,
        myAppClick,
        quickCutSendProject,
        updateSuccess,
        updateFail
    };
    static QString eventName(TrackEvent event);

    // Start-up: analytics client, super properties, "First Start" on the first
    // launch, "Session Start", the crash reporter and its first breadcrumb.
    static void setup();
    static void registerSuperProperties();
    static void track(TrackEvent event, const QVariantMap& properties = {});
    // By name, for the runner's "Task Finished".
    static void track(const QString& eventName, const QVariantMap& properties = {});

    // What a client hands to the network: tests replace it; the default posts
    // to the endpoint (none: logged only).
    using Sender = std::function<void(const QString& endpoint, const QJsonObject& body)>;
    static void setSender(Sender sender);
    // Sends what is queued now (the client also flushes every 60 s).
    static void flush();
    // The home folder replaced by "~".
    static QString scrubbed(const QString& text);
};

class MErr {
public:
    MErr() = delete;
    // Logs the description, captures it with the crash reporter (with `extra`
    // after a blank when given) and, with `alert`, shows it from the main queue.
    static void report(const QString& description, const std::optional<QString>& extra = {}, bool alert = false);
    static void report(const std::exception& error, const std::optional<QString>& extra = {}, bool alert = false);
};

}  // namespace corvane
