#pragma once
// Compiled test models in the test program's models folder (written by
// tools/make_test_models.py at build time).

#include <QDir>
#include <QFile>
#include <QString>

#include "runner/AIKit.h"

namespace corvane::test {

// Copies the test model `source` into the models folder as `name` and compiles
// it there (once per program). Returns the compile error, empty on success.
inline QString installModel(const QString& source, const QString& name) {
    const QString folder = AIKit::modelsFolderPath();
    QDir().mkpath(folder);
    if (QFileInfo::exists(folder + "/" + name + ".onnxc"))
        return {};
    QFile::copy(QStringLiteral(CORVANE_TEST_MODELS "/") + source + ".onnx", folder + "/" + name + ".onnx");
    return AIKit::compileModel(name);
}

}  // namespace corvane::test
