#pragma once
// Asks an echo service for the public address under which this machine is seen.
// https only (plain http to this machine alone); a status other than 2xx is an error.

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <optional>

namespace tessel {

struct PublicIPError {
    enum Kind { error, noData, undecodeable };
    Kind kind = error;
    QString description;  // "No data response.", "Data undecodeable." or the transfer's error
};

using PublicIPCompletion = std::function<void(std::optional<QString> address, std::optional<PublicIPError> error)>;

// The endpoints, grouped by the address family they answer over. Their addresses
// are settings ("tessel_public_ip_<family>", lists), empty until configured.
class PublicIPAPIURLs {
public:
    PublicIPAPIURLs() = delete;
    static QStringList hybrid();
    static QStringList ipv4();
    static QStringList ipv6();

    // The named services; one name stands for one service in every family.
    enum class Hybrid { echoA, echoB, echoC, echoD, echoE };
    enum class IPv4 { echoA, echoB, echoC, echoD, echoE, echoF, echoG, echoH };
    enum class IPv6 { echoA, echoB, echoC, echoD, echoE, echoF };
    static QList<Hybrid> allHybrid();
    static QList<IPv4> allIPv4();
    static QList<IPv6> allIPv6();
    // A case's endpoint is the configured address at its place in its family's
    // list (empty while not configured).
    static QString rawValue(Hybrid c);
    static QString rawValue(IPv4 c);
    static QString rawValue(IPv6 c);
    // The case whose endpoint is exactly `text`; none for any other text.
    static std::optional<Hybrid> hybridCase(const QString& text);
    static std::optional<IPv4> ipv4Case(const QString& text);
    static std::optional<IPv6> ipv6Case(const QString& text);
};

class PublicIP {
public:
    PublicIP() = delete;
    // Main thread; the completion runs once, on the main thread.
    static void fetchPublicIP(const QString& urlText, PublicIPCompletion completion);
    static void requestPlainText(const QUrl& url, PublicIPCompletion completion);
    // The answer without blanks, tabs, carriage returns and line feeds.
    static QString cleaned(const QString& text);
};

}  // namespace tessel
