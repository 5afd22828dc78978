/*
 * Builds alerts from AlertSpec values and shows them through one replaceable presenter, sends
 * desktop notifications over D-Bus and restarts the program. An alert method fills a spec, usually
 * with themed(), then either waits in runModal or returns from beginSheet and gets the answer
 * through a callback. Button answers are 1000 plus the button's index, and confirmations test for
 * the second one. The presenter, providers, hooks and flushes sit in one mutex-guarded state.
 * relaunch() hands its process id to the new instance through the environment, where
 * relaunchedFrom() picks it up.
 */
#include "TesselKit/services/MacOSKit.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QPalette>
#include <QPointer>
#include <QStyle>
#include <QProcess>
#include <QPushButton>
#include <QThread>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "TesselKit/foundation/MainThread.h"
#include "TesselKit/foundation/ProcessExit.h"
#include "TesselKit/foundation/TextError.h"
#include "TesselKit/services/Defaults.h"
#include "TesselKit/services/KitKeys.h"
#include "TesselKit/services/MText.h"
#include "TesselKit/services/TesselApp.h"
#include "TesselKit/foundation/KitConsole.h"

namespace tessel {

namespace {

QPalette themePalette(bool light) {
    if (light)
        return QApplication::style() ? QApplication::style()->standardPalette() : QPalette();
    // Starts from a default palette, so the roles not set below keep its colours.
    QPalette p;
    p.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2b));
    p.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
    p.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
    p.setColor(QPalette::AlternateBase, QColor(0x33, 0x33, 0x33));
    p.setColor(QPalette::Text, QColor(0xee, 0xee, 0xee));
    p.setColor(QPalette::Button, QColor(0x3a, 0x3a, 0x3a));
    p.setColor(QPalette::ButtonText, QColor(0xfa, 0xfa, 0xfa));
    p.setColor(QPalette::Highlight, QColor(0x2f, 0x6f, 0xd0));
    p.setColor(QPalette::HighlightedText, Qt::white);
    return p;
}

// Without a default case a compiler can warn when a style is added; the return after the switch
// serves values outside the enum.
QMessageBox::Icon iconOf(AlertStyle style) {
    switch (style) {
        case AlertStyle::warning:
            return QMessageBox::Warning;
        case AlertStyle::informational:
            return QMessageBox::Information;
        case AlertStyle::critical:
            return QMessageBox::Critical;
    }
    return QMessageBox::NoIcon;
}

// A text longer than an alert can show (a program's whole report, say) keeps
// its first lines; the rest is in the box's scrolling details, so the box and
// its buttons stay on the screen.
QString fitted(const QString& text, QString& details) {
    constexpr int maxLines = 12;
    constexpr qsizetype maxChars = 600;
    const QStringList lines = text.split(QLatin1Char('\n'));
    // Both limits must hold for the text to stay whole. Thirteen short lines keep twelve and an
    // ellipsis; a single line of 700 characters keeps 600 and an ellipsis.
    if (lines.size() <= maxLines && text.size() <= maxChars)
        return text;
    // makeBox passes the same details for both of its texts, so when both are cut they follow each
    // other with a blank line between. The whole text goes in, not just the part cut off.
    if (!details.isEmpty())
        details += QStringLiteral("\n\n");
    details += text;
    return lines.mid(0, maxLines).join(QLatin1Char('\n')).left(maxChars) + QChar(0x2026);
}

// Builds the box; the index of each button is its response minus 1000.
QMessageBox* makeBox(const AlertSpec& spec, QWidget* parent, QList<QAbstractButton*>& buttons) {
    // Without a parent the caller must delete the box; with one, the window owns it as a child.
    auto* box = new QMessageBox(parent);
    box->setIcon(iconOf(spec.style));
    QString details;
    box->setText(fitted(spec.messageText, details));
    box->setInformativeText(fitted(spec.informativeText, details));
    if (!details.isEmpty())
        box->setDetailedText(details);
    // No value leaves the box with the palette it inherits.
    if (spec.lightAppearance) {
        box->setPalette(themePalette(*spec.lightAppearance));
        // An open alert follows a later switch of the theme, as every window does.
        KitKeys::colorSchemeLight().observe(box, [box](bool light) { box->setPalette(themePalette(light)); });
    }
    for (int i = 0; i < spec.buttons.size(); ++i) {
        // The box may lay its buttons out by role, in the platform's order. The list keeps the
        // spec's order, which the responses are counted from.
        QPushButton* b = box->addButton(spec.buttons[i], i == 0 ? QMessageBox::AcceptRole : QMessageBox::RejectRole);
        buttons << b;
        if (i == spec.defaultButton)
            box->setDefaultButton(b);
    }
    // The last button is the way out: Escape and a close (a quit closes every
    // window first) take it. The box finds none of its own among several
    // rejecting buttons, and would then refuse to close, and the quit with it.
    if (!buttons.isEmpty())
        box->setEscapeButton(buttons.last());
    return box;
}

// Without a clicked button indexOf gives -1. Two buttons then answer 1000 + 1 = 1001, a single one
// 1000, and the max keeps an empty list at 1000 too.
int responseOf(QMessageBox* box, const QList<QAbstractButton*>& buttons) {
    const int index = buttons.indexOf(box->clickedButton());
    // Closing the box without a button counts as its last (cancelling) button.
    if (index < 0)
        return ModalResponse::firstButton + std::max<int>(0, buttons.size() - 1);
    return ModalResponse::firstButton + index;
}

// Shows each alert in a fresh dialog and keeps nothing between calls, so one instance serves the
// whole process.
class MessageBoxPresenter : public AlertPresenter {
public:
    AlertResult runModal(const AlertSpec& spec) override {
        // QMessageBox has no text field, so a spec that asks for one goes to an input dialog.
        if (spec.textField)
            return runTextInput(spec);
        QList<QAbstractButton*> buttons;
        QMessageBox* box = makeBox(spec, nullptr, buttons);
        box->exec();
        // Read before the delete, because the buttons are children of the box and die with it.
        const int response = responseOf(box, buttons);
        delete box;
        return {response, {}};
    }

    void beginSheet(const AlertSpec& spec, QWidget* window, std::function<void(int)> done) override {
        QList<QAbstractButton*> buttons;
        QMessageBox* box = makeBox(spec, window, buttons);
        box->setWindowModality(Qt::WindowModal);
        // Nobody holds the box after this method returns, so it has to delete itself once closed.
        box->setAttribute(Qt::WA_DeleteOnClose);
        // The box is also the connection's context, so the lambda can't run once the box is gone.
        // The deletion on close is deferred, which leaves the buttons readable here.
        QObject::connect(box, &QMessageBox::finished, box, [box, buttons, done](int) {
            if (done)
                done(responseOf(box, buttons));
        });
        box->open();
    }

private:
    // Uses at most the first two button titles; a missing one keeps the dialog's own label. The
    // dialog is a local and is gone when this returns, so the text is copied into the result.
    static AlertResult runTextInput(const AlertSpec& spec) {
        QInputDialog dialog;
        dialog.setWindowTitle(spec.messageText);
        dialog.setLabelText(spec.informativeText);
        dialog.setTextValue(*spec.textField);
        if (spec.lightAppearance)
            dialog.setPalette(themePalette(*spec.lightAppearance));
        if (spec.buttons.size() > 0)
            dialog.setOkButtonText(spec.buttons[0]);
        if (spec.buttons.size() > 1)
            dialog.setCancelButtonText(spec.buttons[1]);
        const bool ok = dialog.exec() == QDialog::Accepted;
        // Accept and reject become 1000 and 1001, so callers test the answer as they do for a box.
        // The text is filled in after a cancel as well; the response decides whether it counts.
        return {ok ? ModalResponse::firstButton : ModalResponse::secondButton, dialog.textValue()};
    }
};

// The mutex guards all the other members. Code supplied by callers must not run under it, since a
// call back into MacOSKit would lock it a second time.
struct AlertState {
    std::mutex mutex;
    AlertPresenter* presenter = nullptr;
    std::function<QWidget*()> keyWindow;
    MacOSKit::RelaunchHooks relaunch;
    QList<std::function<void()>> flushes;
};

// Created on first use and not destroyed, so a call made while the process tears down its statics
// still finds a valid mutex.
AlertState& state() {
    static AlertState* s = new AlertState();
    return *s;
}

// Reads the theme at the time of the call. The posting methods call this inside the posted
// function, so they get the theme in force when the alert is shown.
AlertSpec themed(AlertStyle style, const QString& message, const QString& info, QStringList buttons) {
    AlertSpec spec{style, message, info, std::move(buttons), std::nullopt, std::nullopt};
    MacOSKit::applyThemeAppearance(spec);
    return spec;
}

// Gives every sheet that uses it a callable: an empty completion is replaced by one that prints
// the response's name.
std::function<void(int)> printingCompletion(std::function<void(int)> completion) {
    if (completion)
        return completion;
    return [](int response) { printLine(MacOSKit::responseName(response)); };
}

// Anything but 1001 counts as a yes. In a two-button box, closing without a click answers the last
// button, 1001, and so counts as a no.
bool notCancelled(int response) { return response != ModalResponse::secondButton; }

}  // namespace

void MacOSKit::setAlertPresenter(AlertPresenter* presenter) {
    std::lock_guard lock(state().mutex);
    // Only the pointer is stored: the presenter must live until it is replaced and no alert is
    // using it.
    state().presenter = presenter;
}

// The lock covers reading the pointer, not the use of the returned reference. An alert already
// running stays with the presenter it began with.
AlertPresenter& MacOSKit::alertPresenter() {
    static MessageBoxPresenter fallback;
    std::lock_guard lock(state().mutex);
    return state().presenter ? *state().presenter : fallback;
}

void MacOSKit::setKeyWindowProvider(std::function<QWidget*()> provider) {
    std::lock_guard lock(state().mutex);
    state().keyWindow = std::move(provider);
}

QWidget* MacOSKit::keyWindow() {
    // The provider is copied under the lock and called after its release, so it may itself call
    // MacOSKit without a deadlock.
    std::function<QWidget*()> provider;
    {
        std::lock_guard lock(state().mutex);
        provider = state().keyWindow;
    }
    return provider ? provider() : QApplication::activeWindow();
}

void MacOSKit::applyThemeAppearance(AlertSpec& spec) { spec.lightAppearance = KitKeys::colorSchemeLight().get(); }

// Only the first three buttons have names: a fourth one answers 1003 and gets the default text.
QString MacOSKit::responseName(int response) {
    switch (response) {
        case ModalResponse::cancel:
            return QStringLiteral("NSApplication.ModalResponse.cancel");
        case ModalResponse::ok:
            return QStringLiteral("NSApplication.ModalResponse.OK");
        case ModalResponse::firstButton:
            return QStringLiteral("NSApplication.ModalResponse.alertFirstButtonReturn");
        case ModalResponse::secondButton:
            return QStringLiteral("NSApplication.ModalResponse.alertSecondButtonReturn");
        case ModalResponse::thirdButton:
            return QStringLiteral("NSApplication.ModalResponse.alertThirdButtonReturn");
        case ModalResponse::continueResponse:
            return QStringLiteral("NSApplication.ModalResponse.`continue`");
        case ModalResponse::abort:
            return QStringLiteral("NSApplication.ModalResponse.abort");
        case ModalResponse::stop:
            return QStringLiteral("NSApplication.ModalResponse.stop");
        default:
            return QStringLiteral("Other situation——default");
    }
}

// Rethrows the stored exception so that the handlers can sort it by type; no exception gives an
// empty text. Handlers are tried from top to bottom, so TextError has to stay ahead of the general
// ones to keep its own text.
QString MacOSKit::errorDescription(const std::exception_ptr& error) {
    if (!error)
        return {};
    try {
        std::rethrow_exception(error);
    } catch (const TextError& e) {
        return e.text();
    } catch (const std::exception& e) {
        // Not a text for the user: the detail goes to the log, the user gets a sentence.
        printLine(QStringLiteral("unexpected error: ") + QString::fromUtf8(e.what()));
        return MText::sysUnexpectedError();
    } catch (...) {
        printLine(QStringLiteral("unexpected error of no known type"));
        return MText::sysUnexpectedError();
    }
}

void MacOSKit::showAlert(const QString& title, const QString& message) {
    // Captures copies, because the caller's strings may be gone when the posted function runs. The
    // button text and the theme are looked up there too, not on the calling thread.
    postToMain([title, message] {
        alertPresenter().runModal(themed(AlertStyle::informational, title, message, {MText::sysOK()}));
    });
}

void MacOSKit::showErrorAlert(const QString& description) {
    postToMain(
        [description] { alertPresenter().runModal(themed(AlertStyle::critical, description, {}, {MText::sysOK()})); });
}

// The exception becomes text on the calling thread, before the post, so only a string travels to
// the main thread.
void MacOSKit::showErrorAlert(const std::exception_ptr& error) { showErrorAlert(errorDescription(error)); }

void MacOSKit::showErrorSheet(QWidget* window, const QString& description, std::function<void(int)> completion) {
    // Turns null if the window is destroyed before the posted function runs. The sheet is then
    // dropped and the completion is not called.
    QPointer<QWidget> target(window);
    postToMain([target, description, completion] {
        if (!target)
            return;
        alertPresenter().beginSheet(themed(AlertStyle::critical, MText::sysError(), description, {MText::sysOK()}),
                                    target, printingCompletion(completion));
    });
}

void MacOSKit::runMessageAlert(const QString& message) {
    alertPresenter().runModal(themed(AlertStyle::informational, message, {}, {MText::sysOK()}));
}

void MacOSKit::runErrorSheet(QWidget* window, const QString& title, const QString& message,
                             std::function<void(int)> completion) {
    // Without a window there is no sheet and no callback, so a caller must not count on the
    // completion to release something.
    if (!window)
        return;
    alertPresenter().beginSheet(themed(AlertStyle::critical, title, message, {MText::sysOK()}), window,
                                printingCompletion(completion));
}

void MacOSKit::showAlertSheet(const QString& message, std::function<void(int)> completion) {
    QWidget* window = keyWindow();
    if (!window)
        return;
    // Passes the completion on as it is: unlike the error sheets, this one prints nothing when it
    // is empty.
    alertPresenter().beginSheet(themed(AlertStyle::informational, {}, message, {MText::sysOK()}), window,
                                std::move(completion));
}

void MacOSKit::runAlertSheet(QWidget* window, const QString& title, const QString& message) {
    if (!window)
        return;
    // The empty completion becomes the printing one, so the answer appears only as a printed line.
    alertPresenter().beginSheet(themed(AlertStyle::informational, title, message, {MText::sysOK()}), window,
                                printingCompletion({}));
}

void MacOSKit::confirmSheet(const QString& message, std::function<void(int)> onConfirm) {
    QWidget* window = keyWindow();
    if (!window)
        return;
    // OK is button 0 and answers 1000, which reaches onConfirm. Cancel, Escape and closing the
    // sheet answer 1001, and then nothing is called.
    alertPresenter().beginSheet(themed(AlertStyle::informational, {}, message, {MText::sysOK(), MText::sysCancel()}),
                                window, [onConfirm](int response) {
                                    if (notCancelled(response) && onConfirm)
                                        onConfirm(response);
                                });
}

bool MacOSKit::confirmInKeyWindow(const QString& text) {
    // The window is only a condition: the alert below is modal to the application and not attached
    // to it. With no window the answer is no, without asking.
    if (!keyWindow())
        return false;
    const AlertResult r =
        alertPresenter().runModal(themed(AlertStyle::informational, {}, text, {MText::sysOK(), MText::sysCancel()}));
    return notCancelled(r.response);
}

// Needs a key window, as confirmInKeyWindow does; confirmDeletion asks even without one.
bool MacOSKit::confirmDelete() { return confirmInKeyWindow(MText::sysDelete() + QLatin1Char('?')); }

// Blocks until answered. The confirming button comes first and is therefore the default for
// Return; the cancelling one is last and takes Escape. Swapping the two would also turn the result
// round, as it depends on the index.
bool MacOSKit::confirm(const QString& title, const QString& message, const QString& confirmTitle,
                       const QString& cancelTitle) {
    const AlertResult r =
        alertPresenter().runModal(themed(AlertStyle::warning, title, message, {confirmTitle, cancelTitle}));
    return notCancelled(r.response);
}

bool MacOSKit::confirmWarning(const QString& message, const QString& confirmTitle) {
    return confirm(MText::sysWarnning(), message, confirmTitle, MText::sysCancel());
}

bool MacOSKit::confirmAreYouSure(const QString& message, const QString& confirmTitle) {
    return confirm(MText::sysAreYouSure(), message, confirmTitle, MText::sysCancel());
}

bool MacOSKit::confirmDeletion(const QString& message) {
    return confirm(MText::sysWarnning(), message, MText::sysDelete(), MText::sysCancel());
}

// No value means cancelled, while an empty string means the user accepted an empty field; callers
// have to keep the two apart.
std::optional<QString> MacOSKit::askForText(const QString& title, const QString& message, const QString& defaultText) {
    AlertSpec spec = themed(AlertStyle::informational, title, message, {MText::sysOK(), MText::sysCancel()});
    // themed() leaves the field unset; setting it is what makes the default presenter show an
    // input dialog.
    spec.textField = defaultText;
    const AlertResult r = alertPresenter().runModal(spec);
    if (r.response != ModalResponse::firstButton)
        return std::nullopt;
    return r.text;
}

void MacOSKit::showMessageAlert(const QString& message) {
    // Built without themed(), so lightAppearance stays empty: the box keeps the application's
    // palette and does not follow a switch of theme.
    AlertSpec spec{AlertStyle::warning, message, {}, {MText::sysOK()}, std::nullopt, std::nullopt};
    alertPresenter().runModal(spec);
}

// --- notifications ---

void MacOSKit::sendNotification(const QString& title, const QString& body, const QVariantMap& userInfo,
                                bool blankSubtitle, const std::optional<QString>& imagePath) {
    // The bus call and its reply watcher need an event loop: both live on the main thread.
    postToMain([title, body, userInfo, blankSubtitle, imagePath] {
        QDBusConnection bus = QDBusConnection::sessionBus();
        // Checked before the message is built, as there is nobody to send it to without a bus.
        if (!bus.isConnected()) {
            printLine(QStringLiteral("Notifications unavailable: no session bus"));
            return;
        }
        QVariantMap hints;
        if (imagePath) {
            // A missing image costs only the picture: a line is printed and the notification still
            // goes out.
            if (QFileInfo(*imagePath).isFile())
                hints.insert(QStringLiteral("image-path"), QUrl::fromLocalFile(*imagePath).toString());
            else
                printLine(QStringLiteral("Failed to create the attachment: no image at ") + *imagePath);
        }
        // Values that can't become a string are left out. The prefix keeps the caller's keys apart
        // from the standard hints: "id" travels as "x-tessel-id" and can't replace "image-path".
        for (auto it = userInfo.begin(); it != userInfo.end(); ++it)
            if (it.value().canConvert<QString>())
                hints.insert(QStringLiteral("x-tessel-") + it.key(), it.value().toString());
        // The server has no subtitle line; a blank one only adds space, as before.
        const QString text = blankSubtitle && !body.isEmpty() ? QStringLiteral(" \n") + body : body;
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
            QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
        // D-Bus matches on types as well as order, hence the explicit uint and int. The 0 replaces
        // no earlier notification and the -1 leaves the display time to the server.
        call << TesselApp::displayName() << uint(0) << QString() << title << text << QStringList() << hints << int(-1);
        // The call doesn't wait, so the watcher must outlive this function. It deletes itself
        // after the reply; the application as parent covers an exit before that.
        auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), qApp);
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [](QDBusPendingCallWatcher* w) {
            QDBusPendingReply<uint> reply = *w;
            if (reply.isError())
                printLine(QStringLiteral("Notification failed: ") + reply.error().message());
            else
                printLine(QStringLiteral("\"🚀 send notification success\""));
            w->deleteLater();
        });
    });
}

// --- relaunch ---

namespace {
// Written by relaunch() and read by relaunchedFrom() in the next process, so both must use the
// same name.
constexpr const char* relaunchVariable = "TESSEL_RELAUNCHED_FROM";
}

// Flushes add up, run in the order they were added and can't be removed, so what they capture must
// stay alive. A relaunch that fails has already run them, and the next attempt runs them again.
void MacOSKit::addFlushBeforeExit(std::function<void()> flush) {
    std::lock_guard lock(state().mutex);
    state().flushes << std::move(flush);
}

void MacOSKit::setRelaunchHooks(RelaunchHooks hooks) {
    std::lock_guard lock(state().mutex);
    state().relaunch = std::move(hooks);
}

// The order matters: settings and flushes are written before the new process starts, because it
// may read them at once, and this one exits only after the start succeeded.
void MacOSKit::relaunch() {
    RelaunchHooks hooks;
    QList<std::function<void()>> flushes;
    {
        // Works on copies, so a flush or hook may call MacOSKit without a deadlock. A flush added
        // while these run waits for the next relaunch.
        std::lock_guard lock(state().mutex);
        hooks = state().relaunch;
        flushes = state().flushes;
    }
    // Each hook is filled in separately, so a caller may replace the start and keep the real exit,
    // or the reverse.
    if (!hooks.start)
        hooks.start = [](const QString& program, const QStringList& args, QString* error) {
            QProcess process;
            process.setProgram(program);
            process.setArguments(args);
            // Detached, so the new process goes on running after this one ends.
            const bool started = process.startDetached();
            if (!started && error)
                *error = process.errorString();
            return started;
        };
    if (!hooks.exit)
        hooks.exit = [](int status) { exitProcess(status); };

    // The new instance must read what this one just chose (the language, above all).
    Defaults::shared().sync();
    // Runs on the calling thread, one after another; a flush that blocks holds up the relaunch.
    for (const auto& flush : flushes)
        flush();
    const QString program = QCoreApplication::applicationFilePath();
    QString error;
    // The new process learns which one started it: until this one has ended,
    // it still holds what a single instance holds (see relaunchedFrom).
    qputenv(relaunchVariable, QByteArray::number(QCoreApplication::applicationPid()));
    // The first argument is the program's own name, which is passed separately, so mid(1) drops
    // it: "app --x file" hands on "--x file". The child inherits the environment as it is now,
    // with the variable set.
    const bool started = hooks.start(program, QCoreApplication::arguments().mid(1), &error);
    // Only the new process is a relaunch: what this one starts later (when the
    // exit hook returns) is not.
    qunsetenv(relaunchVariable);
    // The exit hook is skipped, so the user keeps a running program and learns the reason.
    if (!started) {
        showAlert(MText::sysError(), QStringLiteral("Can't start %1: %2").arg(program, error));
        return;
    }
    hooks.exit(0);
}

qint64 MacOSKit::relaunchedFrom() {
    // The first call reads and removes the variable, and later calls get the stored value. It has
    // to come before this process starts any other program, which would otherwise inherit the
    // variable.
    static const qint64 pid = [] {
        bool ok = false;
        const qint64 value = qEnvironmentVariable(relaunchVariable).toLongLong(&ok);
        // Read once and gone: the programs this one starts are no relaunch.
        qunsetenv(relaunchVariable);
        // "4711" gives 4711; an unset variable, a text that is no number, zero or a negative
        // number gives 0.
        return ok && value > 0 ? value : 0;
    }();
    return pid;
}

}  // namespace tessel
