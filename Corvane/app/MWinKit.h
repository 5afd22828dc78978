#pragma once
// Owns the two auxiliary windows: the preferences window and the frame-result
// window. The windows themselves belong to higher layers, which register their
// factories at start-up (Corvane/main); without a factory a small stand-in is
// shown. Main thread only.

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "store/VProject.h"

namespace corvane {

class MWinKit {
public:
    MWinKit() = delete;

    // The preferences window (a PrefWin): made once, kept for the process.
    using PrefWinFactory = std::function<QWidget*()>;
    // Selects `tab` in the window, hands it the model key, selects the toolbar
    // item and toggles the model's refresh mark.
    using PrefTabSwitcher =
        std::function<void(QWidget* prefWin, const QString& tab, const std::optional<QString>& navToModel)>;
    // The frame-result window for a project (a FrameResultWin over a FrameResultView).
    using FrameResultWinFactory = std::function<QWidget*(const VProject& project)>;
    // Replaces the window's content by a view of another project.
    using FrameResultRefresher = std::function<void(QWidget* frameResultWin, const VProject& project)>;

    static void setPrefWinFactory(PrefWinFactory factory, PrefTabSwitcher switcher);
    static void setFrameResultWinFactory(FrameResultWinFactory factory, FrameResultRefresher refresher);

    static QWidget* prefWin();
    static QWidget* frameResultWin();

    static void showPreferences(const std::optional<QString>& tab = {}, const std::optional<QString>& navToModel = {});
    static void switchPreferencesTab(const QString& tab, const std::optional<QString>& navToModel);
    static void showFrameResultWin();
    static void refreshFrameResultWin();
    // Closes the frame-result window and forgets it.
    static void closeFrameResultWin();
    // Centres a window that has no saved place of its own over the main window,
    // within the main window's screen; nothing without a main window on screen.
    static void placeOverMainWindow(QWidget* window);
};

}  // namespace corvane
