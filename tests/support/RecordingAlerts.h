#pragma once
// The alert presenter of the tests: installed while it lives, it records every
// alert instead of showing it and answers with scripted responses.

#include <QList>
#include <QString>
#include <QStringList>
#include <QThread>
#include <cstdio>
#include <deque>
#include <functional>

#include "TesselKit/services/MacOSKit.h"

namespace corvane::test {

class RecordingAlerts : public tessel::AlertPresenter {
public:
    // One alert as it was asked for, with how and where it was shown.
    struct Shown : tessel::AlertSpec {
        bool sheet = false;
        QWidget* window = nullptr;
        QThread* thread = nullptr;
    };
    // A scripted answer: the button pressed and the text field's content.
    struct Answer {
        Answer(int r, QString t = {}) : response(r), text(std::move(t)) {}  // NOLINT: implicit on purpose
        int response;
        QString text;
    };

    RecordingAlerts() { tessel::MacOSKit::setAlertPresenter(this); }
    ~RecordingAlerts() override { tessel::MacOSKit::setAlertPresenter(nullptr); }
    RecordingAlerts(const RecordingAlerts&) = delete;
    RecordingAlerts& operator=(const RecordingAlerts&) = delete;

    tessel::AlertResult runModal(const tessel::AlertSpec& spec) override {
        record(spec, false, nullptr);
        return next(spec);
    }
    void beginSheet(const tessel::AlertSpec& spec, QWidget* window, std::function<void(int)> done) override {
        record(spec, true, window);
        const int response = next(spec).response;
        if (done)
            done(response);
    }

    // "message|informative" of every alert shown, in order.
    QStringList texts() const {
        QStringList all;
        for (const Shown& s : shown)
            all << s.messageText + QLatin1Char('|') + s.informativeText;
        return all;
    }
    QStringList informativeTexts() const {
        QStringList all;
        for (const Shown& s : shown)
            all << s.informativeText;
        return all;
    }

    QList<Shown> shown;
    std::deque<Answer> answers;                   // used up in order, then `answer`
    int answer = tessel::ModalResponse::firstButton;
    bool echo = false;                            // also print each alert (long road tests)

private:
    void record(const tessel::AlertSpec& spec, bool sheet, QWidget* window) {
        Shown s;
        static_cast<tessel::AlertSpec&>(s) = spec;
        s.sheet = sheet;
        s.window = window;
        s.thread = QThread::currentThread();
        shown.push_back(s);
        if (echo)
            std::printf("%s: %s %s\n", sheet ? "sheet" : "alert", qPrintable(spec.messageText),
                        qPrintable(spec.informativeText));
    }
    tessel::AlertResult next(const tessel::AlertSpec& spec) {
        if (answers.empty())
            return {answer, spec.textField.value_or(QString())};
        Answer a = answers.front();
        answers.pop_front();
        return {a.response, a.text};
    }
};

}  // namespace corvane::test
