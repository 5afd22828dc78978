/*
 * Fills a fixed toolbar from a list of identifiers, each turned into an action wired to one of
 * three handlers. Two handlers pass the request to the model through a guarded pointer and do
 * nothing once the model is gone. The third doesn't use the model: it reads the output folder from
 * the settings and opens it, or offers the preferences when none is set.
 */
#include "quickcut/views/QuickCutToolbar.h"

#include <QAction>

#include "TesselKit/foundation/SecurityScopedURL.h"
#include "TesselKit/services/MText.h"
#include "TesselKit/services/MacOSKit.h"
#include "app/MWinKit.h"
#include "quickcut/QuickCutViewModel.h"
#include "quickcut/views/QCViewStyle.h"
#include "store/AppSettings.h"
#include "texts/AppText.h"

namespace corvane {

QuickCutToolbar::QuickCutToolbar(QuickCutViewModel* model, QWidget* parent) : QToolBar(parent), model_(model) {
    setObjectName(QStringLiteral("cutToolbar"));
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    setMovable(false);
    setFloatable(false);
    setIconSize(QSize(20, 20));
    for (const QString& id : defaultItemIdentifiers())
        addAction(makeItem(id));
}

QStringList QuickCutToolbar::defaultItemIdentifiers() {
    return {QStringLiteral("openNewMediaFile"), QStringLiteral("cutterTips"), QStringLiteral("cutterOutputFolder")};
}

// Finds an action by the object name makeItem() gave it; an unknown identifier gives nullptr.
QAction* QuickCutToolbar::item(const QString& identifier) const {
    for (QAction* a : actions())
        if (a->objectName() == identifier)
            return a;
    return nullptr;
}

// Each identifier in defaultItemIdentifiers() needs a branch here, because an unknown one gives
// nullptr and the constructor adds the result unchecked.
QAction* QuickCutToolbar::makeItem(const QString& id) {
    struct Spec {
        QString label, tooltip, symbol;
        // Holding the handler as a member pointer lets a single connect() below serve all the
        // items.
        void (QuickCutToolbar::*action)();
    };
    Spec spec;
    if (id == u"openNewMediaFile")
        spec = {tessel::MText::sysOpen(), AppText::textOpenMediaFileToProcess(),
                QStringLiteral("rectangle.and.text.magnifyingglass"), &QuickCutToolbar::doQuickAddFile};
    else if (id == u"cutterOutputFolder")
        spec = {tessel::MText::sysOutput(), AppText::textOpenOutputFolder(), QStringLiteral("folder.badge.gearshape"),
                &QuickCutToolbar::doQuickCutOutput};
    else if (id == u"cutterTips")
        spec = {AppText::textToolbarManual(), AppText::textShowQuickCutManualOptions(), QStringLiteral("book"),
                &QuickCutToolbar::doQuickCutManual};
    else
        return nullptr;
    auto* a = new QAction(qc::symbol(spec.symbol), spec.label, this);
    a->setObjectName(id);
    a->setToolTip(spec.tooltip);
    a->setCheckable(false);
    connect(a, &QAction::triggered, this, spec.action);
    return a;
}

void QuickCutToolbar::doQuickAddFile() {
    if (model_)
        model_->openMediaFile();
}

void QuickCutToolbar::doQuickCutManual() {
    if (model_)
        model_->setIsShowManual(!model_->isShowManual());
}

void QuickCutToolbar::doQuickCutOutput() {
    const std::optional<QUrl> folder = AppSettings::cacheFolder().get();
    // An unset folder and an empty URL count alike as not chosen. The alert's callback ignores
    // which button was pressed and opens the preferences.
    if (!folder || folder->isEmpty()) {
        tessel::MacOSKit::showAlertSheet(AppText::textQuickCutCacheFolderIsSameWi(),
                                         [](int) { MWinKit::showPreferences(); });
        return;
    }
    tessel::openInFinder(*folder);
}

}  // namespace corvane
