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
#include "support/RecordingAlerts.h"

namespace corvane::test {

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
    RecordingAlerts alerts_;
};

}  // namespace corvane::test
