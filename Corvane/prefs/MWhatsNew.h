#pragma once
// The application's own what's-new entry, shown once as the welcome on the
// first launch of an installation (no version is recorded). Its primary
// button leads on to the cache-folder set-up when none is set.

#include <QObject>
#include <optional>

#include "prefs/whatsnew/WhatsNew.h"

namespace corvane {

class WhatsNewSheetModifier;

class MWhatsNew : public QObject {
    Q_OBJECT
public:
    static MWhatsNew& shared();

    const std::optional<WhatsNew>& whatsNew() const { return whatsNew_; }
    void setWhatsNew(const std::optional<WhatsNew>& entry);

    // The entry: "Corvane V" and the version, five feature rows, the primary
    // button that continues to the cache folder.
    static WhatsNew applicationEntry();
    // The layout of the application's sheet.
    static WhatsNew::Layout sheetLayout();
    // Run after the primary button closed the sheet: logs, and without a cache
    // folder opens the preferences one second later.
    static void dismissed();
    // Attaches the sheet to the main window's root view (the first launch only).
    static WhatsNewSheetModifier* attach(QWidget* contentView);

signals:
    void whatsNewChanged();

private:
    MWhatsNew();
    std::optional<WhatsNew> whatsNew_;
};

}  // namespace corvane
