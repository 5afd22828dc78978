/*
 * Covers the kit's texts from finding the bundle folder, through choosing a language table, to
 * looking up a key, where a missing text shows as the key itself. Some tests read the shipped
 * bundle through the shared MText catalogue, others write small bundles into temporary folders and
 * pass them in. The shared catalogue keeps its entries and its lookup count from test to test, so
 * the order of the tests matters.
 */
#include "TesselKit/services/MText.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using tessel::KitBundle;
using tessel::KitTexts;
using tessel::MText;
using tessel::TextCatalogue;

namespace {
// A bundle folder with the given tables: language -> JSON text.
QString writeBundle(const QTemporaryDir& dir, const QList<std::pair<QString, QByteArray>>& tables) {
    // Returns the bundle folder itself, which is what TextCatalogue::load takes. KitBundle::locate
    // takes the folders around it instead.
    const QString bundle = dir.path() + QLatin1Char('/') + KitBundle::bundleName();
    QDir().mkpath(bundle + QStringLiteral("/strings"));
    for (const auto& [language, json] : tables) {
        QFile f(bundle + QStringLiteral("/strings/") + language + QStringLiteral(".json"));
        f.open(QIODevice::WriteOnly);
        f.write(json);
    }
    return bundle;
}
}  // namespace

// Runs before the test that reads every key: the lookup count needs an unread entry.
TEST(MText, AnEntryIsLookedUpOnceAndKept) {
    const int before = MText::catalogue().lookupCount();
    const QString& first = MText::sysMint();
    const QString& second = MText::sysMint();
    // Comparing addresses shows that the second call returns the kept entry and not an equal copy.
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(MText::catalogue().lookupCount(), before + 1);
    EXPECT_EQ(MText::text(QStringLiteral("sysMint")), first);
}

TEST(MText, EveryKeyHasAnEnglishText) {
    // Without the bundle every text would fall back to its key, and the test would list them all
    // as missing.
    ASSERT_FALSE(KitBundle::folder().isEmpty());
    EXPECT_EQ(MText::catalogue().language(), QStringLiteral("en"));
    QStringList missing;
// Each accessor has the name of its key, so a text equal to that name means the lookup fell back.
#define CHECK_KEY(key)                                                  \
    if (MText::key() == QStringLiteral(#key) || MText::key().isEmpty()) \
        missing << QStringLiteral(#key);
    TESSEL_MTEXT_KEYS(CHECK_KEY)
#undef CHECK_KEY
    EXPECT_TRUE(missing.isEmpty()) << missing.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(MText::sysOK(), QStringLiteral("OK"));
    EXPECT_EQ(MText::sysWarnning(), QStringLiteral("Warning"));
    EXPECT_NE(KitTexts::tesselTextLater(), QStringLiteral("tesselTextLater"));
    // The relative-time texts are keyed by their English text, so a missing entry would go unseen.
    QFile table(KitBundle::folder() + QStringLiteral("/strings/en.json"));
    ASSERT_TRUE(table.open(QIODevice::ReadOnly));
    const QJsonObject english = QJsonDocument::fromJson(table.readAll()).object();
    // An absent entry reads as an empty string here, so it can't be mistaken for its key.
    for (const char* key : {"Just now", "%d minutes ago", "%d hours ago"})
        EXPECT_EQ(english.value(QLatin1String(key)).toString(), QLatin1String(key)) << key;
}

TEST(MText, MissingTextsShowTheirKey) {
    QTemporaryDir dir;
    const QString bundle = writeBundle(
        dir, {{QStringLiteral("en"), R"({"sysOK":"OK"})"}, {QStringLiteral("de"), R"({"sysCancel":"Abbrechen"})"}});
    const TextCatalogue german = TextCatalogue::load(bundle, {QStringLiteral("de-AT")});
    EXPECT_EQ(german.language(), QStringLiteral("de"));
    EXPECT_EQ(german.lookup(QStringLiteral("sysCancel")), QStringLiteral("Abbrechen"));
    // The English table has sysOK, but a gap in the chosen table isn't filled from it. English
    // stands in just for a whole missing language, as with "ja" below.
    EXPECT_EQ(german.lookup(QStringLiteral("sysOK")), QStringLiteral("sysOK"));
    EXPECT_EQ(TextCatalogue::load(bundle, {QStringLiteral("ja")}).language(), QStringLiteral("en"));
    // This is the folder around the bundle and holds no tables itself, so the key comes back.
    EXPECT_EQ(TextCatalogue::load(dir.path(), {QStringLiteral("en")}).lookup(QStringLiteral("sysOK")),
              QStringLiteral("sysOK"));

    EXPECT_EQ(MText::text(QStringLiteral("sysNoSuchKey")), QStringLiteral("sysNoSuchKey"));
    EXPECT_EQ(MText::languageName(QStringLiteral("en")), QStringLiteral("English"));
    // The name is looked up under "sysLang_" plus the code, so an empty or unknown code shows that
    // key.
    EXPECT_EQ(MText::languageName(QString()), QStringLiteral("sysLang_"));
    EXPECT_EQ(MText::languageName(QStringLiteral("xx")), QStringLiteral("sysLang_xx"));
}

TEST(MText, BundleIsFoundInTheFirstCandidateThatHoldsIt) {
    QTemporaryDir empty, imagesOnly, third;
    const QString bundle = writeBundle(third, {{QStringLiteral("en"), "{}"}});
    // A resource folder holding only the bundle's images is passed over for the tables.
    const QString images = imagesOnly.path() + QLatin1Char('/') + KitBundle::bundleName() + QStringLiteral("/images");
    ASSERT_TRUE(QDir().mkpath(images));
    QFile picture(images + QStringLiteral("/a.png"));
    ASSERT_TRUE(picture.open(QIODevice::WriteOnly));
    picture.close();
    // The folder with just images comes before the complete one, so the order matters to the
    // checks below.
    const QStringList candidates{empty.path(), QStringLiteral("/nonexistent"), imagesOnly.path(), third.path()};
    EXPECT_EQ(KitBundle::locate(candidates), bundle);
    EXPECT_EQ(KitBundle::locate({empty.path(), imagesOnly.path()}), QString());
    // Files are searched one by one through the candidates, so a picture is found in a folder that
    // locate passes over.
    EXPECT_EQ(KitBundle::filePath(QStringLiteral("images/a.png"), candidates), images + QStringLiteral("/a.png"));
    EXPECT_EQ(KitBundle::filePath(QStringLiteral("strings/en.json"), candidates),
              bundle + QStringLiteral("/strings/en.json"));
    EXPECT_EQ(KitBundle::filePath(QStringLiteral("images/b.png"), candidates), QString());
}

TEST(MText, Decorators) {
    EXPECT_EQ(MText::sevenSpaces(), QString(7, QLatin1Char(' ')));
    EXPECT_EQ(MText::withColon(QString()), QStringLiteral(":"));
    EXPECT_EQ(MText::withQuestionMark(QStringLiteral("Delete")), QStringLiteral("Delete?"));
    // One letter, a space and three separate dots make 5; a single ellipsis character would give
    // 3.
    EXPECT_EQ(MText::withEllipsis(QStringLiteral("a")).size(), 5);
    EXPECT_EQ(MText::withEllipsis(QStringLiteral("a")), QStringLiteral("a ..."));
    EXPECT_EQ(MText::bulleted(QString()), QStringLiteral("- "));
    EXPECT_EQ(MText::numbered3(QStringLiteral("x")), QStringLiteral("3. x"));
    EXPECT_EQ(MText::numbered7(QStringLiteral("x")), QStringLiteral("7. x"));
}
