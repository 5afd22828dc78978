#pragma once
// The preferences window: a toolbar of four panes (General, Models, My apps,
// About) over PrefContainerView, which shows the pane of the model's selected
// tab. It refuses to close while no cache folder is set and offers to quit
// instead. Made once by MWinKit (through the factory installPrefs registers)
// and hidden, never released, when closed.

#include <QMainWindow>
#include <QPointer>

#include "prefs/PrefViewModel.h"

class QAction;
class QActionGroup;
class QToolBar;
class QVBoxLayout;

namespace corvane {

class ModelConfTableView;

// Shows the pane of `selectedTab`, built anew each time the tab is selected.
class PrefContainerView : public QWidget {
    Q_OBJECT
public:
    PrefContainerView(PrefViewModel* model, QWidget* parent = nullptr);
    QWidget* pane() const { return pane_; }

private:
    void showPane(const QString& tab);
    PrefViewModel* model_;
    QVBoxLayout* layout_;
    QPointer<QWidget> pane_;
    QPointer<ModelConfTableView> modelsPane_;
    QString shownTab_;
};

class PrefWin : public QMainWindow {
    Q_OBJECT
public:
    explicit PrefWin(QWidget* parent = nullptr);

    PrefViewModel* prefViewModel() const { return model_; }
    PrefContainerView* container() const { return container_; }
    QToolBar* toolbar() const { return toolbar_; }

    // The toolbar's answers.
    static QStringList defaultItemIdentifiers();
    static QStringList allowedItemIdentifiers();
    // A new item for the identifier; nullptr for any other.
    QAction* itemForIdentifier(const QString& identifier);
    QAction* item(const QString& identifier) const;
    // Whether the item shows its text as tool tip (all but the models item).
    static bool itemHasToolTip(const QString& identifier);
    QString selectedItemIdentifier() const;
    void setSelectedItemIdentifier(const QString& identifier);

    // MWinKit's tab switch: tab, model key, toolbar selection, refresh mark.
    void switchTab(const QString& tab, const std::optional<QString>& navToModel);
    // The settings key of the saved size and place.
    static QString frameKey();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void setupToolbar();
    void saveFrame();

    PrefViewModel* model_;
    QToolBar* toolbar_ = nullptr;
    QActionGroup* group_ = nullptr;
    PrefContainerView* container_ = nullptr;
};

}  // namespace corvane
