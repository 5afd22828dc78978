/*
 * Toggles a popup beside a widget on left-button release and builds its content anew for each
 * opening. The modifier is a child of the widget and filters the events of both widget and popup.
 * isShow_ is the shared state: setShow() changes it from code or clicks, and the popup's Hide
 * event brings it back in step when the popup goes away by itself. The details variant supplies a
 * ready-made content builder to the same mechanism.
 */
#include "TesselKit/ui/TipsOnClickModifier.h"
#include "TesselKit/services/TextKit.h"
#include "TesselKit/services/MText.h"

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include "TesselKit/ui/LineSpacing.h"

namespace tessel {

TipsOnClickModifier::TipsOnClickModifier(QWidget* view, std::optional<Edge> edge, const QString& tips,
                                         InnerView innerView)
    : QObject(view), view_(view), edge_(edge), innerView_(std::move(innerView)) {
    view->setToolTip(tips);
    view->installEventFilter(this);
}

bool TipsOnClickModifier::eventFilter(QObject* o, QEvent* e) {
    if (o == view_ && e->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton)
        setShow(!isShow_);
    // Only a Hide that setShow() did not start gets here with isShow_ still true. Resetting it
    // lets the next click open the popover again.
    if (o == popover_ && e->type() == QEvent::Hide && isShow_) {
        isShow_ = false;  // dismissed by a click outside
        popover_->deleteLater();
    }
    return false;
}

void TipsOnClickModifier::setShow(bool show) {
    if (show == isShow_)
        return;
    // Must be written before close(): closing sends Hide to the popover, and eventFilter would
    // take it for an outside dismissal if the flag were still true.
    isShow_ = show;
    if (show)
        open();
    else if (popover_)
        popover_->close();
}

void TipsOnClickModifier::open() {
    popover_ = new QFrame(view_, Qt::Popup);
    popover_->setFrameShape(QFrame::StyledPanel);
    popover_->setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(popover_);
    layout->setContentsMargins(0, 0, 0, 0);
    // The layout gives the content widget to the popover, so it is destroyed with it. The callback
    // goes through setShow(), which keeps isShow_ correct.
    layout->addWidget(innerView_([this] { setShow(false); }));
    popover_->installEventFilter(this);
    popover_->adjustSize();
    // The arrow edge names where the popover sits against the view; top when absent.
    const QRect r(view_->mapToGlobal(QPoint(0, 0)), view_->size());
    const QSize s = popover_->sizeHint();
    QPoint at;
    // The edge is the side of the popover that faces the view: Top puts it below, Bottom above,
    // Leading to the right and Trailing to the left.
    switch (edge_.value_or(Edge::Top)) {
        case Edge::Top:
            // A view at global (100, 50) sized 80 by 20 has centre x 139 and bottom 69, so a
            // popover 200 wide goes to (39, 73).
            at = QPoint(r.center().x() - s.width() / 2, r.bottom() + 4);
            break;
        case Edge::Bottom:
            at = QPoint(r.center().x() - s.width() / 2, r.top() - s.height() - 4);
            break;
        case Edge::Leading:
            at = QPoint(r.right() + 4, r.center().y() - s.height() / 2);
            break;
        case Edge::Trailing:
            at = QPoint(r.left() - s.width() - 4, r.center().y() - s.height() / 2);
            break;
    }
    popover_->move(at);
    popover_->show();
}

TipsOnClickModifier* tipsOnClick(QWidget* view, std::optional<Edge> edge, const QString& tips,
                                 TipsOnClickModifier::InnerView content) {
    return new TipsOnClickModifier(view, edge, tips, std::move(content));
}

TipsOnClickModifier* tipsOnClick(QWidget* view, const QString& details, bool copyable, double width,
                                 std::function<void(const QString&)> copy) {
    if (!copy)
        copy = [](const QString& t) { TextKit::copyToPasteboardSerially(t); };
    // Captures by value because the builder runs at each opening, long after this function has
    // returned. The close callback is ignored, so copying leaves the popover open.
    auto content = [details, copyable, width, copy](std::function<void()>) -> QWidget* {
        auto* box = new QWidget;
        auto* v = new QVBoxLayout(box);
        v->setContentsMargins(10, 10, 10, 10);
        auto* text = sysLineSpacingFixedWidth(new QLabel(details), width, 6);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        v->addWidget(text, 0, Qt::AlignLeft);
        if (copyable) {
            auto* row = new QHBoxLayout;
            auto* button = new QPushButton(MText::sysCopy());
            button->setObjectName(QStringLiteral("sysCopy"));
            button->setDefault(true);
            button->setAutoDefault(true);
            QObject::connect(button, &QPushButton::clicked, button, [details, copy] { copy(details); });
            row->addWidget(button, 0, Qt::AlignCenter);
            v->addLayout(row);
        }
        return box;
    };
    return tipsOnClick(view, std::nullopt, MText::sysClickToViewDetails(), content);
}

}  // namespace tessel
