/*
 * Keeps the stored model rows in step with a catalogue built into the program. Missing rows are
 * added, an outdated size and differing process types are corrected, and downloads cut short are
 * reset. Each step reads from the shared database first and opens a write transaction only when
 * something has to change, so a repeated run over an up-to-date database writes nothing.
 */
#include "store/ModelDBHelper.h"

#include "store/LogMan.h"
#include "store/MDBHelper.h"
#include "store/StoreServices.h"

namespace corvane {

namespace {
RModel row(const char* key, const char* size, ModelState state, ModelProcessType type, double width) {
    const QString k = QString::fromLatin1(key);
    return RModel(k, state, k + QStringLiteral(".onnx"), QString::fromLatin1(size), type, width);
}
}  // namespace

// Built once, on first use, and then shared as a constant; callers that need to change a row work
// on a copy.
const std::vector<RModel>& ModelDBHelper::catalogue() {
    using S = ModelState;
    using T = ModelProcessType;
    static const std::vector<RModel> models = [] {
        std::vector<RModel> list{
            row("Resr", "Embed", S::embed, T::freeInOut, 0),
            row("ResrNDN", "Embed", S::embed, T::freeInOut, 0),
            row("ResrAni", "Embed", S::embed, T::freeInOut, 0),
            row("colorizerA", "124 MB", S::notDownload, T::code, 0),
            row("u2net", "165 MB", S::notDownload, T::code, 0),
            row("pen1", "17 MB", S::notDownload, T::code, 0),
            row("animegan", "69 MB", S::notDownload, T::code, 0),
            row("ZeroDCE", "298 KB", S::notDownload, T::fixedSizeInOut, 512),
            row("StableLLVE", "8 MB", S::notDownload, T::fixedSizeInOut, 512),
            // Fully convolutional: fed the frame at its own size, like the built-in ones.
            row("bsrgan", "62 MB", S::notDownload, T::freeInOut, 0),
            row("aesrgan", "62 MB", S::notDownload, T::freeInOut, 0),
            row("MMRealSRGAN", "64 MB", S::notDownload, T::freeInOut, 0),
        };
        // The order is the position in the list: "Resr" gets 0, "MMRealSRGAN" 11. Moving an entry
        // doesn't renumber rows already stored, since the update steps below leave mOrder alone.
        for (size_t i = 0; i < list.size(); ++i)
            list[i].mOrder = qint64(i);
        return list;
    }();
    return models;
}

// Looks rows up by key and adds only the absent ones, so a stored row keeps its state and
// progress.
void ModelDBHelper::initAIModels() {
    Database& db = MDBHelper::shared().database();
    std::vector<RModel> missing;
    for (const RModel& m : catalogue())
        if (!db.modelByKey(m.modelKey))
            missing.push_back(m);
    if (missing.empty()) {
        LogMan::shared().info(QStringLiteral("ai models inited."));
        return;
    }
    LogMan::shared().info(QStringLiteral("Ready to init ai models."));
    {
        WriteTransaction txn(db);
        for (RModel& m : missing)
            txn.add(m);
    }
    LogMan::shared().info(QStringLiteral("ai models init finished, %1 added.").arg(missing.size()));
}

// Touches the one row whose stored text is exactly "22 MB"; a row just added from the catalogue
// already says "69 MB" and is left as it is.
void ModelDBHelper::updateAIModelSizes() {
    Database& db = MDBHelper::shared().database();
    auto anime = db.modelByKey(QStringLiteral("animegan"));
    if (!anime)
        return;
    LogMan::shared().info(QStringLiteral("ai models inited."));
    if (anime->fileSize != QLatin1String("22 MB"))
        return;
    anime->fileSize = QStringLiteral("69 MB");
    WriteTransaction txn(db);
    txn.update(*anime);
}

// Takes every row in the downloading state for a leftover, so it must run before this process
// starts a download of its own.
void ModelDBHelper::repairInterruptedDownloads() {
    Database& db = MDBHelper::shared().database();
    std::vector<RModel> left;
    for (const RModel& m : db.models())
        if (m.state == ModelState::downloading)
            left.push_back(m);
    if (left.empty())
        return;
    const auto removeFiles = StoreServices::shared().removeModelFiles;
    WriteTransaction txn(db);
    // Without a removeModelFiles service, only the row is reset.
    for (RModel& m : left) {
        // The last process ended during the download or the installation: what
        // it left (archive, staging folder, half-compiled models) goes, and the
        // row offers the download again.
        if (removeFiles)
            removeFiles(m);
        m.state = ModelState::pause;
        m.progress = 0;
        txn.update(m);
        LogMan::shared().info(QStringLiteral("fixed model %1 state to 'pause'").arg(m.modelKey));
    }
}

// For these two fields the catalogue wins over the database; the rest of the stored row is kept. A
// "bsrgan" row stored as fixedSizeInOut with width 512 becomes freeInOut with width 0. Comparing
// the widths exactly works because 0 and 512 have exact double values.
void ModelDBHelper::updateAIModelProcessTypes() {
    Database& db = MDBHelper::shared().database();
    std::vector<RModel> changed;
    for (const RModel& row : catalogue()) {
        auto stored = db.modelByKey(row.modelKey);
        if (!stored || (stored->processType == row.processType && stored->fixedWidth == row.fixedWidth))
            continue;
        // Logged before the assignments below, which overwrite the old values it shows.
        LogMan::shared().info(QStringLiteral("ai model %1: process type %2, width %3 -> %4, %5")
                                  .arg(row.modelKey)
                                  .arg(rawValue(stored->processType))
                                  .arg(stored->fixedWidth)
                                  .arg(rawValue(row.processType))
                                  .arg(row.fixedWidth));
        stored->processType = row.processType;
        stored->fixedWidth = row.fixedWidth;
        changed.push_back(*stored);
    }
    if (changed.empty())
        return;
    WriteTransaction txn(db);
    for (const RModel& m : changed)
        txn.update(m);
}

}  // namespace corvane
