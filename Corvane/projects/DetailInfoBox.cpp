/*
 * Turns a project's media values into a two-column grid of rich-text labels on a tinted card.
 * rebuild first makes the list of name and value texts, then fits the existing labels to it by
 * position; the constructor, setProject and the theme observer all go through it. The box holds
 * its own copy of the project, so changes made elsewhere show only after setProject.
 */
#include "projects/DetailInfoBox.h"

#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTextDocumentFragment>
#include <cmath>

#include "TesselKit/services/KitKeys.h"
#include "TesselKit/foundation/NumberTexts.h"
#include "TesselKit/services/MText.h"
#include "TesselKit/ui/KitTheme.h"
#include "projects/ProjectStyle.h"
#include "store/AppSettings.h"
#include "texts/AppText.h"
#include "texts/MLang.h"

namespace corvane {

namespace ps = projectstyle;

namespace {

// Used both for painting the card and for working out readable text colours, so the contrast is
// judged against the tint that is really drawn.
QColor cardOverlay() { return tessel::KitTheme::isLight() ? QColor(128, 128, 128, 51) : QColor(0, 0, 0, 51); }

// On the card: the theme's window colour under the card's tint.
QColor readable(const QColor& ink) {
    const QColor window = tessel::KitTheme::palette(tessel::KitTheme::isLight()).color(QPalette::Window);
    return ps::readableOn(ink, ps::over(cardOverlay(), window));
}

// Takes plain text and escapes it. A size of 0 leaves the label's own font size; a size of 9 gives
// 9 * 1.25 = 11.25, rounded to 11px.
QString span(const QString& text, const QColor& ink, double size = 0) {
    const QColor color = readable(ink);
    QString style = QStringLiteral("color:%1;").arg(color.name(QColor::HexArgb));
    if (size > 0)
        style += QStringLiteral("font-size:%1px;").arg(qRound(size * 1.25));
    return QStringLiteral("<span style=\"%1\">%2</span>").arg(style, text.toHtmlEscaped());
}

// For values without a colour of their own: they keep the label's normal text colour but still
// need escaping, as the labels read HTML.
QString plain(const QString& text) { return text.toHtmlEscaped(); }

}  // namespace

QString DetailInfoBox::fpsText(double fps) {
    // A stored rate with a zero denominator has no frame rate to show.
    if (!std::isfinite(fps))
        return QStringLiteral("--fps");
    // Cuts the fraction rather than rounding, so 29.97 gives "29fps".
    return QStringLiteral("%1fps").arg(static_cast<qint64>(std::trunc(fps)));
}

DetailInfoBox::DetailInfoBox(const VProject& project, QWidget* parent) : QFrame(parent), project_(project) {
    setObjectName(QStringLiteral("mediaInfoBox"));
    rows_ = new QGridLayout(this);
    rows_->setVerticalSpacing(5);
    rows_->setHorizontalSpacing(4);
    rows_->setContentsMargins(10, 10, 10, 10);
    // The names' column is as wide as the interface language needs; a longer
    // name widens it rather than being cut.
    rows_->setColumnMinimumWidth(0, mlang::infoColumnWidth(AppSettings::appCustomLanguage().get()));
    rows_->setColumnStretch(1, 1);
    // Must come before rebuild, because each new label copies the box's font when it is made.
    setFont(ps::systemFont(baseFontSize));
    rebuild();
    // The colours are written into the rows: a theme switch writes them again.
    tessel::KitKeys::colorSchemeLight().observe(this, [this](bool) { rebuild(); });
}

void DetailInfoBox::setProject(const VProject& project) {
    project_ = project;
    rebuild();
}

// Compares the quotients, not the numbers: 71:40 is 1.775 and 16:9 is about 1.778, a difference of
// roughly 0.16 %, so "16:9" is returned. Text that isn't two positive numbers around one colon
// comes back unchanged.
QString DetailInfoBox::aspectRatioName(const QString& ratio) {
    const QStringList parts = ratio.split(QLatin1Char(':'));
    bool okW = false, okH = false;
    // value() yields an empty string for a missing part, which fails to parse, so a ratio without
    // a colon is caught by the check below.
    const double w = parts.value(0).toDouble(&okW), h = parts.value(1).toDouble(&okH);
    if (parts.size() != 2 || !okW || !okH || w <= 0 || h <= 0)
        return ratio;
    static const char* const common[] = {"1:1",    "5:4",  "4:3", "3:2", "16:10", "16:9",  "1.85:1", "2:1",
                                         "2.39:1", "21:9", "4:5", "3:4", "2:3",   "10:16", "9:16"};
    for (const char* c : common) {
        const QStringList n = QString::fromLatin1(c).split(QLatin1Char(':'));
        const double target = n[0].toDouble() / n[1].toDouble();
        // The difference is relative to the common ratio. The closest pair in the table, 2.39:1
        // and 21:9, lies about 2.4 % apart, so no ratio can match both.
        if (std::abs(w / h - target) / target <= 0.01)
            return QString::fromLatin1(c);
    }
    return ratio;
}

// The first five rows are present for every project; frames, used time and cache size follow only
// when they have something to show. A row's place therefore isn't fixed: without frames, the used
// time moves up into the sixth place.
void DetailInfoBox::rebuild() {
    const VProject& p = project_;
    const QColor label = ps::gray();
    QList<std::pair<QString, QString>> html;  // name, value
    // The name is passed as plain text and escaped by span, but the value must already be HTML.
    auto row = [&](const QString& name, const QString& value) {
        // Each language writes its own colon ("Taille :", "大小：").
        html.append(std::make_pair(span(AppText::textLabelWithColon().arg(name), label), value));
    };
    row(AppText::textSize(), span(tessel::byteCountText(p.video_size), ps::blue()));
    QString res = span(QStringLiteral("%1 x %2").arg(p.width).arg(p.height), ps::orange());
    if (!p.video_aspect_ratio.isEmpty())
        res += QStringLiteral("&nbsp;") + span(aspectRatioName(p.video_aspect_ratio), ps::tertiary());
    row(AppText::textResolution(), res);
    row(AppText::textDuration(), plain(tessel::durationText(p.duration, tessel::UnitsStyle::Abbreviated)));
    row(AppText::textFormat(),
        plain(fpsText(p.fps())) + QStringLiteral("&nbsp;") + span(p.codec_name, ps::codecGreen()));
    row(tessel::MText::sysAudio(), plain(p.audio_codec_name) + QStringLiteral("&nbsp;") +
                                       span(p.audio_fmt + QLatin1Char(' ') + p.audio_rate, ps::tertiary(), 9));
    // Left out until at least one real frame is known, so the row never reads "0 / 0".
    if (p.real_frames >= 1)
        row(AppText::textFrames(), plain(QStringLiteral("%1 / %2").arg(p.finish_frames).arg(p.real_frames)) +
                                       QStringLiteral("&nbsp;") + span(p.avgConvTimeText(), ps::avgTimeYellow(), 9));
    if (p.used_time != 0)  // NaN counts as not 0
        row(AppText::textUsed(), plain(tessel::durationText(p.used_time, tessel::UnitsStyle::Abbreviated)));
    if (p.cache_size != 0)
        row(AppText::textCache(), plain(tessel::byteCountText(p.cache_size)));

    // The runner writes many times a second: labels are kept and only their
    // changed texts are set.
    while (labels_.size() > html.size()) {
        // Surplus labels go from the end. Deleting a label also takes it out of the grid, so no
        // empty cell has to be cleared.
        auto [name, value] = labels_.takeLast();
        delete name;
        delete value;
    }
    for (qsizetype i = 0; i < html.size(); ++i) {
        // Labels are matched by index alone. When a project goes from five rows to eight, the
        // first five pairs get new texts and three pairs are created.
        if (i < labels_.size()) {
            labels_[i].first->setText(html[i].first);
            labels_[i].second->setText(html[i].second);
            continue;
        }
        auto make = [this](const QString& text) {
            auto* l = new QLabel(text, this);
            l->setTextFormat(Qt::RichText);
            l->setFont(font());
            return l;
        };
        labels_.append(std::make_pair(make(html[i].first), make(html[i].second)));
        labels_.last().first->setObjectName(QStringLiteral("infoName"));
        labels_.last().second->setObjectName(QStringLiteral("infoValue"));
        // Long unit words ("1 Std., 2 Min. und 5 Sek.") wrap instead of widening the side pane.
        labels_.last().second->setWordWrap(true);
        // The grid row equals the index in labels_, so a row that was removed and comes back lands
        // in the same line.
        rows_->addWidget(labels_.last().first, int(i), 0, Qt::AlignLeft | Qt::AlignTop);
        rows_->addWidget(labels_.last().second, int(i), 1, Qt::AlignLeft | Qt::AlignTop);
    }
}

// Reads the texts back from the labels instead of the project, so the result is what is on
// display. Markup is dropped and non-breaking spaces become ordinary ones.
QStringList DetailInfoBox::rowTexts() const {
    QStringList out;
    auto plainText = [](const QLabel* l) {
        return QTextDocumentFragment::fromHtml(l->text()).toPlainText().replace(QChar(0xA0), QLatin1Char(' '));
    };
    for (const auto& [name, value] : labels_)
        out << plainText(name) + QLatin1Char(' ') + plainText(value);
    return out;
}

// Paints only the translucent card, without the base class, so no QFrame border is drawn and the
// parent's background shows through.
void DetailInfoBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 8, 8);
    p.fillPath(shape, cardOverlay());
}

}  // namespace corvane
