/*
 * Keeps one network access manager for the process and judges from a URL's scheme and host alone
 * whether it may be used, without sending anything.
 */
#include "TesselKit/services/KitNetwork.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QNetworkAccessManager>

namespace tessel {

QNetworkAccessManager& KitNetwork::manager() {
    static QNetworkAccessManager* shared = new QNetworkAccessManager();  // lives for the process
    return *shared;
}

bool KitNetwork::isPermittedAddress(const QUrl& url) {
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    if (url.scheme() != QLatin1String("http"))
        return false;
    if (url.host() == QLatin1String("localhost"))
        return true;
    // QHostAddress parses literal addresses and looks nothing up, so a host name gives a null
    // address and is refused over http.
    const QHostAddress host(url.host());
    return !host.isNull() && host.isLoopback();
}

}  // namespace tessel
