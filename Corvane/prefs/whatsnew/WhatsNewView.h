#pragma once
// One what's-new entry drawn as a sheet: the application icon beside the
// title, the feature rows in a scrolling column, and a footer with an optional
// plain secondary button above the filled primary button (Return presses it).
// When the sheet goes away the entry's version is recorded in the store, if
// one was given.

#include <QDialog>
#include <QPointer>
#include <memory>

#include "prefs/whatsnew/WhatsNew.h"
#include "prefs/whatsnew/WhatsNewVersionStore.h"

class QPushButton;

namespace corvane {

class WhatsNewView : public QDialog {
    Q_OBJECT
public:
    WhatsNewView(WhatsNew whatsNew, std::shared_ptr<WhatsNewVersionStore> store, WhatsNew::Layout layout,
                 QWidget* parent = nullptr);

    const WhatsNew& whatsNew() const { return whatsNew_; }
    QPushButton* primaryButton() const { return primary_; }
    QPushButton* secondaryButton() const { return secondary_; }
    // The view of a `present` secondary action while its sheet shows.
    QDialog* presentedSheet() const { return presented_; }
    // The handle a custom secondary action receives.
    WhatsNew::PresentationMode& presentationMode() { return presentationMode_; }

protected:
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* buildContent(int footerHeight);
    QWidget* buildFeatureRow(const WhatsNew::Feature& feature, QWidget* parent);
    QWidget* buildFooter();
    void pressPrimary();
    void pressSecondary();

    WhatsNew whatsNew_;
    std::shared_ptr<WhatsNewVersionStore> store_;
    WhatsNew::Layout layout_;
    WhatsNew::PresentationMode presentationMode_;
    QPushButton* primary_ = nullptr;
    QPushButton* secondary_ = nullptr;
    QPointer<QDialog> presented_;
};

}  // namespace corvane
