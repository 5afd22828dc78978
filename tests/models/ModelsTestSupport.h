#pragma once
// What the catalogue's tests share: a fresh database with the seeded catalogue,
// an empty models folder, alerts recorded instead of shown, and small ZIP
// archives made with libzip around the generated test model.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <vector>

#include "TesselKit/services/MacOSKit.h"
#include "runner/AIKit.h"
#include "store/Store.h"
#include "support/RecordingAlerts.h"

namespace corvane::test {

class CatalogueTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        MDBHelper::shared().useFile(dir_.filePath(QStringLiteral("default.sqlite")));
        ModelDBHelper::initAIModels();
        QDir(AIKit::modelsFolderPath()).removeRecursively();
    }

    Database& db() { return MDBHelper::shared().database(); }
    RModel stored(const QString& key) { return *db().modelByKey(key); }
    void setState(const QString& key, ModelState state, float progress = 0, const QString& error = {}) {
        RModel m = stored(key);
        m.state = state;
        m.progress = progress;
        m.errorMsg = error;
        WriteTransaction txn;
        txn.update(m);
    }
    // Every entry of the models folder, hidden ones too.
    static QStringList modelsFolderEntries() {
        return QDir(AIKit::modelsFolderPath())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }

    RecordingAlerts alerts;

private:
    QTemporaryDir dir_;
};

struct ZipEntry {
    QString name;
    QByteArray data;
};

// The archive's bytes, entries stored uncompressed.
QByteArray makeZip(const std::vector<ZipEntry>& entries);
// The generated test model's bytes.
QByteArray tinyModel();
// A model of make_models.py by name ("HugeTile", "Outside", ...).
QByteArray testModel(const QString& name);

struct ManifestRow {
    QString key;
    QString file;  // "<key>.onnx.zip"
    QString sha256;
};
// An origin's "manifest.json" listing these archives.
QByteArray manifestJson(const std::vector<ManifestRow>& rows);
// Writes a model folder (archives and manifest) as tools/ does.
void writeOriginFolder(const QString& folder, const QString& key, const QByteArray& archive);

}  // namespace corvane::test
