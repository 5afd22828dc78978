#pragma once
// The main window's root view: the project list beside the detail panel (or the
// empty state when there is no project), the app-wide alert, the heads-up
// display, drops of video files, the demo projects on the first launch and the
// bottom status bar.
//
// The list, the detail panel, the batch-action view and the bottom bar belong to
// the project views; they are installed here as factories (Corvane/main does it
// at start-up). Until one is installed, a plain stand-in of this directory shows.

#include <QPointer>
#include <QUrl>
#include <QWidget>
#include <functional>

#include "store/VProject.h"

class QBoxLayout;
class QMessageBox;
class QScrollArea;
class QSplitter;
class QStackedWidget;

namespace corvane {

class GlobalViewModel;

class ContentView : public QWidget {
    Q_OBJECT
public:
    // ProjectListView(model, first_guide binding)
    using ListFactory = std::function<QWidget*(GlobalViewModel* model, QWidget* parent)>;
    // ProjectDetailView(project); a new panel per project
    using DetailFactory = std::function<QWidget*(const VProject& project, QWidget* parent)>;
    // BatchActionsView(model)
    using BatchFactory = std::function<QWidget*(GlobalViewModel* model, QWidget* parent)>;
    // BottomStatusBar(model, tips_context_menu, tips_command_a)
    using BottomBarFactory = std::function<QWidget*(GlobalViewModel* model, QWidget* parent)>;
    // The what's-new sheet, attached on the first launch only.
    using WhatsNewHook = std::function<void(QWidget* contentView)>;

    static void setListFactory(ListFactory f);
    static void setDetailFactory(DetailFactory f);
    static void setBatchFactory(BatchFactory f);
    static void setBottomBarFactory(BottomBarFactory f);
    static void setWhatsNewHook(WhatsNewHook f);

    explicit ContentView(GlobalViewModel* model, QWidget* parent = nullptr);
    ~ContentView() override;

    // What the right pane shows now.
    enum class SidePane { none, detail, batch };
    SidePane sidePane() const { return sidePane_; }
    bool showsEmptyState() const;
    QWidget* emptyState() const { return emptyState_; }
    QWidget* listView() const { return list_; }
    QWidget* sideContent() const { return side_; }

protected:
    void showEvent(QShowEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void buildEmptyState();
    void updateLayout();
    void updateSidePane();
    void presentAlert();
    void firstAppearance();

    GlobalViewModel* model_;
    QStackedWidget* stack_ = nullptr;
    QWidget* emptyState_ = nullptr;
    QSplitter* split_ = nullptr;
    QWidget* list_ = nullptr;
    QScrollArea* sideScroll_ = nullptr;
    QWidget* side_ = nullptr;
    QString sidePid_;
    SidePane sidePane_ = SidePane::none;
    bool appeared_ = false;
    bool alertUp_ = false;
    QPointer<QMessageBox> refusalAlert_;  // the open alert of refused files
};

}  // namespace corvane
