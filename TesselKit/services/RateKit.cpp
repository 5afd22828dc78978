/*
 * Prompts for a store review on chosen launch counts and opens the store's review page when the
 * user agrees. The count is the stored one that TesselApp::setup raises, so setup has to run
 * before the prompt is considered. Agreement is stored as a flag that makes later calls return at
 * once, while putting it off leaves the next scheduled count open.
 */
#include "TesselKit/services/RateKit.h"

#include <QDesktopServices>
#include <cstdio>

#include "TesselKit/services/KitKeys.h"
#include "TesselKit/services/MText.h"
#include "TesselKit/services/MacOSKit.h"
#include "TesselKit/services/TesselApp.h"

namespace tessel {

// Counts are matched exactly: with flag false, launch 8 shows nothing and the next chance is 17.
QList<qint64> RateKit::schedule(bool flag) {
    return flag ? QList<qint64>{10, 30, 50, 70, 0} : QList<qint64>{7, 17, 27, 37, 77};
}

bool RateKit::askForReviewIfNeeded(QWidget* window, const QString& appName, bool flag) {
    Q_UNUSED(appName);
    if (KitKeys::tesselRated().get())
        return false;
    const qint64 count = KitKeys::tesselStartup().get();
    if (!schedule(flag).contains(count) || !window)
        return false;
    // Without a review address there is nowhere to send the user: no prompt.
    if (!reviewPageURL())
        return false;
    // Unlike the kit's other alerts it keeps the window's own appearance.
    const AlertSpec spec{AlertStyle::informational,
                         KitTexts::tesselTextDearUser(),
                         KitTexts::tesselTextCanYouGiveMeReview(),
                         {KitTexts::tesselTextOK(), KitTexts::tesselTextLater()},
                         std::nullopt,
                         std::nullopt};
    // The answer is handled in the callback, so the true returned below says that the sheet was
    // requested, not that the user agreed.
    MacOSKit::alertPresenter().beginSheet(spec, window, [](int response) {
        if (response == ModalResponse::firstButton) {
            KitKeys::tesselRated().set(true);
            openReviewPage();
        } else if (response == ModalResponse::secondButton) {
            std::puts("cancel");
        } else {
            std::puts("Other situation——default");
        }
    });
    return true;
}

std::optional<QUrl> RateKit::reviewPageURL() {
    const QString text = KitKeys::storeProductPagePrefix().get() + QString::number(TesselApp::appStoreId()) +
                         QStringLiteral("?action=write-review");
    // The scheme test is needed besides isValid: without a prefix the text would be
    // "3?action=write-review", which parses as a valid relative address.
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty())
        return std::nullopt;
    return url;
}

void RateKit::openReviewPage() {
    // An unset identity has store id 0, which would still form an address, so it is caught before
    // the address is built.
    if (TesselApp::appId() == MyAppsId::unset) {
        const AlertSpec spec{
            AlertStyle::warning, KitTexts::tesselTextPleaseInitAppId(), {}, {MText::sysOK()}, std::nullopt,
            std::nullopt};
        MacOSKit::alertPresenter().runModal(spec);
        return;
    }
    const std::optional<QUrl> url = reviewPageURL();
    if (!url) {
        std::puts("Invalid URL");
        return;
    }
    QDesktopServices::openUrl(*url);
}

}  // namespace tessel
