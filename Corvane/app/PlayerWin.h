#pragma once
// Corvane's own player window, for a result the desktop has no player for.

#include <QUrl>
#include <QWidget>

namespace corvane {

class MPlayerViewModel;

class PlayerWin : public QWidget {
    Q_OBJECT
public:
    // A new window playing the file; it deletes itself when closed.
    static PlayerWin* play(const QUrl& file);
    explicit PlayerWin(const QUrl& file);

private:
    MPlayerViewModel* model_;
};

}  // namespace corvane
