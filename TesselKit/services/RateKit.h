#pragma once
// The review prompt: shown as a sheet on a few chosen launches until the user agrees.

#include <QList>
#include <QString>
#include <QUrl>
#include <optional>

class QWidget;

namespace tessel {

class RateKit {
public:
    RateKit() = delete;

    // The launch counts on which the prompt comes: 7, 17, 27, 37, 77 (flag false)
    // or 10, 30, 50, 70, 0 (flag true).
    static QList<qint64> schedule(bool flag);
    // True when the prompt was shown; never without a review address
    // (reviewPageURL). `appName` is not used.
    static bool askForReviewIfNeeded(QWidget* window, const QString& appName, bool flag);
    // The store's review page of the application; an alert when the identity is unset.
    static void openReviewPage();
    // The page's address: the product-page prefix, the store id, "?action=write-review".
    static std::optional<QUrl> reviewPageURL();
};

}  // namespace tessel
