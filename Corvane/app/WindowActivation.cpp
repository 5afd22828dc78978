#include "app/WindowActivation.h"

#include <QGuiApplication>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <xcb/xcb.h>

#include "store/LogMan.h"

namespace corvane {

namespace {

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr), &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The window raised: the first shown top-level one.
QWindow* shownWindow() {
    for (QWindow* w : QGuiApplication::topLevelWindows())
        if (w->isVisible() && w->type() == Qt::Window)
            return w;
    return nullptr;
}

// The X server time of the launch, which a startup id carries as "_TIME<n>";
// 0 (the current time) when it carries none.
uint32_t launchTime(const QByteArray& token) {
    const qsizetype at = token.lastIndexOf("_TIME");
    bool ok = false;
    const uint32_t time = at < 0 ? 0 : token.mid(at + 5).toUInt(&ok);
    return ok ? time : 0;
}

// Ends the desktop's launch feedback: the startup-notification message
// "remove", sent to the root window in pieces of 20 bytes.
void endLaunchFeedback(xcb_connection_t* c, xcb_window_t root, xcb_window_t window, const QByteArray& token) {
    const xcb_atom_t begin = atom(c, "_NET_STARTUP_INFO_BEGIN");
    const xcb_atom_t more = atom(c, "_NET_STARTUP_INFO");
    QByteArray message = "remove: ID=\"" + token + '"';
    message.append('\0');
    for (qsizetype offset = 0; offset < message.size(); offset += 20) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 8;
        event.window = window;
        event.type = offset == 0 ? begin : more;
        std::memcpy(event.data.data8, message.constData() + offset,
                    size_t(std::min<qsizetype>(20, message.size() - offset)));
        xcb_send_event(c, 0, root, XCB_EVENT_MASK_PROPERTY_CHANGE, reinterpret_cast<const char*>(&event));
    }
}

}  // namespace

void WindowActivation::raiseWith(const QByteArray& token, const std::function<void()>& raise) {
    if (token.isEmpty())
        return raise();
    const QString platform = QGuiApplication::platformName();
    if (platform.startsWith(QLatin1String("wayland"))) {
        // Read, and cleared, by the platform plugin as the window asks for the focus.
        qputenv("XDG_ACTIVATION_TOKEN", token);
        raise();
        qunsetenv("XDG_ACTIVATION_TOKEN");  // not handed on to the programs we start
        LogMan::shared().info(QStringLiteral("Raised the window with the launch's activation token (Wayland)"));
        return;
    }
    raise();
    if (platform == QLatin1String("xcb") && useOnX11(token)) {
        LogMan::shared().info(QStringLiteral("Raised the window with the launch's startup id (X11)"));
        return;
    }
    LogMan::shared().info(QStringLiteral("The launch's activation token has no use on %1").arg(platform));
}

bool WindowActivation::useOnX11(const QByteArray& token) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    QWindow* window = shownWindow();
    if (!x11 || !window)
        return false;
    xcb_connection_t* c = x11->connection();
    const auto id = xcb_window_t(window->winId());
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, atom(c, "_NET_STARTUP_ID"), atom(c, "UTF8_STRING"), 8,
                        uint32_t(token.size()), token.constData());
    endLaunchFeedback(c, root, id, token);
    // Source 1: an application asks; the window manager weighs the launch's time.
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = id;
    event.type = atom(c, "_NET_ACTIVE_WINDOW");
    event.data.data32[0] = 1;
    event.data.data32[1] = launchTime(token);
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(c);
    return true;
}

}  // namespace corvane
