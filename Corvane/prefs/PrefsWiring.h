#pragma once
// What the preferences layer installs into the lower layers at start-up
// (Corvane/main calls it before the main window is made): the preferences
// window behind MWinKit, the first-launch what's-new sheet on the main view,
// the first-run guide above the project list, and the kit's window of the
// maker's other applications.

namespace corvane {

void installPrefs();

}  // namespace corvane
