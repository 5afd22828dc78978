#pragma once
// Raising the window for a later launch. A desktop gives the focus to a program
// that runs already only with the activation token of the launch the user made.
// On Wayland the platform plugin reads the token from XDG_ACTIVATION_TOKEN when
// the window asks to be activated. On X11 the token is the launch's startup id:
// the window is tagged with it, the launch feedback the desktop shows is ended,
// and the focus is asked for with the launch's time (the id's "_TIME<n>").

#include <QByteArray>
#include <functional>

namespace corvane {

class WindowActivation {
public:
    // Runs `raise` (which shows and activates the window) with `token` in
    // effect; an empty token runs it alone.
    static void raiseWith(const QByteArray& token, const std::function<void()>& raise);

private:
    static bool useOnX11(const QByteArray& token);
};

}  // namespace corvane
