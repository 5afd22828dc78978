#pragma once
// Where file dialogs open: the folder last used, else the user's Videos folder,
// else home; never the working directory.

#include <QString>

namespace corvane {

class LastFolder {
public:
    LastFolder() = delete;
    static QString start();
    // Remembers the folder of a chosen file (or the chosen folder itself).
    static void remember(const QString& chosenPath);
};

}  // namespace corvane
