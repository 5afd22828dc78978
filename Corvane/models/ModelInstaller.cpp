/*
 * Turns a downloaded archive into compiled model files: check the digest, unpack into a staging
 * folder, move the wanted files, delete the archive, compile. The first failing step ends the work
 * and names its stage, from which the view model chooses the record's state. Files already placed
 * are not rolled back here; the caller removes them.
 */
#include "models/ModelInstaller.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

#include "TesselKit/foundation/TextError.h"
#include "runner/AIKit.h"
#include "store/ZipExtractor.h"

namespace corvane {

namespace {

InstallOutcome failure(InstallOutcome::Stage stage, const QString& message) { return {stage, message}; }

// Moves "<staging>/<name>.onnx" to "<models>/<name>.onnx"; the error text, empty on success.
QString placeModelFile(const InstallPlan& plan, const QString& staging, const QString& name) {
    const QString file = name + QStringLiteral(".onnx");
    // isFile follows symbolic links, so a link to a regular file would pass it; the second test
    // keeps links out of the models folder.
    const QFileInfo source(staging + QLatin1Char('/') + file);
    if (!source.isFile() || source.isSymLink())
        return QStringLiteral("The archive of %1 holds no model file \"%2\".").arg(plan.modelKey, file);
    const QString target = plan.modelsFolder + QLatin1Char('/') + file;
    try {
        // QFile::rename doesn't overwrite, so an existing target has to go first.
        AIKit::removeFileIfExists(target);
    } catch (const tessel::TextError& e) {
        return e.text();
    }
    if (!QFile::rename(source.filePath(), target))
        return QStringLiteral("Can't move the model file \"%1\" into %2.").arg(file, plan.modelsFolder);
    return {};
}

// Only the model files are unpacked, and no more than the archive can honestly
// hold: weights compress little, so a generous multiple of the archive's size.
ZipLimits unpackLimits(const InstallPlan& plan) {
    ZipLimits limits;
    const qint64 archiveBytes = QFileInfo(plan.archive).size();
    // The limit is 64 MiB plus 16 times the archive, at most 1 GiB. A 10 MiB archive may unpack to
    // 224 MiB; from 60 MiB on, the cap applies.
    limits.maxBytes = std::min<qint64>(qint64(1) << 30, (qint64(64) << 20) + 16 * archiveBytes);
    limits.maxEntries = 256;
    for (const QString& name : plan.names)
        limits.only << name + QStringLiteral(".onnx");
    return limits;
}

}  // namespace

QString ModelInstaller::stagingFolder(const QString& modelsFolder, const QString& modelKey) {
    return modelsFolder + QStringLiteral("/.") + modelKey + QStringLiteral(".unpack");
}

// Returns lower-case hex, or an empty string if the file can't be opened or read. The comparison
// in installGuarded() is exact, so the expected digest must be lower-case too.
QString ModelInstaller::sha256Of(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&f))
        return {};
    return QString::fromLatin1(hash.result().toHex());
}

InstallOutcome ModelInstaller::install(const InstallPlan& plan) {
    // A pool thread runs it: whatever the archive makes the work throw ends here.
    try {
        return installGuarded(plan);
    } catch (const std::exception& e) {
        // Reported as an unpack failure, so the record returns to notDownload rather than error.
        return failure(
            InstallOutcome::Stage::unpack,
            QStringLiteral("Can't install the model %1: %2").arg(plan.modelKey, QString::fromUtf8(e.what())));
    }
}

InstallOutcome ModelInstaller::installGuarded(const InstallPlan& plan) {
    using Stage = InstallOutcome::Stage;
    // A plan without a digest skips the check.
    if (plan.expectedSha256) {
        const QString actual = sha256Of(plan.archive);
        if (actual != *plan.expectedSha256)
            return failure(Stage::verify,
                           QStringLiteral("The downloaded archive of %1 was refused: its SHA-256 digest is %2, "
                                          "expected %3.")
                               .arg(plan.modelKey, actual.isEmpty() ? QStringLiteral("unreadable") : actual,
                                    *plan.expectedSha256));
    }
    // Unpacked apart and then moved file by file, so no entry but the model
    // files themselves ever reaches the models folder.
    const QString staging = stagingFolder(plan.modelsFolder, plan.modelKey);
    // Clears what an interrupted run left, so stale files can't pass for entries of this archive.
    QDir(staging).removeRecursively();
    const QString unzipError = ZipExtractor::unzip(plan.archive, staging, {}, unpackLimits(plan));
    if (!unzipError.isEmpty())
        return failure(Stage::unpack, QStringLiteral("Can't unpack the model %1: %2").arg(plan.modelKey, unzipError));
    for (const QString& name : plan.names) {
        const QString why = placeModelFile(plan, staging, name);
        if (!why.isEmpty())
            return failure(Stage::unpack, why);
    }
    QDir(staging).removeRecursively();
    if (!QFile::remove(plan.archive))
        return failure(Stage::unpack, QStringLiteral("Can't remove the archive %1.").arg(plan.archive));
    // Compiling starts once all files are in place and the archive is gone. One refused file fails
    // the whole model, even if others compiled.
    for (const QString& name : plan.names) {
        const QString why = AIKit::compileModel(name);
        if (!why.isEmpty())
            return failure(Stage::compile, QStringLiteral("The model %1 can't be used: %2").arg(plan.modelKey, why));
    }
    return {};
}

}  // namespace corvane
