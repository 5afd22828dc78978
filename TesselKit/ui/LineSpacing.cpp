/*
 * Adjusts existing widgets: line spacing for labels, a rounded box around content, scrolling
 * switched off, a black background. The two label functions share withSpacing, which wraps the
 * text in HTML, and so expect a label that still holds plain text; a second pass would escape the
 * markup and show it.
 */
#include "TesselKit/ui/LineSpacing.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

#include "TesselKit/ui/KitTheme.h"

namespace tessel {

namespace {
// Spacing is turned into a percentage of a 13-unit line: 4 gives 100 + 30 = 130%. Escaping comes
// before the <br> tags go in, or they would be escaped too, and the text is inserted last so that
// a "%1" inside it stays untouched.
QString withSpacing(const QString& text, double spacing) {
    // Rich text carries the line spacing; the text itself stays plain.
    return QStringLiteral("<div style=\"line-height:%1%;\">%2</div>")
        .arg(100 + int(spacing * 100 / 13))
        .arg(text.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>")));
}

class WheelEater : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject*, QEvent* e) override { return e->type() == QEvent::Wheel; }
};
}  // namespace

int effectiveLineLimit(int maxLines) { return maxLines == 0 ? 10 : maxLines; }

QLabel* sysLineSpacing(QLabel* label, int maxLines, double lineSpacing) {
    const QString plain = label->text();
    label->setWordWrap(true);
    label->setTextFormat(Qt::RichText);
    label->setText(withSpacing(plain, lineSpacing));
    const QFontMetrics fm(label->font());
    const int lines = effectiveLineLimit(maxLines);
    // Caps the height at the line limit: 3 lines of a 16-pixel font with spacing 4 allow 3 * 20 +
    // 2 = 62. The font is read here, so set it on the label beforehand.
    label->setMaximumHeight(int(lines * (fm.lineSpacing() + lineSpacing)) + 2);
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    return label;
}

QLabel* sysLineSpacingFixedWidth(QLabel* label, double frameWidth, double lineSpacing) {
    const QString plain = label->text();
    label->setWordWrap(true);
    label->setTextFormat(Qt::RichText);
    label->setText(withSpacing(plain, lineSpacing));
    label->setFixedWidth(int(frameWidth));
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Minimum);
    return label;
}

MSysRoundedContainerView::MSysRoundedContainerView(bool isHStack, double padding, QWidget* parent)
    : QFrame(parent),
      isHStack_(isHStack),
      stack_(new QBoxLayout(isHStack ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom, this)) {
    const int p = int(padding);
    stack_->setContentsMargins(p, p, p, p);
}

void MSysRoundedContainerView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    painter.fillPath(path, KitTheme::controlBackground());
    painter.setPen(QPen(KitTheme::lightDark(QColor(0, 0, 0, 26), QColor(255, 255, 255, 26)), 1, Qt::SolidLine,
                        Qt::FlatCap, Qt::MiterJoin));
    painter.drawPath(path);
}

// The box is created under content's present parent but is not put into that parent's layout;
// placing it is up to the caller.
MSysRoundedContainerView* sysRoundedContainer(QWidget* content, bool isHStack, double padding) {
    auto* box = new MSysRoundedContainerView(isHStack, padding, content->parentWidget());
    box->addWidget(content);
    return box;
}

void sysDisableScroll(QWidget* view) {
    auto areas = view->findChildren<QAbstractScrollArea*>();
    // findChildren looks below view and leaves out view itself, so a scroll area passed in
    // directly is added by hand.
    if (auto* self = qobject_cast<QAbstractScrollArea*>(view))
        areas << self;
    for (auto* area : areas) {
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Wheel events arrive at the viewport, so the filter sits there; its parent is the area,
        // which deletes it. Hidden bars alone would not stop the wheel.
        area->viewport()->installEventFilter(new WheelEater(area));
    }
}

void testBGBlack(QWidget* view) {
    QPalette p = view->palette();
    p.setColor(QPalette::Window, Qt::black);
    view->setPalette(p);
    // A child widget does not paint its Window colour by default; without this the black would not
    // show.
    view->setAutoFillBackground(true);
}

}  // namespace tessel
