#pragma once
// Which string table the interface uses. The preferences store the choice as a
// language list ("AppleLanguages": one code, or "Base" for the desktop's own
// language); the desktop's language comes from LANGUAGE, LC_ALL, LC_MESSAGES
// and LANG, mapped to the nearest table we ship, else English.

#include <QString>
#include <QStringList>

namespace tessel {

class InterfaceLanguage {
public:
    InterfaceLanguage() = delete;

    // The table code among `shipped` for a language or locale name: "de_AT.UTF-8"
    // gives "de", "pt_BR" "pt-PT", "zh_CN" "zh-Hans", "zh_TW" and "zh_HK"
    // "zh-Hant", "nn" and "no" "nb". Empty when no shipped table fits.
    static QString tableFor(const QString& name, const QStringList& shipped);
    // The desktop's language names in order of preference: LANGUAGE's
    // colon-separated list, then LC_ALL, LC_MESSAGES and LANG.
    static QStringList desktopLanguages();
    // The table to use: the list's first code unless it is "Base" (or the list is
    // empty), else the first desktop language with a shipped table, else "en".
    static QString resolve(const QStringList& languageList, const QStringList& desktop, const QStringList& shipped);
    // resolve() of the stored language list, this process's environment and the
    // kit's tables.
    static QString current();
    // The codes of the kit's string tables ("en", "de", ...).
    static QStringList shippedCodes();
};

}  // namespace tessel
