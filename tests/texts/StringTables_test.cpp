// The string tables of every interface language against the English ones:
// every key present, the same placeholders, nothing empty or left in English
// (but for the listed names, codes and words spelled alike), and the language
// names of the kit for every code. Runs for each language of the picker and for
// every table file found, so a missing or partial language fails by name.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

#include "TesselKit/services/MText.h"
#include "texts/AppText.h"
#include "texts/MLang.h"

using namespace corvane;

namespace {

const QString kAppFolder = QStringLiteral(CORVANE_SOURCE_DIR "/Corvane/texts/strings");
const QString kKitFolder =
    QStringLiteral(CORVANE_SOURCE_DIR "/TesselKit/services/resources/TesselKit_TesselKit.bundle/strings");

QJsonObject readJson(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(f.readAll()).object();
}

QStringList codesIn(const QString& folder) {
    QStringList codes;
    for (const QString& f : QDir(folder).entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name))
        codes << f.chopped(5);
    return codes;
}

// The picker's languages and every table file of either folder.
std::vector<std::string> languages() {
    QStringList codes;
    for (MLang l : mlang::allCases())
        if (l != MLang::system && l != MLang::english)
            codes << mlang::rawValue(l);
    for (const QString& c : codesIn(kAppFolder) + codesIn(kKitFolder))
        if (c != QLatin1String("en") && !codes.contains(c))
            codes << c;
    std::vector<std::string> out;
    for (const QString& c : codes)
        out.push_back(c.toStdString());
    return out;
}

// printf and Qt placeholders: %1, %d, %lld, %@, %s, %.1f, %2$s ...
QStringList placeholders(const QString& text) {
    static const QRegularExpression re(
        QStringLiteral(R"(%(?:\d+\$)?[-+ #0]*\d*(?:\.\d+)?(?:hh|h|ll|l|z|q)?[diouxXeEfFgGcsp@]|%\d+)"));
    QStringList found;
    for (auto m = re.globalMatch(QString(text).replace(QStringLiteral("%%"), QString())); m.hasNext();)
        found << m.next().captured(0);
    found.sort();
    return found;
}

QSet<QString> sameAsEnglish(const QString& code) {
    const QJsonObject o = readJson(QStringLiteral(CORVANE_SOURCE_DIR "/tests/texts/same_as_english.json"));
    QSet<QString> keys;
    for (const QString& list : {QStringLiteral("every"), code})
        for (const QJsonValue& v : o.value(list).toArray())
            keys.insert(v.toString());
    return keys;
}

// The faults of one table against its English one, one line each.
QStringList tableFaults(const QString& folder, const QString& code) {
    const QString path = folder + QLatin1Char('/') + code + QStringLiteral(".json");
    if (!QFile::exists(path))
        return {QStringLiteral("no table ") + path};
    const QJsonObject english = readJson(folder + QStringLiteral("/en.json"));
    const QJsonObject table = readJson(path);
    if (table.isEmpty())
        return {QStringLiteral("unreadable or empty table ") + path};
    const QSet<QString> alike = sameAsEnglish(code);
    QStringList faults;
    for (auto it = english.begin(); it != english.end(); ++it) {
        const QString key = it.key(), en = it.value().toString();
        if (!table.contains(key)) {
            faults << QStringLiteral("missing ") + key;
            continue;
        }
        const QString text = table.value(key).toString();
        if (!table.value(key).isString() || text.trimmed().isEmpty())
            faults << QStringLiteral("empty ") + key;
        else if (placeholders(text) != placeholders(en))
            faults << QStringLiteral("placeholders of %1: %2 in English, %3 here")
                          .arg(key, placeholders(en).join(QLatin1Char(' ')), placeholders(text).join(QLatin1Char(' ')));
        else if (text == en && !alike.contains(key))
            faults << QStringLiteral("still English: ") + key;
    }
    for (auto it = table.begin(); it != table.end(); ++it)
        if (!english.contains(it.key()))
            faults << QStringLiteral("not in the English table: ") + it.key();
    return faults;
}

class StringTable : public ::testing::TestWithParam<std::string> {};

}  // namespace

TEST(StringTables, PlaceholderPatternsAreRecognised) {
    EXPECT_EQ(placeholders(QStringLiteral("%1 of %2, %d%% and %lld, %@ %s %.1f %2$s")),
              (QStringList{"%.1f", "%1", "%2", "%2$s", "%@", "%d", "%lld", "%s"}));
    EXPECT_NE(placeholders(QStringLiteral("%1 x")), placeholders(QStringLiteral("%d x")));
}

TEST(StringTables, EnglishHasEveryLanguageNameAndEveryTableIsCompiledIn) {
    const QJsonObject kit = readJson(kKitFolder + QStringLiteral("/en.json"));
    for (MLang l : mlang::allCases())
        EXPECT_FALSE(kit.value(QStringLiteral("sysLang_") + mlang::rawValue(l)).toString().isEmpty())
            << mlang::rawValue(l).toStdString();
    // A dropped-in file is part of the program without further edits.
    AppText::get(QStringLiteral("textOK"));
    EXPECT_EQ(codesIn(QStringLiteral(":/corvane/strings")), codesIn(kAppFolder));
    EXPECT_EQ(codesIn(tessel::KitBundle::folder() + QStringLiteral("/strings")), codesIn(kKitFolder));
}

TEST_P(StringTable, IsCompleteAndTranslated) {
    const QString code = QString::fromStdString(GetParam());
    const QStringList app = tableFaults(kAppFolder, code);
    const QStringList kit = tableFaults(kKitFolder, code);
    EXPECT_TRUE(app.isEmpty()) << app.size() << " faults:\n" << app.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(kit.isEmpty()) << kit.size() << " faults:\n" << kit.join(QLatin1Char('\n')).toStdString();
    const QJsonObject names = readJson(kKitFolder + QLatin1Char('/') + code + QStringLiteral(".json"));
    QStringList missing;
    for (MLang l : mlang::allCases())
        if (names.value(QStringLiteral("sysLang_") + mlang::rawValue(l)).toString().isEmpty())
            missing << mlang::rawValue(l);
    EXPECT_TRUE(missing.isEmpty()) << "language names missing: " << missing.join(QLatin1Char(' ')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Languages, StringTable, ::testing::ValuesIn(languages()), [](const auto& info) {
    std::string n = info.param;
    for (char& c : n)
        if (c == '-')
            c = '_';
    return n;
});
