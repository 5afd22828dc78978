/*
 * Resolves each source's setting to a base URL and answers which models can be had, and how large
 * they are. Manifests come from two places: the installed one, read from disk on first need and
 * cached, and those noted by callers under their base URL. Both live in one mutex-guarded store,
 * and the questions about offers and sizes consult the installed manifest before the noted ones. A
 * model with a known reason for being unavailable still counts as available once one of these
 * manifests lists it.
 */
#include "models/ModelSources.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QRegularExpression>
#include <QUrl>
#include <mutex>

#include "TesselKit/foundation/LocaleUnits.h"
#include "TesselKit/foundation/ResourceLocator.h"
#include "texts/AppText.h"

namespace corvane {

namespace {

// The mutex guards both members. In the nested optional an empty outer value means not read yet,
// while an empty inner one means that reading was tried and gave no manifest, so a failed read
// isn't repeated until the offers are reset.
struct Offers {
    std::mutex mutex;
    QHash<QString, OriginManifest> noted;                // by base URL
    std::optional<std::optional<OriginManifest>> local;  // read once
};

Offers& offers() {
    static Offers o;
    return o;
}

// Trims the origin and drops its trailing slashes before adding the path, which starts with its
// own slash. An empty origin stays empty, so callers can tell that there is none.
QString joined(const QString& origin, const char* path) {
    QString base = origin.trimmed();
    if (base.isEmpty())
        return {};
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    // A folder on this machine holds the archives itself.
    if (QUrl(base).isLocalFile())
        return base;
    return base + QLatin1String(path);
}

}  // namespace

std::optional<OriginManifest> OriginManifest::parse(const QByteArray& json, QString* error) {
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return std::nullopt;
    };
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
    if (!doc.isObject())
        return fail(QStringLiteral("the manifest is no JSON object (%1)").arg(parseError.errorString()));
    const QJsonValue models = doc.object().value(QStringLiteral("models"));
    if (!models.isArray())
        return fail(QStringLiteral("the manifest has no list of models"));
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{64}$"));
    OriginManifest m;
    for (const QJsonValue& v : models.toArray()) {
        const QJsonObject o = v.toObject();
        // A missing size becomes 0, which the size lookup treats as unknown. The digest is
        // lower-cased before the check, so upper-case hex is accepted and stored in lower case.
        ManifestEntry e{
            o.value(QStringLiteral("key")).toString(),          o.value(QStringLiteral("file")).toString(),
            qint64(o.value(QStringLiteral("size")).toDouble()), o.value(QStringLiteral("sha256")).toString().toLower(),
            o.value(QStringLiteral("licence")).toString(),      o.value(QStringLiteral("licenceFile")).toString()};
        // A list element that is no object turns into an empty one and is refused here too.
        if (e.key.isEmpty() || e.file.isEmpty() || !hex.match(e.sha256).hasMatch())
            return fail(QStringLiteral("the manifest has an entry without key, file or SHA-256"));
        // If a key appears twice, the later entry replaces the earlier.
        m.entries.insert(e.key, e);
    }
    return m;
}

const tessel::DefaultsKey<QString>& ModelSources::serverA() {
    static const tessel::DefaultsKey<QString> key(QStringLiteral("models_server_a"), QString());
    return key;
}

const tessel::DefaultsKey<QString>& ModelSources::serverB() {
    static const tessel::DefaultsKey<QString> key(QStringLiteral("models_server_b"), QString());
    return key;
}

QString ModelSources::defaultOrigin() {
    const QString manifest = tessel::ResourceLocator::path(QStringLiteral("models/manifest.json"));
    // The origin is the folder around the manifest, so an installation without that file has no
    // default origin even if the folder exists.
    return manifest.isEmpty() ? QString() : QUrl::fromLocalFile(QFileInfo(manifest).absolutePath()).toString();
}

QString ModelSources::origin(ModelSource source) {
    const QString set = (source == ModelSource::a ? serverA() : serverB()).get().trimmed();
    // B returns its setting even when it is empty; only A goes on to the fallback.
    if (!set.isEmpty() || source == ModelSource::b)
        return set;
    return defaultOrigin();
}

QString ModelSources::baseURLOf(ModelSource source, const QString& origin) {
    return joined(origin, source == ModelSource::a ? "/Dunmere/Corvane/resolve/main" : "/corvane");
}

QString ModelSources::baseURL(ModelSource source) { return baseURLOf(source, origin(source)); }

QString ModelSources::manifestURL(const QString& baseURL) {
    QString base = baseURL;
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base + QStringLiteral("/manifest.json");
}

QString ModelSources::originName(ModelSource source) {
    const QUrl url(origin(source));
    if (url.isLocalFile())
        return AppText::get(QStringLiteral("textModelOriginThisComputer"));
    if (!url.host().isEmpty())
        return url.host();
    // Reached for an unset origin and for a text in which QUrl finds no host.
    return AppText::get(source == ModelSource::a ? QStringLiteral("textModelOriginA")
                                                 : QStringLiteral("textModelOriginB"));
}

std::optional<OriginManifest> ModelSources::defaultManifest() {
    Offers& o = offers();
    std::lock_guard lock(o.mutex);
    if (!o.local) {
        const QString path = tessel::ResourceLocator::path(QStringLiteral("models/manifest.json"));
        QFile f(path);
        o.local = path.isEmpty() || !f.open(QIODevice::ReadOnly) ? std::nullopt : OriginManifest::parse(f.readAll());
    }
    // Returns a copy made while the lock is held, so the caller can use it after a reset.
    return *o.local;
}

void ModelSources::noteManifest(const QString& baseURL, const OriginManifest& manifest) {
    Offers& o = offers();
    std::lock_guard lock(o.mutex);
    // Noting the same base URL again replaces its earlier manifest.
    o.noted.insert(baseURL, manifest);
}

bool ModelSources::isOffered(const QString& modelKey) {
    // This call takes the mutex itself, and std::mutex isn't recursive, so it has to finish before
    // the lock below is taken.
    if (const auto local = defaultManifest(); local && local->entries.contains(modelKey))
        return true;
    Offers& o = offers();
    std::lock_guard lock(o.mutex);
    for (const OriginManifest& m : std::as_const(o.noted))
        if (m.entries.contains(modelKey))
            return true;
    return false;
}

QString ModelSources::offeredSize(const QString& modelKey) {
    qint64 bytes = 0;
    if (const auto local = defaultManifest(); local && local->entries.contains(modelKey))
        bytes = local->entries.value(modelKey).size;
    // Also reached when the installed manifest lists the key with no usable size. As above, the
    // lock is taken only after defaultManifest() has released it.
    if (bytes <= 0) {
        Offers& o = offers();
        std::lock_guard lock(o.mutex);
        for (const OriginManifest& m : std::as_const(o.noted))
            if (m.entries.contains(modelKey) && m.entries.value(modelKey).size > 0)
                bytes = m.entries.value(modelKey).size;
    }
    if (bytes <= 0)
        return {};
    const double mb = bytes / (1024.0 * 1024.0);
    const QLocale locale;
    if (!tessel::LocaleUnits::isEnglish(locale)) {
        // The locale's unit words and decimal mark, as every other size.
        using U = tessel::LocaleUnits::Unit;
        // From 10 MB up the value is whole, below that it keeps one decimal: 12.6 becomes 13, and
        // 5.24 becomes qRound(52.4) / 10 = 5.2. Under 1 MB it is given in whole kilobytes, at
        // least 1.
        const tessel::LocaleUnits::Amount amount =
            mb >= 1 ? tessel::LocaleUnits::Amount{mb >= 10 ? double(qRound(mb)) : qRound(mb * 10) / 10.0, U::Megabyte}
                    : tessel::LocaleUnits::Amount{double(qMax<qint64>(1, qRound(bytes / 1024.0))), U::Kilobyte};
        return tessel::LocaleUnits::measures(locale, {amount}, tessel::LocaleUnits::Width::Short, 1);
    }
    if (mb >= 10)
        return QStringLiteral("%1 MB").arg(qRound(mb));
    if (mb >= 1)
        return QStringLiteral("%1 MB").arg(mb, 0, 'f', 1);
    // 305152 bytes are about 0.29 MB, so they end here as 305152 / 1024 = 298 KB. An archive of
    // 100 bytes would round to 0 and is shown as 1 KB.
    return QStringLiteral("%1 KB").arg(qMax<qint64>(1, qRound(bytes / 1024.0)));
}

QString ModelSources::unavailableReason(const QString& modelKey) {
    // Each key listed here needs a text named "textModelUnavailable_" plus the key. The reason
    // must not be empty, because an empty one means that the model is available.
    static const QStringList keys{QStringLiteral("colorizerA"), QStringLiteral("pen1"), QStringLiteral("animegan"),
                                  QStringLiteral("StableLLVE")};
    return keys.contains(modelKey) ? AppText::get(QStringLiteral("textModelUnavailable_") + modelKey) : QString();
}

bool ModelSources::isAvailableHere(const QString& modelKey) {
    // A key without a reason is available whether or not a manifest lists it; "pen1", which has
    // one, needs a manifest that does.
    return unavailableReason(modelKey).isEmpty() || isOffered(modelKey);
}

void ModelSources::resetOffers() {
    Offers& o = offers();
    std::lock_guard lock(o.mutex);
    // Clearing the outer optional makes the next defaultManifest() call read the file again.
    o.noted.clear();
    o.local.reset();
}

}  // namespace corvane
