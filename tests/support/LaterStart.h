#pragma once
// The program started as by a user who has been here before: the first start's
// demo projects and guide are behind them, and the cache folder was chosen in
// the preferences (the setting and its bookmark). Header-only: it needs the
// store, which only the application's test programs link.

#include <QString>
#include <QUrl>

#include "TesselKit/services/BookmarkManager.h"
#include "TesselKit/services/KitKeys.h"
#include "store/AppSettings.h"

namespace corvane::test {

// False when the cache folder can't be bookmarked.
inline bool prepareLaterStart(const QString& cacheFolder) {
    tessel::KitKeys::tesselStartup().set(1);
    const QUrl cache = QUrl::fromLocalFile(cacheFolder);
    AppSettings::cacheFolder().set(cache);
    return tessel::BookmarkManager::shared().saveBookmark(cache);
}

}  // namespace corvane::test
