/*
 * Prints console lines, shows alerts and turns colours, numbers and locations into text. Console
 * output and alerts each pass through a replaceable function kept in a file-level variable, with
 * standard output and a QMessageBox as the fallbacks. An alert goes from the suppression setting
 * through the text table to the presenter, whose answer may be written back to that setting. The
 * colour functions build on shortestDouble, so their components share its number format.
 */
#include "player/Utility.h"

#include <QCheckBox>
#include <QMessageBox>
#include <charconv>
#include <cstdio>
#include <mutex>

#include "TesselKit/services/Defaults.h"
#include "player/PlayerTexts.h"

namespace corvane {

namespace {
// Held while the sink runs and not recursive, so a sink must not call print or setSink itself.
std::mutex gConsoleMutex;
std::function<void(const QString&)> gConsoleSink;
Utility::AlertPresenter gAlertPresenter;

QString titleFor(AlertStyle style) {
    switch (style) {
        case AlertStyle::warning:
            return QStringLiteral("Warning");
        case AlertStyle::informational:
            return QStringLiteral("Informational");
        case AlertStyle::critical:
            return QStringLiteral("Error");
    }
    return {};
}

// Runs a nested event loop until the dialog closes. A ticked box counts whichever way it was
// closed.
bool presentDialog(const AlertRequest& request) {
    QMessageBox box(request.style == AlertStyle::critical  ? QMessageBox::Critical
                    : request.style == AlertStyle::warning ? QMessageBox::Warning
                                                           : QMessageBox::Information,
                    request.title, request.title);
    box.setInformativeText(request.text);
    QCheckBox* suppress = nullptr;
    if (request.showsSuppression) {
        // The box owns the check box, so its state has to be read before the function returns.
        suppress = new QCheckBox(PlayerTexts::suppressionCheckText(), &box);
        box.setCheckBox(suppress);
    }
    box.exec();
    return suppress && suppress->isChecked();
}

// Characters a URL keeps unencoded in any of its parts, with "%" itself.
const QByteArray& urlAllowed() {
    static const QByteArray allowed = QByteArrayLiteral("!$&'()*+,-./:;=?@_~[]#%");
    return allowed;
}
}  // namespace

void PlayerConsole::print(const QString& line) {
    std::lock_guard lock(gConsoleMutex);
    if (gConsoleSink) {
        gConsoleSink(line);
        return;
    }
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void PlayerConsole::setSink(std::function<void(const QString&)> sink) {
    std::lock_guard lock(gConsoleMutex);
    gConsoleSink = std::move(sink);
}

void Utility::showAlert(const QString& key, const std::optional<QString>& comment, const QStringList& args,
                        AlertStyle style, const std::optional<QString>& suppressionKey) {
    auto& defaults = tessel::Defaults::shared();
    // A setting that was never stored reads as false, so the alert is shown.
    if (suppressionKey && tessel::detail::fromVariant<bool>(defaults.value(*suppressionKey), false))
        return;
    Q_UNUSED(comment);  // the translator's comment lives with the text itself
    // Arguments are filled with arg(), so a text whose markers do not match its
    // arguments shows them wrongly but never reads past them.
    const QString format = PlayerTexts::alertText(key);
    QString text;
    switch (args.size()) {
        case 0:
            text = format;
            break;
        case 1:
            text = format.arg(args[0]);
            break;
        case 2:
            text = format.arg(args[0], args[1]);
            break;
        // Three markers are the most that can be filled; further arguments are ignored.
        default:
            text = format.arg(args[0], args[1], args[2]);
            break;
    }
    const AlertRequest request{key, titleFor(style), text, style, suppressionKey.has_value()};
    const bool suppressed = gAlertPresenter ? gAlertPresenter(request) : presentDialog(request);
    // An unticked box leaves the stored setting as it is.
    if (suppressed && suppressionKey)
        defaults.setValue(*suppressionKey, true);
}

void Utility::setAlertPresenter(AlertPresenter presenter) { gAlertPresenter = std::move(presenter); }

QString Utility::shortestDouble(double value) {
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    QString text = QString::fromLatin1(buf, int(res.ptr - buf));
    // The "n" test keeps "inf" and "nan" as they are, and the "e" test keeps exponents: 1e+20 gets
    // no suffix, while 12 becomes "12.0".
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')) && !text.contains(QLatin1Char('n')))
        text += QStringLiteral(".0");
    return text;
}

// Opaque black gives "0.0/0.0/0.0/1.0".
QString Utility::mpvColorString(const QColor& color) {
    return QStringList{shortestDouble(color.redF()), shortestDouble(color.greenF()), shortestDouble(color.blueF()),
                       shortestDouble(color.alphaF())}
        .join(QLatin1Char('/'));
}

std::optional<QString> Utility::mpvColor(const QString& key) {
    const QVariant v = tessel::Defaults::shared().value(key);
    // The type is tested first because QVariant would convert a stored text such as "red" to a
    // colour.
    if (v.typeId() != QMetaType::QColor)
        return std::nullopt;
    const QColor c = v.value<QColor>().toRgb();
    if (!c.isValid())
        return std::nullopt;
    return mpvColorString(c);
}

QString Utility::encodeLocation(const QString& location) {
    // Encoding works on the UTF-8 bytes: a space becomes "%20" and "é" becomes "%C3%A9". An
    // existing "%20" stays and does not turn into "%2520".
    return QString::fromLatin1(location.toUtf8().toPercentEncoding(urlAllowed()));
}

}  // namespace corvane
