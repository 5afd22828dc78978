/*
 * Finds the kit's string bundle, loads one language's JSON table from it and answers text requests
 * out of that table. The path runs from candidateFolders through locate and folder to
 * TextCatalogue::load, whose result MText::catalogue keeps for the process. The generated
 * accessors and MText::text also keep each text they resolve, so a later change of language does
 * not reach them. A missing bundle, table or key is no error for callers, who then get the key
 * back.
 */
#include "TesselKit/services/MText.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <cstdio>

#include "TesselKit/foundation/ResourceLocator.h"
#include "TesselKit/services/Defaults.h"
#include "TesselKit/services/InterfaceLanguage.h"

// The compiled-in copy lives in a static library: its registration must be
// referenced, or the linker drops it.
static void initKitResources() { Q_INIT_RESOURCE(tesselkit_strings); }

namespace tessel {

namespace {
// A file that can't be opened or holds no JSON object gives an empty table. Values that are not
// strings are skipped, so their keys later fall back to themselves.
QHash<QString, QString> readTable(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
    QHash<QString, QString> table;
    for (auto it = object.begin(); it != object.end(); ++it)
        if (it.value().isString())
            table.insert(it.key(), it.value().toString());
    return table;
}

// "zh-Hans-CN" tries "zh-Hans-CN", "zh-Hans", "zh"; "pt_BR" is read as "pt-BR".
QStringList languageCandidates(const QString& language) {
    QStringList parts = QString(language).replace(QLatin1Char('_'), QLatin1Char('-')).split(QLatin1Char('-'));
    QStringList out;
    while (!parts.isEmpty()) {
        out << parts.join(QLatin1Char('-'));
        parts.removeLast();
    }
    return out;
}
}  // namespace

QStringList KitBundle::candidateFolders() {
    // Must run before anything looks under ":", where the compiled-in tables are registered.
    initKitResources();
    QStringList folders = ResourceLocator::searchFolders();
    // The order is the precedence: tables in a resource folder win over the compiled-in ones.
    folders << QStringLiteral(":");
    // The program's folder is known only once the application object exists; an earlier call gets
    // the list without it.
    if (QCoreApplication::instance())
        folders << QCoreApplication::applicationDirPath();
    return folders;
}

QString KitBundle::locate(const QStringList& candidates) {
    // A resource folder may hold only the bundle's images.
    for (const QString& folder : candidates) {
        const QString bundle = folder + QLatin1Char('/') + bundleName();
        if (QDir(bundle + QStringLiteral("/strings")).exists())
            return bundle;
    }
    return {};
}

QString KitBundle::filePath(const QString& relative) {
    // Built on the first call and kept, so that call also settles whether the program's own folder
    // is searched.
    static const QStringList candidates = candidateFolders();
    return filePath(relative, candidates);
}

// Searches file by file, unlike locate: an image may come from one folder while the tables come
// from another.
QString KitBundle::filePath(const QString& relative, const QStringList& candidates) {
    for (const QString& folder : candidates) {
        const QString path = folder + QLatin1Char('/') + bundleName() + QLatin1Char('/') + relative;
        if (QFileInfo(path).isFile())
            return path;
    }
    return {};
}

const QString& KitBundle::folder() {
    // Runs once even with concurrent callers. An empty result is kept too, so the search is not
    // repeated.
    static const QString located = [] {
        const QString found = locate(candidateFolders());
        // Every kit text then falls back to its key.
        if (found.isEmpty())
            std::puts("unable to find bundle named TesselKit_TesselKit");
        return found;
    }();
    return located;
}

QStringList TextCatalogue::preferredLanguages() { return {InterfaceLanguage::current()}; }

TextCatalogue TextCatalogue::load(const QString& bundleFolder, const QStringList& languages) {
    const QString strings = bundleFolder + QStringLiteral("/strings/");
    QStringList tried;
    for (const QString& language : languages)
        tried << languageCandidates(language);
    // English comes last, after every form of every requested language: "pt_BR" tries pt-BR.json,
    // pt.json and then en.json.
    tried << QStringLiteral("en");
    for (const QString& language : tried) {
        const QString path = strings + language + QStringLiteral(".json");
        if (!QFile::exists(path))
            continue;
        // The first file that exists ends the search, even if its table turns out empty.
        TextCatalogue catalogue(readTable(path));
        catalogue.language_ = language;
        return catalogue;
    }
    return {};
}

QString TextCatalogue::lookup(const QString& key) const {
    // Mutable and atomic, because the shared catalogue is const and may be asked from several
    // threads.
    ++lookups_;
    return table_.value(key, key);
}

const TextCatalogue& MText::catalogue() {
    static const TextCatalogue shared = TextCatalogue::load(KitBundle::folder(), TextCatalogue::preferredLanguages());
    return shared;
}

QString MText::text(const QString& key) {
    static std::mutex mutex;
    static QHash<QString, QString> resolved;
    // Held during the catalogue's first load as well, so nothing on that path may call text(): the
    // mutex is not recursive.
    std::lock_guard lock(mutex);
    auto it = resolved.find(key);
    if (it == resolved.end())
        it = resolved.insert(key, catalogue().lookup(key));
    // Returned by value, since a later insert may move the hash's entries.
    return *it;
}

// An unknown code such as "xx" comes back as "sysLang_xx".
QString MText::languageName(const QString& code) { return catalogue().lookup(QStringLiteral("sysLang_") + code); }

// The accessor's name is also the key, so renaming one changes what is looked up. Each function
// has its own static, which keeps the returned reference valid while the process runs.
#define TESSEL_MTEXT_DEFINE(key)                                                  \
    const QString& MText::key() {                                                 \
        static const QString resolved = catalogue().lookup(QStringLiteral(#key)); \
        return resolved;                                                          \
    }
TESSEL_MTEXT_KEYS(TESSEL_MTEXT_DEFINE)
#undef TESSEL_MTEXT_DEFINE

#define TESSEL_KITTEXT_DEFINE(key)                                                       \
    const QString& KitTexts::key() {                                                     \
        static const QString resolved = MText::catalogue().lookup(QStringLiteral(#key)); \
        return resolved;                                                                 \
    }
TESSEL_KITTEXT_DEFINE(tesselTextPleaseInitAppId)
TESSEL_KITTEXT_DEFINE(tesselTextOK)
TESSEL_KITTEXT_DEFINE(tesselTextLater)
TESSEL_KITTEXT_DEFINE(tesselTextDearUser)
TESSEL_KITTEXT_DEFINE(tesselTextCanYouGiveMeReview)
TESSEL_KITTEXT_DEFINE(tesselTextUpgrade)
TESSEL_KITTEXT_DEFINE(tesselTextNewVersionAvaliable)
#undef TESSEL_KITTEXT_DEFINE

}  // namespace tessel
