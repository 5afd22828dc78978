/*
 * Draws small shapes, text and links through PDFRenderer and ImageRenderer and inspects the
 * finished output. PDFs are judged from outside: they are written to fixtureDir() and read back by
 * poppler's command-line tools, which must be installed. Images are examined directly as pixels or
 * decoded again from their encoded bytes. Black squares at the drawing origin show which corner it
 * lies in, so the sample points depend on page height, flip and scale.
 */
#include <QDir>
#include <QImage>
#include <QRegularExpression>
#include <QUrl>
#include <QFont>
#include <gtest/gtest.h>

#include "WaveFixtures.h"
#include "support/TestSupport.h"
#include "waveform/ImageRenderer.h"
#include "waveform/PDFRenderer.h"

using namespace corvane;
using namespace corvane::test;

namespace {

// Page sizes in points, from pdfinfo.
QStringList pageSizes(const QString& pdf) {
    // Asking for a page range makes pdfinfo print one size line per page, such as "Page 1 size:
    // 612 x 792 pts (letter)", which is cut down to "612 x 792". Pages after the tenth are not
    // listed.
    const auto r = runProgram(QStringLiteral("pdfinfo"), {"-f", "1", "-l", "10", pdf});
    QStringList sizes;
    for (const QString& line : QString::fromUtf8(r.out).split('\n'))
        if (line.startsWith("Page") && line.contains("size:"))
            sizes << line.section("size:", 1).trimmed().section(" pts", 0, 0);
    return sizes;
}

// Page 1 rasterised at 72 dpi, one pixel per point.
QImage firstPage(const QString& pdf) {
    // With -singlefile, pdftoppm adds only ".png" to the prefix and no page number, so the name is
    // known in advance.
    const QString prefix = pdf + "-page";
    const auto r =
        runProgram(QStringLiteral("pdftoppm"), {"-png", "-r", "72", "-f", "1", "-l", "1", "-singlefile", pdf, prefix});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // A file that cannot be read gives a null image, which the callers' size assertions catch.
    return QImage(prefix + ".png");
}

// Coordinates are pixels counted from the top left. The alpha test matters because a fully
// transparent pixel can also have black colour values.
bool dark(const QImage& image, int x, int y) {
    const QRgb p = image.pixel(x, y);
    return qAlpha(p) > 128 && qGray(p) < 100;
}

}  // namespace

TEST(PDFRenderer, DefaultFormatAndPagesOfTheirOwnSize) {
    const PDFRendererFormat format = PDFRendererFormat::makeDefault();
    EXPECT_EQ(format.bounds, QRectF(0, 0, 612, 792));
    EXPECT_FALSE(format.isFlipped);
    EXPECT_TRUE(format.documentInfo.isEmpty());

    const QString pdf = fixtureDir() + "/pages.pdf";
    PDFRenderer renderer(format.bounds, format);
    bool openAfterSecond = false;
    renderer.renderPdf(pdf, [&](PDFRendererContext& context) {
        context.startPage();
        context.cgContext().fillRect(QRectF(0, 0, 100, 100), Qt::black);
        context.startPage(QRectF(0, 0, 300, 200));
        openAfterSecond = context.hasOpenPage();
    });
    EXPECT_TRUE(openAfterSecond);
    EXPECT_EQ(pageSizes(pdf), (QStringList{"612 x 792", "300 x 200"}));
    // Not flipped: the origin is the lower-left corner.
    const QImage page = firstPage(pdf);
    ASSERT_EQ(page.size(), QSize(612, 792));
    // The square reaches 100 points up from the bottom, which is rows 692 to 791 of the image.
    EXPECT_TRUE(dark(page, 10, 780));
    EXPECT_FALSE(dark(page, 10, 10));
}

TEST(PDFRenderer, FlipUsesTheFormatsHeight) {
    // Flipped, a page 100 points taller than the format keeps the origin at the
    // format's top edge: 100 points below the page's top.
    PDFRenderer renderer(QRectF(0, 0, 200, 300));
    EXPECT_TRUE(renderer.format().isFlipped);
    const QByteArray data = renderer.renderPdfData([](PDFRendererContext& context) {
        context.startPage(QRectF(0, 0, 200, 400));
        context.cgContext().fillRect(QRectF(0, 0, 20, 20), Qt::black);
    });
    ASSERT_TRUE(data.startsWith("%PDF"));
    const QString pdf = fixtureDir() + "/flipped.pdf";
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
    // Closing flushes buffered bytes to disk before pdftoppm opens the file.
    f.close();
    const QImage page = firstPage(pdf);
    ASSERT_EQ(page.size(), QSize(200, 400));
    // The square covers rows 100 to 119, so row 90 lies just above it.
    EXPECT_TRUE(dark(page, 10, 110));
    EXPECT_FALSE(dark(page, 10, 90));
}

// Links and named destinations, read back by poppler: a URI link around a word
// shows up as an anchor in pdftohtml's XML, destinations in pdfinfo's list.
TEST(PDFRenderer, LinksAndNamedDestinationsReachTheDocument) {
    const QString pdf = fixtureDir() + "/links.pdf";
    PDFRenderer renderer(QRectF(0, 0, 300, 200));  // flipped: y grows downwards from the top
    renderer.renderPdf(pdf, [](PDFRendererContext& context) {
        context.startPage();
        context.addNamedDestination("intro", QPointF(10, 50));
        context.cgContext().setFont(QFont("DejaVu Sans", 20));
        // The point is the start of the baseline, so the link rectangle from y 75 to 110 encloses
        // the word above and below it.
        context.cgContext().drawText(QPointF(20, 100), "Website");
        // Parentheses delimit strings in PDF syntax, so this address also tests their escaping.
        context.linkRect(QRectF(15, 75, 120, 35), QUrl("https://example.org/a(b)"));
        context.startPage(QRectF(0, 0, 300, 400));
        context.addNamedDestination("second", QPointF(0, 0));
        context.linkRect(QRectF(0, 0, 50, 50), QString("intro"));
    });
    const auto dests = runProgram(QStringLiteral("pdfinfo"), {"-dests", pdf});
    ASSERT_EQ(dests.exitCode, 0) << dests.err.toStdString();
    const QString destText = QString::fromUtf8(dests.out);
    // Page space has its origin lower-left: y 50 from the top of a 200 pt page is 150;
    // the flip of the second page uses the format's height, so its top-left is y 200.
    EXPECT_TRUE(QRegularExpression(R"(\b1\s+\[\s*XYZ\s+10\s+150\s+null\s*\]\s+"intro")").match(destText).hasMatch())
        << destText.toStdString();
    EXPECT_TRUE(QRegularExpression(R"(\b2\s+\[\s*XYZ\s+0\s+200\s+null\s*\]\s+"second")").match(destText).hasMatch())
        << destText.toStdString();

    const auto html = runProgram(QStringLiteral("pdftohtml"), {"-xml", "-i", "-stdout", "-q", pdf});
    ASSERT_EQ(html.exitCode, 0) << html.err.toStdString();
    EXPECT_TRUE(html.out.contains("<a href=\"https://example.org/a(b)\">Website</a>")) << html.out.toStdString();
    EXPECT_EQ(pageSizes(pdf), (QStringList{"300 x 200", "300 x 400"}));
}

TEST(PDFRenderer, RefusesWhatItCannotDo) {
    EXPECT_THROW(PDFRenderer(QRectF(0, 0, 0, 0)), std::invalid_argument);
    // Zero width alone is accepted; the empty rectangle above is refused.
    EXPECT_NO_THROW(PDFRenderer(QRectF(0, 0, 0, 10)));
    PDFRenderer renderer(QRectF(0, 0, 100, 100));
    try {
        renderer.renderPdf(fixtureDir() + "/no/such/folder/out.pdf", [](PDFRendererContext& c) { c.startPage(); });
        // Reached only if nothing was thrown. An exception of another type is not caught below and
        // fails the test as well.
        FAIL() << "an unwritable path must fail";
    } catch (const RendererError& error) {
        EXPECT_EQ(error, RendererError(RendererError::Kind::invalidURL));
    }
}

TEST(ImageRenderer, SizeFlipAndEncodings) {
    ImageRenderer plain(QSizeF(200, 100), ImageRendererFormat(false, 1.0, false));
    const QImage image =
        plain.renderImage([](ImageRendererContext& c) { c.cgContext().fillRect(QRectF(0, 0, 10, 10), Qt::black); });
    EXPECT_EQ(image.deviceIndependentSize(), QSizeF(200, 100));
    // The square fills the bottom ten rows, 90 to 99.
    EXPECT_TRUE(dark(image, 2, 97)) << "not flipped: the origin is the lower-left corner";
    EXPECT_FALSE(dark(image, 2, 2));

    // The defaults differ by route: an image renderer given no format is not flipped while
    // makeDefault() is, and for PDFs it is the other way round.
    EXPECT_FALSE(ImageRenderer(QSizeF(200, 100)).format().isFlipped);
    EXPECT_TRUE(ImageRendererFormat::makeDefault().isFlipped);
    // Scale 2 turns 50 x 40 points into 100 x 80 pixels, and the 10-point square into 20 pixels.
    ImageRenderer flipped(QSizeF(50, 40), ImageRendererFormat(false, 2.0, true));
    QImage snapshot;
    const auto png = flipped.renderPngData([&](ImageRendererContext& c) {
        c.cgContext().fillRect(QRectF(0, 0, 10, 10), Qt::black);
        // Taken after the fill, so the snapshot has to contain the square.
        snapshot = c.snapshotImage();
    });
    ASSERT_TRUE(png);
    const QImage decoded = QImage::fromData(*png, "PNG");
    EXPECT_EQ(decoded.size(), QSize(100, 80));
    EXPECT_TRUE(dark(decoded, 4, 4));
    EXPECT_TRUE(dark(snapshot, 4, 4));
    const auto jpeg = flipped.renderJpegData(
        0.8, [](ImageRendererContext& c) { c.cgContext().fillRect(QRectF(0, 0, 50, 40), Qt::white); });
    ASSERT_TRUE(jpeg);
    // FF D8 is the marker that opens a JPEG stream.
    EXPECT_TRUE(jpeg->startsWith("\xFF\xD8"));

    EXPECT_THROW(ImageRenderer(QSizeF(0, 0)), std::invalid_argument);
}
