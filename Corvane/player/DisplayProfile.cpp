/*
 * Finds the ICC profile of a screen and returns it as a file path. The profile that the X server
 * holds as a root window property comes first and is written to a cache file; only when there is
 * none is colord asked over the system bus. Both lookups block the caller while they wait for
 * replies, and they report an absent service, property or file as an empty optional.
 */
#include "player/DisplayProfile.h"

#include <QDBusInterface>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSaveFile>
#include <QScreen>
#include <QStandardPaths>
#include <QtGui/qguiapplication_platform.h>
#include <cstdlib>
#include <memory>
#include <xcb/xcb.h>

namespace corvane {

namespace {

// ICC profiles carry their own size in the first four bytes; anything shorter
// than a header is no profile.
constexpr int iccHeaderSize = 128;
// X11 counts the requested length in 32-bit units, so this is 16,777,216 words of 4 bytes each.
constexpr uint32_t maxProfileWords = 16u << 20;  // 64 MiB, far beyond any display profile

// Null without a QGuiApplication or when Qt runs on a platform other than X11, such as Wayland;
// the X11 lookup then ends at once.
xcb_connection_t* x11Connection() {
    auto* app = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return app ? app->connection() : nullptr;
}

std::optional<QString> dbusProperty(const QString& path, const QString& interface, const char* name) {
    QDBusInterface object(QStringLiteral("org.freedesktop.ColorManager"), path, interface,
                          QDBusConnection::systemBus());
    if (!object.isValid())
        return std::nullopt;
    const QVariant value = object.property(name);
    if (!value.isValid())
        return std::nullopt;
    // An object path is unwrapped to its plain text; other values use the normal string
    // conversion.
    return value.canConvert<QDBusObjectPath>() && value.typeId() != QMetaType::QString
               ? value.value<QDBusObjectPath>().path()
               : value.toString();
}

}  // namespace

std::optional<QByteArray> DisplayProfile::x11Profile(int index) {
    xcb_connection_t* c = x11Connection();
    if (!c || index < 0)
        return std::nullopt;
    // The first screen's property has no suffix: index 0 reads _ICC_PROFILE, index 1 reads
    // _ICC_PROFILE_1.
    const QByteArray name = index == 0 ? QByteArray("_ICC_PROFILE") : "_ICC_PROFILE_" + QByteArray::number(index);
    // The 1 asks only for an existing atom, so a name nobody has set gives XCB_ATOM_NONE instead
    // of being created. xcb replies are allocated with malloc, hence std::free as the deleter.
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, uint16_t(name.size()), name.constData()), nullptr), &std::free);
    if (!atom || atom->atom == XCB_ATOM_NONE)
        return std::nullopt;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, root, atom->atom, XCB_ATOM_CARDINAL, 0, maxProfileWords),
                               nullptr),
        &std::free);
    // Profiles are stored as 8-bit data. A missing property replies with format 0 and is turned
    // away here as well.
    if (!reply || reply->format != 8)
        return std::nullopt;
    const int length = xcb_get_property_value_length(reply.get());
    if (length < iccHeaderSize)
        return std::nullopt;
    // Copies the bytes, since the reply that owns them is freed on return.
    return QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())), length);
}

std::optional<QString> DisplayProfile::colordProfile(const QString& outputName) {
    if (outputName.isEmpty())
        return std::nullopt;
    QDBusInterface manager(QStringLiteral("org.freedesktop.ColorManager"),
                           QStringLiteral("/org/freedesktop/ColorManager"),
                           QStringLiteral("org.freedesktop.ColorManager"), QDBusConnection::systemBus());
    if (!manager.isValid())
        return std::nullopt;
    // Limits the wait for the device search below to two seconds instead of the much longer D-Bus
    // default.
    manager.setTimeout(2000);
    const QDBusReply<QDBusObjectPath> device =
        manager.call(QStringLiteral("FindDeviceByProperty"), QStringLiteral("XRANDR_name"), outputName);
    if (!device.isValid())
        return std::nullopt;
    QDBusInterface deviceObject(QStringLiteral("org.freedesktop.ColorManager"), device.value().path(),
                                QStringLiteral("org.freedesktop.ColorManager.Device"), QDBusConnection::systemBus());
    const QList<QDBusObjectPath> profiles = qdbus_cast<QList<QDBusObjectPath>>(deviceObject.property("Profiles"));
    // A device may have several profiles; the first in the list is used.
    if (profiles.isEmpty())
        return std::nullopt;
    const auto file =
        dbusProperty(profiles.first().path(), QStringLiteral("org.freedesktop.ColorManager.Profile"), "Filename");
    // colord may name a file that no longer exists, so the path is returned only if it leads to a
    // regular file.
    if (!file || !QFileInfo(*file).isFile())
        return std::nullopt;
    return file;
}

std::optional<QString> DisplayProfile::profilePath(const QScreen* screen) {
    const int index = screen ? int(QGuiApplication::screens().indexOf(const_cast<QScreen*>(screen))) : 0;
    // A null screen, or one missing from the list (index -1), is treated as the first screen.
    if (const auto bytes = x11Profile(std::max(0, index))) {
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/icc");
        const QString path = folder + QStringLiteral("/display-%1.icc").arg(std::max(0, index));
        QFile current(path);
        // An identical cache file is left untouched, so its modification time changes only with
        // the profile.
        if (current.open(QIODevice::ReadOnly) && current.readAll() == *bytes)
            return path;
        current.close();
        QSaveFile file(path);
        // QSaveFile writes to a temporary file and replaces the target on commit, so a reader
        // never sees half a profile. If a step fails, no path is returned, and colord isn't asked.
        if (QDir().mkpath(folder) && file.open(QIODevice::WriteOnly) && file.write(*bytes) == bytes->size() &&
            file.commit())
            return path;
        return std::nullopt;
    }
    // Without a screen the name is empty, which colordProfile() answers with no profile.
    return colordProfile(screen ? screen->name() : QString());
}

}  // namespace corvane
