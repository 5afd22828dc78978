/*
 * Fetches a plain text answer from a web address and passes it on without whitespace, and keeps
 * the lists of services that can be asked. The lists come from stored defaults, and an enum case
 * is nothing more than an index into its list, so cases and texts are converted by position. A
 * fetch checks the address, sends the request and calls the completion once, with either a text or
 * an error, after the calling method has returned.
 */
#include "TesselKit/services/PublicIP.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>
#include <QTimer>
#include <cstdio>

#include "TesselKit/services/Defaults.h"
#include "TesselKit/services/KitNetwork.h"

namespace tessel {

namespace {
// "4" and "6" pick their own list and any other text picks the hybrid one. The key objects are
// created once, but get() is called each time.
QStringList endpoints(const char* family) {
    static const DefaultsKey<QStringList> hybrid(QStringLiteral("tessel_public_ip_hybrid"), {});
    static const DefaultsKey<QStringList> v4(QStringLiteral("tessel_public_ip_ipv4"), {});
    static const DefaultsKey<QStringList> v6(QStringLiteral("tessel_public_ip_ipv6"), {});
    const QLatin1String f(family);
    return (f == QLatin1String("4") ? v4 : f == QLatin1String("6") ? v6 : hybrid).get();
}

// Defers the failure to the event loop, so a completion does not run inside the call that started
// the fetch, just as with a real reply. The calling thread needs a running event loop.
void later(PublicIPCompletion completion, PublicIPError error) {
    QTimer::singleShot(0, [completion, error] { completion(std::nullopt, error); });
}
}  // namespace

QStringList PublicIPAPIURLs::hybrid() { return endpoints("h"); }
QStringList PublicIPAPIURLs::ipv4() { return endpoints("4"); }
QStringList PublicIPAPIURLs::ipv6() { return endpoints("6"); }

namespace {
// Counts from 0 to last, so the enum must be numbered without gaps and the caller must name its
// final case.
template <class Case>
QList<Case> casesUpTo(Case last) {
    QList<Case> all;
    for (int i = 0; i <= int(last); ++i)
        all << Case(i);
    return all;
}

// A list shorter than the enum gives an empty text for the cases beyond its end.
QString endpointAt(const QStringList& list, int index) { return index < list.size() ? list.at(index) : QString(); }

template <class Case>
std::optional<Case> caseOf(const QString& text, const QList<Case>& all, const QStringList& list) {
    // Cases beyond the list's end also have an empty text: with two entries, case 2 would match it
    // by mistake. If an address is listed twice, the lower case wins.
    if (text.isEmpty())
        return std::nullopt;
    for (Case c : all)
        if (endpointAt(list, int(c)) == text)
            return c;
    return std::nullopt;
}
}  // namespace

QList<PublicIPAPIURLs::Hybrid> PublicIPAPIURLs::allHybrid() { return casesUpTo(Hybrid::echoE); }
QList<PublicIPAPIURLs::IPv4> PublicIPAPIURLs::allIPv4() { return casesUpTo(IPv4::echoH); }
QList<PublicIPAPIURLs::IPv6> PublicIPAPIURLs::allIPv6() { return casesUpTo(IPv6::echoF); }
QString PublicIPAPIURLs::rawValue(Hybrid c) { return endpointAt(hybrid(), int(c)); }
QString PublicIPAPIURLs::rawValue(IPv4 c) { return endpointAt(ipv4(), int(c)); }
QString PublicIPAPIURLs::rawValue(IPv6 c) { return endpointAt(ipv6(), int(c)); }
std::optional<PublicIPAPIURLs::Hybrid> PublicIPAPIURLs::hybridCase(const QString& text) {
    return caseOf(text, allHybrid(), hybrid());
}
std::optional<PublicIPAPIURLs::IPv4> PublicIPAPIURLs::ipv4Case(const QString& text) {
    return caseOf(text, allIPv4(), ipv4());
}
std::optional<PublicIPAPIURLs::IPv6> PublicIPAPIURLs::ipv6Case(const QString& text) {
    return caseOf(text, allIPv6(), ipv6());
}

// Removes spaces, tabs and line ends everywhere, not just at the ends: " a b\n" becomes "ab".
QString PublicIP::cleaned(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (QChar c : text)
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t') && c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            out += c;
    return out;
}

void PublicIP::fetchPublicIP(const QString& urlText, PublicIPCompletion completion) {
    const QUrl url(urlText, QUrl::StrictMode);
    if (!KitNetwork::isPermittedAddress(url)) {
        std::puts("URL is not validate");
        later(std::move(completion), {PublicIPError::error, QStringLiteral("URL is not validate")});
        return;
    }
    requestPlainText(url, std::move(completion));
}

// The answer is not tested for being an IP address; an empty body succeeds with an empty text.
void PublicIP::requestPlainText(const QUrl& url, PublicIPCompletion completion) {
    // Qt Network also reads file: and data: addresses; only web addresses go out.
    if (!KitNetwork::isPermittedAddress(url)) {
        later(std::move(completion), {PublicIPError::error, QStringLiteral("URL is not validate")});
        return;
    }
    QNetworkReply* reply = KitNetwork::manager().get(QNetworkRequest(url));
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, completion] {
        // Deletion waits for the event loop, so the reply can still be read below, and each early
        // return is covered.
        reply->deleteLater();
        // Without an HTTP answer the attribute is missing and this is 0, which selects the network
        // error text below; a 404 is reported by its status instead.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (reply->error() != QNetworkReply::NoError || status < 200 || status > 299) {
            const QString why =
                status != 0 ? QStringLiteral("The service answered with status %1.").arg(status) : reply->errorString();
            completion(std::nullopt, PublicIPError{PublicIPError::error, why});
            return;
        }
        const QByteArray body = reply->readAll();
        auto decoder = QStringDecoder(QStringDecoder::Utf8);
        // decode() is lazy: the conversion to QString does the work. With auto here, hasError()
        // would be asked before anything was decoded.
        const QString text = decoder.decode(body);
        if (decoder.hasError()) {
            completion(std::nullopt, PublicIPError{PublicIPError::undecodeable, QStringLiteral("Data undecodeable.")});
            return;
        }
        completion(cleaned(text), std::nullopt);
    });
}

}  // namespace tessel
