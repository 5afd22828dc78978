/*
 * Keeps a queue count and two clickable tips in step with the model, the settings and the theme.
 * Each of these sources leads to refresh, which reads the current values anew and rewrites texts,
 * colours and visibility. A click on a tip only flips its setting and leaves the hiding to that
 * setting's observer.
 */
#include "projects/BottomStatusBar.h"

#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include "TesselKit/foundation/Colors.h"
#include "TesselKit/services/KitKeys.h"
#include "TesselKit/services/MText.h"
#include "TesselKit/ui/EdgeBorder.h"
#include "projects/ProjectStyle.h"
#include "projects/ProjectViewsModel.h"
#include "store/AppSettings.h"
#include "texts/AppText.h"

namespace corvane {

namespace ps = projectstyle;

namespace {

// "Ctrl+A Select All", the shortcut as the desktop writes it ("Strg+A" in German).
QString selectAllTip() {
    return QStringLiteral("%1 %2").arg(QKeySequence(QKeySequence::SelectAll).toString(QKeySequence::NativeText),
                                       tessel::MText::sysSelectAll());
}

}  // namespace

BottomStatusBar::BottomStatusBar(ProjectViewsModel* vm, QWidget* parent) : QWidget(parent), viewModel_(vm) {
    setObjectName(QStringLiteral("bottomStatusBar"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    setMinimumHeight(20);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 6, 6, 6);
    row->setSpacing(10);
    const QFont footnote = ps::systemFont(10);
    // The labels interpret their text as HTML, so whatever is put into them must be escaped first.
    auto label = [&](const QString& text) {
        auto* l = new QLabel(text, this);
        l->setFont(footnote);
        l->setTextFormat(Qt::RichText);
        return l;
    };
    commandA_ = label(selectAllTip().toHtmlEscaped());
    queue_ = label(QString());
    contextMenu_ = label(QStringLiteral("\u2630 %1").arg(AppText::textTryUseContextMenu()).toHtmlEscaped());
    commandA_->setCursor(Qt::PointingHandCursor);
    contextMenu_->setCursor(Qt::PointingHandCursor);
    // QLabel has no clicked signal, so the bar watches the events of both tips in eventFilter.
    commandA_->installEventFilter(this);
    contextMenu_->installEventFilter(this);
    row->addWidget(commandA_);
    // This stretch and the one after the count are equal, which centres the count in the room the
    // tips leave.
    row->addStretch(1);
    row->addWidget(queue_);
    row->addStretch(1);
    row->addWidget(contextMenu_);

    connect(vm, &ProjectViewsModel::currentRunableProjectsCountChanged, this, &BottomStatusBar::refresh);
    AppSettings::tipsCommandA().observe(this, [this](bool) { refresh(); });
    AppSettings::tipsContextMenu().observe(this, [this](bool) { refresh(); });
    // The colour is written into the label texts, so a theme switch has to write them again.
    tessel::KitKeys::colorSchemeLight().observe(this, [this](bool) { refresh(); });
    refresh();
}

QString BottomStatusBar::queueText() const {
    return QStringLiteral("%1: %2").arg(tessel::MText::sysQueue()).arg(viewModel_->currentRunableProjectsCount());
}

// Resolves the colour at each call; paintEvent asks for it every time, so a repaint picks up the
// current theme.
QColor BottomStatusBar::borderColor() {
    return tessel::withAlpha(
        tessel::DynamicColor::fromHexes(QStringLiteral("#aaaaaa"), QStringLiteral("#000000")).resolve(), 0.2);
}

void BottomStatusBar::refresh() {
    const QString color = ps::tertiary().name(QColor::HexArgb);
    auto colored = [&](const QString& text) {
        // Both values go into a single arg call, so a "%1" inside the text isn't mistaken for a
        // placeholder. HexArgb keeps the colour's alpha.
        return QStringLiteral("<span style=\"color:%1\">%2</span>").arg(color, text.toHtmlEscaped());
    };
    commandA_->setText(colored(selectAllTip()));
    contextMenu_->setText(colored(QStringLiteral("\u2630 %1").arg(AppText::textTryUseContextMenu())));
    queue_->setText(colored(queueText()));
    commandA_->setVisible(AppSettings::tipsCommandA().get());
    contextMenu_->setVisible(AppSettings::tipsContextMenu().get());
    // The labels repaint themselves, but the top border is the bar's own drawing and needs this
    // call.
    update();
}

// The type is tested before the cast, since only then is the event a mouse event. A tip can be
// clicked while its setting is true, so the flip stores false and the tip goes away. Returning
// true ends the release here.
bool BottomStatusBar::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == commandA_)
            AppSettings::tipsCommandA().set(!AppSettings::tipsCommandA().get());
        else if (watched == contextMenu_)
            AppSettings::tipsContextMenu().set(!AppSettings::tipsContextMenu().get());
        else
            return false;
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void BottomStatusBar::paintEvent(QPaintEvent* e) {
    QWidget::paintEvent(e);
    QPainter p(this);
    tessel::paintEdgeBorder(p, QRectF(rect()), borderColor(), 1, {tessel::Edge::Top});
}

}  // namespace corvane
