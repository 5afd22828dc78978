#include "waveform/PDFRenderer.h"

#include <QBuffer>
#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <stdexcept>

namespace corvane {

namespace {

QPageLayout pageLayout(const QRectF& bounds) {
    return QPageLayout(QPageSize(bounds.size(), QPageSize::Point, QString(), QPageSize::ExactMatch),
                       QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Point);
}

}  // namespace

PDFRendererFormat PDFRendererFormat::makeDefault() {
    PDFRendererFormat format({}, false);
    format.bounds = QRectF(0, 0, 612, 792);
    return format;
}

PDFRendererContext::PDFRendererContext(QPdfWriter& writer, const PDFRendererFormat& format)
    : writer_(writer), format_(format), pdfContextBounds_(format.bounds) {}

void PDFRendererContext::startPage() { startPage(format_.bounds); }

void PDFRendererContext::startPage(const QRectF& bounds, const QVariantMap&) {
    writer_.setPageLayout(pageLayout(bounds));
    if (!painter_.isActive())
        painter_.begin(&writer_);
    else
        writer_.newPage();
    hasOpenPage_ = true;
    // Qt's page space has its origin top-left with y down; give the drawing the
    // PDF's own space, or the flipped one anchored to the format's height.
    painter_.resetTransform();
    const double pageHeight = bounds.height();
    if (format_.isFlipped) {
        painter_.translate(0, pageHeight - format_.bounds.height());
    } else {
        painter_.translate(0, pageHeight);
        painter_.scale(1, -1);
    }
}

void PDFRendererContext::finish() {
    if (painter_.isActive())
        painter_.end();
    hasOpenPage_ = false;
}

PDFRenderer::PDFRenderer(const QRectF& bounds, std::optional<PDFRendererFormat> format)
    : format_(format.value_or(PDFRendererFormat({}, true))) {
    if (bounds.width() == 0 && bounds.height() == 0)
        throw std::invalid_argument("size cannot be zero");
    format_.bounds = bounds;
}

void PDFRenderer::run(QIODevice& device, const Actions& draw, const Actions& completion) const {
    QPdfWriter writer(&device);
    writer.setResolution(72);
    writer.setPageLayout(pageLayout(format_.bounds));
    writer.setTitle(format_.documentInfo.value(QStringLiteral("Title")).toString());
    writer.setCreator(format_.documentInfo.value(QStringLiteral("Creator")).toString());
    PDFRendererContext context(writer, format_);
    if (draw)
        draw(context);
    if (completion)
        completion(context);
    context.finish();
}

void PDFRenderer::renderPdf(const QString& toFile, const Actions& draw, const Actions& completion) const {
    QFile file(toFile);
    if (toFile.isEmpty() || !file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw RendererError(RendererError::Kind::invalidURL);
    run(file, draw, completion);
}

QByteArray PDFRenderer::renderPdfData(const Actions& draw, const Actions& completion) const {
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    run(buffer, draw, completion);
    return data;
}

}  // namespace corvane
