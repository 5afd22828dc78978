// Software updates: the feed's reading and choice of release, the feed the
// buttons pick, a check against a local server and a download whose digest
// does not match.

#include <QCryptographicHash>
#include <QDir>

#include "PrefsTestSupport.h"
#include "TesselKit/services/TesselApp.h"
#include "prefs/AppcastReader.h"
#include "prefs/MUpdaterViewModel.h"
#include "support/LocalHttpServer.h"
#include "support/TestSupport.h"
#include "texts/AppText.h"

namespace corvane::test {
namespace {

// Builds an appcast with one item per pair, in the given order. The digest and the length are
// shared by all items of a feed. An empty sha leaves the attribute out altogether, so a release
// without a digest and one with a malformed digest are different cases. Texts are inserted without
// escaping, so versions and addresses must hold no XML special characters.
QByteArray feed(const QList<std::pair<QString, QString>>& versionsAndUrls, const QByteArray& sha = {},
                const QByteArray& length = "4") {
    // The corvane prefix is declared here because the version element and the digest attribute
    // below use it; XML namespaces want a prefix bound on an enclosing element.
    QByteArray xml =
        "<?xml version=\"1.0\"?><rss version=\"2.0\" xmlns:corvane=\"https://corvane.invalid/appcast\"><channel>";
    for (const auto& [v, url] : versionsAndUrls) {
        xml += "<item><title>Corvane " + v.toUtf8() + "</title><corvane:version>" + v.toUtf8() +
               "</corvane:version><enclosure url=\"" + url.toUtf8() + "\" length=\"" + length + "\"" +
               (sha.isEmpty() ? QByteArray() : " corvane:sha256=\"" + sha + "\"") + "/></item>";
    }
    return xml + "</channel></rss>";
}

TEST(Appcast, PicksNewestPermittedReleaseNumerically) {
    // Read as text, 1.10.0 would sort before 1.9.5, so this set tells numeric order from text
    // order. None of the items has a digest, and 1.10.0 is still chosen: a missing digest does not
    // rule a release out at this stage.
    const auto parsed = AppcastReader::parse(feed({{"1.9.0", "https://h.example/a.tar"},
                                                   {"1.10.0", "https://h.example/b.tar"},
                                                   {"2.0.0", "http://h.example/c.tar"},
                                                   {"0.9.0", "https://h.example/d.tar"}}));
    ASSERT_FALSE(parsed.error);
    // Parsing keeps the plain http item too; the address is judged later, by bestUpdate.
    ASSERT_EQ(parsed.items.size(), 4);
    const auto best = AppcastReader::bestUpdate(parsed.items, "1.9.5");
    ASSERT_TRUE(best);
    EXPECT_EQ(best->version, "1.10.0");  // 2.0.0 is offered over plain http: refused
    // An update must be strictly newer: with 1.10.0 running, the equal 1.10.0 is no offer, and
    // 2.0.0 stays refused for its address.
    EXPECT_FALSE(AppcastReader::bestUpdate(parsed.items, "1.10.0"));

    // 3.0.0 is newer than 1.0.0 and comes over https, so only the malformed digest can rule it
    // out.
    const auto badDigest = AppcastReader::parse(feed({{"3.0.0", "https://h.example/e.tar"}}, "xyz"));
    EXPECT_FALSE(AppcastReader::bestUpdate(badDigest.items, "1.0.0"));
    // Two kinds of failure: a well-formed document that is no feed, and a feed that breaks off
    // inside an item.
    EXPECT_TRUE(AppcastReader::parse("<html><body/></html>").error);
    EXPECT_TRUE(AppcastReader::parse("<rss><channel><item>").error);
}

TEST(Appcast, LengthThatIsNoNumberIsUnknown) {
    const struct {
        QByteArray text;
        // -1 stands for unknown. A negative number and a number followed by other text both end
        // there, so "12 MB" is not read as 12.
        qint64 length;
    } cases[] = {{"4", 4}, {"abc", -1}, {"12 MB", -1}, {"-5", -1}, {"", -1}};
    for (const auto& c : cases) {
        const auto parsed = AppcastReader::parse(feed({{"2.0.0", "https://h.example/a.tar"}}, {}, c.text));
        ASSERT_EQ(parsed.items.size(), 1) << c.text.constData();
        EXPECT_EQ(parsed.items[0].length, c.length) << c.text.constData();
    }
}

TEST(Appcast, NotesKeepOnlyTheirTextAndHttpsLinks) {
    // Plain text comes out escaped with its line break as a br tag, while HTML is reduced to its
    // text. A link survives only with an https address; with another scheme its words stay and the
    // link goes. Image and script leave nothing, not even the script's source.
    const struct {
        const char* notes;
        const char* shown;
    } cases[] = {
        {"Faster <export> & fixes\nsecond line", "Faster &lt;export&gt; &amp; fixes<br>second line"},
        {"<p>See <a href=\"https://h.example/n?a=1&amp;b=2\">notes</a></p>",
         "See <a href=\"https://h.example/n?a=1&amp;b=2\">notes</a>"},
        {"<p><a href=\"javascript:alert(1)\">run</a> <a href=\"http://h.example/\">plain</a> "
         "<a href=\"file:///etc/passwd\">file</a></p>",
         "run plain file"},
        {"<b>bold</b><img src=\"/etc/hosts\"><script>alert(1)</script>", "bold"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AppcastReader::sanitizedNotes(QString::fromUtf8(c.notes)), QString::fromUtf8(c.shown)) << c.notes;
    // The limit holds for the returned markup, not just for the input.
    EXPECT_LE(AppcastReader::sanitizedNotes(QString(5000, QLatin1Char('x'))).size(), AppcastReader::maxNotesLength);
}

TEST(Appcast, OnlyTheFirstMarkupOfLongNotesIsRead) {
    // What lies beyond the read markup never reaches the layout.
    const QString notes = QStringLiteral("<p>First</p>") +
                          QStringLiteral("<div><span></span></div>").repeated(AppcastReader::maxNotesMarkup / 24) +
                          QStringLiteral("<p>Beyond</p>");
    const QString shown = AppcastReader::sanitizedNotes(notes);
    EXPECT_TRUE(shown.startsWith(QStringLiteral("First"))) << shown.left(80).toStdString();
    EXPECT_FALSE(shown.contains(QStringLiteral("Beyond")));
}

TEST_F(PrefsTest, AFeedLargerThanAnyFeedIsRefusedAsItArrives) {
    LocalHttpServer server;
    // The release itself would be a valid offer. The oversized XML comment before the first item
    // keeps the document well formed, so size is the only ground for refusal.
    QByteArray huge = feed({{"999.0.0", server.url("/good.tar").toString()}}, QByteArray(64, 'a'));
    huge.insert(huge.indexOf("<item>"), "<!--" + QByteArray(AppcastReader::maxFeedBytes, ' ') + "-->");
    // A server that sends no length and keeps the connection open leaves the
    // reader with a full buffer and no end of the body.
    const struct {
        const char* name;
        bool omitLength, holdOpen;
    } cases[] = {{"with its length", false, false}, {"no length", true, false}, {"no length, held open", true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.route("/appcast.xml", HttpRoute{200, huge, {}, {}, false, false, c.omitLength, c.holdOpen});
        // Stays empty until the callback runs, which tells a fetch that does not answer from one
        // that answers with an error. In the held-open case a reader waiting for the end of the
        // body would time out here.
        std::optional<AppcastReader::Parsed> result;
        AppcastReader::fetch(server.url("/appcast.xml"), [&](const AppcastReader::Parsed& p) { result = p; });
        ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
        EXPECT_TRUE(result->items.isEmpty());
        // The message names the limit in units of 1024 bytes.
        EXPECT_EQ(result->error.value_or(QString()),
                  AppText::get(QStringLiteral("textUpdateFeedTooLarge")).arg(AppcastReader::maxFeedBytes / 1024));
    }
}

TEST_F(PrefsTest, FeedFollowsButtonAndHost) {
    // The fixture's SetUp does not reset this setting, so the test clears it both before and after
    // its work.
    MUpdaterViewModelHelper::updateHost().set(QString());
    EXPECT_TRUE(MUpdaterViewModelHelper::shared().feedURLString().isEmpty());
    MUpdaterViewModelHelper::updateHost().set("https://updates.example/");
    MUpdaterViewModelHelper::usePreReleaseFeed = true;
    // The feed address is worked out anew on each call from the host and the flag, and the host's
    // trailing slash is not doubled.
    EXPECT_EQ(MUpdaterViewModelHelper::shared().feedURLString(), "https://updates.example/Corvane/appcast-pre.xml");
    MUpdaterViewModelHelper::usePreReleaseFeed = false;
    EXPECT_EQ(MUpdaterViewModelHelper::shared().feedURLString(), "https://updates.example/Corvane/appcast.xml");
    MUpdaterViewModelHelper::updateHost().set(QString());
}

TEST_F(PrefsTest, CheckOffersReleaseAndRefusesABadDownload) {
    LocalHttpServer server;
    const QByteArray payload = "data";
    // The digest of the bytes both archives serve. The pre-release feed instead carries 64 times
    // the letter a: well formed, so it passes the choice of release and fails only once the
    // download is compared.
    const QByteArray goodSha = QCryptographicHash::hash(payload, QCryptographicHash::Sha256).toHex();
    server.route("/Corvane/appcast.xml",
                 {200, feed({{"999.0.0", server.url("/good.tar").toString()}}, goodSha), {}, {}});
    server.route("/Corvane/appcast-pre.xml",
                 {200, feed({{"999.1.0", server.url("/bad.tar").toString()}}, QByteArray(64, 'a')), {}, {}});
    server.route("/good.tar", {200, payload, {}, {}});
    server.route("/bad.tar", {200, payload, {}, {}});

    MUpdaterViewModel& updater = MUpdaterViewModel::shared();
    QStringList offered, informed, failed, revealed;
    QTemporaryDir downloads;
    // In order: the offer, where true accepts it, the notice, the failure, the target folder and
    // the finished file. The lambdas write to this test's locals.
    updater.setPrompts({[&](const AppcastItem& item) {
                            offered << item.version;
                            return true;
                        },
                        [&](const QString& m) { informed << m; }, [&](const QString& m) { failed << m; },
                        [&] { return downloads.path(); }, [&](const QString& p) { revealed << p; }});
    // The updater is shared by the whole program, so the first check waits until it accepts one.
    waitUntil([&] { return updater.canCheckForUpdates(); });

    MUpdaterViewModelHelper::updateHost().set(QString());
    updater.checkForUpdates();
    // Without a host the notice comes before checkForUpdates returns, so no wait is needed.
    ASSERT_EQ(informed.size(), 1);  // not configured

    QString host = server.url("/").toString();
    MUpdaterViewModelHelper::updateHost().set(host);
    MUpdaterViewModelHelper::usePreReleaseFeed = false;
    updater.checkForUpdates();
    // Revealing the file ends a successful run; a failure would leave this list empty and the wait
    // would time out.
    ASSERT_TRUE(waitUntil([&] { return !revealed.isEmpty(); }));
    EXPECT_EQ(offered, QStringList({"999.0.0"}));
    QFile got(revealed[0]);
    ASSERT_TRUE(got.open(QIODevice::ReadOnly));
    EXPECT_EQ(got.readAll(), payload);

    MUpdaterViewModelHelper::usePreReleaseFeed = true;
    updater.checkForUpdates();
    ASSERT_TRUE(waitUntil([&] { return !failed.isEmpty(); }));
    EXPECT_TRUE(failed[0].contains("SHA-256"));
    // One file is left, the good archive of the first run.
    EXPECT_EQ(QDir(downloads.path()).entryList(QDir::Files).size(), 1);  // the bad file is gone
    EXPECT_EQ(server.count("GET", "/Corvane/appcast-pre.xml"), 1);

    // A release without a digest is refused before anything is fetched; a
    // length that is no number does not stop one that has its digest.
    server.route("/Corvane/appcast.xml", {200, feed({{"999.2.0", server.url("/plain.tar").toString()}}), {}, {}});
    // The archive is served, so a download would succeed if tried; the count of zero below shows
    // that the refusal needs only the feed.
    server.route("/plain.tar", {200, payload, {}, {}});
    MUpdaterViewModelHelper::usePreReleaseFeed = false;
    // The digest failure of the previous run is still in the list; left there, it would end the
    // next wait at once and be read as failed[0].
    failed.clear();
    updater.checkForUpdates();
    ASSERT_TRUE(waitUntil([&] { return !failed.isEmpty(); }, std::chrono::seconds(10)));
    EXPECT_EQ(failed[0], AppText::get("textUpdateNoDigest"));
    EXPECT_EQ(server.count("GET", "/plain.tar"), 0);
    server.route("/Corvane/appcast.xml",
                 {200, feed({{"999.3.0", server.url("/good.tar").toString()}}, goodSha, "about 4 bytes"), {}, {}});
    // Cleared for the same reason: the first download's entry would satisfy the wait.
    revealed.clear();
    updater.checkForUpdates();
    ASSERT_TRUE(waitUntil([&] { return !revealed.isEmpty(); }, std::chrono::seconds(10)));

    MUpdaterViewModelHelper::usePreReleaseFeed = false;
    MUpdaterViewModelHelper::updateHost().set(QString());
    // The shared updater outlives this test, and its prompts refer to locals that end here.
    updater.setPrompts(MUpdaterViewModel::defaultPrompts());
}

}  // namespace
}  // namespace corvane::test
