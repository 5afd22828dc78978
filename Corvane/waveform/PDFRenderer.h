#pragma once
// Draws pages into a PDF document, written to a file or collected in memory.
// Coordinates are points. Unflipped, the origin is the page's lower-left corner
// and y grows upwards; flipped, the origin moves to the top-left of the format's
// bounds and y grows downwards.

#include <QByteArray>
#include <QPainter>
#include <QRectF>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <optional>

#include "waveform/Renderer.h"

class QIODevice;
class QPdfWriter;

namespace corvane {

struct PDFRendererFormat {
    QRectF bounds;
    // "Title" and "Creator" reach the document's information dictionary.
    QVariantMap documentInfo;
    bool isFlipped = false;

    PDFRendererFormat(QVariantMap documentInfo, bool isFlipped) : documentInfo(std::move(documentInfo)), isFlipped(isFlipped) {}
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

private:
    friend class PDFRenderer;
    PDFRendererContext(QPdfWriter& writer, const PDFRendererFormat& format);
    void finish();

    QPdfWriter& writer_;
    PDFRendererFormat format_;
    QRectF pdfContextBounds_;
    bool hasOpenPage_ = false;
    QPainter painter_;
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
    void run(QIODevice& device, const Actions& draw, const Actions& completion) const;
    PDFRendererFormat format_;
};

}  // namespace corvane
