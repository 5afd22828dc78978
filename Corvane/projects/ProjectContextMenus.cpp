/*
 * Decides which project actions are offered and sends the chosen one to the ProjectViewsModel.
 * Both context menus build a list of items, let one helper turn it into menu entries, and map the
 * triggered item to a view model call. The single menu picks its items from the project's record
 * and passes that project along, while the multi menu has a fixed list and passes an empty
 * optional or calls moveSelectedToTop. The batch panel offers similar actions as buttons and
 * listens to the view model to keep its count and its pause or resume button current.
 */
#include "projects/ProjectContextMenus.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "TesselKit/foundation/TextError.h"
#include "TesselKit/services/MText.h"
#include "app/DesktopOpen.h"
#include "projects/ProjectStyle.h"
#include "projects/ProjectViewsModel.h"
#include "projects/SmallControls.h"
#include "texts/AppText.h"

namespace corvane {

namespace ps = projectstyle;
using Item = ProjectMenuItem;

namespace {

// figure.run stands for "run" everywhere on Linux (the older-system fallback
// arrow is not needed).
const QString& runSymbol() {
    // Built once and returned by reference, which stays valid because the string is static.
    static const QString symbol = QStringLiteral("figure.run");
    return symbol;
}

struct ItemFace {
    QString symbol, text, toolTip;
};

// The switch has no default, so a compiler that checks enum switches can point out a new item
// without a face. An empty toolTip means the item has no longer explanation, and fill then uses
// the text.
ItemFace face(Item item) {
    switch (item) {
        case Item::playResult:
            return {QStringLiteral("arrowtriangle.right.fill"), AppText::textPlayResultFilm(), {}};
        case Item::playSource:
            return {QStringLiteral("arrowtriangle.right"), AppText::textPlaySourceFilm(), {}};
        case Item::enhanceRepeat:
            return {QStringLiteral("goforward.plus"), AppText::textEnhanceRepeat(), {}};
        case Item::taskFolder:
            return {QStringLiteral("shippingbox"), AppText::textTaskFolder(), {}};
        case Item::taskLogs:
            return {QStringLiteral("doc.plaintext.fill"), AppText::textTaskLogs(), {}};
        case Item::reset:
            return {QStringLiteral("arrow.uturn.backward.circle"), tessel::MText::sysReset(),
                    AppText::textResetProjectSToInitState()};
        case Item::duplicate:
            return {QStringLiteral("doc.on.doc"), tessel::MText::sysDuplicate(),
                    AppText::textDuplicateProjectToUseDiffer()};
        case Item::remove:
            return {QStringLiteral("trash"), AppText::textDelete(), {}};
        case Item::pause:
            return {QStringLiteral("moon.zzz"), AppText::textPause(), {}};
        case Item::addToQueue:
            return {QStringLiteral("sunrise"), AppText::textAddToQueue(), {}};
        case Item::resumeToRun:
            return {QStringLiteral("sunrise.fill"), AppText::textResumeToRun(), {}};
        case Item::moveUp:
            return {QStringLiteral("arrow.up.to.line"), AppText::textMoveUp(), {}};
        case Item::separator:
            break;
    }
    return {};
}

// Each action gets its own copy of run, so the callback passed in may be a temporary. The
// connections use the menu as context and end with it.
void fill(QMenu* menu, const std::vector<Item>& items, const std::function<void(Item)>& run) {
    // QMenu does not show its actions' tooltips unless told to.
    menu->setToolTipsVisible(true);
    // The colour is painted into the pixmaps here, so a later palette change does not recolour a
    // menu already built.
    const QColor iconColor = menu->palette().color(QPalette::WindowText);
    for (Item item : items) {
        if (item == Item::separator) {
            menu->addSeparator();
            continue;
        }
        const ItemFace f = face(item);
        QAction* a = menu->addAction(QIcon(ps::symbolPixmap(f.symbol, iconColor, 16)), f.text);
        a->setToolTip(f.toolTip.isEmpty() ? f.text : f.toolTip);
        // Keeps the item's enum value on the action, so it can be identified without comparing
        // translated text.
        a->setData(int(item));
        QObject::connect(a, &QAction::triggered, menu, [run, item] { run(item); });
    }
}

}  // namespace

// The order of the pushes is the order in the menu. A created project with no finished frames,
// outside the runnable group, gives playSource, separator, separator, reset, duplicate, remove,
// pause. The two neighbouring separators show as one, because QMenu collapses them by default.
std::vector<Item> SingleProjectContextMenu::items(const VProject& p) {
    const ProjectState s = p.state;
    std::vector<Item> out;
    if (s == ProjectState::finish)
        out.push_back(Item::playResult);
    out.push_back(Item::playSource);
    if (s == ProjectState::finish)
        out.push_back(Item::enhanceRepeat);
    out.push_back(Item::separator);
    // Finished frames are enough to offer the folder in any state; extract and pause offer it even
    // at 0 frames.
    if (p.finish_frames > 0 || s == ProjectState::extract || s == ProjectState::pause)
        out.push_back(Item::taskFolder);
    if (s != ProjectState::created)
        out.push_back(Item::taskLogs);
    out.push_back(Item::separator);
    out.insert(out.end(), {Item::reset, Item::duplicate, Item::remove});
    // At most one of these three is added. States not named here, such as finish, get none. Move
    // up is decided separately, by order group alone.
    if (s == ProjectState::created || s == ProjectState::pause)
        out.push_back(Item::pause);
    else if (s == ProjectState::stop)
        out.push_back(Item::addToQueue);
    else if (s == ProjectState::error)
        out.push_back(Item::resumeToRun);
    if (p.order_group == OrderGroup::runnable)
        out.push_back(Item::moveUp);
    return out;
}

SingleProjectContextMenu::SingleProjectContextMenu(const VProject& project, ProjectViewsModel* vm, QWidget* parent)
    : QMenu(parent) {
    // The project is captured by value, so the menu acts on the record as it was when the menu was
    // built, even if the caller's object is gone. The view model is a bare pointer and must
    // outlive the menu.
    fill(this, items(project), [project, vm](Item item) {
        switch (item) {
            case Item::playResult:
                vm->openOutput(project);
                break;
            case Item::playSource:
                vm->openSourceVideo(project);
                break;
            case Item::enhanceRepeat:
                vm->reuseOutputAsMedia(project);
                break;
            case Item::taskFolder:
                vm->openTaskFolder(project);
                break;
            case Item::taskLogs:
                // A project without a log says so.
                try {
                    // Both kinds of failure end here, since an exception must not leave a slot and
                    // pass through Qt's event loop. A TextError has wording for the user; other
                    // exceptions are only logged.
                    vm->openProjectLog(project);
                } catch (const tessel::TextError& e) {
                    DesktopOpen::explain(e.text(), {});
                } catch (const std::exception& e) {
                    qWarning("project log: %s", e.what());
                }
                break;
            case Item::reset:
                vm->resetProjects(project);
                break;
            case Item::duplicate:
                vm->duplicateProject(project);
                break;
            case Item::remove:
                vm->deleteProjects(project);
                break;
            case Item::pause:
                vm->pauseProjects(project);
                break;
            case Item::addToQueue:
                vm->queueProjects(project);
                break;
            case Item::resumeToRun:
                vm->resumeProjects(project);
                break;
            case Item::moveUp:
                vm->moveProjectToTop(project);
                break;
            // Separators are added without a handler, so this case just completes the switch.
            case Item::separator:
                break;
        }
    });
}

// Unlike the single menu, the list does not depend on the states of the selected projects.
std::vector<Item> MultiProjectContextMenu::items() {
    return {Item::remove, Item::pause, Item::separator, Item::addToQueue, Item::resumeToRun, Item::moveUp};
}

MultiProjectContextMenu::MultiProjectContextMenu(ProjectViewsModel* vm, QWidget* parent) : QMenu(parent) {
    fill(this, items(), [vm](Item item) {
        switch (item) {
            case Item::remove:
                // An empty optional stands for the whole selection, here and in the other batch
                // calls.
                vm->deleteProjects(std::nullopt);
                break;
            case Item::pause:
                vm->pauseProjects(std::nullopt);
                break;
            case Item::addToQueue:
                vm->queueProjects(std::nullopt);
                break;
            case Item::resumeToRun:
                vm->resumeProjects(std::nullopt);
                break;
            case Item::moveUp:
                vm->moveSelectedToTop();
                break;
            default:
                break;
        }
    });
}

BatchActionsView::BatchActionsView(ProjectViewsModel* vm, QWidget* parent) : QWidget(parent), viewModel_(vm) {
    auto* stack = new QVBoxLayout(this);
    stack->setSpacing(16);
    stack->setContentsMargins(16, 16, 16, 16);
    stack->setAlignment(Qt::AlignTop);

    auto* head = new QHBoxLayout;
    auto* film = new QLabel(this);
    film->setPixmap(ps::symbolPixmap(QStringLiteral("film"), palette().color(QPalette::WindowText), 12));
    header_ = new QLabel(this);
    head->addWidget(film);
    head->addWidget(header_);
    head->addStretch(1);
    stack->addLayout(head);

    struct Spec {
        QString icon;
        QColor color;
        QString text;
        std::function<void()> action;
    };
    const Spec specs[] = {
        {QStringLiteral("trash"), ps::gray(), tessel::MText::sysDelete(), [vm] { vm->deleteProjects(std::nullopt); }},
        {QStringLiteral("moon.zzz"), ps::yellow(), tessel::MText::sysPause(),
         [this, vm] {
             // Read at click time through this, so the one button follows the latest
             // refreshStateButton result without being reconnected.
             if (resumes_)
                 vm->resumeProjects(std::nullopt);
             else
                 vm->pauseProjects(std::nullopt);
         }},
        {runSymbol(), ps::blue(), AppText::textAddToQueue(), [vm] { vm->queueProjects(std::nullopt); }},
        {QStringLiteral("arrow.up.to.line"), ps::codecGreen(), AppText::textMoveUp(),
         [vm] { vm->moveSelectedToTop(); }},
    };
    for (const Spec& s : specs) {
        auto* button = new ActionButtonView(s.icon, s.color, s.text, s.action, this);
        // Found by its address in the array, so the loop must iterate by reference and the pause
        // entry must stay at index 1. refreshStateButton relies on this pointer being set.
        if (&s == &specs[1])
            stateButton_ = button;
        stack->addWidget(button);
    }
    stack->addStretch(1);

    // The header depends on the selection alone. The state button also needs table reloads,
    // because a project's state can change while the selection stays the same.
    connect(vm, &ProjectViewsModel::projectSelectionsChanged, this, &BatchActionsView::refreshHeader);
    connect(vm, &ProjectViewsModel::projectSelectionsChanged, this, &BatchActionsView::refreshStateButton);
    connect(vm, &ProjectViewsModel::tableReloaded, this, &BatchActionsView::refreshStateButton);
    // The signals report only later changes, so the first display is filled in by hand, after the
    // buttons exist.
    refreshHeader();
    refreshStateButton();
}

// Resume is shown only when every selected row is in stop or error. With stop, error and pause
// selected, held is 2 of 3 and the button pauses; once the third is stopped too, 3 of 3 makes it
// resume. Keys without a row in the table are not counted, and the selected > 0 test keeps an
// empty selection, where 0 equals 0, on Pause.
void BatchActionsView::refreshStateButton() {
    const QSet<qint64> keys = viewModel_->projectSelections();
    int selected = 0, held = 0;
    for (const VProject& p : viewModel_->tableData()) {
        if (!keys.contains(p.key))
            continue;
        ++selected;
        if (p.state == ProjectState::stop || p.state == ProjectState::error)
            ++held;
    }
    resumes_ = selected > 0 && held == selected;
    if (resumes_) {
        stateButton_->setSymbol(QStringLiteral("sunrise.fill"), ps::blue());
        stateButton_->setText(AppText::textResumeToRun());
    } else {
        stateButton_->setSymbol(QStringLiteral("moon.zzz"), ps::yellow());
        stateButton_->setText(tessel::MText::sysPause());
    }
}

// Counts the selected keys themselves, including any without a row in the table, so it can exceed
// the number refreshStateButton works with.
QString BatchActionsView::headerText() const {
    return QStringLiteral("%1 %2").arg(viewModel_->projectSelections().size()).arg(tessel::MText::sysProjects());
}

void BatchActionsView::refreshHeader() { header_->setText(headerText()); }

}  // namespace corvane
