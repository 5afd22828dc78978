/*
 * Builds the fixtures the model tests feed to the code under test: ZIP archives in memory, and
 * folders holding one archive beside a manifest that describes it. Model bytes come from files on
 * disk, can be wrapped into an archive, and that archive is then hashed into the manifest, so the
 * digest matches what was written. Failures are reported through gtest.
 */
#include "ModelsTestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryFile>
#include <zip.h>

namespace corvane::test {

// Size is written as 0 and licence as MIT for each row; only key, file and digest come from the
// caller.
QByteArray manifestJson(const std::vector<ManifestRow>& rows) {
    QJsonArray models;
    for (const ManifestRow& r : rows)
        models.append(
            QJsonObject{{"key", r.key}, {"file", r.file}, {"size", 0}, {"sha256", r.sha256}, {"licence", "MIT"}});
    return QJsonDocument(QJsonObject{{"format", 1}, {"models", models}}).toJson();
}

// A failed ASSERT returns from this function only, so the calling test carries on unless it checks
// for fatal failures.
void writeOriginFolder(const QString& folder, const QString& key, const QByteArray& archive) {
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile zip(folder + QLatin1Char('/') + key + QStringLiteral(".onnx.zip"));
    ASSERT_TRUE(zip.open(QIODevice::WriteOnly));
    zip.write(archive);
    QFile manifest(folder + QStringLiteral("/manifest.json"));
    ASSERT_TRUE(manifest.open(QIODevice::WriteOnly));
    manifest.write(
        manifestJson({{key, key + QStringLiteral(".onnx.zip"),
                       QString::fromLatin1(QCryptographicHash::hash(archive, QCryptographicHash::Sha256).toHex())}}));
}

QByteArray makeZip(const std::vector<ZipEntry>& entries) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("archive.zip"));
    int error = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    EXPECT_NE(z, nullptr);
    if (!z)
        return {};
    // libzip reads the buffers when the archive is closed: keep them until then.
    std::vector<QByteArray> keep;
    keep.reserve(entries.size());
    for (const ZipEntry& e : entries) {
        keep.push_back(e.data);
        // The final 0 leaves ownership of the buffer with the caller, so libzip won't free it.
        zip_source_t* src = zip_source_buffer(z, keep.back().constData(), zip_uint64_t(keep.back().size()), 0);
        const zip_int64_t index = zip_file_add(z, e.name.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8);
        EXPECT_GE(index, 0) << e.name.toStdString();
        zip_set_file_compression(z, zip_uint64_t(index), ZIP_CM_STORE, 0);
    }
    // Closing is what writes the file, so it must precede the read. With no entries libzip creates
    // no file, and the open below fails.
    EXPECT_EQ(zip_close(z), 0);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

QByteArray tinyModel() { return testModel(QStringLiteral("Tiny")); }

QByteArray testModel(const QString& name) {
    QFile f(QStringLiteral(CORVANE_TEST_MODELS "/") + name + QStringLiteral(".onnx"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << f.fileName().toStdString();
    return f.readAll();
}

}  // namespace corvane::test
