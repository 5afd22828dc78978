#pragma once
// Turns a downloaded model archive into compiled models in the models folder:
// checks the archive's digest when one is expected, unpacks it into a private
// staging folder (entry paths checked, no links), moves only the model files
// the model needs into place, removes the archive and the staging folder, and
// compiles each model file. Blocking: runs on a pool thread, never on the main
// thread. On failure whatever it placed is left for the caller's clean-up.

#include <QString>
#include <QStringList>
#include <optional>

namespace corvane {

struct InstallPlan {
    QString modelKey;
    QString archive;  // "<models>/<fileName>.zip"
    QString modelsFolder;
    QStringList names;                      // model names to compile, in order
    std::optional<QString> expectedSha256;  // lower-case hex
};

struct InstallOutcome {
    enum class Stage { none, verify, unpack, compile };
    Stage failedAt = Stage::none;
    QString message;  // for the user, names the model and the step
    bool ok() const { return failedAt == Stage::none; }
};

class ModelInstaller {
public:
    ModelInstaller() = delete;

    static InstallOutcome install(const InstallPlan& plan);
    // The staging folder that install() unpacks into.
    static QString stagingFolder(const QString& modelsFolder, const QString& modelKey);
    // Lower-case hex SHA-256 of a file; empty when it can't be read.
    static QString sha256Of(const QString& path);

private:
    static InstallOutcome installGuarded(const InstallPlan& plan);
};

}  // namespace corvane
