// The store version check and the public address lookup against a server on 127.0.0.1.
#include <gtest/gtest.h>

#include "support/RecordingAlerts.h"
#include "LoopbackHttp.h"
#include "TesselKit/services/KitKeys.h"
#include "TesselKit/services/KitNetwork.h"
#include "TesselKit/services/PublicIP.h"
#include "TesselKit/services/TesselApp.h"
#include "support/TestSupport.h"

using corvane::test::LoopbackHttp;
using namespace tessel;

namespace {
// The flag tells a lookup that has not reported back from one that has, since both optionals start
// out empty.
struct Lookup {
    bool done = false;
    std::optional<QString> address;
    std::optional<PublicIPError> error;
};
// Makes the asynchronous lookup read like a plain call by running the event loop until the
// callback has stored its values. If the wait ends without an answer, the result still has done
// unset and both optionals empty.
Lookup lookUp(const QString& url) {
    Lookup result;
    PublicIP::fetchPublicIP(url, [&](std::optional<QString> a, std::optional<PublicIPError> e) {
        result = {true, a, e};
    });
    corvane::test::waitUntil([&] { return result.done; });
    return result;
}
}  // namespace

TEST(PublicIP, AnswerIsCleanedOfBlanksAndLineBreaks) {
    // Blanks inside the answer are dropped as well as those at its ends, so "2001:db8::1 v6"
    // closes up. An empty body is a successful lookup with an empty address, not an error.
    const std::pair<QByteArray, const char*> cases[] = {
        {"203.0.113.7\n", "203.0.113.7"}, {"203.0.113.7\r\n", "203.0.113.7"}, {"2001:db8::1 v6\t", "2001:db8::1v6"}, {"", ""}};
    for (const auto& [body, expected] : cases) {
        // A server has one fixed answer, so each body gets its own.
        LoopbackHttp server(200, body);
        const Lookup r = lookUp(server.base() + QStringLiteral("/ip"));
        ASSERT_TRUE(r.done);
        EXPECT_FALSE(r.error.has_value());
        EXPECT_EQ(r.address, std::optional<QString>(QString::fromLatin1(expected)));
    }
}

TEST(PublicIP, FailuresAreErrorsNotAddresses) {
    // The body of an error page must not be passed on as an address.
    LoopbackHttp broken(500, "<html>oops</html>");
    const Lookup serverError = lookUp(broken.base());
    ASSERT_TRUE(serverError.error.has_value());
    EXPECT_EQ(serverError.error->kind, PublicIPError::error);
    EXPECT_FALSE(serverError.address.has_value());

    // The status is fine here, but these bytes aren't valid UTF-8, so the failure comes from
    // decoding.
    LoopbackHttp garbled(200, QByteArray("\xff\xfe\x80", 3));
    const Lookup undecodeable = lookUp(garbled.base());
    ASSERT_TRUE(undecodeable.error.has_value());
    EXPECT_EQ(undecodeable.error->description, QStringLiteral("Data undecodeable."));

    // The data URL would yield something that looks like an address, so its scheme has to be
    // refused. Plain http is accepted for the loopback servers above but not for another host.
    for (const char* url : {"file:///etc/hostname", "data:text/plain,1.2.3.4", "http://192.0.2.1/", "not a url"}) {
        const Lookup refused = lookUp(QString::fromLatin1(url));
        ASSERT_TRUE(refused.error.has_value()) << url;
        EXPECT_FALSE(refused.address.has_value());
    }
    EXPECT_TRUE(KitNetwork::isPermittedAddress(QUrl(QStringLiteral("https://echo.example/"))));
}

TEST(StoreVersion, FieldsCompareAsNumbers) {
    struct Case { const char* running; const char* store; bool newer; };
    // Fields are compared as numbers: in 1.9 against 1.10 the second field is 9 < 10, so the store
    // is newer, although a text comparison would say the opposite. An extra field makes 1.2.1
    // newer than 1.2, while a store version that merely lacks the final 0 isn't newer.
    const Case cases[] = {{"1.9", "1.10", true}, {"1.10", "1.9", false}, {"1.2", "1.2", false},
                          {"1.2", "1.2.1", true}, {"1.2.0", "1.2", false}, {"2.0", "10.0", true}};
    for (const Case& c : cases)
        EXPECT_EQ(TesselApp::isVersionNewer(QString::fromLatin1(c.running), QString::fromLatin1(c.store)), c.newer)
            << c.running << " " << c.store;
}

TEST(StoreVersion, EverySeventhLaunchAsksTheStoreAndOffersTheUpdate) {
    corvane::test::RecordingAlerts alerts;
    alerts.answers = {{ModalResponse::secondButton, {}}};  // "Later" in the update alert
    TesselApp::setInfoDictionary({{QStringLiteral("CFBundleShortVersionString"), QStringLiteral("1.9")},
                                  {QStringLiteral("CFBundleDisplayName"), QStringLiteral("Corvane")}});
    TesselApp::setup(MyAppsId::corvane, ReleaseChannel::direct);
    LoopbackHttp store(200, R"({"results":[{"version":"1.10"}]})");
    KitKeys::storeLookupURL().set(store.base());

    int completions = 0;
    std::optional<bool> answer;
    auto completion = [&](std::optional<bool> newer, std::optional<StoreCheckFailure>) { ++completions; answer = newer; };
    // 8 isn't a multiple of 7, so this call must pass without a request; 14 is, so the next one
    // asks. The single request line checked below shows that the first stayed quiet.
    KitKeys::tesselStartup().set(8);
    TesselApp::checkNewVersionIfNeeded(completion);
    KitKeys::tesselStartup().set(14);
    TesselApp::checkNewVersionIfNeeded(completion);
    // Waits for both the callback and the alert, whichever comes first.
    ASSERT_TRUE(corvane::test::waitUntil([&] { return completions == 1 && !alerts.shown.isEmpty(); }));
    // The path and the bundle identifier are added to the configured address, which here is just
    // the server's base.
    EXPECT_EQ(store.requestLines(), QList<QByteArray>{"GET /lookup?bundleId=com.dunmere.corvane HTTP/1.1"});
    EXPECT_EQ(answer, std::optional<bool>(true));
    EXPECT_TRUE(TesselApp::hasNewVersion());
    EXPECT_EQ(alerts.shown[0].buttons.size(), 2);
    KitKeys::storeLookupURL().reset();
    KitKeys::tesselStartup().reset();
}

TEST(StoreVersion, AnswersWithoutAUsableVersionAreInvalid) {
    TesselApp::setInfoDictionary({{QStringLiteral("CFBundleShortVersionString"), QStringLiteral("1.9")}});
    // The first body has no entry at all; in the second the version is the number 2 and not a
    // string. Both count as invalid responses and not as "no update".
    for (const QByteArray& body : {QByteArray(R"({"results":[]})"), QByteArray(R"({"results":[{"version":2}]})")}) {
        LoopbackHttp store(200, body);
        KitKeys::storeLookupURL().set(store.base());
        std::optional<StoreCheckFailure> failure;
        bool done = false;
        // A non-null result means the request was started, so its outcome comes through the
        // callback.
        ASSERT_NE(TesselApp::fetchStoreVersion([&](std::optional<bool>, std::optional<StoreCheckFailure> e) {
            failure = e;
            done = true;
        }), nullptr);
        ASSERT_TRUE(corvane::test::waitUntil([&] { return done; }));
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(failure->versionError, std::optional<VersionError>(VersionError::invalidResponse));
    }
    KitKeys::storeLookupURL().reset();
    // Starts with a different error, so the check below proves that the call has set it.
    VersionError atOnce = VersionError::invalidResponse;
    // With no lookup address nothing is started: the result is null and the reason comes through
    // the out parameter.
    EXPECT_EQ(TesselApp::fetchStoreVersion([](auto, auto) {}, &atOnce), nullptr);  // no address configured
    EXPECT_EQ(atOnce, VersionError::invalidBundleInfo);
}

TEST(PublicIP, NamedEndpointsComeFromTheConfiguredLists) {
    // Names the same stored setting the kit reads for its IPv4 list, so setting it here configures
    // the endpoints.
    const DefaultsKey<QStringList> v4(QStringLiteral("tessel_public_ip_ipv4"), {});
    v4.set({QStringLiteral("https://a.example/4"), QStringLiteral("https://b.example/4")});
    // These count the named cases, not the configured addresses: the IPv4 list has two entries,
    // yet there are eight names.
    EXPECT_EQ(PublicIPAPIURLs::allHybrid().size(), 5);
    EXPECT_EQ(PublicIPAPIURLs::allIPv4().size(), 8);
    EXPECT_EQ(PublicIPAPIURLs::allIPv6().size(), 6);
    // Names take addresses by position, so echoB gets the second entry, and a name beyond the end
    // of the list gets an empty string.
    EXPECT_EQ(PublicIPAPIURLs::rawValue(PublicIPAPIURLs::IPv4::echoB), QStringLiteral("https://b.example/4"));
    EXPECT_EQ(PublicIPAPIURLs::rawValue(PublicIPAPIURLs::IPv4::echoH), QString());  // not configured
    EXPECT_EQ(PublicIPAPIURLs::ipv4Case(QStringLiteral("https://b.example/4")), PublicIPAPIURLs::IPv4::echoB);
    // The way back from address to name needs an exact match; a trailing slash is enough to miss.
    EXPECT_FALSE(PublicIPAPIURLs::ipv4Case(QStringLiteral("https://b.example/4/")).has_value());
    // Unconfigured names all have an empty address, so an empty text must not be matched to one of
    // them.
    EXPECT_FALSE(PublicIPAPIURLs::ipv4Case(QString()).has_value());
    EXPECT_FALSE(PublicIPAPIURLs::hybridCase(QStringLiteral("https://a.example/4")).has_value());
    // Puts the list back to the empty default, so later tests find nothing configured.
    v4.set({});
}
