#pragma once
// The model catalogue in the database: seeding and the corrections of rows an
// earlier version stored (a size, how a model is fed).

#include <vector>

#include "store/RModel.h"

namespace corvane {

class ModelDBHelper {
public:
    ModelDBHelper() = delete;

    // The catalogue in its order (mOrder is the position).
    static const std::vector<RModel>& catalogue();
    // Adds every catalogue row whose key is missing, so rows added by a later
    // version reach an existing database; existing rows keep their state.
    static void initAIModels();
    // "animegan" stored as "22 MB" becomes "69 MB".
    static void updateAIModelSizes();
    // A row left downloading by the last process (it ended during the download,
    // unpacking or compilation) is paused, its leftover files removed.
    static void repairInterruptedDownloads();

    // Stored rows take the catalogue's process type and fixed width: how a
    // model is fed is the program's fact, not the user's (rows seeded by an
    // earlier version fed the super-resolution models a fixed square).
    static void updateAIModelProcessTypes();
};

}  // namespace corvane
