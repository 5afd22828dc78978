/*
 * Picks the code of the string table for the interface. current() gathers the stored choice, the
 * environment's language names and the table files on disk, and resolve() weighs them, asking
 * tableFor() to match one name at a time. Nothing is cached, so each call reads the settings,
 * environment and folder again.
 */
#include "TesselKit/services/InterfaceLanguage.h"

#include <QDir>

#include "TesselKit/services/Defaults.h"
#include "TesselKit/services/MText.h"

namespace tessel {

QString InterfaceLanguage::tableFor(const QString& name, const QStringList& shipped) {
    // "de_AT.UTF-8@euro" -> language "de", details "AT".
    QString n = name.section(QLatin1Char('.'), 0, 0).section(QLatin1Char('@'), 0, 0);
    n.replace(QLatin1Char('_'), QLatin1Char('-'));
    if (n.isEmpty())
        return {};
    // An exact match comes before the fallbacks below, so "pt_BR" takes a "pt-BR" table if one is
    // shipped. The shipped spelling is returned, not the caller's.
    for (const QString& code : shipped)
        if (code.compare(n, Qt::CaseInsensitive) == 0)
            return code;
    QStringList parts = n.split(QLatin1Char('-'), Qt::SkipEmptyParts);
    const QString language = parts.takeFirst().toLower();
    QString table = language;
    // Script or region decides: "zh-Hant" and "zh_TW" are traditional; a bare "zh" or "zh_CN" is
    // simplified.
    if (language == QLatin1String("zh")) {
        bool traditional = false;
        for (const QString& p : parts)
            for (const char* t : {"Hant", "TW", "HK", "MO"})
                traditional = traditional || p.compare(QLatin1String(t), Qt::CaseInsensitive) == 0;
        table = traditional ? QStringLiteral("zh-Hant") : QStringLiteral("zh-Hans");
    } else if (language == QLatin1String("pt")) {
        table = QStringLiteral("pt-PT");
    } else if (language == QLatin1String("nn") || language == QLatin1String("no")) {
        table = QStringLiteral("nb");
    }
    // A mapped code counts only if its table exists; the empty result lets resolve() go on to the
    // next name.
    return shipped.contains(table) ? table : QString();
}

QStringList InterfaceLanguage::desktopLanguages() {
    QStringList out = qEnvironmentVariable("LANGUAGE").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    // All the variables that are set are listed, not just the strongest, so a later one can still
    // supply a table when an earlier one has none.
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QString v = qEnvironmentVariable(var);
        if (!v.isEmpty())
            out << v;
    }
    return out;
}

QString InterfaceLanguage::resolve(const QStringList& languageList, const QStringList& desktop,
                                   const QStringList& shipped) {
    const QString english = QStringLiteral("en");
    // A stored choice is final: if it has no table the result is English, and the desktop's
    // languages aren't tried.
    if (!languageList.isEmpty() && languageList.first() != QLatin1String("Base")) {
        const QString t = tableFor(languageList.first(), shipped);
        return t.isEmpty() ? english : t;
    }
    // With tables "de" and "en", the names "C", "fr_CA", "de_AT" give "de": the first is skipped,
    // the second has no table.
    for (const QString& name : desktop) {
        // "C" and "POSIX" name no language.
        if (name == QLatin1String("C") || name.startsWith(QLatin1String("C.")) || name == QLatin1String("POSIX"))
            continue;
        const QString t = tableFor(name, shipped);
        if (!t.isEmpty())
            return t;
    }
    return english;
}

QString InterfaceLanguage::current() {
    return resolve(Defaults::shared().value(QStringLiteral("AppleLanguages")).toStringList(), desktopLanguages(),
                   shippedCodes());
}

QStringList InterfaceLanguage::shippedCodes() {
    QStringList codes;
    const QDir strings(KitBundle::folder() + QStringLiteral("/strings"));
    // The five characters cut are ".json", so "en.json" gives "en". Without any files the list is
    // empty and resolve() ends at "en".
    for (const QString& f : strings.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name))
        codes << f.chopped(5);
    return codes;
}

}  // namespace tessel
