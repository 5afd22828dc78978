/*
 * Gives the application its desktop services: links, launching, icons, key names, display sleep,
 * clipboard, and saving or copying files. The settings openers print a line and open nothing.
 * Saving is asynchronous: a panel is built and opened, the calling method returns, and the write
 * or copy runs later from the panel's finished signal. Requests to the file manager and the screen
 * saver go over the session bus and block the caller for up to two seconds. Display sleep keeps
 * one process-wide state, so each preventDisplaySleep() has to be ended by allowDisplaySleep()
 * before the next.
 */
#include <QApplication>
#include <QBuffer>
#include <QProcess>
#include <QStandardPaths>
#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QIcon>
#include <QKeyEvent>
#include <QMimeData>
#include <QSaveFile>
#include <QThread>
#include <cstdio>
#include <optional>

#include "TesselKit/services/MacOSKit.h"
#include "TesselKit/services/TesselApp.h"
#include "TesselKit/services/TextKit.h"
#include "TesselKit/foundation/KitConsole.h"

namespace tessel {

namespace {


void settingsUnavailable(const QString& url) { printLine(QStringLiteral("No system settings page for ") + url); }

// Display-sleep state: the inhibition cookie and the result of the last request.
struct SleepState {
    // Means something only while result holds 0: it is the number the Inhibit call returned, and
    // UnInhibit needs the same one.
    uint cookie = 0;
    // Empty means no request is outstanding, 0 that sleep is inhibited, and -1 that the request
    // was made but failed.
    std::optional<int> result;
};
// One state for the whole process, created on first use. No lock guards it, so its two users have
// to be called from one thread.
SleepState& sleepState() {
    static SleepState s;
    return s;
}

// Only builds the message. The caller appends the arguments in the order the bus method expects
// and then sends it.
QDBusMessage screenSaverCall(const QString& method) {
    return QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.ScreenSaver"),
                                          QStringLiteral("/org/freedesktop/ScreenSaver"),
                                          QStringLiteral("org.freedesktop.ScreenSaver"), method);
}

// Returns a panel that is not yet shown. It deletes itself once closed, so callers hand it
// straight to onSaveChosen() and keep no pointer to it. AnyFile lets the user type a name that
// does not exist yet.
QFileDialog* makeSavePanel(const QString& presetName) {
    auto* panel = new QFileDialog(QApplication::activeWindow());
    panel->setAcceptMode(QFileDialog::AcceptSave);
    panel->setFileMode(QFileDialog::AnyFile);
    panel->selectFile(presetName);
    panel->setWindowFlag(Qt::WindowStaysOnTopHint);
    panel->setAttribute(Qt::WA_DeleteOnClose);
    return panel;
}

// Returns at once; work runs later, and only when the user accepts. It therefore has to own what
// it uses, which is why callers capture strings by value. With the panel as context object, the
// connection ends together with the panel.
void onSaveChosen(QFileDialog* panel, std::function<void(const QString&)> work) {
    QObject::connect(panel, &QFileDialog::finished, panel, [panel, work](int result) {
        // Deletion on close is deferred to the event loop, so the panel can still be asked here.
        // The names are copied out first, and work runs without touching the panel.
        const QStringList chosen = panel->selectedFiles();
        if (result == QDialog::Accepted && !chosen.isEmpty())
            work(chosen.first());
    });
    panel->open();
}

}  // namespace

void MacOSKit::openExtensionsSettings() { settingsUnavailable(QStringLiteral("com.apple.preferences.extensions")); }
void MacOSKit::openLoginItemsSettings() { settingsUnavailable(QStringLiteral("com.apple.LoginItems-Settings.extension")); }
void MacOSKit::openFilesAndFoldersSettings() { settingsUnavailable(QStringLiteral("Privacy_FilesAndFolders")); }
void MacOSKit::openScreenCaptureSettings() { settingsUnavailable(QStringLiteral("Privacy_ScreenCapture")); }
void MacOSKit::openSharingSettings() { settingsUnavailable(QStringLiteral("Sharing")); }
void MacOSKit::openFullDiskAccessSettings() { settingsUnavailable(QStringLiteral("Privacy_AllFiles")); }
void MacOSKit::openMicrophoneSettings() { settingsUnavailable(QStringLiteral("Privacy_Microphone")); }
void MacOSKit::openCameraSettings() { settingsUnavailable(QStringLiteral("Privacy_Camera")); }
void MacOSKit::openSpeechRecognitionSettings() { settingsUnavailable(QStringLiteral("Privacy_SpeechRecognition")); }
void MacOSKit::openSettings(const QString& urlString) { settingsUnavailable(urlString); }
void MacOSKit::openPreferencePane(const QString& name) { settingsUnavailable(name); }

void MacOSKit::openURL(const QString& urlString) {
    const QUrl url(urlString, QUrl::StrictMode);
    // A text such as "folder/page" is a valid relative URL but has no scheme, so the second test
    // is what drops it.
    if (url.isValid() && !url.scheme().isEmpty())
        QDesktopServices::openUrl(url);
}

void MacOSKit::launchApplication(const QString& desktopId) {
    // Applications are started by their desktop entry; no entry, nothing happens.
    const QString entry = QStandardPaths::locate(QStandardPaths::ApplicationsLocation, desktopId + QStringLiteral(".desktop"));
    // gtk-launch takes the desktop id first and then files to open, so the started application is
    // handed the path of this program's own executable. The process is detached and does not end
    // with this one.
    if (!entry.isEmpty())
        QProcess::startDetached(QStringLiteral("gtk-launch"), {desktopId, QCoreApplication::applicationFilePath()});
}

std::optional<QIcon> MacOSKit::fileIcon(const QString& path) {
    const QFileInfo info(path);
    // A path that does not exist gives no icon instead of a generic one; a symbolic link whose
    // target is gone counts as missing too.
    if (!info.exists())
        return std::nullopt;
    return QFileIconProvider().icon(info);
}

std::optional<QIcon> MacOSKit::appIcon(const QString& desktopId) {
    // fromTheme() would return a null icon for an unknown name, which a caller could mistake for a
    // result, so the theme is asked first.
    if (!QIcon::hasThemeIcon(desktopId))
        return std::nullopt;
    return QIcon::fromTheme(desktopId);
}

// Only the case changes: "Text Editor" is looked up as "text editor", with its space kept.
std::optional<QIcon> MacOSKit::appIconNamed(const QString& applicationName) { return appIcon(applicationName.toLower()); }

int MacOSKit::processorCount() { return QThread::idealThreadCount(); }

// Flags with bits 20 and 17 and key code 8 give "modified keys: Command Shift  keyCode: 8", with
// two spaces because each name brings its own trailing one. "None" appears only for flags of
// exactly 0; a set bit that the table lacks adds no text.
QString MacOSKit::keyDescription(quint64 flags, int keyCode) {
    QString text = QStringLiteral("modified keys: ");
    // The table's order, not the bit's value, decides the order of the words, so Function comes
    // last although its bit is the highest.
    const std::pair<quint64, const char*> names[] = {
        {1ULL << 20, "Command "}, {1ULL << 19, "Option "}, {1ULL << 18, "Control "}, {1ULL << 17, "Shift "},
        {1ULL << 23, "Function "}};
    if (flags == 0)
        text += QStringLiteral("None");
    for (const auto& [bit, name] : names)
        if (flags & bit)
            text += QLatin1String(name);
    return text + QStringLiteral(" keyCode: ") + QString::number(keyCode);
}

// Translates Qt's modifiers into the bits the other overload names. No modifier maps to bit 23, so
// "Function" cannot appear for a key event. The number is the native scan code, which stands for
// the physical key and not for the character typed.
QString MacOSKit::keyDescription(const QKeyEvent& event) {
    const Qt::KeyboardModifiers m = event.modifiers();
    quint64 flags = 0;
    if (m & Qt::MetaModifier) flags |= 1ULL << 20;
    if (m & Qt::AltModifier) flags |= 1ULL << 19;
    if (m & Qt::ControlModifier) flags |= 1ULL << 18;
    if (m & Qt::ShiftModifier) flags |= 1ULL << 17;
    if (m & Qt::KeypadModifier) flags |= 1ULL << 21;  // named by no text, as the numeric-pad bit
    return keyDescription(flags, static_cast<int>(event.nativeScanCode()));
}

// The file manager is asked to show the item itself. If the call fails or has no answer within
// 2000 ms, the containing folder is opened instead, without a selection: "/data/a.txt" falls back
// to "/data". The path should be absolute, as it is turned into a file URL unchanged.
void MacOSKit::revealInFileManager(const QString& path) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(path).toString()} << QString();
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 2000);
    if (reply.type() == QDBusMessage::ErrorMessage)
        QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}

// Three outcomes: true when sleep is now inhibited, false when the request failed, and no value
// when an earlier request has not been ended, in which case nothing is sent.
std::optional<bool> MacOSKit::preventDisplaySleep(const QString& reason) {
    SleepState& s = sleepState();
    if (s.result)
        return std::nullopt;
    QDBusMessage call = screenSaverCall(QStringLiteral("Inhibit"));
    call << TesselApp::displayName() << reason;
    const QDBusReply<uint> reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 2000);
    // Held even after a failed request: allowDisplaySleep() must come before a new one.
    s.result = reply.isValid() ? 0 : -1;
    // The reply's value may be used only if the reply is valid, so a failed request stores 0,
    // which allowDisplaySleep() does not send.
    s.cookie = reply.isValid() ? reply.value() : 0;
    return reply.isValid();
}

// The result tells whether a request was outstanding, not whether the screen saver service
// accepted its end.
bool MacOSKit::allowDisplaySleep() {
    SleepState& s = sleepState();
    if (!s.result)
        return false;
    // A failed request has no cookie to give back, so the bus is left alone and only the state is
    // cleared.
    if (*s.result == 0) {
        QDBusMessage call = screenSaverCall(QStringLiteral("UnInhibit"));
        call << s.cookie;
        QDBusConnection::sessionBus().call(call, QDBus::Block, 2000);
    }
    // Cleared whatever UnInhibit answered, so a new request can be made at once.
    s.result.reset();
    s.cookie = 0;
    return true;
}

std::optional<QImage> MacOSKit::pasteboardImage() {
    const QImage image = QApplication::clipboard()->image();
    if (image.isNull())
        return std::nullopt;
    return image;
}

// The image is encoded as PNG right here and offered under that one type. A null image or a failed
// encoding still replaces the clipboard, with an empty entry, so the earlier content is gone in
// both cases.
void MacOSKit::copyImageToPasteboard(const QImage& image) {
    auto* data = new QMimeData();
    QByteArray png;
    QBuffer buffer(&png);
    if (!image.isNull() && buffer.open(QIODevice::WriteOnly) && image.save(&buffer, "PNG"))
        data->setData(QStringLiteral("image/png"), png);
    else
        data->setData(QStringLiteral("image/png"), QByteArray());
    // The clipboard takes ownership of data, so it must be neither deleted nor changed after this
    // call.
    QApplication::clipboard()->setMimeData(data);
}

void MacOSKit::copyTextToPasteboard(const QString& text) { TextKit::copyToPasteboardSerially(text); }

// Each line is taken as one whole URL and not searched for links, so a line with words before the
// link yields nothing. The order of lines and any duplicates are kept.
QList<QUrl> MacOSKit::httpsURLsInText(const QString& text) {
    QList<QUrl> urls;
    // Split at line feeds only: a CR directly before an LF stays with its line.
    for (const QString& piece : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // The case is lowered for this test only; the URL is parsed from the original piece, since
        // paths can be case-sensitive.
        if (!piece.toLower().startsWith(QLatin1String("https")))
            continue;
        const QUrl url(piece, QUrl::StrictMode);
        if (url.isValid())
            urls << url;
    }
    return urls;
}

// Links in the text win: copied files are looked at only when no https line was found.
QList<QUrl> MacOSKit::pasteboardURLs() {
    const QList<QUrl> urls = httpsURLsInText(QApplication::clipboard()->text());
    return urls.isEmpty() ? pasteboardFileURLs() : urls;
}

QList<QUrl> MacOSKit::pasteboardFileURLs() {
    QList<QUrl> files;
    if (const QMimeData* data = QApplication::clipboard()->mimeData())
        for (const QUrl& url : data->urls())
            if (url.isLocalFile())
                files << url;
    return files;
}

// QSaveFile writes to a temporary file and commit() puts it in place, so a failure at any step
// leaves an existing file at the path as it was. The steps have to run in this order, which the
// short-circuiting condition ensures.
bool MacOSKit::writeSavedText(const QString& text, const QString& path, bool reveal) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit()) {
        printLine(QStringLiteral("Error Saving File: ") + file.errorString());
        showErrorAlert(file.errorString());
        return false;
    }
    if (reveal)
        revealInFileManager(path);
    return true;
}

bool MacOSKit::exportCopy(const QString& sourcePath, const QString& destinationPath, bool reveal) {
    const QFileInfo source(sourcePath);
    const QFileInfo destination(destinationPath);
    // canonicalFilePath() resolves links, so two spellings of one file are recognised. It is empty
    // for a missing file, hence the exists() test: without it a missing source and a new
    // destination would compare equal.
    if (destination.exists() && source.canonicalFilePath() == destination.canonicalFilePath()) {
        showErrorAlert(QStringLiteral("Can't copy %1 onto itself.").arg(sourcePath));
        return false;
    }
    // A link to a folder passes, because the rename below replaces the link itself and not the
    // folder it points to.
    if (destination.isDir() && !destination.isSymLink()) {
        showErrorAlert(QStringLiteral("%1 is a folder.").arg(destinationPath));
        return false;
    }
    // For "/data/a.png" this is "/data/.a.png.partial". Staying in the destination's folder keeps
    // the rename within one file system, where it can work.
    const QString partial = destination.absolutePath() + QStringLiteral("/.") + destination.fileName() +
                            QStringLiteral(".partial");
    // QFile::copy() refuses to overwrite, so a partial file left by an interrupted export would
    // block this one.
    QFile::remove(partial);
    QFile input(sourcePath);
    if (!input.copy(partial)) {
        showErrorAlert(QStringLiteral("Can't copy %1 to %2: %3").arg(sourcePath, destinationPath, input.errorString()));
        return false;
    }
    // rename(2) replaces the old file in one step; it is gone only once the copy is whole.
    if (std::rename(QFile::encodeName(partial).constData(), QFile::encodeName(destinationPath).constData()) != 0) {
        // The old destination is still in place here; only the hidden partial file has to go.
        QFile::remove(partial);
        showErrorAlert(QStringLiteral("Can't replace %1.").arg(destinationPath));
        return false;
    }
    if (reveal)
        revealInFileManager(destinationPath);
    return true;
}

void MacOSKit::saveText(const QString& text, const QString& fileName, const QString& fileExtension, bool reveal) {
    QFileDialog* panel = makeSavePanel(fileName + QLatin1Char('.') + fileExtension);
    onSaveChosen(panel, [text, reveal](const QString& path) {
        (void)writeSavedText(text, path, reveal);  // a failure has been shown in an alert
    });
}

// The source is read only after the user accepts, so it has to exist until then. The suggested
// name takes just the last suffix: a source "a.tar.gz" exported as "b" is offered as "b.gz".
void MacOSKit::exportFile(const QString& sourcePath, const QString& fileName, bool reveal) {
    const QString ext = QFileInfo(sourcePath).suffix();
    QFileDialog* panel = makeSavePanel(fileName + QLatin1Char('.') + ext);
    onSaveChosen(panel, [sourcePath, reveal](const QString& path) {
        (void)exportCopy(sourcePath, path, reveal);  // a failure has been shown in an alert
    });
}

}  // namespace tessel
