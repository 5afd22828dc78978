/*
 * Registers lambdas with classes of the lower layers, so that those need no knowledge of the
 * widget types behind them. The lambdas capture nothing and no window or guide is built here; each
 * comes into being when its lambda is called.
 */
#include "prefs/PrefsWiring.h"

#include "TesselKit/ui/DunmereAppsView.h"
#include "app/ContentView.h"
#include "app/MWinKit.h"
#include "models/ModelConfViewModel.h"
#include "prefs/FirstGuideView.h"
#include "prefs/MWhatsNew.h"
#include "prefs/PrefWin.h"
#include "projects/ProjectListView.h"
#include "store/StoreServices.h"

namespace corvane {

void installPrefs() {
    MWinKit::setPrefWinFactory([] { return new PrefWin(); },
                               [](QWidget* win, const QString& tab, const std::optional<QString>& navToModel) {
                                   // The window comes back as a plain QWidget; for null or another
                                   // type the cast gives null and the tab switch is skipped.
                                   if (auto* prefWin = qobject_cast<PrefWin*>(win))
                                       prefWin->switchTab(tab, navToModel);
                               });
    ContentView::setWhatsNewHook([](QWidget* contentView) { MWhatsNew::attach(contentView); });
    ProjectListView::setFirstGuideFactory([](QWidget* parent) { return new FirstGuideView(parent); });
    tessel::DunmereAppsWin::install();
    // Start-up's repair of an interrupted download knows the files through the models pane.
    StoreServices::shared().removeModelFiles = [](const RModel& model) { ModelConfViewModel::removeModelFiles(model); };
}

}  // namespace corvane
