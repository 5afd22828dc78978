/*
 * Moves compiled folders of the built-in models between a models folder and one kept folder in the
 * build tree. store() replaces the kept set as a whole, and seed() copies from it just the models
 * a folder lacks, so store() has to run first.
 */
#include "KeptModels.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include "store/MDBHelper.h"

namespace corvane::test {

namespace {

QString keptFolder() { return QStringLiteral(CORVANE_BUILD_DIR "/test-compiled-models/kept"); }

QStringList builtInModels() {
    QStringList folders;
    for (const QString& key : MDBHelper::embeddedModelKeys())
        folders << key + QStringLiteral(".onnxc");
    return folders;
}

// Copies the files directly in the folder, without subfolders. QFile::copy never overwrites, so a
// name already present in `to` ends the copy with false.
bool copyFolder(const QString& from, const QString& to) {
    if (!QDir().mkpath(to))
        return false;
    for (const QString& name : QDir(from).entryList(QDir::Files))
        if (!QFile::copy(from + QLatin1Char('/') + name, to + QLatin1Char('/') + name))
            return false;
    return true;
}

}  // namespace

bool KeptModels::store(const QString& models) {
    for (const QString& m : builtInModels())
        if (!MDBHelper::isCompiledFolder(models + QLatin1Char('/') + m))
            return false;
    const QString kept = keptFolder();
    QDir().mkpath(QFileInfo(kept).path());
    // Staged beside the kept folder, so the final rename stays within one parent and a failed copy
    // leaves the former set untouched.
    QTemporaryDir staging(kept + QStringLiteral(".XXXXXX"));
    if (!staging.isValid())
        return false;
    for (const QString& m : builtInModels())
        if (!copyFolder(models + QLatin1Char('/') + m, staging.path() + QLatin1Char('/') + m))
            return false;
    // The rename can't replace a folder that still has entries.
    QDir(kept).removeRecursively();
    if (!QDir().rename(staging.path(), kept))
        return false;
    staging.setAutoRemove(false);
    return true;
}

void KeptModels::seed(const QString& models) {
    const QString kept = keptFolder();
    for (const QString& m : builtInModels())
        if (!MDBHelper::isCompiledFolder(models + QLatin1Char('/') + m))
            copyFolder(kept + QLatin1Char('/') + m, models + QLatin1Char('/') + m);
}

}  // namespace corvane::test
