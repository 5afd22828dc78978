#pragma once
// The colour profile of a display, for the player's ICC handling: the X
// server's "_ICC_PROFILE" root-window property ("_ICC_PROFILE_<n>" for the
// n-th screen), which colour managers publish there, else the profile colord
// assigns to the screen's output (when colord runs). Main thread only.

#include <QByteArray>
#include <QString>
#include <optional>

class QScreen;

namespace corvane {

class DisplayProfile {
public:
    DisplayProfile() = delete;

    // The bytes of the X property of the screen at `index`; none without an X
    // display or without the property.
    static std::optional<QByteArray> x11Profile(int index);
    // The profile file colord assigns to the output named `outputName`; none
    // when colord doesn't run or has none.
    static std::optional<QString> colordProfile(const QString& outputName);
    // A file holding the screen's profile: the X property written into the
    // cache folder (rewritten only when it changed), else colord's file.
    static std::optional<QString> profilePath(const QScreen* screen);
};

}  // namespace corvane
