/*
 * Checks how a chosen language and the desktop's locale names end up as the code of one
 * translation table. The tests build on each other: one name against a list of tables, then the
 * precedence of choice, desktop and English, then the desktop list as read from the environment. A
 * fixed list of codes is passed in, so the mapping results don't depend on what the kit ships. The
 * environment test changes process-wide variables and must put them back.
 */
#include "TesselKit/services/InterfaceLanguage.h"

#include <gtest/gtest.h>

#include "TesselKit/services/Defaults.h"

using tessel::InterfaceLanguage;

namespace {
const QStringList kShipped = {"de", "en", "fr", "nb", "pt-PT", "zh-Hans", "zh-Hant"};
}

TEST(InterfaceLanguage, DesktopNamesMapToTheNearestShippedTable) {
    // Encoding and modifier suffixes don't affect the match, and "_" and "-" count alike. For
    // Chinese the region picks the script: zh_SG gives zh-Hans, zh_HK gives zh-Hant. An empty
    // expectation means no table fits; falling back to English is left to resolve.
    const std::pair<const char*, const char*> cases[] = {{"de_DE.UTF-8", "de"},
                                                         {"de_AT", "de"},
                                                         {"de-CH", "de"},
                                                         {"fr_CA.utf8@euro", "fr"},
                                                         {"pt_BR.UTF-8", "pt-PT"},
                                                         {"pt", "pt-PT"},
                                                         {"pt-PT", "pt-PT"},
                                                         {"zh_CN.UTF-8", "zh-Hans"},
                                                         {"zh_SG", "zh-Hans"},
                                                         {"zh", "zh-Hans"},
                                                         {"zh-Hans", "zh-Hans"},
                                                         {"zh_TW", "zh-Hant"},
                                                         {"zh_HK.UTF-8", "zh-Hant"},
                                                         {"zh-Hant-TW", "zh-Hant"},
                                                         {"nn_NO", "nb"},
                                                         {"no", "nb"},
                                                         {"nb_NO.UTF-8", "nb"},
                                                         {"ru_RU.UTF-8", ""},
                                                         {"", ""}};
    for (auto [name, table] : cases)
        EXPECT_EQ(InterfaceLanguage::tableFor(QString::fromLatin1(name), kShipped), QString::fromLatin1(table)) << name;
}

TEST(InterfaceLanguage, ChoiceThenDesktopThenEnglish) {
    struct Case {
        QStringList list, desktop;
        const char* table;
    };
    // "C.UTF-8" and "POSIX" match no table, so the search moves on to zh_TW. An empty choice list
    // follows the desktop just as "Base" does.
    const Case cases[] = {
        {{"fr"}, {"de_DE.UTF-8"}, "fr"},       // a chosen language wins
        {{"ja"}, {"de_DE.UTF-8"}, "en"},       // a choice without a table: English
        {{"Base"}, {"de_AT.UTF-8"}, "de"},     // "system" follows the desktop
        {{}, {"ru_RU", "fr_FR.UTF-8"}, "fr"},  // LANGUAGE's list is tried in order
        {{"Base"}, {"C.UTF-8", "POSIX", "zh_TW"}, "zh-Hant"},
        {{"Base"}, {"ru_RU.UTF-8"}, "en"},  // not shipped: English
        {{"Base"}, {}, "en"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(InterfaceLanguage::resolve(c.list, c.desktop, kShipped), QString::fromLatin1(c.table))
            << c.list.join(',').toStdString() << " / " << c.desktop.join(',').toStdString();
}

TEST(InterfaceLanguage, DesktopLanguagesReadTheEnvironmentInGettextOrder) {
    // qgetenv gives a null array for an unset variable; the restoring loop relies on that to unset
    // it again.
    const QByteArray saved[] = {qgetenv("LANGUAGE"), qgetenv("LC_ALL"), qgetenv("LC_MESSAGES"), qgetenv("LANG")};
    qputenv("LANGUAGE", "nn:de");
    qunsetenv("LC_ALL");
    qputenv("LC_MESSAGES", "pt_BR.UTF-8");
    qputenv("LANG", "en_US.UTF-8");
    EXPECT_EQ(InterfaceLanguage::desktopLanguages(), (QStringList{"nn", "de", "pt_BR.UTF-8", "en_US.UTF-8"}));
    // "nn" comes first and maps to nb, so the "de" behind it isn't reached.
    EXPECT_EQ(InterfaceLanguage::resolve({"Base"}, InterfaceLanguage::desktopLanguages(), kShipped), "nb");
    // Must keep the order of the saved array, as both are read with the same index.
    const char* names[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
    for (int i = 0; i < 4; ++i)
        saved[i].isNull() ? qunsetenv(names[i]) : qputenv(names[i], saved[i]);
    // The kit ships English beside the other tables.
    EXPECT_TRUE(InterfaceLanguage::shippedCodes().contains("en"));
}
