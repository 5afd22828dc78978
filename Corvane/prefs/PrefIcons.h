#pragma once
// Symbol icons of the preferences, the guide and the what's-new rows: the
// application's one symbol table, else a drawn round mark, so a bare system
// shows something.

#include <QIcon>
#include <QString>

namespace corvane {

class PrefIcons {
public:
    PrefIcons() = delete;
    static QIcon icon(const QString& symbolName);
};

}  // namespace corvane
