/*
 * Answers everything asked about the interface languages from one table, kRows. Lookups by enum
 * value index the table directly, the lookup by raw text scans it, and the list of cases is copied
 * from it once, on first use. The enum and the table must therefore grow together.
 */
#include "texts/MLang.h"

namespace corvane::mlang {

namespace {
struct Row {
    MLang lang;
    const char* raw;
    const char* description;
};
// Rows stand in the order of the enum, since row() takes the enum's number as the index:
// MLang::korean is 4 and finds the fifth row, "ko". A row out of place would give its neighbours'
// texts.
constexpr Row kRows[] = {
    {MLang::system, "base", "System"},
    {MLang::english, "en", "English"},
    {MLang::chinese, "zh-Hans", "Chinese, Simplified"},
    {MLang::traditional, "zh-Hant", "Chinese, Traditional"},
    {MLang::korean, "ko", "Korean"},
    {MLang::japan, "ja", "Japanese"},
    {MLang::french, "fr", "French"},
    {MLang::german, "de", "German"},
    {MLang::spanish, "es", "Spanish"},
    {MLang::turkish, "tr", "Turkish"},
    {MLang::italian, "it", "Italian"},
    {MLang::dutch, "nl", "Dutch"},
    {MLang::portuguese, "pt-PT", "Portuguese"},
    {MLang::polish, "pl", "Polish"},
    {MLang::thai, "th", "Thai"},
    {MLang::ukrainian, "uk", "Ukrainian"},
    {MLang::vietnamese, "vi", "Vietnamese"},
    {MLang::swedish, "sv", "Swedish"},
    {MLang::finnish, "fi", "Finnish"},
    {MLang::indonesian, "id", "Indonesian"},
    {MLang::norwegian, "nb", "Norwegian"},
};
const Row& row(MLang lang) { return kRows[static_cast<int>(lang)]; }
}  // namespace

const QVector<MLang>& allCases() {
    static const QVector<MLang> all = [] {
        QVector<MLang> v;
        for (const Row& r : kRows)
            v << r.lang;
        return v;
    }();
    return all;
}

QString rawValue(MLang lang) { return QString::fromLatin1(row(lang).raw); }

std::optional<MLang> fromRawValue(const QString& raw) {
    for (const Row& r : kRows)
        if (raw == QLatin1String(r.raw))
            return r.lang;
    return std::nullopt;
}

QString description(MLang lang) { return QString::fromLatin1(row(lang).description); }

QStringList languageList(MLang lang) { return {lang == MLang::system ? QStringLiteral("Base") : rawValue(lang)}; }

// Compares the stored text itself, so an empty or unknown value needs no handling of its own and
// gets 60.
int infoColumnWidth(const QString& raw) {
    if (raw == QLatin1String("fr"))
        return 100;
    if (raw == QLatin1String("de") || raw == QLatin1String("es"))
        return 80;
    return 60;
}

}  // namespace corvane::mlang
