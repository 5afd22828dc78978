#pragma once
// The client of one libmpv instance: its options (kept in step with the player
// settings), its observed properties, its commands and its event loop.
//
// Threads: libmpv's wake-up callback releases a semaphore; the controller's event
// thread ("player.events.<label>") drains libmpv's events with a zero timeout,
// copies each one and hands it to the main thread, where every reaction runs.
// So the playback state, the core and the views are only touched on the main thread.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QSemaphore>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QVariant>
#include <atomic>
#include <functional>
#include <memory>
#include <mpv/client.h>
#include <mpv/render_gl.h>
#include <optional>

#include "player/MPreference.h"

namespace corvane {

class PlayerCore;

// One libmpv event, copied off the handle so that it outlives the next wait.
struct MPVEvent {
    mpv_event_id id = MPV_EVENT_NONE;
    int error = 0;
    QString logPrefix, logLevel, logText;  // log message
    int endFileReason = 0;                 // end file
    QByteArray propertyName;               // property change
    QVariant value;                        // invalid when the property has no value
};

class MPVController : public QObject {
    Q_OBJECT
public:
    enum class UserOptionType { Bool, Int, Float, String, Color, Other };
    using Transformer = std::function<std::optional<QString>(const MPreference::Key&)>;

    explicit MPVController(PlayerCore& player);
    ~MPVController() override;

    mpv_handle* mpv() const { return mpv_; }
    mpv_render_context* mpvRenderContext() const { return mpvRenderContext_; }
    bool fileLoaded() const { return fileLoaded_; }
    bool receivedEndFileWhileLoading() const { return receivedEndFileWhileLoading_; }

    // Creates, configures and initialises the handle; once, on the main thread.
    // A handle that can't be closed to other files (refuseOtherFiles) is not kept.
    void setUpMpv();

    void setUserOption(const MPreference::Key& key, UserOptionType type, const QByteArray& optionName, bool sync,
                       Transformer transformer = {});
    void removeOptionObservers();

    // Runs a command with its arguments as one list. With `checkError` a failure
    // goes to checkMpvError; otherwise `result` (when given) gets the code.
    void command(const QString& name, const QStringList& args, bool checkError, std::function<void(int)> result = {});

    // Creates the OpenGL render context with the current context; its updates go
    // to `updateCallback(ctx)`. Nothing when the handle is gone or creation fails.
    mpv_render_context* mpvInitRendering(void (*updateCallback)(void*), void* ctx);
    // Frees the render context; the caller has made its OpenGL context current.
    void mpvFreeRendering();

    // A negative code prints "mpv API error: ..." on the main thread; never fatal.
    static void checkMpvError(int code);

    // Options every new handle gets before initialisation, after the player's own
    // (tests set "vo"/"ao" to "null"). A name set here is not overwritten later.
    static void setEngineOptions(const QList<QPair<QByteArray, QByteArray>>& options);

    // The observed properties and their formats.
    static const QList<QPair<QByteArray, mpv_format>>& observeProperties();

    // The containers a player reads, by libavformat's names: the same as the
    // ffmpeg and ffprobe runs accept (a test holds the two lists equal).
    static QString acceptedFormats();

private:
    struct OptionObserverInfo {
        MPreference::Key prefKey;
        QByteArray optionName;
        UserOptionType valueType;
        Transformer transformer;
    };

    static void wakeupCallback(void* ctx);
    void runEventLoop();
    static MPVEvent copyEvent(const mpv_event& e);
    void dispatchEvent(const MPVEvent& event);
    void onFileLoaded();
    void handlePropertyChange(const QByteArray& name, const QVariant& value);
    void pauseChanged(bool paused);
    void becameIdle();
    void handleShutdown();
    void destroyHandle();
    void settingChanged(const QString& key);
    bool engineOverrides(const QByteArray& name) const;
    // Closes the handle to every file but the one it is given; false when an
    // option could not be set (the handle is then not used).
    bool refuseOtherFiles();

    PlayerCore& player_;
    mpv_handle* mpv_ = nullptr;
    mpv_render_context* mpvRenderContext_ = nullptr;
    bool receivedEndFileWhileLoading_ = false;
    bool fileLoaded_ = false;
    QHash<QString, QList<OptionObserverInfo>> optionObservers_;
    QMetaObject::Connection settingsConnection_;

    QThread* eventThread_ = nullptr;
    QSemaphore wakeups_;
    std::atomic<bool> stopEvents_{false};
};

}  // namespace corvane
