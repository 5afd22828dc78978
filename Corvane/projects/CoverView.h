#pragma once
// A project's cover image at a fixed size with rounded corners: the image
// scaled to fill (aspect kept, overflow cut), or an empty area of the same size
// and shape when there is no readable image.

#include <QString>
#include <QWidget>
#include <optional>

class QPainter;

namespace corvane {

class CoverView : public QWidget {
    Q_OBJECT
public:
    CoverView(std::optional<QString> localPath, double imgWidth, double imgHeight, double cornerR,
              QWidget* parent = nullptr);

    void setLocalPath(std::optional<QString> localPath);
    QSize sizeHint() const override;

    // The image cropped to fill `size` (device pixels); null when the path is
    // absent or does not load. Loads are keyed by path, size and modification
    // time, so a rewritten cover shows at the next draw without re-decoding
    // unchanged files on every repaint.
    static QImage filledImage(const std::optional<QString>& localPath, const QSize& size);
    static void paint(QPainter& painter, const QRectF& rect, const std::optional<QString>& localPath, double cornerR);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::optional<QString> localPath_;
    double imgWidth_, imgHeight_, cornerR_;
};

}  // namespace corvane
