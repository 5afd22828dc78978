#include "TesselKit/ui/DocumentPicker.h"

#include <QFileDialog>

namespace tessel {

QStringList DocumentPicker::allDocumentTypes() {
    return {
        // items, data, text and sources
        "item", "content", "compositeContent", "diskImage", "data", "directory", "resolvable", "symbolicLink",
        "executable", "mountPoint", "aliasFile", "urlBookmarkData", "url", "fileURL", "text", "plainText",
        "utf8PlainText", "utf16ExternalPlainText", "utf16PlainText", "delimitedText", "commaSeparatedText",
        "tabSeparatedText", "utf8TabSeparatedText", "rtf", "html", "xml", "yaml", "sourceCode",
        "assemblyLanguageSource", "cSource", "objectiveCSource", "swiftSource", "cPlusPlusSource",
        "objectiveCPlusPlusSource", "cHeader", "cPlusPlusHeader",
        // scripts, documents and images
        "script", "appleScript", "osaScript", "osaScriptBundle", "javaScript", "shellScript", "perlScript",
        "pythonScript", "rubyScript", "phpScript", "json", "propertyList", "xmlPropertyList", "binaryPropertyList",
        "pdf", "rtfd", "flatRTFD", "webArchive", "image", "jpeg", "tiff", "gif", "png", "icns", "bmp", "ico",
        "rawImage", "svg", "livePhoto", "heif", "heic", "webP", "threeDContent", "usd", "usdz", "realityFile",
        "sceneKitScene", "arReferenceObject", "audiovisualContent",
        // media, containers, archives and the rest
        "movie", "video", "audio", "quickTimeMovie", "com.apple.quicktime-image", "mpeg", "mpeg2Video",
        "mpeg2TransportStream", "mp3", "mpeg4Movie", "mpeg4Audio", "appleProtectedMPEG4Audio",
        "appleProtectedMPEG4Video", "avi", "aiff", "wav", "midi", "playlist", "m3uPlaylist", "folder", "volume",
        "package", "bundle", "pluginBundle", "spotlightImporter", "quickLookGenerator", "xpcService", "framework",
        "application", "applicationBundle", "applicationExtension", "unixExecutable", "exe",
        "systemPreferencesPane", "archive", "gzip", "bz2", "zip", "appleArchive", "spreadsheet", "presentation",
        "database", "message", "contact", "vCard", "toDoItem", "calendarEvent", "emailMessage", "internetLocation",
        "internetShortcut", "font", "bookmark", "pkcs12", "x509Certificate", "epub", "log"};
}

DocumentPicker::DocumentPicker(QStringList documentTypes, std::function<void()> onCancel,
                               std::function<void(const QList<QUrl>&)> onDocumentsPicked, QObject* parent)
    : QObject(parent), types_(std::move(documentTypes)), onCancel_(std::move(onCancel)),
      onPicked_(std::move(onDocumentsPicked)), runDialog_([](QFileDialog& d) { return d.exec(); }) {}

void DocumentPicker::setPresented(bool on) {
    if (on == presented_)
        return;
    presented_ = on;
    emit isPresentedChanged(on);
    if (on)
        present();
}

void DocumentPicker::present() {
    QFileDialog dialog;
    // Files and folders alike; links resolved to what they point to.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setOption(QFileDialog::DontResolveSymlinks, false);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    const int response = runDialog_(dialog);
    const QList<QUrl> urls = dialog.selectedUrls();
    setPresented(false);
    if (response == QDialog::Accepted)
        onPicked_(urls);
    else
        onCancel_();
}

}  // namespace tessel
