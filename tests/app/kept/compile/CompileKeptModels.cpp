// Compiles the built-in models of the build's archive in a data folder of its
// own, as a first start of the program does, and keeps them (KeptModels) for
// the tests that start the shell as a later start. Fails when one doesn't compile.

#include <QCoreApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

#include "KeptModels.h"
#include "runner/AIKit.h"
#include "store/MDBHelper.h"
#include "store/RModel.h"
#include "store/ZipExtractor.h"

using namespace corvane;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <embed.models.zip>\n", argv[0]);
        return 2;
    }
    QTemporaryDir home;
    if (!home.isValid() || setenv("XDG_DATA_HOME", home.path().toLocal8Bit().constData(), 1) != 0)
        return 1;
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Corvane"));
    const QString models = modelsFolder();
    if (const QString why = ZipExtractor::unzip(QString::fromLocal8Bit(argv[1]), models); !why.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(why));
        return 1;
    }
    for (const QString& key : MDBHelper::embeddedModelKeys())
        if (const QString why = AIKit::compileModel(key); !why.isEmpty()) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(key), qPrintable(why));
            return 1;
        }
    if (!test::KeptModels::store(models)) {
        std::fprintf(stderr, "can't keep the compiled models of %s\n", qPrintable(models));
        return 1;
    }
    return 0;
}
