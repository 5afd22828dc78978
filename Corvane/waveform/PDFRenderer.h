#pragma once
// Draws pages into a PDF document, written to a file or collected in memory.
// Coordinates are points. Unflipped, the origin is the page's lower-left corner
// and y grows upwards; flipped, the origin moves to the top-left of the format's
// bounds and y grows downwards.

#include <QByteArray>
#include <QPainter>
#include <QRectF>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <functional>
#include <optional>
#include <vector>

#include "waveform/Renderer.h"

class QIODevice;
class QPdfWriter;

namespace corvane {

struct PDFRendererFormat {
    QRectF bounds;
    // "Title" and "Creator" reach the document's information dictionary.
    QVariantMap documentInfo;
    bool isFlipped = false;

    PDFRendererFormat(QVariantMap documentInfo, bool isFlipped)
        : documentInfo(std::move(documentInfo)), isFlipped(isFlipped) {}
    // A US Letter page (612 x 792 points), no information, not flipped.
    static PDFRendererFormat makeDefault();
};

class PDFRendererContext : public RendererDrawable {
public:
    QPainter& cgContext() override { return painter_; }
    const PDFRendererFormat& format() const { return format_; }
    QRectF pdfContextBounds() const { return pdfContextBounds_; }
    bool hasOpenPage() const { return hasOpenPage_; }

    // A page of the format's bounds.
    void startPage();
    // Ends an open page and begins one of `bounds` (its size counts).
    void startPage(const QRectF& bounds, const QVariantMap& pageInfo = {});

    // Links and destinations on the open page, in the drawing's coordinates;
    // without an open page they are ignored.
    void linkRect(const QRectF& rect, const QUrl& toURL);
    void addNamedDestination(const QString& name, const QPointF& at);
    void linkRect(const QRectF& rect, const QString& toDestination);

    // What the PDF writer has no API for, added to the finished document.
    struct Link {
        int page;
        QRectF rect;  // PDF page space: origin lower-left, y up
        QByteArray uri;
        QByteArray destination;
    };
    struct Destination {
        int page;
        QPointF at;  // PDF page space
        QByteArray name;
    };

private:
    friend class PDFRenderer;
    PDFRendererContext(QPdfWriter& writer, const PDFRendererFormat& format);
    void finish();
    QRectF toPageSpace(const QRectF& rect) const;

    QPdfWriter& writer_;
    PDFRendererFormat format_;
    QRectF pdfContextBounds_;
    bool hasOpenPage_ = false;
    QPainter painter_;
    int pageIndex_ = -1;
    double pageHeight_ = 0;
    std::vector<Link> links_;
    std::vector<Destination> destinations_;
};

class PDFRenderer {
public:
    using Actions = std::function<void(PDFRendererContext&)>;

    // Throws std::invalid_argument("size cannot be zero") for a 0 x 0 size. Without a
    // format: no document information, flipped.
    explicit PDFRenderer(const QRectF& bounds, std::optional<PDFRendererFormat> format = std::nullopt);

    const PDFRendererFormat& format() const { return format_; }
    static constexpr bool allowsImageOutput() { return false; }

    // Throws RendererError (invalidURL when the file cannot be written).
    void renderPdf(const QString& toFile, const Actions& draw, const Actions& completion = {}) const;
    QByteArray renderPdfData(const Actions& draw, const Actions& completion = {}) const;

private:
    QByteArray run(const Actions& draw, const Actions& completion) const;
    PDFRendererFormat format_;
};

}  // namespace corvane
