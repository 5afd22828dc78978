/*
 * Draws one project row and answers clicks and tooltips on it, without a widget for the row. Each
 * of these entry points fetches the project from the index and calls layout with the same
 * rectangle and font, so what is clicked is what was painted. statusSegments turns the project's
 * state into coloured pieces of text; layout adds up their widths to place the hint after them,
 * and paint walks them again with the same widths. Rounded backgrounds and rendered texts are kept
 * in static caches, because a running project repaints its row often. A Download click is passed
 * on to the one shared badge.
 */
#include "projects/ProjectRow.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCache>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QToolTip>

#include "TesselKit/services/MText.h"
#include "TesselKit/ui/KitTheme.h"
#include "models/ProjectRowAIModel.h"
#include "projects/CoverView.h"
#include "projects/ProjectListModel.h"
#include "projects/ProjectStyle.h"
#include "projects/ProjectViewsModel.h"
#include "store/StoredEnums.h"
#include "texts/AppText.h"

namespace corvane {

namespace ps = projectstyle;

namespace {

constexpr double padding = 10;
constexpr double coverW = 96, coverH = 54;

// A project with no model set has no hint; only a model that is set but not yet available shows
// one.
bool hintShown(const VProject& p) { return p.aiModel && !p.aiModel->isAvailable(); }
// The project's model can't be had in this build: nothing to download, nothing queued.
bool modelUnavailable(const VProject& p) { return hintShown(p) && !ProjectRowAIModel::canDownload(*p.aiModel); }

QFont nameFont() { return ps::systemFont(12); }
QFont badgeFont() { return ps::systemFont(8, true); }

VProject projectOf(const QModelIndex& index) { return index.data(ProjectListModel::ProjectRole).value<VProject>(); }

// The row's rounded background, drawn once per size and colour: filling an
// antialiased rounded rectangle of a whole row costs more than the rest of it.
void drawRoundedFill(QPainter& painter, const QRectF& rect, const QColor& color) {
    // Each entry costs 1, so 16 pictures are kept and the least recently used goes first. The
    // width is part of the key, so resizing the list adds an entry for every new width.
    static QCache<QString, QPixmap> cache(16);
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QString key =
        QStringLiteral("%1x%2|%3|%4").arg(rect.width()).arg(rect.height()).arg(color.name(QColor::HexArgb)).arg(dpr);
    QPixmap* pm = cache.object(key);
    if (!pm) {
        // The picture is made in device pixels but drawn in logical ones. A row of 400 by 74 has a
        // shape of 392 by 72, which at a ratio of 2 becomes an image of 784 by 144.
        QImage img((rect.size() * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
        img.setDevicePixelRatio(dpr);
        img.fill(Qt::transparent);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(QPointF(0, 0), rect.size()), 10, 10);
        p.fillPath(path, color);
        p.end();
        pm = new QPixmap(QPixmap::fromImage(img));
        // The cache owns the pixmap from here on. A cost of 1 always fits, so insert does not
        // delete it and pm can still be drawn below.
        cache.insert(key, pm);
    }
    painter.drawPixmap(rect.topLeft(), *pm);
}

// Text widths by font and text. Measuring a colour emoji decodes its glyph,
// which must not happen on every repaint of a running row.
double advance(const QFont& font, const QString& text) {
    static QHash<QString, double> widths;
    // The zero character keeps the end of the font key from running into the start of the text.
    const QString key = font.key() + QChar(0) + text;
    if (auto it = widths.constFind(key); it != widths.constEnd())
        return *it;
    // Emptying the whole table bounds its size without tracking use; the widths still in use are
    // measured again once.
    if (widths.size() > 4096)
        widths.clear();
    const double w = QFontMetricsF(font).horizontalAdvance(text);
    widths.insert(key, w);
    return w;
}

// Rows repaint many times a second while a project runs, mostly with the same
// texts; shaping text (and decoding colour emoji glyphs) on every paint would
// cost most of a millisecond per row. Rendered texts are kept by content.
void drawCachedText(QPainter& painter, const QRectF& rect, const QString& text, const QColor& color,
                    const QFont& font) {
    if (text.isEmpty() || rect.width() <= 0)
        return;
    static QCache<QString, QPixmap> cache(1024);
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // The key names what the picture depends on: height because the text is centred in it, width
    // because it decides where the text is cut. Widths are rounded to whole pixels, so tiny
    // differences share one picture.
    const QString key = QStringLiteral("%1|%2|%3|%4|%5|%6")
                            .arg(text, color.name(QColor::HexArgb), font.key())
                            .arg(dpr)
                            .arg(rect.height())
                            .arg(qRound(rect.width()));
    QPixmap* pm = cache.object(key);
    if (!pm) {
        const QFontMetricsF fm(font);
        // Only a text wider than its rectangle is cut, with an ellipsis at the right. The picture
        // is then made as wide as the shown text, not as the rectangle.
        const QString shown =
            advance(font, text) > rect.width() ? fm.elidedText(text, Qt::ElideRight, rect.width()) : text;
        // The box is the font's height; an underscore or a descender may reach
        // below it (the line below leaves room), so the picture does too.
        const double below = qMax(0.0, fm.boundingRect(shown).bottom() - fm.descent()) + 2;
        const QSizeF box(fm.horizontalAdvance(shown) + 2, rect.height());
        const QSizeF size(box.width(), box.height() + below);
        QImage img((size * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
        img.setDevicePixelRatio(dpr);
        img.fill(Qt::transparent);
        QPainter p(&img);
        p.setFont(font);
        p.setPen(color);
        p.drawText(QRectF(QPointF(0, 0), box), Qt::AlignLeft | Qt::AlignVCenter, shown);
        p.end();
        pm = new QPixmap(QPixmap::fromImage(img));
        cache.insert(key, pm);
    }
    painter.drawPixmap(QPointF(rect.left(), rect.top()), *pm);
}

// The estimate changes every few frames; its hourglass glyph is measured and
// drawn apart so that the changing part is plain text.
const QString& hourglass() {
    static const QString h = QStringLiteral("\u23F3 ");
    return h;
}

// Splits the text exactly as drawSegmentText does, so the reserved width matches the drawn one.
// The glyph's width comes from the cache, and only the changing time is measured again.
double segmentAdvance(const QFont& font, const QString& text) {
    if (text.startsWith(hourglass()))
        return advance(font, hourglass()) + advance(font, text.mid(hourglass().size()));
    return advance(font, text);
}

void drawSegmentText(QPainter& painter, const QRectF& rect, const QString& text, const QColor& color,
                     const QFont& font) {
    // The qualified name is needed: inside its own declaration a plain hourglass would mean the
    // new variable, not the function.
    const QString& hourglass = ::corvane::hourglass();
    if (!text.startsWith(hourglass)) {
        drawCachedText(painter, rect, text, color, font);
        return;
    }
    const double w = advance(font, hourglass);
    drawCachedText(painter, QRectF(rect.left(), rect.top(), qMin(w, rect.width()), rect.height()), hourglass, color,
                   font);
    // If the rectangle is narrower than the glyph, the width left here is negative and
    // drawCachedText draws nothing.
    drawCachedText(painter, rect.adjusted(w, 0, 0, 0), text.mid(hourglass.size()), color, font);
}

}  // namespace

// Depends on the record alone, so layout and paint get the same pieces in the same order, left to
// right. Probing comes first and hides whatever the state would show.
std::vector<ProjectRow::Segment> ProjectRow::statusSegments(const VProject& p) {
    std::vector<Segment> out;
    // An empty progress text adds no piece at all. The finished "100%" is gray and other values
    // blue, both at least 40 wide, so the pieces after them stay put while the digits change.
    auto percentage = [&] {
        const QString text = p.progressText(0);
        if (!text.isEmpty())
            out.push_back({text, text == QLatin1String("100%") ? ps::gray() : ps::blue(), 40});
    };
    const QString blankArg = QStringLiteral(" %1");
    if (p.isProbing()) {
        out.push_back({AppText::textProbing(), ps::gray()});
        return out;
    }
    // The queue passes over a project whose model is not installed: it is
    // waiting, not queued (the status bar does not count it either).
    const bool modelMissing = p.aiModel && !p.aiModel->isAvailable();
    // Used for created and paused projects. If the missing model cannot be downloaded either,
    // those two states leave this piece out, and the hint alone explains the row.
    const Segment queued = modelMissing ? Segment{AppText::textWaitingForModel(), ps::gray()}
                                        : Segment{AppText::textQueued(), ps::codecGreen()};
    switch (p.state) {
        case ProjectState::created:
            if (!modelUnavailable(p))
                out.push_back(queued);
            break;
        case ProjectState::extract:
            out.push_back({AppText::textExtracting(), ps::green()});
            out.push_back({blankArg.arg(p.extractProgressText()), ps::blue()});
            break;
        case ProjectState::framed:
        case ProjectState::combine:
            out.push_back({AppText::textMerging(), ps::purple()});
            out.push_back({blankArg.arg(p.combineProgressText()), ps::blue()});
            break;
        case ProjectState::running:
        case ProjectState::error:
        case ProjectState::finish:
        case ProjectState::deleted:
            percentage();
            break;
        case ProjectState::pause:
            percentage();
            if (!modelUnavailable(p))
                out.push_back(queued);
            break;
        case ProjectState::stop:
            percentage();
            out.push_back({AppText::textNotQueue(), ps::codecGreen()});
            break;
    }
    if (p.state == ProjectState::running && !p.estimate_time.isEmpty())
        out.push_back({QStringLiteral("\u23F3 %1").arg(p.estimate_time), ps::purple()});
    return out;
}

// For a row of 400 by 74 at the origin, the padding leaves x from 10 to 390 and a height of 54,
// exactly the cover's. The cover ends at 106, so text starts at 114. An unfinished project's
// control starts at 374 and the text ends at 366. Rectangles that do not apply stay null, which is
// how paint and the click handler know to skip the badge or the button.
ProjectRow::Layout ProjectRow::layout(const QRectF& r, const VProject& p, const QFont& statusFont) {
    Layout l;
    const QRectF inner = r.adjusted(padding, padding, -padding, -padding);
    l.cover = QRectF(inner.left(), inner.center().y() - coverH / 2, coverW, coverH);
    const double right = p.state == ProjectState::finish ? 18 : 16;
    l.rightControl = QRectF(inner.right() - right, inner.center().y() - right / 2, right, right);
    const double textLeft = l.cover.right() + 8;
    const double textRight = l.rightControl.left() - 8;
    const QFontMetricsF nameFm(nameFont()), statusFm(statusFont);
    // Name and status line, with a gap of 5, are centred as one block, so the text stays in the
    // middle whatever the font heights are.
    const double blockH = nameFm.height() + 5 + statusFm.height();
    const double top = inner.center().y() - blockH / 2;
    double x = textLeft;
    if (p.ui_quality == ImageQuality::ultra) {
        const QFontMetricsF bfm(badgeFont());
        l.badge = QRectF(x, top + (nameFm.height() - bfm.height()) / 2, advance(badgeFont(), QStringLiteral("HQ")) + 4,
                         bfm.height());
        // The badge pushes only the name to the right; the status line still starts at the text's
        // left edge.
        x = l.badge.right() + 5;
    }
    l.name = QRectF(x, top, qMax(0.0, textRight - x), nameFm.height());
    l.status = QRectF(textLeft, top + nameFm.height() + 5, qMax(0.0, textRight - textLeft), statusFm.height());
    if (hintShown(p)) {
        // This sum must follow the loop in paint, with the same minimum width and gap of 8, or the
        // hint would overlap the pieces. A "7%" narrower than 40 still takes 40, so a piece
        // starting at 114 puts the next at 162.
        double sx = textLeft;
        for (const Segment& s : statusSegments(p))
            sx += qMax<double>(s.minWidth, segmentAdvance(statusFont, s.text)) + 8;
        // The button always shows; the hint gives way when the row is narrow.
        const bool download = !modelUnavailable(p);
        const double bw = download ? advance(statusFont, tessel::MText::sysDownload()) + 16 : 0;
        // With the line ending at 366, sx at 250 and a button 70 wide, the room is 366 - 250 - 70
        // - 6 = 40. A hint of 100 is cut to 40 and ends at 290, and the button runs from 296 to
        // 366. When even the button does not fit after the pieces, the room is 0 and qMin below
        // holds the button at the line's right end.
        const double room = qMax(0.0, l.status.right() - sx - bw - 6);
        const double hintW = qMin(room, advance(statusFont, ProjectRowAIModel::hintTextFor(*p.aiModel)));
        l.hint = QRectF(sx, l.status.top(), hintW, statusFm.height());
        if (download)
            l.downloadButton =
                QRectF(qMin(l.hint.right() + 6, l.status.right() - bw), l.status.center().y() - 9, bw, 18);
    }
    return l;
}

ProjectRow::ProjectRow(ProjectViewsModel* viewModel, QObject* parent)
    : QStyledItemDelegate(parent), viewModel_(viewModel) {}

// The height is the same for every row, which the list's uniform item sizes rely on. The width of
// 400 stands in when the option's rectangle has none yet.
QSize ProjectRow::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    return QSize(option.rect.width() > 0 ? option.rect.width() : 400, rowHeight);
}

void ProjectRow::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const VProject p = projectOf(index);
    const QFont statusFont = ps::systemFont(baseFontSize);
    const Layout l = layout(option.rect, p, statusFont);
    const bool light = tessel::KitTheme::isLight();
    const QColor textColor = option.palette.color(QPalette::Text);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // The row's own rounded background: selection or the alternating shade.
    const QRectF shape = QRectF(option.rect).adjusted(4, 1, -4, -1);
    // The selection wins over the shade. Rows are counted from 0, so the first has no fill and the
    // second gets the faint one.
    if (option.state & QStyle::State_Selected)
        drawRoundedFill(*painter, shape, option.palette.color(QPalette::Highlight));
    else if (index.row() % 2 == 1)
        drawRoundedFill(*painter, shape, light ? QColor(0, 0, 0, 10) : QColor(255, 255, 255, 10));
    const QColor fg =
        (option.state & QStyle::State_Selected) ? option.palette.color(QPalette::HighlightedText) : textColor;
    // The stage colours are shaded to read on the row (4.5:1) in either theme.
    const QColor base = option.palette.color(QPalette::Base);
    // The shade is translucent, so it is blended with the base here; readableOn measures contrast
    // against a solid colour. It must use the same shade as the fill above.
    const QColor rowBack =
        index.row() % 2 == 1 ? ps::over(light ? QColor(0, 0, 0, 10) : QColor(255, 255, 255, 10), base) : base;

    CoverView::paint(*painter, l.cover, p.cover, 4);

    if (!l.badge.isNull()) {
        QPainterPath badge;
        badge.addRoundedRect(l.badge, 2, 2);
        painter->fillPath(badge, ps::orange());
        painter->setFont(badgeFont());
        painter->setPen(Qt::black);
        painter->drawText(l.badge, Qt::AlignCenter, QStringLiteral("HQ"));
    }
    drawCachedText(*painter, l.name, p.displayName(), fg, nameFont());

    double x = l.status.left();
    for (const Segment& s : statusSegments(p)) {
        const double w = qMax<double>(s.minWidth, segmentAdvance(statusFont, s.text));
        // The last piece is cut at the line's right end; once no width is left, the pieces after
        // it are dropped.
        const QRectF r(x, l.status.top(), qMin(w, l.status.right() - x), l.status.height());
        if (r.width() <= 0)
            break;
        // On the selection's highlight the stage colours would not read.
        drawSegmentText(*painter, r, s.text,
                        (option.state & QStyle::State_Selected) ? fg : ps::readableOn(s.color, rowBack), statusFont);
        x += w + 8;
    }
    if (!l.hint.isNull())
        drawCachedText(*painter, l.hint, ProjectRowAIModel::hintTextFor(*p.aiModel),
                       ps::readableOn(ps::gray(), rowBack), statusFont);
    if (!l.downloadButton.isNull()) {
        QPainterPath button;
        button.addRoundedRect(l.downloadButton, 5, 5);
        painter->fillPath(button, ps::blue());
        painter->setPen(Qt::white);
        painter->setFont(statusFont);
        painter->drawText(l.downloadButton, Qt::AlignCenter, tessel::MText::sysDownload());
    }

    // A finished project gets the play button, whose rectangle layout makes 18 wide instead of 16.
    // Otherwise the state's icon decides, and a kind that is neither spinner nor symbol leaves the
    // edge empty.
    if (p.state == ProjectState::finish) {
        ps::paintSymbol(*painter, l.rightControl, QStringLiteral("play.circle"), ps::orange());
    } else {
        const StateIcon icon = stateIcon(p.state);
        if (icon.kind == StateIcon::Kind::spinner)
            ps::paintSpinner(*painter, l.rightControl, fg, spinnerPhase_);
        else if (icon.kind == StateIcon::Kind::symbol)
            ps::paintSymbol(*painter, l.rightControl, icon.symbol, ps::named(icon.color));
    }
    painter->restore();
}

// Acts on the release of the left button alone and returns false for anything it does not use, so
// the press that selects a row is not taken away from the list.
bool ProjectRow::editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                             const QModelIndex& index) {
    if (event->type() != QEvent::MouseButtonRelease)
        return false;
    auto* me = static_cast<QMouseEvent*>(event);
    if (me->button() != Qt::LeftButton)
        return false;
    const VProject p = projectOf(index);
    const Layout l = layout(option.rect, p, ps::systemFont(baseFontSize));
    const QPointF pos = me->position();
    if (p.state == ProjectState::finish && l.rightControl.contains(pos)) {
        viewModel_->openOutput(p);
        return true;
    }
    if (!l.downloadButton.isNull() && l.downloadButton.contains(pos) && badge_) {
        // One badge serves every row, so it must be given this row's model right before its button
        // is clicked, or the click would act on the model of an earlier row. The model is set
        // here, because layout makes a button only for a project that has one.
        badge_->setModel(p.aiModel);
        badge_->downloadButton()->click();
        return true;
    }
    return false;
}

// Two places have a tip: the icon of a project in the combine state, and the status line of a
// running one with an estimate. The second covers the whole line, not only the time. Anywhere else
// a tip still showing is hidden.
bool ProjectRow::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                           const QModelIndex& index) {
    const VProject p = projectOf(index);
    const QFont statusFont = ps::systemFont(baseFontSize);
    const Layout l = layout(option.rect, p, statusFont);
    QString tip;
    if (p.state == ProjectState::combine && l.rightControl.contains(event->pos()))
        tip = AppText::textForceToCombineVideo();
    else if (p.state == ProjectState::running && !p.estimate_time.isEmpty() && l.status.contains(event->pos()))
        tip = AppText::textEstimatedRemainTime();
    if (tip.isEmpty()) {
        QToolTip::hideText();
        return false;
    }
    QToolTip::showText(event->globalPos(), tip, view);
    return true;
}

}  // namespace corvane
