#pragma once
// The kit's one network access manager, and the rule for outside addresses:
// https only; plain http only to this machine (127.0.0.0/8, ::1, localhost).

#include <QUrl>

class QNetworkAccessManager;

namespace tessel {

class KitNetwork {
public:
    KitNetwork() = delete;
    static QNetworkAccessManager& manager();  // main thread
    static bool isPermittedAddress(const QUrl& url);
};

}  // namespace tessel
