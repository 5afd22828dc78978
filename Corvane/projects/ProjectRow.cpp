#include "projects/ProjectRow.h"

#include <QAbstractItemView>
#include <QApplication>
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

bool hintShown(const VProject& p) { return p.aiModel && !p.aiModel->isAvailable(); }

QFont nameFont() { return ps::systemFont(12); }
QFont badgeFont() { return ps::systemFont(8, true); }

VProject projectOf(const QModelIndex& index) { return index.data(ProjectListModel::ProjectRole).value<VProject>(); }

}  // namespace

std::vector<ProjectRow::Segment> ProjectRow::statusSegments(const VProject& p) {
    std::vector<Segment> out;
    auto percentage = [&] {
        const QString text = p.progressText(0);
        if (!text.isEmpty())
            out.push_back({text, text == QLatin1String("100%") ? ps::gray() : ps::blue(), 40});
    };
    const QString blankArg = QStringLiteral(" %1");
    switch (p.state) {
    case ProjectState::created:
        out.push_back({AppText::textQueued(), ps::codecGreen()});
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
        out.push_back({AppText::textQueued(), ps::codecGreen()});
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

ProjectRow::Layout ProjectRow::layout(const QRectF& r, const VProject& p, const QFont& statusFont) {
    Layout l;
    const QRectF inner = r.adjusted(padding, padding, -padding, -padding);
    l.cover = QRectF(inner.left(), inner.center().y() - coverH / 2, coverW, coverH);
    const double right = p.state == ProjectState::finish ? 18 : 16;
    l.rightControl = QRectF(inner.right() - right, inner.center().y() - right / 2, right, right);
    const double textLeft = l.cover.right() + 8;
    const double textRight = l.rightControl.left() - 8;
    const QFontMetricsF nameFm(nameFont()), statusFm(statusFont);
    const double blockH = nameFm.height() + 5 + statusFm.height();
    const double top = inner.center().y() - blockH / 2;
    double x = textLeft;
    if (p.ui_quality == ImageQuality::ultra) {
        const QFontMetricsF bfm(badgeFont());
        l.badge = QRectF(x, top + (nameFm.height() - bfm.height()) / 2, bfm.horizontalAdvance("HQ") + 4, bfm.height());
        x = l.badge.right() + 5;
    }
    l.name = QRectF(x, top, qMax(0.0, textRight - x), nameFm.height());
    l.status = QRectF(textLeft, top + nameFm.height() + 5, qMax(0.0, textRight - textLeft), statusFm.height());
    if (hintShown(p)) {
        double sx = textLeft;
        for (const Segment& s : statusSegments(p))
            sx += qMax<double>(s.minWidth, statusFm.horizontalAdvance(s.text)) + 8;
        // The button always shows; the hint gives way when the row is narrow.
        const double bw = statusFm.horizontalAdvance(tessel::MText::sysDownload()) + 16;
        const double room = qMax(0.0, l.status.right() - sx - bw - 6);
        const double hintW = qMin(room, statusFm.horizontalAdvance(ProjectRowAIModel::hintText()));
        l.hint = QRectF(sx, l.status.top(), hintW, statusFm.height());
        l.downloadButton = QRectF(qMin(l.hint.right() + 6, l.status.right() - bw), l.status.center().y() - 9, bw, 18);
    }
    return l;
}

ProjectRow::ProjectRow(ProjectViewsModel* viewModel, QObject* parent)
    : QStyledItemDelegate(parent), viewModel_(viewModel) {}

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
    QPainterPath rowShape;
    rowShape.addRoundedRect(QRectF(option.rect).adjusted(4, 1, -4, -1), 10, 10);
    if (option.state & QStyle::State_Selected)
        painter->fillPath(rowShape, option.palette.color(QPalette::Highlight));
    else if (index.row() % 2 == 1)
        painter->fillPath(rowShape, light ? QColor(0, 0, 0, 10) : QColor(255, 255, 255, 10));
    const QColor fg = (option.state & QStyle::State_Selected) ? option.palette.color(QPalette::HighlightedText)
                                                                : textColor;

    CoverView::paint(*painter, l.cover, p.cover, 4);

    if (!l.badge.isNull()) {
        QPainterPath badge;
        badge.addRoundedRect(l.badge, 2, 2);
        painter->fillPath(badge, ps::orange());
        painter->setFont(badgeFont());
        painter->setPen(Qt::black);
        painter->drawText(l.badge, Qt::AlignCenter, QStringLiteral("HQ"));
    }
    painter->setFont(nameFont());
    painter->setPen(fg);
    painter->drawText(l.name, Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetricsF(nameFont()).elidedText(p.displayName(), Qt::ElideRight, l.name.width()));

    painter->setFont(statusFont);
    const QFontMetricsF sfm(statusFont);
    double x = l.status.left();
    for (const Segment& s : statusSegments(p)) {
        const double w = qMax<double>(s.minWidth, sfm.horizontalAdvance(s.text));
        const QRectF r(x, l.status.top(), qMin(w, l.status.right() - x), l.status.height());
        if (r.width() <= 0)
            break;
        // On the selection's highlight the stage colours would not read.
        painter->setPen((option.state & QStyle::State_Selected) ? fg : s.color);
        painter->drawText(r, Qt::AlignLeft | Qt::AlignVCenter, sfm.elidedText(s.text, Qt::ElideRight, r.width()));
        x += w + 8;
    }
    if (!l.hint.isNull()) {
        painter->setPen(ps::gray());
        painter->drawText(l.hint, Qt::AlignLeft | Qt::AlignVCenter,
                          sfm.elidedText(ProjectRowAIModel::hintText(), Qt::ElideRight, l.hint.width()));
        QPainterPath button;
        button.addRoundedRect(l.downloadButton, 5, 5);
        painter->fillPath(button, ps::blue());
        painter->setPen(Qt::white);
        painter->drawText(l.downloadButton, Qt::AlignCenter, tessel::MText::sysDownload());
    }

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
        badge_->setModel(p.aiModel);
        badge_->downloadButton()->click();
        return true;
    }
    return false;
}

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
