#pragma once
// A fresh database file per test, pointed at by MDBHelper::shared(), and helpers
// to put projects of a given shape into it.

#include <QDateTime>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

#include "store/Store.h"
#include "store/StoreServices.h"
#include "TesselKit/services/Identifiers.h"
#include "TesselKit/services/MacOSKit.h"
#include "TesselKit/services/TesselApp.h"
#include "support/RecordingAlerts.h"

namespace corvane::test {

class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(dir_->isValid());
        MDBHelper::shared().useFile(dir_->filePath(QStringLiteral("default.sqlite")));
        services_ = StoreServices::shared();
    }
    void TearDown() override { StoreServices::shared() = services_; }

    Database& db() { return MDBHelper::shared().database(); }
    QString tempPath(const QString& name) const { return dir_->filePath(name); }

    // Stores a project; `modelKey` links the catalogue row of that key (seed first).
    VProject addProject(ProjectState state, qint64 orderNum = 0, QDateTime created = QDateTime::currentDateTimeUtc(),
                        std::optional<QString> modelKey = QStringLiteral("Resr")) {
        VProject p;
        p.pid = tessel_dateId();
        p.video_url = QStringLiteral("file:///videos/clip%20") + QString::number(++counter_) + QStringLiteral(".mp4");
        p.state = state;
        p.order_group = orderGroup(state);
        p.order_num = orderNum;
        p.create_time = created;
        if (modelKey)
            p.aiModel = db().modelByKey(*modelKey);
        WriteTransaction txn(db());
        txn.add(p);
        return p;
    }

    static QString tessel_dateId();

private:
    std::unique_ptr<QTemporaryDir> dir_;
    StoreServices services_;
    int counter_ = 0;
};

}  // namespace corvane::test
