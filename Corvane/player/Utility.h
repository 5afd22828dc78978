#pragma once
// Small shared pieces of the player: its console lines, its alert, mpv's colour
// text and the encoding of a location text before it becomes a URL.

#include <QColor>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace corvane {

namespace PlayerConsole {
// The player's diagnostics go to standard output, not to the application log.
void print(const QString& line);
// Tests capture the lines; an empty function restores standard output.
void setSink(std::function<void(const QString&)> sink);
}  // namespace PlayerConsole

enum class AlertStyle { warning, informational, critical };

struct AlertRequest {
    QString key;    // the text key is "alert." + key
    QString title;  // from the style
    QString text;   // the filled informative text
    AlertStyle style = AlertStyle::critical;
    bool showsSuppression = false;
};

class Utility {
public:
    Utility() = delete;

    // Shows the player's alert modally (main thread). With a suppression key whose
    // setting is true nothing is shown; ticking the box sets that setting.
    static void showAlert(const QString& key, const std::optional<QString>& comment, const QStringList& args,
                          AlertStyle style, const std::optional<QString>& suppressionKey = std::nullopt);

    // Replaces the modal dialog (tests). The presenter answers whether the
    // suppression box was ticked. An empty function restores the dialog.
    using AlertPresenter = std::function<bool(const AlertRequest&)>;
    static void setAlertPresenter(AlertPresenter presenter);

    // "r/g/b/a", each component in the shortest decimal text ("1.0/1.0/1.0/1.0").
    static QString mpvColorString(const QColor& color);
    // The colour stored under the settings key as mpv's colour text; nothing when
    // the key holds no colour (a text, a number, nothing).
    static std::optional<QString> mpvColor(const QString& key);

    // Percent-encodes a location text, keeping the characters a URL allows in
    // its host, user, password, path, query and fragment, and "%".
    static QString encodeLocation(const QString& location);

    // The shortest decimal text that reads back as the same double, ".0" added to
    // whole numbers (12.0, 12.5, 99.99999999999999).
    static QString shortestDouble(double value);
};

}  // namespace corvane
