#pragma once
// Shared pieces of the preferences tests: recorded alerts with scripted
// answers, a fresh database per test and a clean slate of the settings used here.

#include <QStringList>
#include <QTemporaryDir>
#include <deque>
#include <gtest/gtest.h>
#include <memory>

#include "TesselKit/services/Defaults.h"
#include "TesselKit/services/KitKeys.h"
#include "TesselKit/services/MacOSKit.h"
#include "store/AppSettings.h"
#include "store/MDBHelper.h"

namespace corvane::test {

class ScriptedAlerts : public tessel::AlertPresenter {
public:
    ScriptedAlerts() { tessel::MacOSKit::setAlertPresenter(this); }
    ~ScriptedAlerts() override { tessel::MacOSKit::setAlertPresenter(nullptr); }
    tessel::AlertResult runModal(const tessel::AlertSpec& spec) override {
        shown.push_back(spec);
        tessel::AlertResult r;
        if (!answers.empty()) {
            r.response = answers.front();
            answers.pop_front();
        }
        return r;
    }
    void beginSheet(const tessel::AlertSpec& spec, QWidget*, std::function<void(int)> done) override {
        shown.push_back(spec);
        if (done)
            done(tessel::ModalResponse::firstButton);
    }
    QStringList texts() const {
        QStringList all;
        for (const auto& s : shown)
            all << s.messageText + QLatin1Char('|') + s.informativeText;
        return all;
    }
    std::vector<tessel::AlertSpec> shown;
    std::deque<int> answers;
};

class PrefsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        MDBHelper::shared().useFile(dir_.filePath(QStringLiteral("default.sqlite")));
        AppSettings::cacheFolder().set(std::nullopt);
        tessel::KitKeys::sysDevTester().set(false);
        AppSettings::firstGuide().set(true);
    }
    QString path(const QString& name) const { return dir_.filePath(name); }
    QTemporaryDir dir_;
    ScriptedAlerts alerts_;
};

}  // namespace corvane::test
