#pragma once
// The window of one quick-cut editor: it owns the editor model it is given and
// the player view model it makes, shows the editor page (top bar, player,
// control bar, waveform strip and the inspector) under its toolbar, closes when
// the model asks (winCloseMark), writes the chunk file when it closes, and maps
// key presses to editor operations.
//
// The shell starts an editor with QuickCutWin::startEditor() (wired in
// Corvane/main as MainWin's quick-cut opener); the application's key-down
// monitor calls handleKeyDown while the window is active.

#include <QMainWindow>
#include <QPointer>

#include "app/KeyDownMonitor.h"

namespace corvane {

class MPlayerViewModel;
class QuickCutInspectorView;
class QuickCutPage;
class QuickCutViewModel;

class QuickCutWin : public QMainWindow, public KeyDownHandler {
    Q_OBJECT
public:
    // Takes ownership of the model.
    explicit QuickCutWin(QuickCutViewModel* model);
    ~QuickCutWin() override;

    // A new editor: its window shows when "quickcut_welcome_page" is on or a file
    // was picked; returns the window, or none when nothing is shown.
    static QuickCutWin* startEditor();

    QuickCutViewModel* quickCutViewModel() const { return model_; }
    MPlayerViewModel* playerViewModel() const { return playerViewModel_; }
    QuickCutPage* page() const { return page_; }
    QuickCutInspectorView* inspector() const;

    // True when the key was one of the editor's.
    bool handleKeyDown(const QKeyEvent& event) override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QString frameKey() const;

    QuickCutViewModel* model_;
    MPlayerViewModel* playerViewModel_;
    QuickCutPage* page_ = nullptr;
};

}  // namespace corvane
