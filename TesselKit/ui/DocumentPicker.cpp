/*
 * Opens a file dialog whose mode, name filters and extra folder button follow from a list of
 * content type names. Turning the flag on through setPresented runs present(), which asks
 * filterFor what to offer, runs the dialog to its end and reads the choice. Only then does it turn
 * the flag off and call one of the two callbacks. Two fixed tables drive the filter: one says
 * which names mean folders, the other which MIME types other names stand for.
 */
#include "TesselKit/ui/DocumentPicker.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QMimeDatabase>
#include <QPushButton>
#include <optional>

#include "TesselKit/services/MText.h"

namespace tessel {

// Only names found in folderTypes() or mimeKinds() have an effect of their own in filterFor.
// Passing this whole list offers files and folders without a name filter, because "item", for one,
// is in neither table.
QStringList DocumentPicker::allDocumentTypes() {
    return {// items, data, text and sources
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

// Both callbacks are called without a test for empty, and an empty std::function throws, so both
// must be set. The default runner is exec(), which blocks until the user answers.
DocumentPicker::DocumentPicker(QStringList documentTypes, std::function<void()> onCancel,
                               std::function<void(const QList<QUrl>&)> onDocumentsPicked, QObject* parent)
    : QObject(parent),
      types_(std::move(documentTypes)),
      onCancel_(std::move(onCancel)),
      onPicked_(std::move(onDocumentsPicked)),
      runDialog_([](QFileDialog& d) { return d.exec(); }) {}

// Opening is synchronous: setPresented(true) returns after the dialog has closed, and present()
// has by then set the flag back to false and sent the signal for that change too. Setting the
// value it already has does nothing, so a second true while the flag is on opens no second dialog.
void DocumentPicker::setPresented(bool on) {
    if (on == presented_)
        return;
    presented_ = on;
    emit isPresentedChanged(on);
    if (on)
        present();
}

// Sorts each name into folder or file, then gathers the file name patterns of its MIME types. For
// {"png", "folder"} both flags are set and the filter lists the PNG patterns. For {"png", "exe"}
// only files is set and nameFilters stays empty, since "exe" has no MIME entry. An empty list
// leaves both flags false.
DocumentPicker::Filter DocumentPicker::filterFor(const QStringList& types) {
    Filter filter;
    QMimeDatabase mimes;
    QStringList globs;
    bool anyFile = false;
    for (const QString& type : types) {
        if (folderTypes().contains(type)) {
            filter.folders = true;
            continue;
        }
        filter.files = true;
        const auto kinds = mimeKinds().value(type);
        if (kinds.isEmpty()) {
            anyFile = true;  // a type with no MIME form limits nothing
            continue;
        }
        for (const QString& kind : kinds) {
            for (const QMimeType& mime : mimes.allMimeTypes()) {
                // "image/" takes in each MIME type whose name starts with it, while "image/png"
                // matches that one name alone. A kind that the MIME database does not list under
                // this name adds no patterns.
                const bool match = kind.endsWith(QLatin1Char('/')) ? mime.name().startsWith(kind) : mime.name() == kind;
                if (match)
                    globs << mime.globPatterns();
            }
        }
    }
    // "image" and "png" together would otherwise list the PNG patterns twice.
    globs.removeDuplicates();
    // One unlimited type lifts the limit for the whole list, or its files could not be picked.
    // QFileDialog reads the patterns from the parentheses after the label, separated by spaces.
    if (filter.files && !anyFile && !globs.isEmpty())
        filter.nameFilters = QStringList{MText::text(QStringLiteral("sysDocuments")) + QStringLiteral(" (") +
                                         globs.join(QLatin1Char(' ')) + QLatin1Char(')')};
    return filter;
}

const QSet<QString>& DocumentPicker::folderTypes() {
    static const QSet<QString> types{"directory",         "folder",       "volume",   "mountPoint", "package", "bundle",
                                     "applicationBundle", "pluginBundle", "framework"};
    return types;
}

// The MIME types (a trailing "/" for a whole family) of the content types that have one.
const QHash<QString, QStringList>& DocumentPicker::mimeKinds() {
    // A name missing here, unless it is a folder type, counts as any file and removes the filter
    // for the whole list, so adding an entry can narrow a dialog that used to show all files.
    static const QHash<QString, QStringList> kinds{{"image", {"image/"}},
                                                   {"rawImage", {"image/"}},
                                                   {"jpeg", {"image/jpeg"}},
                                                   {"png", {"image/png"}},
                                                   {"gif", {"image/gif"}},
                                                   {"tiff", {"image/tiff"}},
                                                   {"bmp", {"image/bmp"}},
                                                   {"ico", {"image/vnd.microsoft.icon"}},
                                                   {"svg", {"image/svg+xml"}},
                                                   {"webP", {"image/webp"}},
                                                   {"heif", {"image/heif"}},
                                                   {"heic", {"image/heic"}},
                                                   {"movie", {"video/"}},
                                                   {"video", {"video/"}},
                                                   {"audiovisualContent", {"video/", "audio/"}},
                                                   {"quickTimeMovie", {"video/quicktime"}},
                                                   {"mpeg4Movie", {"video/mp4"}},
                                                   {"mpeg", {"video/mpeg"}},
                                                   {"mpeg2Video", {"video/mpeg"}},
                                                   {"mpeg2TransportStream", {"video/mp2t"}},
                                                   {"avi", {"video/x-msvideo"}},
                                                   {"audio", {"audio/"}},
                                                   {"mp3", {"audio/mpeg"}},
                                                   {"mpeg4Audio", {"audio/mp4"}},
                                                   {"wav", {"audio/x-wav"}},
                                                   {"aiff", {"audio/x-aiff"}},
                                                   {"midi", {"audio/midi"}},
                                                   {"m3uPlaylist", {"audio/x-mpegurl"}},
                                                   {"plainText", {"text/plain"}},
                                                   {"utf8PlainText", {"text/plain"}},
                                                   {"utf16PlainText", {"text/plain"}},
                                                   {"commaSeparatedText", {"text/csv"}},
                                                   {"tabSeparatedText", {"text/tab-separated-values"}},
                                                   {"rtf", {"text/rtf"}},
                                                   {"html", {"text/html"}},
                                                   {"xml", {"application/xml"}},
                                                   {"yaml", {"application/yaml"}},
                                                   {"json", {"application/json"}},
                                                   {"pdf", {"application/pdf"}},
                                                   {"zip", {"application/zip"}},
                                                   {"gzip", {"application/gzip"}},
                                                   {"bz2", {"application/x-bzip"}},
                                                   {"epub", {"application/epub+zip"}},
                                                   {"font", {"font/"}},
                                                   {"vCard", {"text/vcard"}},
                                                   {"calendarEvent", {"text/calendar"}}};
    return kinds;
}

void DocumentPicker::present() {
    QFileDialog dialog;
    // The folder button below goes into the dialog's own widget layout, which a native dialog
    // would not show.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setOption(QFileDialog::DontResolveSymlinks, false);  // links resolved to what they point to
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    const Filter filter = filterFor(types_);
    // A dialog has one mode, so files win when both are wanted and the button makes up for the
    // folders. Without any file type, the empty list included, it picks a directory.
    dialog.setFileMode(filter.files ? QFileDialog::ExistingFile : QFileDialog::Directory);
    if (!filter.nameFilters.isEmpty())
        dialog.setNameFilters(filter.nameFilters);
    // Files and folders both: the dialog opens files, and a button takes the
    // folder that is selected or shown.
    std::optional<QUrl> folder;
    if (filter.files && filter.folders) {
        // With a layout that is not a grid the cast gives null, and the dialog opens without the
        // folder button.
        if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
            auto* button = new QPushButton(MText::text(QStringLiteral("sysChooseFolder")), &dialog);
            button->setObjectName(QStringLiteral("chooseFolder"));
            button->setAutoDefault(false);
            QObject::connect(button, &QPushButton::clicked, &dialog, [&dialog, &folder] {
                const QStringList selected = dialog.selectedFiles();
                // A selected folder wins; with a file or nothing selected, the folder on display
                // is taken.
                const QString path = !selected.isEmpty() && QFileInfo(selected.first()).isDir()
                                         ? selected.first()
                                         : dialog.directory().absolutePath();
                // Stored in a local of present(), which is still waiting in runDialog_ at the time
                // of the click. The canonical path has symbolic links resolved, in line with the
                // option set above.
                folder = QUrl::fromLocalFile(QFileInfo(path).canonicalFilePath());
                // done() is protected in QFileDialog, hence the call through the base class.
                // Accepting in the usual way would, in the mode for existing files, enter the
                // folder and keep the dialog open.
                static_cast<QDialog&>(dialog).done(QDialog::Accepted);
            });
            grid->addWidget(button, grid->rowCount(), 0, 1, grid->columnCount(), Qt::AlignLeft);
        }
    }
    const int response = runDialog_(dialog);
    const QList<QUrl> urls = folder ? QList<QUrl>{*folder} : dialog.selectedUrls();
    // Turned off before the callback, so that a callback may open the picker again; with the flag
    // still on, setPresented(true) would be ignored.
    setPresented(false);
    if (response == QDialog::Accepted)
        onPicked_(urls);
    else
        onCancel_();
}

}  // namespace tessel
