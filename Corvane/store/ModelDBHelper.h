#pragma once
// The model catalogue in the database: seeding and the stored-size correction.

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
};

}  // namespace corvane
