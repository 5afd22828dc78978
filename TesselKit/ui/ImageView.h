#pragma once
// An image shown in a widget with the kit's layouts: fitted into a square or
// a frame of its own, filling whatever it is given, mirrored across either
// axis. The image is always resizable (stretched to the rectangle its layout
// gives it); the aspect ratio is kept by fitting and filling.

#include <QImage>
#include <QWidget>
#include <functional>
#include <optional>

namespace tessel {

class ImageView : public QWidget {
    Q_OBJECT
public:
    enum class Mode { stretch, fit, fill };
    explicit ImageView(QImage image, QWidget* parent = nullptr);

    // Each returns the view itself, so the layouts chain.
    ImageView* fitted(double side);                  // fit, in a side x side frame, centred
    ImageView* fitted(double width, double height);  // fit, in a width x height frame, centred
    ImageView* filling();                            // fill, no frame of its own (clipped to its bounds)
    ImageView* mirroredHorizontally();               // scaled by (-1, 1) about the centre
    ImageView* mirroredVertically();                 // scaled by (1, -1) about the centre

    Mode mode() const { return mode_; }
    QSize sizeHint() const override;
    // Where the picture is drawn inside the view (before mirroring).
    QRectF pictureRect() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QImage image_;
    Mode mode_ = Mode::stretch;
    std::optional<QSizeF> frame_;
    bool flipX_ = false, flipY_ = false;
};

// The image of a name shipped with the application (its symbol table), through
// the provider the application installs; a null image for an unknown name.
QImage imageNamed(const QString& name);
void setNamedImageProvider(std::function<QImage(const QString& name)> provider);

// The default line height of a font: ascent, descent and leading.
double defaultLineHeight(const QFont& font);

}  // namespace tessel
