/*
 * Gives the what's-new data types their behaviour: version parsing and ordering, texts with
 * markup, image factories and sheet actions. Version text is split into numbers by parse(), while
 * ordering goes the other way, through description() and a digit-aware text comparison. Images and
 * actions are closures that hold copies of what they need and build or act when called. The
 * default layout is process-wide state behind a mutex.
 */
#include "prefs/whatsnew/WhatsNew.h"

#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QRegularExpression>
#include <QStringList>
#include <mutex>

#include "TesselKit/foundation/Workspace.h"
#include "TesselKit/services/TesselApp.h"
#include "prefs/PrefIcons.h"

namespace corvane {

namespace {

// The pattern admits an optional sign and ASCII digits, so "2b" or an empty piece gives none.
// Digits beyond the qint64 range pass the pattern but fail the conversion, and give none too
// instead of 0.
std::optional<qint64> wholeNumber(const QString& piece) {
    static const QRegularExpression form(QStringLiteral("^[+-]?[0-9]+$"));
    if (!form.match(piece).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 n = piece.toLongLong(&ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

// Texts compared with digit runs by their value, without locale.
int naturalCompare(const QString& a, const QString& b) {
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            qsizetype ie = i, je = j;
            while (ie < a.size() && a[ie].isDigit())
                ++ie;
            while (je < b.size() && b[je].isDigit())
                ++je;
            QString ra = a.mid(i, ie - i), rb = b.mid(j, je - j);
            // Without leading zeros the longer run is the larger number, and runs of equal length
            // order as text, so no conversion can overflow. "9" against "10" is decided by length,
            // 1 < 2; "007" and "7" count as equal.
            while (ra.size() > 1 && ra[0] == QLatin1Char('0'))
                ra.remove(0, 1);
            while (rb.size() > 1 && rb[0] == QLatin1Char('0'))
                rb.remove(0, 1);
            if (ra.size() != rb.size())
                return ra.size() < rb.size() ? -1 : 1;
            if (const int c = ra.compare(rb); c != 0)
                return c < 0 ? -1 : 1;
            i = ie;
            j = je;
            continue;
        }
        if (a[i] != b[j])
            return a[i] < b[j] ? -1 : 1;
        ++i;
        ++j;
    }
    // All compared parts were equal, so the text with characters left over sorts last.
    if (i < a.size())
        return 1;
    if (j < b.size())
        return -1;
    return 0;
}

struct StandardLayout {
    std::mutex mutex;
    WhatsNew::Layout layout;
};

// Allocated once and never deleted, so the mutex and layout stay usable while other statics are
// destroyed at exit.
StandardLayout& standardLayout() {
    static StandardLayout* s = new StandardLayout();
    return *s;
}

QWidget* iconLabel(const QIcon& icon, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setPixmap(icon.pixmap(32, 32));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// Paints the icon's shape in one colour, as a template image is drawn.
QIcon tinted(const QIcon& icon, const QColor& color) {
    QPixmap pm = icon.pixmap(64, 64);
    // An icon without a picture is passed through, since a painter cannot work on an empty pixmap.
    if (pm.isNull())
        return icon;
    QPixmap out(pm.size());
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.drawPixmap(0, 0, pm);
    // SourceIn keeps the fill only where the shape already has alpha, so the shape must be drawn
    // first, on a transparent ground.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(out.rect(), color);
    p.end();
    return QIcon(out);
}

WhatsNew::Feature::Image iconImage(QIcon icon, std::optional<WhatsNew::Feature::Image::RenderingMode> mode,
                                   std::optional<QColor> color) {
    // An absent mode compares unequal to tmpl, so the icon then keeps its own colours and any
    // given colour goes unused.
    const bool tmpl = mode == WhatsNew::Feature::Image::RenderingMode::tmpl;
    return {[icon, tmpl, color](QWidget* parent) {
        // Chosen on each call, so a row built after a palette change gets the new text colour. The
        // fallback is worked out even when a colour is given, hence the test for a null parent.
        QColor c = color.value_or(parent ? parent->palette().color(QPalette::WindowText) : QColor(Qt::black));
        return iconLabel(tmpl ? tinted(icon, c) : icon, parent);
    }};
}

}  // namespace

WhatsNew::Version WhatsNew::Version::parse(const QString& text) {
    // Dropped pieces close the gap: "1.2b.3" leaves 1 and 3, which becomes 1.3.0. Missing numbers
    // stay 0 and a fourth or later one is ignored.
    std::vector<qint64> numbers;
    for (const QString& piece : text.split(QLatin1Char('.'))) {
        if (const auto n = wholeNumber(piece))
            numbers.push_back(*n);
    }
    Version v;
    if (numbers.size() > 0)
        v.major = numbers[0];
    if (numbers.size() > 1)
        v.minor = numbers[1];
    if (numbers.size() > 2)
        v.patch = numbers[2];
    return v;
}

WhatsNew::Version WhatsNew::Version::fromInfo(const QVariant& shortVersion) {
    // A value of another type, such as a number, is not converted but treated as absent.
    if (!shortVersion.isValid() || shortVersion.typeId() != QMetaType::QString)
        return parse(QString());
    return parse(shortVersion.toString());
}

WhatsNew::Version WhatsNew::Version::bundleVersion() { return parse(tessel::TesselApp::appVersion()); }

QString WhatsNew::Version::description() const { return QStringLiteral("%1.%2.%3").arg(major).arg(minor).arg(patch); }

// A result of 0 agrees with operator==, because numbers written by description() have no leading
// zeros.
int WhatsNew::Version::compare(const Version& o) const { return naturalCompare(description(), o.description()); }

WhatsNew::Text WhatsNew::Text::fromHtml(const QString& html) {
    Text t;
    t.html_ = html;
    t.plain_ = QTextDocumentFragment::fromHtml(html).toPlainText();
    return t;
}

// The colour is copied from the application palette now; a later palette change does not reach an
// existing title.
WhatsNew::Title::Title(const QString& plain) : text(plain), foregroundColor(QPalette().color(QPalette::WindowText)) {}

WhatsNew::Feature::Image WhatsNew::Feature::Image::systemName(const QString& name, std::optional<RenderingMode> mode,
                                                              std::optional<QColor> color) {
    return iconImage(PrefIcons::icon(name), mode, color);
}

WhatsNew::Feature::Image WhatsNew::Feature::Image::named(const QString& name, const QString& bundle,
                                                         std::optional<RenderingMode> mode,
                                                         std::optional<QColor> color) {
    // The folder and name are joined into a path: ":/art" and "new.png" give ":/art/new.png".
    return iconImage(QIcon(bundle + QLatin1Char('/') + name), mode, color);
}

WhatsNew::Feature::Image WhatsNew::Feature::Image::fromView(ViewFactory factory) { return {std::move(factory)}; }

WhatsNew::Feature::Image WhatsNew::Feature::Image::fromImage(const QImage& image) {
    // The image is captured by value and becomes a pixmap on each call, at its own size instead of
    // the 32 by 32 of icons.
    return {[image](QWidget* parent) {
        auto* label = new QLabel(parent);
        label->setPixmap(QPixmap::fromImage(image));
        return static_cast<QWidget*>(label);
    }};
}

WhatsNew::SecondaryAction::Action WhatsNew::SecondaryAction::Action::dismiss() {
    return custom([](PresentationMode& mode) {
        // Calling an empty std::function would throw, so a handle without a dismiss function is
        // left alone.
        if (mode.dismiss)
            mode.dismiss();
    });
}

WhatsNew::SecondaryAction::Action WhatsNew::SecondaryAction::Action::openURL(const std::optional<QUrl>& url) {
    return custom([url](PresentationMode&) {
        if (url)
            tessel::Workspace::shared().openUrl(*url);
    });
}

WhatsNew::Layout WhatsNew::Layout::standard() {
    // The returned copy is made before the lock is released, so a concurrent setStandard() cannot
    // tear it.
    std::lock_guard lock(standardLayout().mutex);
    return standardLayout().layout;
}

void WhatsNew::Layout::setStandard(const Layout& layout) {
    std::lock_guard lock(standardLayout().mutex);
    standardLayout().layout = layout;
}

// Hashes the same three numbers that operator== compares, as QSet needs to find equal versions.
size_t qHash(const WhatsNew::Version& v, size_t seed) { return qHashMulti(seed, v.major, v.minor, v.patch); }

// Leaves out the image, as operator== does, so equal features hash alike.
size_t qHash(const WhatsNew::Feature& f, size_t seed) { return qHashMulti(seed, f.title.html(), f.subtitle.html()); }

}  // namespace corvane
