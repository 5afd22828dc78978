// Corvane's entry point: the composition root that links every layer. It wires
// the services lower layers own to their implementations above, then hands
// control to the application object.
#include "app/CorvaneApplication.h"
#include "runner/RunnerServices.h"
#include "store/LogMan.h"
#include "store/StoreServices.h"
#include "app/MTrack.h"
#include "TesselKit/foundation/ProcessExit.h"
#include "TesselKit/services/MacOSKit.h"
#include "app/MainWin.h"
#include "prefs/PrefsWiring.h"
#include "TesselKit/ui/ImageView.h"
#include "app/MIcons.h"
#include "projects/GlobalProjectViewsModel.h"
#include "quickcut/QuickCutWin.h"

namespace {

void wireServices() {
    corvane::installRunnerServices();
    corvane::StoreServices::shared().reportError = [](const QString& description) {
        corvane::MErr::report(description);
    };
    corvane::installProjectViews();
    corvane::installPrefs();
    corvane::MainWin::setQuickCutOpener([] { corvane::QuickCutWin::startEditor(); });
    // The kit's named images are the application's symbol table.
    tessel::setNamedImageProvider([](const QString& name) {
        const QIcon icon = corvane::MIcons::image(name);
        return icon.isNull() ? QImage() : icon.pixmap(256, 256).toImage();
    });
    // A relaunch writes the log out before the new process starts.
    tessel::MacOSKit::addFlushBeforeExit([] { corvane::LogMan::shared().flush(); });
}

}  // namespace

int main(int argc, char** argv) {
    corvane::configureProcessMemory();
    corvane::CorvaneApplication app(argc, argv);
    wireServices();
    const int status = app.run();
    // The queue thread may still wait on the main thread, which no longer
    // answers: end here, with the log and settings written (applicationWillTerminate).
    tessel::exitProcess(status);
}
