/*
 * Stands in for the alert presenter while an instance is alive, so code that raises alerts runs
 * without a user. Both entry points first log the request in a shared list and then take the next
 * scripted answer, falling back to the first button when the script has run out. A test fills the
 * answers before the code under test runs and reads the log afterwards.
 */
#pragma once
// Records alerts instead of showing them, and answers with scripted responses.

#include <QList>
#include <QThread>
#include <deque>

#include "TesselKit/services/MacOSKit.h"

namespace corvane::test {

class CapturingPresenter : public tessel::AlertPresenter {
public:
    struct Shown {
        tessel::AlertSpec spec;
        bool sheet = false;
        QWidget* window = nullptr;
        // The thread the presenter was called on, which lets a test check where an alert was
        // raised.
        QThread* thread = nullptr;
    };

    CapturingPresenter() { tessel::MacOSKit::setAlertPresenter(this); }
    // Clears the presenter rather than restoring an earlier one, so of two overlapping instances
    // the first to go uninstalls the other.
    ~CapturingPresenter() override { tessel::MacOSKit::setAlertPresenter(nullptr); }

    tessel::AlertResult runModal(const tessel::AlertSpec& spec) override {
        shown << Shown{spec, false, nullptr, QThread::currentThread()};
        return next(spec);
    }
    void beginSheet(const tessel::AlertSpec& spec, QWidget* window, std::function<void(int)> done) override {
        shown << Shown{spec, true, window, QThread::currentThread()};
        // Only the button response reaches a sheet's callback; the text of a scripted answer is
        // dropped. The callback runs before beginSheet returns.
        const int response = next(spec).response;
        if (done)
            done(response);
    }

    std::deque<tessel::AlertResult> answers;  // then the first button
    QList<Shown> shown;

private:
    tessel::AlertResult next(const tessel::AlertSpec& spec) {
        if (answers.empty())
            return {tessel::ModalResponse::firstButton, spec.textField.value_or(QString())};
        tessel::AlertResult r = answers.front();
        answers.pop_front();
        return r;
    }
};

}  // namespace corvane::test
