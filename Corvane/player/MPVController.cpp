/*
 * Configures one libmpv handle from the player settings, keeps its options in step with them and
 * turns its events into updates of the playback state, the core and the views. Set-up fills in the
 * options, starts the event thread, initialises the handle and finally subscribes to setting
 * changes. Each event then goes from a semaphore wake-up through a drain loop, which copies it, to
 * a dispatcher on the main thread. Two flags, one for a loaded file and one for an end that came
 * during loading, let the idle handling tell a failed open from a normal stop. Teardown joins the
 * event thread before it frees the render context and the handle.
 */
#include "player/MPVController.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <clocale>
#include <utility>

#include "TesselKit/foundation/MainThread.h"
#include "TesselKit/services/Defaults.h"
#include "player/PlayerCore.h"
#include "player/PlaybackInfo.h"
#include "player/Utility.h"
#include "player/VideoView.h"
#include "player/ViewLayer.h"

namespace corvane {

namespace {
// One list for the whole process, handed out by reference so that setEngineOptions can replace it.
// It has no lock.
QList<QPair<QByteArray, QByteArray>>& engineOptionList() {
    static QList<QPair<QByteArray, QByteArray>> options;
    return options;
}

// Both settings drive "keep-open": "always" unless the playlist moves on by itself.
std::optional<QString> keepOpenValue(const MPreference::Key&) {
    // With auto-play off the result is "always", whatever keepOpenOnFileEnd says, so mpv stops at
    // the end of each file. With auto-play on, "yes" holds only the last playlist entry open. The
    // key is ignored because both settings are read afresh.
    if (!MPreference::boolValue(MPreference::playlistAutoPlayNext))
        return QStringLiteral("always");
    return MPreference::boolValue(MPreference::keepOpenOnFileEnd) ? QStringLiteral("yes") : QStringLiteral("no");
}

QString mpvErrorText(int code) { return QString::fromUtf8(mpv_error_string(code)); }

// The temporary UTF-8 bytes live until the end of the full expression, so the pointer stays valid
// for the whole call.
int setOptionString(mpv_handle* mpv, const QByteArray& name, const std::optional<QString>& value) {
    // "No value" is the empty text: libmpv takes no null value for a string option.
    return mpv_set_option_string(mpv, name.constData(), value ? value->toUtf8().constData() : "");
}

// Strips line breaks at both ends only: "\nfoo\r\n" becomes "foo", while "a\nb" keeps its inner
// break.
QString trimLineBreaks(QString text) {
    while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r')))
        text.chop(1);
    while (text.startsWith(QLatin1Char('\n')) || text.startsWith(QLatin1Char('\r')))
        text.remove(0, 1);
    return text;
}
}  // namespace

// The format chosen here decides what copyEvent receives. An MPV_FORMAT_NONE entry only announces
// a change and carries no data, so its handler gets an invalid value and can't rely on it.
const QList<QPair<QByteArray, mpv_format>>& MPVController::observeProperties() {
    static const QList<QPair<QByteArray, mpv_format>> table{
        {"track-list", MPV_FORMAT_NONE},
        {"vf", MPV_FORMAT_NONE},
        {"af", MPV_FORMAT_NONE},
        {"vid", MPV_FORMAT_INT64},
        {"aid", MPV_FORMAT_INT64},
        {"sid", MPV_FORMAT_INT64},
        {"secondary-sid", MPV_FORMAT_INT64},
        {"pause", MPV_FORMAT_FLAG},
        {"loop-playlist", MPV_FORMAT_STRING},
        {"chapter", MPV_FORMAT_INT64},
        {"deinterlace", MPV_FORMAT_FLAG},
        {"hwdec", MPV_FORMAT_STRING},
        {"video-rotate", MPV_FORMAT_INT64},
        {"mute", MPV_FORMAT_FLAG},
        {"volume", MPV_FORMAT_DOUBLE},
        {"audio-delay", MPV_FORMAT_DOUBLE},
        {"speed", MPV_FORMAT_DOUBLE},
        {"sub-delay", MPV_FORMAT_DOUBLE},
        {"sub-scale", MPV_FORMAT_DOUBLE},
        {"sub-pos", MPV_FORMAT_DOUBLE},
        {"contrast", MPV_FORMAT_INT64},
        {"brightness", MPV_FORMAT_INT64},
        {"gamma", MPV_FORMAT_INT64},
        {"hue", MPV_FORMAT_INT64},
        {"saturation", MPV_FORMAT_INT64},
        {"fullscreen", MPV_FORMAT_FLAG},
        {"ontop", MPV_FORMAT_FLAG},
        {"window-scale", MPV_FORMAT_DOUBLE},
        {"media-title", MPV_FORMAT_STRING},
        {"video-params/rotate", MPV_FORMAT_INT64},
        {"video-params/primaries", MPV_FORMAT_STRING},
        {"video-params/gamma", MPV_FORMAT_STRING},
        {"idle-active", MPV_FORMAT_FLAG},
    };
    return table;
}

// Replaces the whole list instead of adding to it. Handles that are already set up keep the
// options they got.
void MPVController::setEngineOptions(const QList<QPair<QByteArray, QByteArray>>& options) {
    engineOptionList() = options;
}

// Exact name match. setUpMpv asks this before it writes its defaults after initialisation, so a
// "vo" of "null" from the list survives.
bool MPVController::engineOverrides(const QByteArray& name) const {
    for (const auto& [n, v] : engineOptionList())
        if (n == name)
            return true;
    return false;
}

MPVController::MPVController(PlayerCore& player) : player_(player) {}

MPVController::~MPVController() {
    removeOptionObservers();
    if (mpv_) {
        // Cores normally live for the process; this path frees one cleanly.
        player_.isShuttingDown = true;
        // Joins the event thread, which uses this object's members, before they are destroyed.
        destroyHandle();
    }
}

// libmpv reports success as zero or more. The text is built on the calling thread and only the
// printing is posted. Code -5, for example, gives: mpv API error: "option not found", Return
// value: -5.
void MPVController::checkMpvError(int code) {
    if (code >= 0)
        return;
    const QString line = QStringLiteral("mpv API error: \"%1\", Return value: %2.").arg(mpvErrorText(code)).arg(code);
    tessel::postToMain([line] { PlayerConsole::print(line); });
}

// The order matters: the player's own options, then the engine options, then the closing options,
// so that a later write wins over an earlier one. When it returns early, mpv_ is null and there is
// neither an event thread nor a settings connection.
void MPVController::setUpMpv() {
    // libmpv refuses to start under a locale whose decimal mark is not ".".
    std::setlocale(LC_NUMERIC, "C");
    mpv_ = mpv_create();
    if (!mpv_) {
        PlayerConsole::print(QStringLiteral("mpv API error: the player could not be created"));
        return;
    }
    checkMpvError(mpv_set_option_string(mpv_, "input-media-keys", "no"));
    // The same option is registered under two keys, so a change of either setting computes
    // "keep-open" again from both.
    setUserOption(MPreference::keepOpenOnFileEnd, UserOptionType::Other, "keep-open", true, keepOpenValue);
    setUserOption(MPreference::playlistAutoPlayNext, UserOptionType::Other, "keep-open", true, keepOpenValue);
    setUserOption(MPreference::videoThreads, UserOptionType::Int, "vd-lavc-threads", true);
    setUserOption(MPreference::audioThreads, UserOptionType::Int, "ad-lavc-threads", true);
    setUserOption(MPreference::audioLanguage, UserOptionType::String, "alang", true);
    setUserOption(MPreference::maxVolume, UserOptionType::Int, "volume-max", true);
    // Collects the enabled codecs into one comma list: AC3 and DTS-HD on with DTS off gives
    // "ac3,dts-hd". No observer is registered for these three settings.
    QStringList spdif;
    if (MPreference::boolValue(MPreference::spdifAC3))
        spdif << QStringLiteral("ac3");
    if (MPreference::boolValue(MPreference::spdifDTS))
        spdif << QStringLiteral("dts");
    if (MPreference::boolValue(MPreference::spdifDTSHD))
        spdif << QStringLiteral("dts-hd");
    mpv_set_property_string(mpv_, "audio-spdif", spdif.join(QLatin1Char(',')).toUtf8().constData());
    setUserOption(MPreference::audioDevice, UserOptionType::String, "audio-device", true);
    // Read once and used twice, so the encoding recorded in the playback info is the one given to
    // the handle.
    const auto encoding = MPreference::stringValue(MPreference::defaultEncoding);
    checkMpvError(setOptionString(mpv_, "sub-codepage", encoding));
    player_.info().subEncoding = encoding;
    // The A-B loop points belong to one file, so mpv resets them when the next one starts.
    checkMpvError(mpv_set_option_string(mpv_, "reset-on-next-file", "ab-loop-a,ab-loop-b"));
    for (const auto& [name, value] : engineOptionList())
        checkMpvError(mpv_set_option_string(mpv_, name.constData(), value.constData()));
    // Must stay after the engine options, or an entry there could reopen what this closes. On
    // failure the handle is destroyed directly, since no callback, event thread or render context
    // exists yet that destroyHandle would have to undo.
    if (!refuseOtherFiles()) {
        PlayerConsole::print(QStringLiteral("mpv API error: the player could not be closed to other files"));
        mpv_terminate_destroy(mpv_);
        mpv_ = nullptr;
        return;
    }
    // Delivers messages of level "warn" and the more severe ones as log events.
    checkMpvError(mpv_request_log_messages(mpv_, "warn"));
    // Wake-ups that arrive before the thread runs are not lost: each leaves a permit in the
    // semaphore.
    mpv_set_wakeup_callback(mpv_, &MPVController::wakeupCallback, this);
    // All observations share the reply id 0, because handlePropertyChange tells them apart by
    // name.
    for (const auto& [name, format] : observeProperties())
        mpv_observe_property(mpv_, 0, name.constData(), format);

    // Started before mpv_initialize, so events raised during initialisation are already drained.
    // The thread has no parent; destroyHandle waits for it and deletes it.
    eventThread_ = QThread::create([this] { runEventLoop(); });
    eventThread_->setObjectName(QStringLiteral("player.events.") + player_.label);
    eventThread_->start();

    checkMpvError(mpv_initialize(mpv_));
    // "vo" set to "libmpv" sends the video to the render context that mpvInitRendering creates.
    // With "keepaspect" off, mpv fills the whole render target instead of adding bars.
    for (const auto& [name, value] :
         {QPair<QByteArray, QByteArray>{"vo", "libmpv"}, {"keepaspect", "no"}, {"gpu-hwdec-interop", "auto"}})
        if (!engineOverrides(name))
            checkMpvError(mpv_set_property_string(mpv_, name.constData(), value.constData()));

    // Connected last, when the handle is initialised, because settingChanged writes properties to
    // a running player. The connection is kept for removeOptionObservers.
    settingsConnection_ =
        connect(&tessel::Defaults::shared(), &tessel::Defaults::changed, this, &MPVController::settingChanged);
}

// A comma-separated list that refuseOtherFiles passes on as the whitelist. A format not named
// here, such as "hls" or "concat", is refused by libavformat, so adding a name widens what a
// player opens.
QString MPVController::acceptedFormats() {
    return QStringLiteral(
        "mov,mp4,m4a,3gp,3g2,mj2,matroska,webm,avi,asf,flv,mpeg,mpegts,mpegvideo,m4v,h264,hevc,ogg,dv,mxf,"
        "mp3,aac,wav,w64,flac,caf,aiff");
}

bool MPVController::refuseOtherFiles() {
    // The player opens the one file it is given and nothing that file names:
    // no playlist, EDL, reference, ordered chapter, archive or sidecar file,
    // no network, no code from outside. libmpv's own demuxers (playlists, EDL,
    // archives) are bypassed: libavformat reads every file, only from local
    // files and only in the containers the tools accept.
    static const std::pair<const char*, const char*> options[] = {
        {"config", "no"},
        {"ytdl", "no"},
        {"load-scripts", "no"},
        {"load-auto-profiles", "no"},
        {"load-stats-overlay", "no"},
        {"load-osd-console", "no"},
        {"access-references", "no"},
        {"ordered-chapters", "no"},
        {"load-unsafe-playlists", "no"},
        {"prefetch-playlist", "no"},
        {"demuxer", "lavf"},
        {"sub-auto", "no"},
        {"audio-file-auto", "no"},
        {"cover-art-auto", "no"},
        {"autoload-files", "no"},
        {"resume-playback", "no"},
    };
    // Every option is tried even after a failure, so each error gets printed, but a single failure
    // makes the result false.
    bool ok = true;
    for (const auto& [name, value] : options) {
        const int code = mpv_set_option_string(mpv_, name, value);
        checkMpvError(code);
        ok = ok && code >= 0;
    }
    // The node below points into this buffer and the arrays after it, so they must all outlive the
    // mpv_set_option call. They are writable because mpv_node holds plain char pointers.
    QByteArray formats = acceptedFormats().toUtf8();
    char protocolKey[] = "protocol_whitelist", formatKey[] = "format_whitelist", file[] = "file";
    char* keys[] = {protocolKey, formatKey};
    // Values and keys pair up by index: 0 is the protocol list, 1 the format list.
    mpv_node values[2];
    values[0].format = MPV_FORMAT_STRING;
    values[0].u.string = file;
    values[1].format = MPV_FORMAT_STRING;
    values[1].u.string = formats.data();
    // Passed as a map rather than as text: in the text form of this option commas separate the
    // entries, so "mov,mp4" would be cut after "mov".
    mpv_node_list list{2, values, keys};
    mpv_node lavf;
    lavf.format = MPV_FORMAT_NODE_MAP;
    lavf.u.list = &list;
    const int code = mpv_set_option(mpv_, "demuxer-lavf-o", MPV_FORMAT_NODE, &lavf);
    checkMpvError(code);
    return ok && code >= 0;
}

// Writes the current setting into the handle and, with `sync`, remembers the pairing for
// settingChanged. Without a handle it does neither.
void MPVController::setUserOption(const MPreference::Key& key, UserOptionType type, const QByteArray& optionName,
                                  bool sync, Transformer transformer) {
    if (!mpv_)
        return;
    int code = 0;
    switch (type) {
        case UserOptionType::Bool:
            code = mpv_set_option_string(mpv_, optionName.constData(), MPreference::boolValue(key) ? "yes" : "no");
            break;
        case UserOptionType::Int: {
            // libmpv reads an int64_t through the pointer, so the variable must have exactly that
            // width.
            int64_t v = MPreference::intValue(key);
            code = mpv_set_option(mpv_, optionName.constData(), MPV_FORMAT_INT64, &v);
            break;
        }
        case UserOptionType::Float: {
            // The value passes through float, so 0.1 arrives as about 0.1000000015. settingChanged
            // rounds the same way, which keeps both paths equal.
            double v =
                double(float(tessel::detail::fromVariant<double>(tessel::Defaults::shared().value(key.rawValue), 0)));
            code = mpv_set_option(mpv_, optionName.constData(), MPV_FORMAT_DOUBLE, &v);
            break;
        }
        case UserOptionType::String:
            code = setOptionString(mpv_, optionName, MPreference::stringValue(key));
            break;
        case UserOptionType::Color: {
            const auto color = Utility::mpvColor(key.rawValue);
            code = setOptionString(mpv_, optionName, color);
            if (code < 0)
                code = setOptionString(mpv_, optionName, color);
            break;
        }
        case UserOptionType::Other:
            // Returns before the registration at the end, so settingChanged gets no entry for this
            // call.
            if (!transformer) {
                PlayerConsole::print(QStringLiteral("setUserOption: no transformer!"));
                return;
            }
            // A transformer that returns nothing leaves the option untouched and the code at 0, so
            // no alert follows, yet the option is still registered.
            if (const auto text = transformer(key))
                code = setOptionString(mpv_, optionName, text);
            break;
    }
    if (code < 0) {
        PlayerConsole::print(QStringLiteral("mpv_error"));
        // Built now and captured by value, since `optionName` is a reference that may be gone when
        // the queued call runs. With `this` as the context, Qt drops the call if the controller is
        // destroyed first.
        const QStringList args{mpvErrorText(code), QString::number(code), QString::fromUtf8(optionName)};
        // Queued: a modal alert must not run inside the engine's set-up.
        QMetaObject::invokeMethod(
            this, [args] { Utility::showAlert(QStringLiteral("mpv_error"), std::nullopt, args, AlertStyle::critical); },
            Qt::QueuedConnection);
    }
    // Registered even when the write failed. Entries are appended, so one key can drive several
    // options, but a repeated call with the same pair makes settingChanged write it twice.
    if (sync)
        optionObservers_[key.rawValue].append({key, optionName, type, transformer});
}

void MPVController::removeOptionObservers() {
    // Idempotent: removing what is already gone does nothing.
    disconnect(settingsConnection_);
    optionObservers_.clear();
}

// Runs for every changed setting and ignores keys without an entry. It sets properties, not
// options, because the handle is running by now. Turning playlistAutoPlayNext off, for example,
// finds its entry, runs keepOpenValue and writes "always" to "keep-open".
void MPVController::settingChanged(const QString& key) {
    const auto it = optionObservers_.constFind(key);
    if (it == optionObservers_.constEnd() || !mpv_)
        return;
    for (const OptionObserverInfo& o : *it) {
        const char* name = o.optionName.constData();
        switch (o.valueType) {
            case UserOptionType::Bool: {
                // MPV_FORMAT_FLAG is read through an int pointer, so a bool variable would not do.
                int v = MPreference::boolValue(o.prefKey) ? 1 : 0;
                mpv_set_property(mpv_, name, MPV_FORMAT_FLAG, &v);
                break;
            }
            case UserOptionType::Int: {
                int64_t v = MPreference::intValue(o.prefKey);
                mpv_set_property(mpv_, name, MPV_FORMAT_INT64, &v);
                break;
            }
            case UserOptionType::Float: {
                double v = double(float(tessel::detail::fromVariant<double>(tessel::Defaults::shared().value(key), 0)));
                mpv_set_property(mpv_, name, MPV_FORMAT_DOUBLE, &v);
                break;
            }
            case UserOptionType::String:
                // A setting without a value leaves the property as it is, whereas setUserOption
                // writes the empty text in that case.
                if (const auto text = MPreference::stringValue(o.prefKey))
                    mpv_set_property_string(mpv_, name, text->toUtf8().constData());
                break;
            case UserOptionType::Color:
                if (const auto text = Utility::mpvColor(key))
                    mpv_set_property_string(mpv_, name, text->toUtf8().constData());
                break;
            case UserOptionType::Other:
                if (o.transformer)
                    if (const auto text = o.transformer(o.prefKey))
                        mpv_set_property_string(mpv_, name, text->toUtf8().constData());
                break;
        }
    }
}

// Synchronous: `result` runs on the caller's thread before this returns. It is not called when the
// handle is gone or when `checkError` is set.
void MPVController::command(const QString& name, const QStringList& args, bool checkError,
                            std::function<void(int)> result) {
    if (!mpv_)
        return;
    // Owns the UTF-8 bytes that argv points into, so it must live until mpv_command returns.
    QList<QByteArray> texts{name.toUtf8()};
    for (const QString& a : args)
        texts.append(a.toUtf8());
    std::vector<const char*> argv;
    for (const QByteArray& t : texts)
        argv.push_back(t.constData());
    // libmpv finds the end of the list by this null: "seek" with "10" and "relative" becomes four
    // entries, the last one null.
    argv.push_back(nullptr);
    const int code = mpv_command(mpv_, argv.data());
    if (checkError)
        checkMpvError(code);
    else if (result)
        result(code);
}

// Creates the context once. A later call returns the existing one and ignores the callback and
// `ctx` it was given, until mpvFreeRendering has run.
mpv_render_context* MPVController::mpvInitRendering(void (*updateCallback)(void*), void* ctx) {
    if (!mpv_) {
        PlayerConsole::print(QStringLiteral("mpvInitRendering() should be called after mpv handle being initialized!"));
        return nullptr;
    }
    if (mpvRenderContext_)
        return mpvRenderContext_;
    mpv_opengl_init_params gl{};
    gl.get_proc_address = &VideoView::openGLProcAddress;
    // No advanced control: the main thread renders and also reads properties
    // synchronously, which libmpv allows only in the plain mode.
    mpv_render_param params[] = {{MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_OPENGL)},
                                 {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &gl},
                                 {MPV_RENDER_PARAM_INVALID, nullptr}};
    const int code = mpv_render_context_create(&mpvRenderContext_, mpv_, params);
    if (code < 0) {
        checkMpvError(code);
        // Keeps the "no context" state after a failure, so a later call tries again.
        mpvRenderContext_ = nullptr;
        return nullptr;
    }
    // libmpv may call this from any of its threads, so the callback must not render or call libmpv
    // itself.
    mpv_render_context_set_update_callback(mpvRenderContext_, updateCallback, ctx);
    return mpvRenderContext_;
}

void MPVController::mpvFreeRendering() {
    if (!mpvRenderContext_)
        return;
    // Cleared first: libmpv calls the callback under the same lock, so none runs after this.
    mpv_render_context_set_update_callback(mpvRenderContext_, nullptr, nullptr);
    mpv_render_context_free(mpvRenderContext_);
    // Makes a second call do nothing and allows mpvInitRendering to create a new context.
    mpvRenderContext_ = nullptr;
}

// Runs on a libmpv thread, where calling back into libmpv is forbidden, so it only releases a
// permit and leaves the reading to runEventLoop.
void MPVController::wakeupCallback(void* ctx) { static_cast<MPVController*>(ctx)->wakeups_.release(); }

// One wake-up may stand for many events, so each permit drains the queue until it is empty. If
// three permits arrive and the first pass takes everything, the next two passes find nothing and
// go back to waiting.
void MPVController::runEventLoop() {
    while (!stopEvents_) {
        wakeups_.acquire();
        // Checked again after the wait: destroyHandle sets the flag and releases one permit, and
        // the woken thread then leaves without touching the handle.
        while (!stopEvents_) {
            // The event belongs to libmpv and is valid only until the next mpv_wait_event, so it
            // is copied before it is posted.
            const mpv_event* e = mpv_wait_event(mpv_, 0);
            if (!e || e->event_id == MPV_EVENT_NONE)
                break;
            MPVEvent copy = copyEvent(*e);
            const bool shutdown = copy.id == MPV_EVENT_SHUTDOWN;
            tessel::postTo(this, [this, copy] { dispatchEvent(copy); });
            if (shutdown)
                return;  // the handle is destroyed on the main thread after this loop ends
        }
    }
}

// Copies the payload of log, end-file and property events; for other kinds the id and error are
// enough. Strings are converted to Qt's own storage, so nothing points back into libmpv.
MPVEvent MPVController::copyEvent(const mpv_event& e) {
    MPVEvent c;
    c.id = e.event_id;
    c.error = e.error;
    if (e.event_id == MPV_EVENT_LOG_MESSAGE) {
        const auto* m = static_cast<const mpv_event_log_message*>(e.data);
        c.logPrefix = QString::fromUtf8(m->prefix);
        c.logLevel = QString::fromUtf8(m->level);
        c.logText = QString::fromUtf8(m->text);
    } else if (e.event_id == MPV_EVENT_END_FILE) {
        c.endFileReason = static_cast<const mpv_event_end_file*>(e.data)->reason;
    } else if (e.event_id == MPV_EVENT_PROPERTY_CHANGE) {
        const auto* p = static_cast<const mpv_event_property*>(e.data);
        c.propertyName = p->name;
        // No data means that the property is unavailable or was observed without a format. The
        // value then stays invalid, which handlePropertyChange tests for.
        if (p->data) {
            switch (p->format) {
                case MPV_FORMAT_FLAG:
                    c.value = *static_cast<const int*>(p->data) != 0;
                    break;
                case MPV_FORMAT_INT64:
                    c.value = QVariant::fromValue<qint64>(*static_cast<const int64_t*>(p->data));
                    break;
                case MPV_FORMAT_DOUBLE:
                    c.value = *static_cast<const double*>(p->data);
                    break;
                case MPV_FORMAT_STRING:
                    // For a string, the data points to a char pointer, not to the characters,
                    // hence the extra dereference.
                    c.value = QString::fromUtf8(*static_cast<char* const*>(p->data));
                    break;
                default:
                    break;
            }
        }
    }
    return c;
}

// Runs on the main thread, some time after the event was raised, so the handle may already have
// moved on when it is queried here.
void MPVController::dispatchEvent(const MPVEvent& event) {
    PlaybackInfo& info = player_.info();
    // May be null, so each use below checks it.
    VideoView* view = player_.mainVideoView;
    switch (event.id) {
        case MPV_EVENT_SHUTDOWN:
            handleShutdown();
            break;
        case MPV_EVENT_LOG_MESSAGE:
            PlayerConsole::print(
                QStringLiteral("[%1] %2: %3").arg(event.logPrefix, event.logLevel, trimLineBreaks(event.logText)));
            break;
        case MPV_EVENT_START_FILE:
            info.isIdle = false;
            PlayerCore::checkAllowSleep();
            if (const auto path = mpvprop::string(mpv_, "path"))
                player_.fileStarted(*path);
            break;
        case MPV_EVENT_END_FILE:
            // An end during loading for a reason other than a stop marks a failed open: the flag
            // is set here and becameIdle reports the error. A stop sets isStopped instead, and a
            // normal end of a loaded file needs nothing here.
            if (info.fileLoading && event.endFileReason != MPV_END_FILE_REASON_STOP) {
                receivedEndFileWhileLoading_ = true;
                // Property changes are coalesced: a core that left idle and came
                // back between two drains of the queue (a file refused at once)
                // never reports idle-active again, so the end is judged here too.
                if (mpvprop::flag(mpv_, "idle-active"))
                    becameIdle();
            } else if (event.endFileReason == MPV_END_FILE_REASON_STOP)
                player_.isStopped = true;
            break;
        case MPV_EVENT_FILE_LOADED:
            onFileLoaded();
            break;
        case MPV_EVENT_VIDEO_RECONFIG:
            player_.displaySizeChanged();
            break;
        case MPV_EVENT_SEEK:
            info.isSeeking = true;
            // A seek while paused needs the display link too. PLAYBACK_RESTART arms the idle timer
            // again if the player is still paused.
            if (view) {
                view->stopIdleTimer();
                view->startDisplayLink();
            }
            player_.syncUI(PlayerCore::UISyncKind::time);
            break;
        case MPV_EVENT_PLAYBACK_RESTART:
            info.isIdle = false;
            PlayerCore::checkAllowSleep();
            info.isSeeking = false;
            if (view) {
                if (info.isPaused)
                    view->armIdleTimer();
                view->videoLayer().requestDraw(true);
            }
            player_.syncUI(PlayerCore::UISyncKind::time);
            break;
        case MPV_EVENT_PROPERTY_CHANGE:
            handlePropertyChange(event.propertyName, event.value);
            break;
        default:
            break;
    }
}

// Holds playback while the file's details are read and the core reacts to them, then lets it run
// unless the user wants new files to open paused.
void MPVController::onFileLoaded() {
    int pause = 1;
    mpv_set_property(mpv_, "pause", MPV_FORMAT_FLAG, &pause);
    PlaybackInfo& info = player_.info();
    info.videoHeight = mpvprop::int64(mpv_, "height");
    info.videoWidth = mpvprop::int64(mpv_, "width");
    // Cleared so that the previous file's display size is not taken for this one's.
    info.displayWidth = 0;
    info.displayHeight = 0;
    info.videoDuration = std::make_shared<VideoTime>(mpvprop::number(mpv_, "duration"));
    info.videoPosition = std::make_shared<VideoTime>(mpvprop::number(mpv_, "time-pos"));
    player_.fileDidLoad();
    // Set after fileDidLoad, so fileLoaded() is still false during that call. It also tells
    // becameIdle that a playbackStopped call is due.
    fileLoaded_ = true;
    // Stays paused only when both hold: the file was just opened and pauseWhenOpen is on. With
    // justOpenedFile false, playback starts whatever the setting says.
    if (!(info.justOpenedFile && MPreference::boolValue(MPreference::pauseWhenOpen))) {
        pause = 0;
        mpv_set_property(mpv_, "pause", MPV_FORMAT_FLAG, &pause);
    }
}

// Mirrors values into the playback info or passes the change on to the core. When a property has
// no value, the mirrored one keeps its last state. Names without a branch are ignored.
void MPVController::handlePropertyChange(const QByteArray& name, const QVariant& value) {
    PlaybackInfo& info = player_.info();
    const bool has = value.isValid();
    if (name == "pause") {
        // Only a real flip runs pauseChanged, so a repeated report doesn't restart timers; the
        // play button is refreshed either way.
        if (has && value.toBool() != info.isPaused)
            pauseChanged(value.toBool());
        player_.syncUI(PlayerCore::UISyncKind::playButton);
    } else if (name == "chapter") {
        // Read from the handle again, so the chapter is the current one even if this event waited
        // in the queue.
        info.chapter = mpvprop::int64(mpv_, "chapter");
        player_.syncUI(PlayerCore::UISyncKind::time);
    } else if (name == "speed") {
        if (has)
            info.playSpeed = value.toDouble();
    } else if (name == "audio-delay") {
        if (has)
            info.audioDelay = value.toDouble();
    } else if (name == "volume") {
        if (has)
            info.volume = value.toDouble();
    } else if (name == "mute") {
        if (has)
            info.isMuted = value.toBool();
    } else if (name == "video-rotate") {
        if (has)
            info.rotation = value.toLongLong();
    } else if (name == "hwdec") {
        if (has && value.toString() != info.hwdec)
            info.hwdec = value.toString();
    } else if (name == "vid") {
        // The track branches don't test `has`, so the core is also told when a track property
        // loses its value.
        player_.videoTrackChanged();
    } else if (name == "aid") {
        player_.audioTrackChanged();
    } else if (name == "sid") {
        player_.subtitleTrackChanged();
    } else if (name == "secondary-sid") {
        player_.secondSubtitleTrackChanged();
    } else if (name == "track-list") {
        player_.refreshMediaKind();
    } else if (name == "video-params/primaries" || name == "video-params/gamma") {
        // Either property triggers the same call, so a file that changes both causes two.
        player_.videoColorParamsChanged();
    } else if (name == "idle-active") {
        // Only the change to true matters here; START_FILE and PLAYBACK_RESTART clear isIdle.
        if (has && value.toBool())
            becameIdle();
    }
}

void MPVController::pauseChanged(bool paused) {
    // Stored first, so that whatever runs below and reads the state sees the new one.
    player_.info().isPaused = paused;
    PlayerCore::checkAllowSleep();
    VideoView* view = player_.mainVideoView;
    if (!paused) {
        if (view) {
            view->stopIdleTimer();
            view->startDisplayLink();
        }
        player_.startSyncUITimer();
    } else {
        player_.stopSyncUITimer();
        if (view)
            view->armIdleTimer();
    }
}

// Can run twice for one end, from END_FILE and from "idle-active". The first run clears the flags
// it acts on, so the second only repeats isIdle and the sleep check. A refused file takes the
// error branch; a file that had loaded takes the playbackStopped branch.
void MPVController::becameIdle() {
    PlaybackInfo& info = player_.info();
    if (receivedEndFileWhileLoading_ && info.fileLoading) {
        // Called before the reset, so the core can still read the URL that failed.
        player_.errorOpeningFile();
        info.fileLoading = false;
        info.currentURL.reset();
    }
    info.isIdle = true;
    PlayerCore::checkAllowSleep();
    if (fileLoaded_) {
        // Cleared before the call, so a nested becameIdle can't report the same stop again.
        fileLoaded_ = false;
        player_.playbackStopped();
    }
    receivedEndFileWhileLoading_ = false;
}

// Reached through the last event the loop posts, so the event thread is ending by now and
// destroyHandle's wait is short.
void MPVController::handleShutdown() {
    if (!player_.isShuttingDown) {
        // libmpv ended by itself (a "quit" command, a fatal engine error): this
        // player is gone, but the application and its other players go on.
        removeOptionObservers();
        player_.mpvDidShutdown();
    }
    destroyHandle();
    // Both flags are set only after the handle is freed, so a set isShutdown means that mpv_ is
    // null.
    player_.isStopped = true;
    player_.isShutdown = true;
    PlayerConsole::print(QStringLiteral("🎉 mpv shutdown complete"));
}

// Does nothing on a second call. It must not run on the event thread, which it waits for. The stop
// flag is never reset, so the controller can't be set up again afterwards.
void MPVController::destroyHandle() {
    if (!mpv_)
        return;
    // Set before the permit is released, or the woken thread could miss it and block again.
    stopEvents_ = true;
    wakeups_.release();
    if (eventThread_) {
        eventThread_->wait();
        delete eventThread_;
        eventThread_ = nullptr;
    }
    // From here on libmpv no longer calls into this object.
    mpv_set_wakeup_callback(mpv_, nullptr, nullptr);
    // The render context goes first, freed by the view with its OpenGL context current.
    if (mpvRenderContext_ && player_.mainVideoView)
        player_.mainVideoView->uninit();
    // Waits until the player core has ended. libmpv requires the render context to be freed before
    // this call.
    mpv_terminate_destroy(mpv_);
    mpv_ = nullptr;
}

}  // namespace corvane
