#pragma once
// The application's widget style: Fusion, which draws with the palette alone
// (so the light and dark palettes reach every standard widget), with one thing
// mended: it outlines check boxes and radio buttons in a shade of the window
// colour, too faint to see on the light side (1.7:1) and nearly the window
// itself on the dark side, so an unticked box hardly showed.

#include <QProxyStyle>

namespace tessel {

class KitStyle : public QProxyStyle {
public:
    KitStyle();

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
};

}  // namespace tessel
