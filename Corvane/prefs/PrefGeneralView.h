#pragma once
// The General pane: the cache folder (and the move of the project folders when
// it changes), the worker threads, the interface language (with a restart),
// the floating main window, the status-bar item and the light theme. Every
// control writes its setting directly; the settings' readers apply them.

#include <QUrl>
#include <QWidget>
#include <functional>
#include <optional>

namespace tessel {
class HUDManager;
}

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QToolButton;

namespace corvane {

class PrefViewModel;

class PrefGeneralView : public QWidget {
    Q_OBJECT
public:
    PrefGeneralView(PrefViewModel* prefViewModel, QWidget* parent = nullptr);

    // The folder panel; tests replace it. Answers none when cancelled.
    using FolderPicker = std::function<std::optional<QUrl>(QWidget* parent)>;
    static void setFolderPicker(FolderPicker picker);  // empty restores the panel
    // Whether the queue runs now (project folders are in use then); tests replace it.
    static void setRunActiveProbe(std::function<bool()> probe);  // empty restores the app-wide model's

    // The cache-folder change of both buttons of the cache row.
    void changeCacheFolder();
    // The language change, after the picker's value was written.
    void languageChanged(int index);

    const QString& cachePath() const { return cachePath_; }
    tessel::HUDManager* hudManager() const { return hud_; }
    QPushButton* cacheButton() const { return cacheButton_; }
    QToolButton* openFolderButton() const { return openFolder_; }
    QLabel* pathLabel() const { return pathLabel_; }
    QButtonGroup* threadsPicker() const { return threads_; }
    QComboBox* languagePicker() const { return language_; }
    QCheckBox* floatingSwitch() const { return floating_; }
    QCheckBox* statusBarSwitch() const { return statusBar_; }
    QCheckBox* lightThemeSwitch() const { return lightTheme_; }

    static QFont headerFont();
    static QLabel* descText(const QString& text, QWidget* parent);

private:
    QWidget* buildCacheGroup();
    QWidget* buildThreadsGroup();
    QWidget* buildLanguageRow();
    QWidget* buildToggles();
    void refreshCacheRow();
    void watchMove();

    PrefViewModel* prefViewModel_;
    QString cachePath_;
    tessel::HUDManager* hud_;
    QPushButton* cacheButton_ = nullptr;
    QLabel* pointer_ = nullptr;
    QLabel* pathLabel_ = nullptr;
    QToolButton* openFolder_ = nullptr;
    QButtonGroup* threads_ = nullptr;
    QComboBox* language_ = nullptr;
    QCheckBox* floating_ = nullptr;
    QCheckBox* statusBar_ = nullptr;
    QCheckBox* lightTheme_ = nullptr;
};

}  // namespace corvane
