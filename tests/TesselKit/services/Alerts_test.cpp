/*
 * Checks which alerts the kit asks for and what it makes of the answers. In most cases a
 * RecordingAlerts stands in for the screen: it lists each request in shown and replies from
 * answers in order, so no dialog opens. The last two cases leave it out and drive real message
 * boxes, one attached to a window and one modal. Key window provider, relaunch hooks and stored
 * settings are shared by the whole program, so the cases that set them also clear them, above all
 * where a callback refers to local variables.
 */
#include "TesselKit/services/MacOSKit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>
#include <QScreen>
#include <QTest>
#include <QSettings>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include "support/RecordingAlerts.h"
#include "TesselKit/foundation/TextError.h"
#include "TesselKit/services/KitKeys.h"
#include "TesselKit/services/MText.h"
#include "support/TestSupport.h"

using corvane::test::RecordingAlerts;
using namespace tessel;

namespace {
// Starts each case without a key window; a case that needs one points key at its own widget. The
// provider reads key at every call, so setting it after SetUp is enough. TearDown removes the
// provider because it holds a pointer to this fixture.
class NoKeyWindow : public ::testing::Test {
protected:
    void SetUp() override {
        MacOSKit::setKeyWindowProvider([this] { return key; });
    }
    void TearDown() override { MacOSKit::setKeyWindowProvider({}); }
    QWidget* key = nullptr;
    RecordingAlerts alerts;
};
}  // namespace

TEST_F(NoKeyWindow, AlertsFromAWorkerThreadReachTheMainThreadInOrder) {
    QThread* worker = QThread::create([] {
        MacOSKit::showAlert(QStringLiteral("First"), QStringLiteral("one"));
        MacOSKit::showErrorAlert(std::make_exception_ptr(TextError(QStringLiteral("Disk full"))));
    });
    worker->start();
    // Blocks the main thread without running its events. The alerts therefore can't appear yet,
    // and a showAlert that waited for the main thread would never return.
    worker->wait();
    delete worker;
    EXPECT_TRUE(alerts.shown.isEmpty());  // posted, not shown yet
    ASSERT_TRUE(corvane::test::waitUntil([&] { return alerts.shown.size() == 2; }));
    const AlertSpec& first = alerts.shown[0];
    EXPECT_EQ(alerts.shown[0].thread, QThread::currentThread());
    EXPECT_EQ(first.style, AlertStyle::informational);
    EXPECT_EQ(first.messageText, QStringLiteral("First"));
    EXPECT_EQ(first.informativeText, QStringLiteral("one"));
    EXPECT_EQ(first.buttons, QStringList{MText::sysOK()});
    const AlertSpec& error = alerts.shown[1];
    EXPECT_EQ(error.style, AlertStyle::critical);
    // The error's own text becomes the headline.
    EXPECT_EQ(error.messageText, QStringLiteral("Disk full"));
}

TEST_F(NoKeyWindow, AlertsFollowTheKitThemeNotTheSystem) {
    KitKeys::colorSchemeLight().set(false);
    // The theme is taken when the alert is shown: this one is recorded as dark and the next as
    // light, after the setting has changed in between.
    MacOSKit::runMessageAlert(QStringLiteral("m"));
    KitKeys::colorSchemeLight().set(true);
    MacOSKit::confirm(QStringLiteral("t"), QStringLiteral("m"), QStringLiteral("Go"), QStringLiteral("Stay"));
    KitKeys::colorSchemeLight().reset();
    // An empty message is still shown, as a warning, and not dropped.
    MacOSKit::showMessageAlert(QString());
    ASSERT_EQ(alerts.shown.size(), 3);
    EXPECT_EQ(alerts.shown[0].lightAppearance, std::optional<bool>(false));
    EXPECT_EQ(alerts.shown[1].lightAppearance, std::optional<bool>(true));
    EXPECT_EQ(alerts.shown[2].messageText, QString());
    EXPECT_EQ(alerts.shown[2].style, AlertStyle::warning);
}

TEST_F(NoKeyWindow, ConfirmationsAnswerByButton) {
    // One answer for each question below, in order: the first button means yes, the second no.
    alerts.answers = {{ModalResponse::firstButton, {}}, {ModalResponse::secondButton, {}}};
    EXPECT_TRUE(
        MacOSKit::confirm(QStringLiteral("t"), QStringLiteral("m"), QStringLiteral("Go"), QStringLiteral("Stay")));
    EXPECT_FALSE(MacOSKit::confirmDeletion(QStringLiteral("m")));
    EXPECT_EQ(alerts.shown[0].buttons, (QStringList{QStringLiteral("Go"), QStringLiteral("Stay")}));
    // Deleting is the first button, so firstButton is the answer that confirms it.
    EXPECT_EQ(alerts.shown[1].buttons, (QStringList{MText::sysDelete(), MText::sysCancel()}));
    EXPECT_EQ(alerts.shown[1].messageText, MText::sysWarnning());
}

// With no key window there is nothing to attach to: no alert is requested, the completions are not
// called, and the questions answer false, so a deletion is not confirmed by default.
TEST_F(NoKeyWindow, KeyWindowFormsDoNothingWithoutOne) {
    bool completed = false;
    MacOSKit::showAlertSheet(QStringLiteral("m"), [&](int) { completed = true; });
    MacOSKit::confirmSheet(QStringLiteral("m"), [&](int) { completed = true; });
    EXPECT_FALSE(MacOSKit::confirmInKeyWindow(QStringLiteral("m")));
    EXPECT_FALSE(MacOSKit::confirmDelete());
    EXPECT_TRUE(alerts.shown.isEmpty());
    EXPECT_FALSE(completed);
}

TEST_F(NoKeyWindow, SheetsAttachToTheKeyWindow) {
    QWidget window;
    key = &window;
    int response = 0;
    MacOSKit::showAlertSheet(QStringLiteral("Saved"), [&](int r) { response = r; });
    ASSERT_EQ(alerts.shown.size(), 1);
    EXPECT_TRUE(alerts.shown[0].sheet);
    EXPECT_EQ(alerts.shown[0].window, &window);
    // The sheet's one text goes into the informative part and leaves the headline empty.
    EXPECT_EQ(alerts.shown[0].messageText, QString());
    EXPECT_EQ(alerts.shown[0].informativeText, QStringLiteral("Saved"));
    // No answer was queued, and the recorder replied with the first button.
    EXPECT_EQ(response, ModalResponse::firstButton);

    // The second button goes to the confirmation sheet, whose completion must then not run; the
    // first goes to confirmDelete, which returns true.
    alerts.answers = {{ModalResponse::secondButton, {}}, {ModalResponse::firstButton, {}}};
    int confirmed = 0;
    MacOSKit::confirmSheet(QStringLiteral("m"), [&](int) { ++confirmed; });
    EXPECT_EQ(confirmed, 0);
    EXPECT_TRUE(MacOSKit::confirmDelete());
    EXPECT_EQ(alerts.shown.last().informativeText, MText::sysDelete() + QStringLiteral("?"));
}

TEST_F(NoKeyWindow, AskForTextAnswersTheFieldOnlyForOk) {
    alerts.answers = {{ModalResponse::firstButton, QStringLiteral("edited")},
                      {ModalResponse::secondButton, QStringLiteral("x")}};
    EXPECT_EQ(MacOSKit::askForText(QStringLiteral("Name"), QString(), QStringLiteral("old")), QStringLiteral("edited"));
    // Cancelling gives no value even though the field holds "x", so a caller can tell it from an
    // empty text that was confirmed.
    EXPECT_FALSE(MacOSKit::askForText(QStringLiteral("Name"), QString(), QStringLiteral("old")).has_value());
    EXPECT_EQ(alerts.shown[0].textField, std::optional<QString>(QStringLiteral("old")));
}

// A sheet shown without a completion still tells the console which button
// ended it, under the platform's name for it; an unknown answer is named so.
TEST_F(NoKeyWindow, ASheetWithoutCompletionPrintsTheAnswer) {
    QWidget window;
    const std::pair<int, const char*> answers[] = {
        {ModalResponse::firstButton, "NSApplication.ModalResponse.alertFirstButtonReturn"},
        {ModalResponse::secondButton, "NSApplication.ModalResponse.alertSecondButtonReturn"},
        {ModalResponse::stop, "NSApplication.ModalResponse.stop"},
        {7, "Other situation——default"}};
    for (auto [response, name] : answers) {
        // One queued answer per round, so each call gets the response whose name is compared.
        alerts.answers = {{response, {}}};
        ::testing::internal::CaptureStdout();
        MacOSKit::runErrorSheet(&window, QStringLiteral("t"), QStringLiteral("m"));
        const QString printed = QString::fromStdString(::testing::internal::GetCapturedStdout());
        // The comparison covers all captured output, so one name and one line break are all that
        // may be printed.
        EXPECT_EQ(printed, QString::fromUtf8(name) + QLatin1Char('\n')) << response;
    }
    // With a completion of the caller's, the answer is the caller's alone.
    alerts.answers = {{ModalResponse::firstButton, {}}};
    int answered = -1;
    ::testing::internal::CaptureStdout();
    MacOSKit::runErrorSheet(&window, QStringLiteral("t"), QStringLiteral("m"), [&](int r) { answered = r; });
    EXPECT_TRUE(::testing::internal::GetCapturedStdout().empty());
    EXPECT_EQ(answered, ModalResponse::firstButton);
}

// The relaunch hooks replace starting a program and ending this one, so both outcomes can be seen
// from inside the test. A failed start must leave the program running and report the reason in an
// alert; a successful one must exit with status 0.
TEST(MacOSKit, RelaunchSyncsFirstAndKeepsRunningWhenTheNewProcessFails) {
    RecordingAlerts alerts;
    // -1 is a status the exit hook is not expected to pass, so it means that the hook has not run.
    int exited = -1;
    QStringList started;
    bool flushed = false;
    MacOSKit::addFlushBeforeExit([&] { flushed = true; });
    MacOSKit::setRelaunchHooks({[&](const QString& program, const QStringList&, QString* error) {
                                    started << program;
                                    *error = QStringLiteral("no such program");
                                    return false;
                                },
                                [&](int status) { exited = status; }});
    // Changes a setting just before the relaunch; the file is read below through a separate
    // QSettings object to see that the change was written.
    KitKeys::sysDevKitActive().set(true);
    MacOSKit::relaunch();
    EXPECT_TRUE(flushed);
    // The start hook returned false, so the exit hook must not have been called.
    EXPECT_EQ(exited, -1);
    EXPECT_EQ(started, QStringList{QCoreApplication::applicationFilePath()});
    // What the new instance will read is already on disk.
    EXPECT_EQ(QSettings(Defaults::shared().fileName(), QSettings::IniFormat)
                  .value(QStringLiteral("sys_dev_kit_active"))
                  .toString(),
              QStringLiteral("true"));
    ASSERT_TRUE(corvane::test::waitUntil([&] { return alerts.shown.size() == 1; }));
    EXPECT_TRUE(alerts.shown[0].informativeText.contains(QStringLiteral("no such program")));

    MacOSKit::setRelaunchHooks(
        {[](const QString&, const QStringList&, QString*) { return true; }, [&](int status) { exited = status; }});
    MacOSKit::relaunch();
    EXPECT_EQ(exited, 0);
    // The hooks hold references to this function's variables and must not outlive it.
    MacOSKit::setRelaunchHooks({});
    KitKeys::sysDevKitActive().reset();
}

// Uses a real message box: 3000 lines can't fit on a screen, so the box must keep its height
// within the available area and its button in reach, with the full text in the details.
TEST(MacOSKit, AnAlertWithAWholeReportStaysOnTheScreenAndCloses) {
    QWidget window;
    window.resize(480, 320);
    window.show();
    MacOSKit::setKeyWindowProvider([&window] { return &window; });
    QString report;
    for (int i = 0; i < 3000; ++i)
        report += QStringLiteral("[libx264 @ 0x55d0c1a2b340] frame %1: invalid width x height (32000x32)\n").arg(i);
    int response = 0;
    MacOSKit::showAlertSheet(report, [&](int r) { response = r; });
    // The sheet was given its window during the call above. Clearing the provider at once, before
    // the first ASSERT can leave the function, keeps it from pointing to a destroyed window.
    MacOSKit::setKeyWindowProvider({});
    QMessageBox* box = nullptr;
    ASSERT_TRUE(corvane::test::waitUntil([&] {
        box = window.findChild<QMessageBox*>();
        return box && box->isVisible();
    }));
    const QRect screen = box->screen()->availableGeometry();
    EXPECT_LE(box->frameGeometry().height(), screen.height());
    QAbstractButton* ok = nullptr;
    // The button is found by its role, so the test does not depend on the label's language.
    for (QAbstractButton* b : box->buttons())
        if (box->buttonRole(b) == QMessageBox::AcceptRole)
            ok = b;
    ASSERT_NE(ok, nullptr);
    // A box of the right height could still lie partly off the screen; the centre of the button is
    // where the click goes.
    EXPECT_TRUE(screen.contains(ok->mapToGlobal(ok->rect().center())));
    EXPECT_EQ(box->detailedText().trimmed(), report.trimmed()) << "the whole text is kept in the details";
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_TRUE(corvane::test::waitUntil([&] { return response == ModalResponse::firstButton; }));
}

// A question of several buttons goes by Escape or by a close (a quit closes
// every window first), each counting as its last, cancelling button; a box
// that refused to close would hold the quit up.
TEST(MacOSKit, AQuestionOfThreeButtonsClosesByEscapeAndByCloseAsItsLast) {
    for (const bool escape : {true, false}) {
        SCOPED_TRACE(escape ? "Escape" : "close");
        AlertSpec spec;
        spec.messageText = QStringLiteral("A large run");
        spec.buttons = {QStringLiteral("Start"), QStringLiteral("Change Scale"), QStringLiteral("Cancel")};
        bool tried = false;
        // runModal does not return until the box has closed, so the answer has to come from a
        // timer that fires inside the box's own event loop. It looks every 20 ms and does nothing
        // until the box is visible.
        QTimer answer;
        answer.setInterval(20);
        QObject::connect(&answer, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            // A further tick that still finds the box open means that Escape or the close was
            // refused. It records the failure and ends the box by force, as runModal would
            // otherwise never return.
            if (tried) {
                ADD_FAILURE() << "the box is still open";
                box->done(0);
                return;
            }
            tried = true;
            if (escape)
                QTest::keyClick(box, Qt::Key_Escape);
            else
                box->close();
        });
        answer.start();
        // Three buttons were given, so the last, cancelling one is the third, and both ways of
        // closing must report it.
        EXPECT_EQ(MacOSKit::alertPresenter().runModal(spec).response, ModalResponse::thirdButton);
    }
}
