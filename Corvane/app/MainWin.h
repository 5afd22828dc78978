#pragma once
// The main window: the content view, the main toolbar, the floating setting as
// stay-on-top, the saved geometry, the power activity while the queue runs and
// the keys that act on the project list.

#include <QMainWindow>
#include <functional>

#include "app/KeyDownMonitor.h"

class QAction;
class QToolBar;

namespace corvane {

class ContentView;
class GlobalViewModel;
class PowerActivity;

class MainWin : public QMainWindow, public KeyDownHandler {
    Q_OBJECT
public:
    // The quick-cut toolbar button; the quick-cut editor registers it.
    using QuickCutOpener = std::function<void()>;
    static void setQuickCutOpener(QuickCutOpener opener);

    explicit MainWin(GlobalViewModel* model);
    ~MainWin() override;

    // Ctrl+A, Delete/Backspace and Space act on the projects, unless a text
    // input has the focus.
    bool handleKeyDown(const QKeyEvent& event) override;

    QToolBar* toolbar() const { return toolbar_; }
    QAction* toolbarAction(const QString& identifier) const;
    ContentView* contentView() const { return content_; }
    bool holdsActivity() const;
    // Stores the frame under the window's autosave name (also on quit).
    void saveFrame();

public slots:
    void startOrStop();
    void frameViewer();
    void addMedia();
    void showModelsWin();
    void quickCut();
    void openCacheFolder();
    void showPreferences();
    void cleanFinished();
    void cleanError();
    void cleanAll();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildToolbar();
    void applyFloating(bool floating);
    void onRunningChanged(bool running);

    GlobalViewModel* model_;
    ContentView* content_ = nullptr;
    QToolBar* toolbar_ = nullptr;
    QAction* mainButtonStartStop_ = nullptr;
    PowerActivity* activity_ = nullptr;
};

}  // namespace corvane
