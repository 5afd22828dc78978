/*
 * Records a drawing through QPdfWriter into memory, then appends the links and named destinations
 * to the finished bytes. While the actions run, the context starts pages and stores each link or
 * destination with its page index, already converted to PDF coordinates. The painter has to end
 * before the bytes are complete, and only then can addLinks parse them, match page indexes to page
 * objects and write the additions. The same bytes are either returned or saved to a file.
 */
#include "waveform/PDFRenderer.h"

#include <QBuffer>
#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QRegularExpression>
#include <algorithm>
#include <map>
#include <stdexcept>

namespace corvane {

namespace {

// ExactMatch keeps the size from snapping to a nearby standard paper size, and zero margins put
// the painter's origin at the page corner. Portrait uses width and height as given, even for a
// wide page.
QPageLayout pageLayout(const QRectF& bounds) {
    return QPageLayout(QPageSize(bounds.size(), QPageSize::Point, QString(), QPageSize::ExactMatch),
                       QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Point);
}

// Fixed notation matters because PDF numbers may not have an exponent.
QByteArray pdfNumber(double v) { return QByteArray::number(v, 'f', 4); }

// A PDF literal string: backslash, parentheses and control bytes escaped.
QByteArray pdfString(const QByteArray& text) {
    QByteArray out("(");
    for (const char c : text) {
        if (c == '\\' || c == '(' || c == ')')
            out += '\\';
        // Control bytes become three octal digits, so a line feed is written as \012. The fixed
        // width stops a digit that follows from being read as part of the escape.
        if (static_cast<unsigned char>(c) < 0x20)
            out += '\\' + QByteArray::number(static_cast<unsigned char>(c), 8).rightJustified(3, '0');
        else
            out += c;
    }
    return out + ')';
}

// Reads back the cross-reference table and objects of the document the PDF
// writer just made, so an incremental update can extend it.
class PdfDocument {
public:
    // Finds the table through the last startxref, then collects object offsets and the trailer's
    // numbers. An early return leaves size_ and root_ at 0, which valid() reports as unusable.
    explicit PdfDocument(const QByteArray& data) : data_(data) {
        const qsizetype at = data_.lastIndexOf("startxref");
        if (at < 0)
            return;
        // The keyword is 9 characters long, and the number on the next line is the table's byte
        // offset from the start of the file.
        xrefOffset_ = data_.mid(at + 9).trimmed().split('\n').value(0).trimmed().toLongLong();
        if (!data_.mid(xrefOffset_).startsWith("xref"))
            return;  // a cross-reference stream: not what the writer makes
        qsizetype pos = xrefOffset_ + 4;
        // Subsections: "first count" then count entries of 20 bytes.
        static const QRegularExpression header(QStringLiteral("^\\s*(\\d+)\\s+(\\d+)\\s*\\n"));
        while (true) {
            // Only a 40-byte window is converted to text, enough for a subsection header. At the
            // word trailer the pattern fails, which ends the loop.
            const auto m = header.match(QString::fromLatin1(data_.mid(pos, 40)));
            if (!m.hasMatch())
                break;
            const int first = m.captured(1).toInt();
            const int count = m.captured(2).toInt();
            pos += m.capturedLength(0);
            for (int i = 0; i < count; ++i, pos += 20) {
                const QByteArray entry = data_.mid(pos, 20);
                // An entry is a 10-digit offset, a space, a 5-digit generation, a space and the
                // type letter, which puts that letter at index 17. Entries marked f are free and
                // have no object to find.
                if (entry.size() > 17 && entry.at(17) == 'n')
                    offsets_[first + i] = entry.left(10).toLongLong();
            }
        }
        const QByteArray trailer = data_.mid(data_.indexOf("trailer", pos));
        size_ = capture(trailer, "/Size\\s+(\\d+)");
        root_ = capture(trailer, "/Root\\s+(\\d+)\\s+0\\s+R");
        info_ = capture(trailer, "/Info\\s+(\\d+)\\s+0\\s+R");
    }

    // The root must also be in the offset table, because the catalog is read through it.
    bool valid() const { return size_ > 0 && root_ > 0 && offsets_.count(root_); }
    int size() const { return size_; }
    int root() const { return root_; }
    int info() const { return info_; }
    qsizetype xrefOffset() const { return xrefOffset_; }

    // The text between "obj" and "endobj".
    QByteArray object(int number) const {
        const auto it = offsets_.find(number);
        if (it == offsets_.end())
            return {};
        // The offset points at the object's number, as in "12 0 obj", so the search skips that
        // prefix.
        const qsizetype start = data_.indexOf("obj", it->second);
        const qsizetype end = data_.indexOf("endobj", start);
        return start < 0 || end < 0 ? QByteArray() : data_.mid(start + 3, end - start - 3).trimmed();
    }

    // Gives the first captured number, or 0 when nothing matches. Object 0 heads the free list and
    // is never a real object, so 0 can stand for absent.
    static int capture(const QByteArray& text, const char* pattern) {
        const auto m = QRegularExpression(QString::fromLatin1(pattern)).match(QString::fromLatin1(text));
        return m.hasMatch() ? m.captured(1).toInt() : 0;
    }

    // Page object numbers in page order (the writer keeps one flat page list).
    std::vector<int> pages() const {
        // Follows the catalog to its page tree and reads the references in /Kids. A missing object
        // reads as empty text, so an unreadable document gives an empty list rather than an error.
        std::vector<int> result;
        const QByteArray tree = object(capture(object(root_), "/Pages\\s+(\\d+)\\s+0\\s+R"));
        const qsizetype kids = tree.indexOf("/Kids");
        if (kids < 0)
            return result;
        const QByteArray list = tree.mid(kids, tree.indexOf(']', kids) - kids);
        static const QRegularExpression ref(QStringLiteral("(\\d+)\\s+0\\s+R"));
        for (auto it = ref.globalMatch(QString::fromLatin1(list)); it.hasNext();)
            result.push_back(it.next().captured(1).toInt());
        return result;
    }

private:
    QByteArray data_;
    std::map<int, qsizetype> offsets_;
    qsizetype xrefOffset_ = 0;
    int size_ = 0;
    int root_ = 0;
    int info_ = 0;
};

// Appends the links and named destinations as an incremental update: new link
// annotations, each page's annotation array again, and the catalog with a
// destination name tree. The document is returned unchanged when it cannot be read.
QByteArray addLinks(const QByteArray& pdf, const std::vector<PDFRendererContext::Link>& links,
                    std::vector<PDFRendererContext::Destination> destinations) {
    if (links.empty() && destinations.empty())
        return pdf;
    const PdfDocument doc(pdf);
    const std::vector<int> pages = doc.pages();
    if (!doc.valid() || pages.empty())
        return pdf;
    QByteArray out = pdf;
    if (!out.endsWith('\n'))
        out += '\n';
    // Maps each object number written here to its offset, and later supplies the new
    // cross-reference entries.
    std::map<int, qsizetype> written;
    // The trailer's /Size is one more than the highest object number, so it is the first free one.
    int next = doc.size();
    auto write = [&](int number, const QByteArray& body) {
        // The offset is taken before the object is appended. Because out starts with the whole
        // original document, it is already an offset within the final file.
        written[number] = out.size();
        out += QByteArray::number(number) + " 0 obj\n" + body + "\nendobj\n";
    };
    auto pageRef = [&](int page) { return QByteArray::number(pages[size_t(page)]) + " 0 R"; };

    // References are gathered per page so that each annotation array is rewritten once; a second
    // rewrite would replace the first.
    std::map<int, QByteArray> annotsByPage;
    for (const auto& link : links) {
        if (link.page < 0 || size_t(link.page) >= pages.size())
            continue;
        // An empty uri marks a link to a named destination.
        QByteArray action = link.uri.isEmpty() ? "/Dest " + pdfString(link.destination)
                                               : "/A << /Type /Action /S /URI /URI " + pdfString(link.uri) + " >>";
        const QRectF& r = link.rect;
        const int number = next++;
        // The rectangle is in PDF space with y upwards, so top() holds the lower edge and bottom()
        // the upper one, the order /Rect expects.
        write(number, "<< /Type /Annot /Subtype /Link /Rect [" + pdfNumber(r.left()) + ' ' + pdfNumber(r.top()) + ' ' +
                          pdfNumber(r.right()) + ' ' + pdfNumber(r.bottom()) + "] /Border [0 0 0] /P " +
                          pageRef(link.page) + ' ' + action + " >>");
        annotsByPage[link.page] += QByteArray::number(number) + " 0 R ";
    }
    for (const auto& [page, refs] : annotsByPage) {
        const QByteArray pageObject = doc.object(pages[size_t(page)]);
        const int annots = PdfDocument::capture(pageObject, "/Annots\\s+(\\d+)\\s+0\\s+R");
        if (annots == 0)
            continue;  // the writer always gives a page its own array; without one there is nowhere to add
        QByteArray old = doc.object(annots);
        // Keeps what lies between the brackets: "[ 5 0 R ]" with the new reference "12 0 R "
        // becomes "[ 5 0 R 12 0 R ]". Writing it under the old number leaves the page object
        // itself untouched.
        old = old.mid(old.indexOf('[') + 1, old.lastIndexOf(']') - old.indexOf('[') - 1).trimmed();
        write(annots, "[ " + (old.isEmpty() ? QByteArray() : old + ' ') + refs + "]");
    }
    if (!destinations.empty()) {
        // A name tree lists its names sorted; a later destination of the same name wins.
        std::stable_sort(destinations.begin(), destinations.end(),
                         [](const auto& a, const auto& b) { return a.name < b.name; });
        QByteArray names;
        for (size_t i = 0; i < destinations.size(); ++i) {
            const auto& d = destinations[i];
            if ((i + 1 < destinations.size() && destinations[i + 1].name == d.name) || d.page < 0 ||
                size_t(d.page) >= pages.size())
                continue;
            // The null zoom leaves the viewer's current zoom unchanged.
            names += pdfString(d.name) + " [" + pageRef(d.page) + " /XYZ " + pdfNumber(d.at.x()) + ' ' +
                     pdfNumber(d.at.y()) + " null] ";
        }
        QByteArray catalog = doc.object(doc.root());
        // Drops the closing brackets so that /Names can be added inside the dictionary. The
        // catalog keeps its number, and the newer copy takes precedence.
        catalog = catalog.left(catalog.lastIndexOf(">>"));
        write(doc.root(), catalog + "/Names << /Dests << /Names [ " + names + "] >> >>\n>>");
    }
    const qsizetype xref = out.size();
    out += "xref\n";
    // Each object gets its own one-entry subsection, so the numbers need not be consecutive. The
    // space before the newline brings the entry to the required 20 bytes.
    for (const auto& [number, offset] : written)
        out += QByteArray::number(number) + " 1\n" + QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer\n<< /Size " + QByteArray::number(next) + " /Root " + QByteArray::number(doc.root()) + " 0 R";
    if (doc.info() > 0)
        out += " /Info " + QByteArray::number(doc.info()) + " 0 R";
    // /Prev points to the writer's own table, through which readers still find the objects not
    // rewritten here.
    out +=
        " /Prev " + QByteArray::number(doc.xrefOffset()) + " >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return out;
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
    // The layout has to be in place before begin or newPage, since it applies to the page they
    // start.
    writer_.setPageLayout(pageLayout(bounds));
    // Starting the painter opens the first page by itself; newPage is needed only from the second
    // on.
    if (!painter_.isActive())
        painter_.begin(&writer_);
    else
        writer_.newPage();
    hasOpenPage_ = true;
    // Counts from 0, since the index starts at -1, and so matches positions in the page list that
    // addLinks reads.
    ++pageIndex_;
    pageHeight_ = bounds.height();
    // Qt's page space has its origin top-left with y down; give the drawing the
    // PDF's own space, or the flipped one anchored to the format's height.
    painter_.resetTransform();
    const double pageHeight = bounds.height();
    if (format_.isFlipped) {
        // With a format height of 792 and a page of 800, the origin lands 8 points below the page
        // top; equal heights give no shift.
        painter_.translate(0, pageHeight - format_.bounds.height());
    } else {
        painter_.translate(0, pageHeight);
        painter_.scale(1, -1);
    }
}

QRectF PDFRendererContext::toPageSpace(const QRectF& rect) const {
    // The painter maps the drawing's space to Qt's page space (top-left origin, y down).
    const QRectF r = painter_.transform().mapRect(rect);
    return QRectF(QPointF(r.left(), pageHeight_ - r.bottom()), QPointF(r.right(), pageHeight_ - r.top()));
}

void PDFRendererContext::linkRect(const QRectF& rect, const QUrl& toURL) {
    // The page index and transform are captured now, because both can change before the document
    // is finished.
    if (hasOpenPage_ && toURL.isValid())
        links_.push_back({pageIndex_, toPageSpace(rect), toURL.toEncoded(), {}});
}

void PDFRendererContext::linkRect(const QRectF& rect, const QString& toDestination) {
    if (hasOpenPage_)
        links_.push_back({pageIndex_, toPageSpace(rect), {}, toDestination.toUtf8()});
}

void PDFRendererContext::addNamedDestination(const QString& name, const QPointF& at) {
    if (!hasOpenPage_)
        return;
    const QPointF p = painter_.transform().map(at);
    destinations_.push_back({pageIndex_, QPointF(p.x(), pageHeight_ - p.y()), name.toUtf8()});
}

// Ending the painter makes the writer complete the document, including the table and trailer that
// addLinks reads.
void PDFRendererContext::finish() {
    if (painter_.isActive())
        painter_.end();
    hasOpenPage_ = false;
}

PDFRenderer::PDFRenderer(const QRectF& bounds, std::optional<PDFRendererFormat> format)
    : format_(format.value_or(PDFRendererFormat({}, true))) {
    // Only a size with both sides zero is refused. The bounds given here replace those of the
    // format.
    if (bounds.width() == 0 && bounds.height() == 0)
        throw std::invalid_argument("size cannot be zero");
    format_.bounds = bounds;
}

QByteArray PDFRenderer::run(const Actions& draw, const Actions& completion) const {
    QByteArray data;
    QBuffer device(&data);
    device.open(QIODevice::WriteOnly);
    QPdfWriter writer(&device);
    // At 72 dots per inch one painter unit is one point.
    writer.setResolution(72);
    writer.setPageLayout(pageLayout(format_.bounds));
    writer.setTitle(format_.documentInfo.value(QStringLiteral("Title")).toString());
    writer.setCreator(format_.documentInfo.value(QStringLiteral("Creator")).toString());
    // The context holds a reference to the writer, so it is declared after it and destroyed first.
    PDFRendererContext context(writer, format_);
    if (draw)
        draw(context);
    if (completion)
        completion(context);
    // Must come before the bytes are read. If no page was started, no links could be recorded
    // either, and addLinks returns the data as it is.
    context.finish();
    device.close();
    return addLinks(data, context.links_, context.destinations_);
}

void PDFRenderer::renderPdf(const QString& toFile, const Actions& draw, const Actions& completion) const {
    QFile file(toFile);
    // Opened before drawing, so a location that cannot be written fails without running the
    // actions.
    if (toFile.isEmpty() || !file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw RendererError(RendererError::Kind::invalidURL);
    const QByteArray data = run(draw, completion);
    if (file.write(data) != data.size())
        throw RendererError(RendererError::Kind::invalidURL);
}

QByteArray PDFRenderer::renderPdfData(const Actions& draw, const Actions& completion) const {
    return run(draw, completion);
}

}  // namespace corvane
