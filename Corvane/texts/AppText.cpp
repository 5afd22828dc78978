/*
 * Looks up texts in two tables loaded from resources on first use: the chosen language's, then
 * English. One mutex guards the shared state, and each public call takes it before touching the
 * tables. A language change only marks them stale, and the next lookup loads them again.
 */
#include "texts/AppText.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <mutex>

#include "TesselKit/services/InterfaceLanguage.h"

// Resources of a static library must be registered by hand.
static void initTextResources() { Q_INIT_RESOURCE(strings); }

namespace corvane {

namespace {

using Table = QHash<QString, QString>;

// A file that can't be opened or parsed gives an empty table, so its lookups fall through.
Table load(const QString& code) {
    Table t;
    QFile f(QStringLiteral(":/corvane/strings/%1.json").arg(code));
    if (!f.open(QIODevice::ReadOnly))
        return t;
    const QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
    for (auto it = o.begin(); it != o.end(); ++it)
        t.insert(it.key(), it.value().toString());
    return t;
}

// Dropping the five characters of ".json" turns "fr.json" into "fr".
QStringList shippedCodes() {
    QStringList codes;
    for (const QString& f :
         QDir(QStringLiteral(":/corvane/strings")).entryList({QStringLiteral("*.json")}, QDir::Files))
        codes << f.chopped(5);
    return codes;
}

struct Tables {
    std::mutex mutex;
    QString language;  // empty: not chosen yet (the system's)
    Table english;
    Table chosen;
    bool loaded = false;

    // The caller must hold the mutex. Resources are registered first, because the loads and the
    // folder listing read from them.
    void ensure() {
        if (loaded)
            return;
        initTextResources();
        english = load(QStringLiteral("en"));
        const QStringList shipped = shippedCodes();
        const QString code =
            tessel::InterfaceLanguage::resolve(language.isEmpty() ? QStringList() : QStringList{language},
                                               tessel::InterfaceLanguage::desktopLanguages(), shipped);
        // For English the chosen table stays empty, and lookups go straight to the English one.
        chosen = code == QLatin1String("en") ? Table() : load(code);
        loaded = true;
    }
};

Tables& tables() {
    // Not deleted, so texts can still be read while other statics are destroyed at exit.
    static Tables* t = new Tables();
    return *t;
}

}  // namespace

QString AppText::get(const QString& key) {
    Tables& t = tables();
    std::lock_guard lock(t.mutex);
    t.ensure();
    // A key that is present with an empty text still counts as found.
    if (auto it = t.chosen.constFind(key); it != t.chosen.constEnd())
        return *it;
    return t.english.value(key, key);
}

void AppText::setLanguage(const QString& code) {
    Tables& t = tables();
    std::lock_guard lock(t.mutex);
    t.language = code;
    t.loaded = false;
}

QString AppText::language() {
    Tables& t = tables();
    std::lock_guard lock(t.mutex);
    return t.language;
}

bool AppText::hasEnglishText(const QString& key) {
    Tables& t = tables();
    std::lock_guard lock(t.mutex);
    t.ensure();
    return t.english.contains(key);
}

// Each constant is read once and kept: a language change shows at the next start.
#define CORVANE_DEFINE_TEXT(k)                                        \
    const QString& AppText::k() {                                     \
        static const QString text = AppText::get(QStringLiteral(#k)); \
        return text;                                                  \
    }
CORVANE_TEXT_KEYS(CORVANE_DEFINE_TEXT)
#undef CORVANE_DEFINE_TEXT

}  // namespace corvane
