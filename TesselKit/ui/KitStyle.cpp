/*
 * Lets Fusion draw each primitive, then adds an outline over check box and radio button
 * indicators.
 */
#include "TesselKit/ui/KitStyle.h"

#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>

namespace tessel {

KitStyle::KitStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

void KitStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                             const QWidget* widget) const {
    QProxyStyle::drawPrimitive(element, option, painter, widget);
    const bool indicator = element == PE_IndicatorCheckBox || element == PE_IndicatorRadioButton;
    if (!indicator)
        return;
    // The outline in the secondary text colour: at least 3:1 against the window,
    // as a control's boundary needs.
    painter->save();
    // The painter belongs to the caller, hence the save and restore around these changes.
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(QPen(option->palette.color(QPalette::PlaceholderText), 1));
    painter->setBrush(Qt::NoBrush);
    // A pen 1 wide is centred on its path, so the half-pixel inset keeps the line inside: a
    // 13-pixel box is traced from 0.5 to 12.5.
    const QRectF r = QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5);
    if (element == PE_IndicatorRadioButton)
        painter->drawEllipse(r);
    else
        painter->drawRoundedRect(r, 2, 2);
    painter->restore();
}

}  // namespace tessel
