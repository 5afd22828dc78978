#pragma once
// The kit's text catalogue: every "sys..." key of the kit's string tables, each
// resolved once per process from the table of the interface language and then
// kept. A key the table lacks shows the key itself.
//
// Use the accessor named like the key (MText::sysOK()) or, for keys built at run
// time, MText::text(key).

#include <QHash>
#include <QString>
#include <QStringList>
#include <atomic>
#include <mutex>

#include "TesselKit/services/MTextKeys.h"

namespace tessel {

// The kit's resource bundle: a folder "TesselKit_TesselKit.bundle" holding the
// string tables ("strings/<language>.json"). Located once per process. Its
// images ("images/<name>.<type>") are files in the resource folders, beside
// the tables compiled into the library.
class KitBundle {
public:
    static const QString& folder();  // empty when no candidate holds the bundle
    // The folders searched: the resource folders beside the program, the copy
    // compiled into the kit library, the program's own folder.
    static QStringList candidateFolders();
    // The first candidate whose bundle holds the string tables, or empty.
    static QString locate(const QStringList& candidates);
    // The path of `relative` ("images/x.png") in the first candidate's bundle
    // that holds it, or empty.
    static QString filePath(const QString& relative);
    static QString filePath(const QString& relative, const QStringList& candidates);
    static QString bundleName() { return QStringLiteral("TesselKit_TesselKit.bundle"); }
};

// One string table in memory, with the fallback to the key.
class TextCatalogue {
public:
    TextCatalogue() = default;
    explicit TextCatalogue(QHash<QString, QString> table) : table_(std::move(table)) {}
    TextCatalogue(TextCatalogue&& other) noexcept
        : table_(std::move(other.table_)), language_(std::move(other.language_)), lookups_(other.lookups_.load()) {}

    // The table of the best match among `languages` in the bundle folder, else
    // its English table, else an empty table.
    static TextCatalogue load(const QString& bundleFolder, const QStringList& languages);
    // The interface language: the application's language list ("AppleLanguages",
    // "Base" meaning the desktop's), mapped to a shipped table.
    static QStringList preferredLanguages();

    QString lookup(const QString& key) const;
    const QString& language() const { return language_; }
    int lookupCount() const { return lookups_.load(); }

private:
    QHash<QString, QString> table_;
    QString language_;
    mutable std::atomic<int> lookups_{0};
};

class MText {
public:
    MText() = delete;

    // The process's catalogue, loaded on first use.
    static const TextCatalogue& catalogue();
    // The text of any key, resolved once and kept.
    static QString text(const QString& key);
    // The localized name of a language code ("sysLang_" + code), looked up on every call.
    static QString languageName(const QString& code);

    static QString sevenSpaces() { return QStringLiteral("       "); }

    static QString withColon(const QString& t) { return t + QLatin1Char(':'); }
    static QString withQuestionMark(const QString& t) { return t + QLatin1Char('?'); }
    static QString withEllipsis(const QString& t) { return t + QStringLiteral(" ..."); }
    static QString bulleted(const QString& t) { return QStringLiteral("- ") + t; }
    // "n. " before the text, n from 1 to 7.
    static QString numbered(int n, const QString& t) { return QString::number(n) + QStringLiteral(". ") + t; }
    static QString numbered1(const QString& t) { return numbered(1, t); }
    static QString numbered2(const QString& t) { return numbered(2, t); }
    static QString numbered3(const QString& t) { return numbered(3, t); }
    static QString numbered4(const QString& t) { return numbered(4, t); }
    static QString numbered5(const QString& t) { return numbered(5, t); }
    static QString numbered6(const QString& t) { return numbered(6, t); }
    static QString numbered7(const QString& t) { return numbered(7, t); }

#define TESSEL_MTEXT_DECLARE(key) static const QString& key();
    TESSEL_MTEXT_KEYS(TESSEL_MTEXT_DECLARE)
#undef TESSEL_MTEXT_DECLARE
};

// The kit's own texts of the review prompt and the update alert.
class KitTexts {
public:
    KitTexts() = delete;
    static const QString& tesselTextPleaseInitAppId();
    static const QString& tesselTextOK();
    static const QString& tesselTextLater();
    static const QString& tesselTextDearUser();
    static const QString& tesselTextCanYouGiveMeReview();
    static const QString& tesselTextUpgrade();
    static const QString& tesselTextNewVersionAvaliable();
};

}  // namespace tessel
