/*
 * Builds edge strips as one painter path, plays GIF resources in a label, and sizes a label's text
 * to its box. The text sizing runs from resizeEvent through refit to fitSystemFontSize, which
 * tries sizes and has linesAt lay the text out for each one. Width comes from the widget at that
 * moment, while height and line limit are the values given at construction.
 */
#include "TesselKit/ui/EdgeBorder.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QMovie>
#include <QPainter>
#include <QTextLayout>

#include "TesselKit/foundation/KitConsole.h"
#include "TesselKit/foundation/ResourceLocator.h"

namespace tessel {

// Strips lie inside r. A QRectF's bottom() is top plus height, so for a rectangle from 0 to 100
// and a width of 2 the bottom strip covers 98 to 100.
QPainterPath EdgeBorder::path(const QRectF& r) const {
    QPainterPath p;
    for (Edge e : edges) {
        switch (e) {
            case Edge::Top:
                p.addRect(r.left(), r.top(), r.width(), width);
                break;
            case Edge::Leading:
                p.addRect(r.left(), r.top(), width, r.height());
                break;
            case Edge::Bottom:
                p.addRect(r.left(), r.bottom() - width, r.width(), width);
                break;
            case Edge::Trailing:
                p.addRect(r.right() - width, r.top(), width, r.height());
                break;
        }
    }
    return p;
}

void paintEdgeBorder(QPainter& painter, const QRectF& rect, const QColor& color, double width,
                     const QVector<Edge>& edges) {
    painter.fillPath(EdgeBorder{width, edges}.path(rect), color);
}

GifImage::GifImage(const QString& name, QWidget* parent) : QLabel(parent) { setName(name); }

void GifImage::setName(const QString& name) {
    name_ = name;
    const QString path = ResourceLocator::path(name + QStringLiteral(".gif"));
    if (path.isEmpty()) {
        printLine(QStringLiteral("Cannot get image ") + name);
        return;
    }
    auto* movie = new QMovie(path, QByteArray(), this);
    setMovie(movie);
    movie->start();
}

// A label whose resource was never found has no movie, so the null test comes first and the answer
// is false.
bool GifImage::isPlaying() const { return movie() && movie()->state() == QMovie::Running; }

namespace {
int linesAt(const QString& text, const QFont& font, double width, double* height) {
    QTextLayout layout(text, font);
    layout.beginLayout();
    int lines = 0;
    double h = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // A single word wider than the line counts as not fitting.
        if (line.naturalTextWidth() > width + 0.5)
            lines += 1000;
        h += line.height();
        ++lines;
    }
    layout.endLayout();
    *height = h;
    return lines;
}
}  // namespace

// Bisects between 0.5 and 500 points: the first try is 250.25, and a fit raises lo while a miss
// lowers hi. Thirty halvings shrink the gap below a millionth of a point. Returning lo gives the
// largest size that passed, or 0.5 when none did.
double fitSystemFontSize(const QString& text, double width, double containerHeight, int lineLimit) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    double lo = 0.5, hi = 500;
    for (int i = 0; i < 30; ++i) {
        const double mid = (lo + hi) / 2;
        font.setPointSizeF(mid);
        double h = 0;
        const int lines = linesAt(text, font, width, &h);
        const bool fits = h <= containerHeight && (lineLimit <= 0 || lines <= lineLimit);
        (fits ? lo : hi) = mid;
    }
    return lo;
}

FitSystemFontLabel::FitSystemFontLabel(const QString& text, int lineLimit, double containerHeight, QWidget* parent)
    : QLabel(text, parent), lineLimit_(lineLimit), containerHeight_(containerHeight) {
    setAlignment(Qt::AlignCenter);
    // A limit of 1 keeps the label on one line; 0 (no limit) and larger limits need wrapping, as
    // linesAt wraps too.
    setWordWrap(lineLimit != 1);
    setFixedHeight(int(containerHeight));
}

void FitSystemFontLabel::resizeEvent(QResizeEvent* e) {
    QLabel::resizeEvent(e);
    refit();
}

void FitSystemFontLabel::refit() {
    QFont f = font();
    f.setPointSizeF(fitSystemFontSize(text(), width(), containerHeight_, lineLimit_));
    setFont(f);
}

}  // namespace tessel
