#pragma once
// Border strips along chosen edges of a rectangle, a label that plays a GIF
// resource, and a text that takes the largest system font that fits.

#include <QColor>
#include <QLabel>
#include <QPainterPath>
#include <QRectF>
#include <QVector>

namespace tessel {

enum class Edge { Top, Leading, Bottom, Trailing };

struct EdgeBorder {
    double width = 1;
    QVector<Edge> edges;
    // One rectangle per listed edge, in order; leading/trailing are min/max x.
    QPainterPath path(const QRectF& rect) const;
};

// edgeBorder(edges:color:width:): fills the strips over a painter's rect.
// Without edges: leading, trailing, top, bottom.
void paintEdgeBorder(QPainter& painter, const QRectF& rect, const QColor& color, double width,
                     const QVector<Edge>& edges = {Edge::Leading, Edge::Trailing, Edge::Top, Edge::Bottom});

// Plays the bundle resource "<name>.gif"; shows nothing (and says so on the
// console) when the resource is missing.
class GifImage : public QLabel {
    Q_OBJECT
public:
    explicit GifImage(const QString& name, QWidget* parent = nullptr);
    void setName(const QString& name);
    bool isPlaying() const;

private:
    QString name_;
};

// The largest point size at which `text` fits `width` x `containerHeight` in
// at most `lineLimit` lines (0: no line limit).
double fitSystemFontSize(const QString& text, double width, double containerHeight, int lineLimit);

class FitSystemFontLabel : public QLabel {
    Q_OBJECT
public:
    FitSystemFontLabel(const QString& text, int lineLimit, double containerHeight, QWidget* parent = nullptr);

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    void refit();
    int lineLimit_;
    double containerHeight_;
};

}  // namespace tessel
