/*
 * Stacks four buttons that pass the project to actions of the view model. Each button is made by
 * one local helper, which ties an icon, a colour and a text to a function taking the project. The
 * project is read from the member at the time of the click.
 */
#include "projects/DetailResultLink.h"

#include <QVBoxLayout>

#include "projects/ProjectStyle.h"
#include "projects/ProjectViewsModel.h"
#include "projects/SmallControls.h"
#include "texts/AppText.h"

namespace corvane {

namespace ps = projectstyle;

DetailResultLink::DetailResultLink(const VProject& project, ProjectViewsModel* vm, QWidget* parent)
    : QWidget(parent), project_(project) {
    setObjectName(QStringLiteral("resultLinks"));
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(10);
    // Without an output file the three result buttons do nothing (the actions check).
    auto add = [&](const QString& icon, const QColor& color, const QString& text, const QString& tip,
                   std::function<void(const VProject&)> action) {
        // The action is captured by value, because the helper's parameters are gone by the time of
        // a click.
        auto* b = new ActionButtonView(
            icon, color, text, [this, action] { action(project_); }, this);
        if (!tip.isEmpty())
            b->setToolTip(tip);
        stack->addWidget(b);
    };
    // Playing the source needs no output file, so this action has no check. The view model is
    // captured as a bare pointer and must outlive the buttons.
    add(QStringLiteral("play.circle"), ps::gray(), AppText::textPlaySourceMedia(), {},
        [vm](const VProject& p) { vm->openSourceVideo(p); });
    add(QStringLiteral("play.circle"), ps::orange(), AppText::textPlayResultMedia(), {}, [vm](const VProject& p) {
        if (p.outFileURL())
            vm->openOutput(p);
    });
    add(QStringLiteral("folder"), ps::blue(), AppText::textOpenResultFolder(), {}, [vm](const VProject& p) {
        if (p.outFileURL())
            vm->revealOutputInFinder(p);
    });
    add(QStringLiteral("goforward.plus"), ps::codecGreen(), AppText::textEnhanceRepeat(),
        AppText::textUseCurrentConvertedResultVi(), [vm](const VProject& p) {
            if (p.outFileURL())
                vm->reuseOutputAsMedia(p);
        });
}

}  // namespace corvane
