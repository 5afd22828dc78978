#pragma once
// The one database of the application ("default.sqlite" in the data root) and
// the start-up warm-up that repairs what an earlier process left behind, seeds
// the model catalogue and installs the built-in models.

#include <QObject>
#include <QString>
#include <memory>

#include "store/Database.h"

namespace corvane {

class MDBHelper : public QObject {
    Q_OBJECT
public:
    // Created on first use (on the main thread), never released. Opening the
    // database fails only fatally: the error is logged and the process ends.
    static MDBHelper& shared();

    Database& database() const { return *db_; }
    // The database file's path.
    QString fileURL() const { return db_->path(); }

    // Closes the database and opens `path` instead (tests, a second profile).
    void useFile(const QString& path);

    // The start-up task: repairs projects, seeds the catalogue and starts the
    // installation of the built-in models, which finishes in the background
    // (embeddedModelsInstalled reports its end).
    void warmUp();

    // Parts of the warm-up, in its order. fixProjects finishes the projects
    // whose verified output was written, pauses the other interrupted ones and
    // removes frames a finished project left (in the background).
    void fixProjects();
    // From "embed.models.zip" of the resources, or from the given archive.
    // True when compilation was started (embeddedModelsInstalled follows).
    [[nodiscard]] bool installEmbeddedModels();
    [[nodiscard]] bool installEmbeddedModels(const QString& archive);

    // The built-in models, in compilation order.
    static const QStringList& embeddedModelKeys();
    // True when "<models>/<key>.onnxc" holds a complete compiled model.
    static bool isCompiled(const QString& key);
    // The same for a compiled model's folder anywhere.
    static bool isCompiledFolder(const QString& folder);

signals:
    // After an installation started by installEmbeddedModels has finished; `ok`
    // when all built-in models are compiled. Not emitted when nothing was to do.
    void embeddedModelsInstalled(bool ok);

private:
    MDBHelper();
    void finishInstall();
    void removeLeftFrames();

    std::unique_ptr<Database> db_;
};

}  // namespace corvane
