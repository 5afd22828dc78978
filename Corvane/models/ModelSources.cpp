#include "models/ModelSources.h"

#include <mutex>

namespace corvane {

namespace {

struct DigestTable {
    std::mutex mutex;
    // modelKey -> SHA-256 of "<fileName>.zip". Filled in as archives are published.
    QHash<QString, QString> digests;
};

DigestTable& digestTable() {
    static DigestTable table;
    return table;
}

QString joined(const QString& origin, const char* path) {
    QString base = origin.trimmed();
    if (base.isEmpty())
        return {};
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base + QLatin1String(path);
}

}  // namespace

const tessel::DefaultsKey<QString>& ModelSources::serverA() {
    static const tessel::DefaultsKey<QString> key(QStringLiteral("models_server_a"), QString());
    return key;
}

const tessel::DefaultsKey<QString>& ModelSources::serverB() {
    static const tessel::DefaultsKey<QString> key(QStringLiteral("models_server_b"), QString());
    return key;
}

QString ModelSources::baseURL(ModelSource source) {
    return source == ModelSource::a ? joined(serverA().get(), "/Dunmere/Corvane/resolve/main")
                                    : joined(serverB().get(), "/corvane");
}

std::optional<QString> ModelSources::expectedSha256(const QString& modelKey) {
    DigestTable& t = digestTable();
    std::lock_guard lock(t.mutex);
    const auto it = t.digests.constFind(modelKey);
    if (it == t.digests.constEnd())
        return std::nullopt;
    return *it;
}

void ModelSources::setExpectedSha256(const QString& modelKey, const std::optional<QString>& hex) {
    DigestTable& t = digestTable();
    std::lock_guard lock(t.mutex);
    if (hex)
        t.digests.insert(modelKey, hex->trimmed().toLower());
    else
        t.digests.remove(modelKey);
}

}  // namespace corvane
