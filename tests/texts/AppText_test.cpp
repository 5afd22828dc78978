/*
 * Checks the text lookup against the source tree and the language list against fixed values. The
 * first test collects the keys named in the sources and asks AppText for an English text for each.
 * The second depends on its order: it reads constants before it switches the language, to show
 * which lookups follow the switch.
 */
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

#include "texts/AppText.h"
#include "texts/MLang.h"

using namespace corvane;

TEST(AppText, EveryKeyUsedInTheCodeHasAnEnglishText) {
    // Keys are read as AppText::textX() or by name "textX"; both must resolve.
    const QRegularExpression use(QStringLiteral("(?:AppText::|\")(text[A-Z][A-Za-z0-9]*)\\b"));
    // A set, so a key used in many files is reported once.
    QSet<QString> missing;
    int files = 0;
    for (const char* dir : {"/Corvane", "/TesselKit"}) {
        QDirIterator it(QStringLiteral(CORVANE_SOURCE_DIR) + QLatin1String(dir), {"*.cpp", "*.h"}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            ++files;
            const QString src = QString::fromUtf8(f.readAll());
            // captured(1) drops what precedes the key: AppText::textCancel and "textCancel" both
            // give textCancel, while "texture" has no capital after text and doesn't match.
            for (auto m = use.globalMatch(src); m.hasNext();) {
                const QString key = m.next().captured(1);
                if (!AppText::hasEnglishText(key))
                    missing.insert(key);
            }
        }
    }
    // With a wrong source folder nothing would be scanned and the check below would pass.
    EXPECT_GT(files, 0);
    EXPECT_TRUE(missing.isEmpty()) << QStringList(missing.values()).join(QLatin1Char(' ')).toStdString();
}

TEST(AppText, ConstantsReadTheTableAndUnknownKeysShowThemselves) {
    EXPECT_EQ(AppText::textCancel(), QStringLiteral("Cancel"));
    // An unknown key comes back unchanged, so the next check takes a result starting with "text"
    // as a failed lookup.
    EXPECT_EQ(AppText::get(QStringLiteral("textNoSuchKey")), QStringLiteral("textNoSuchKey"));
    EXPECT_FALSE(AppText::get(QStringLiteral("textMName_Resr")).startsWith(QLatin1String("text")));
    // A constant keeps the text it read first, whatever language comes later.
    const QString before = AppText::textOK();
    AppText::setLanguage(QStringLiteral("de"));
    EXPECT_EQ(AppText::textOK(), before);
    // get() follows the language, unlike the constant above.
    EXPECT_EQ(AppText::get(QStringLiteral("textDelete")), QStringLiteral("Löschen"));
    // No Russian table: English.
    AppText::setLanguage(QStringLiteral("ru"));
    EXPECT_EQ(AppText::get(QStringLiteral("textDelete")), QStringLiteral("Delete"));
}

TEST(MLang, RawValuesAndLanguageList) {
    EXPECT_EQ(mlang::allCases().size(), 21);
    EXPECT_EQ(mlang::allCases().first(), MLang::system);
    EXPECT_EQ(mlang::allCases().last(), MLang::norwegian);
    // Raw values match by exact spelling and case.
    EXPECT_EQ(mlang::fromRawValue(QStringLiteral("base")), MLang::system);
    EXPECT_FALSE(mlang::fromRawValue(QStringLiteral("Base")).has_value());
    EXPECT_FALSE(mlang::fromRawValue(QStringLiteral("pt")).has_value());
    EXPECT_EQ(mlang::fromRawValue(QStringLiteral("pt-PT")), MLang::portuguese);
    // The list spells this entry "Base", the raw value "base".
    EXPECT_EQ(mlang::languageList(MLang::system), QStringList{QStringLiteral("Base")});
    EXPECT_EQ(mlang::languageList(MLang::german), QStringList{QStringLiteral("de")});
    const std::pair<const char*, int> widths[] = {{"fr", 100}, {"de", 80}, {"es", 80}, {"en", 60}, {"base", 60}};
    for (auto [raw, w] : widths)
        EXPECT_EQ(mlang::infoColumnWidth(QString::fromLatin1(raw)), w) << raw;
}
