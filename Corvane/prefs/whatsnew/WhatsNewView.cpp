/*
 * Builds a sheet from one what's-new entry and runs its footer actions. The constructor makes the
 * footer before the scrolled content, because the content needs the footer's height to keep its
 * last row reachable, and then puts both into the same grid cell. A press on a button either goes
 * through the presentation mode's callbacks or opens a second dialog on top. Recording the version
 * is left to the hide event, so the button handlers need not know about the store.
 */
#include "prefs/whatsnew/WhatsNewView.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

#include "app/MIcons.h"

namespace corvane {

namespace {

constexpr int defaultSpacing = 8;
constexpr int defaultPadding = 16;

QLabel* richLabel(const WhatsNew::Text& text, QWidget* parent) {
    auto* label = new QLabel(text.html(), parent);
    label->setTextFormat(Qt::RichText);
    label->setWordWrap(true);
    return label;
}

QFont scaledFont(const QFont& base, double points, QFont::Weight weight) {
    QFont f = base;
    f.setPointSizeF(points);
    f.setWeight(weight);
    return f;
}

// Works at twice the asked width and then declares a pixel ratio of 2, so a width of 48 gives 96
// by 96 pixels shown at 48 by 48. The radius is doubled for the same reason: the painter counts
// raw pixels here.
QPixmap roundedIcon(int width, double radius) {
    const QPixmap source = MIcons::image(QStringLiteral("AppIcon")).pixmap(width * 2, width * 2);
    QPixmap out(width * 2, width * 2);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(out.rect(), radius * 2, radius * 2);
    p.setClipPath(path);
    p.drawPixmap(out.rect(), source.scaled(out.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    p.end();
    // Set only once painting has ended; with the ratio in force earlier, the painter would scale
    // its coordinates and the doubled sizes above would come out too large.
    out.setDevicePixelRatio(2);
    return out;
}

// The primary button: 60 points either side of the label, 8 above and below,
// the action's colours, rounded; half opacity while pressed.
class PrimaryButton : public QPushButton {
public:
    PrimaryButton(const WhatsNew::PrimaryAction& action, double radius, QWidget* parent)
        : QPushButton(action.title.plain(), parent), action_(action), radius_(radius) {
        setFlat(true);
        setCursor(Qt::PointingHandCursor);
    }
    // Measures the same string that paintEvent draws. A label 80 wide and 16 high asks for 200 by
    // 32.
    QSize sizeHint() const override {
        const QSize text = fontMetrics().size(Qt::TextSingleLine, text_());
        return {text.width() + 120, text.height() + 16};
    }

protected:
    // Draws the whole button without calling the base class, so nothing of the style's own button
    // look appears. The opacity is set before the fill and therefore dims both the background and
    // the label.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setOpacity(isDown() ? 0.5 : 1.0);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), radius_, radius_);
        p.fillPath(path, action_.backgroundColor);
        p.setPen(action_.foregroundColor);
        p.drawText(rect(), Qt::AlignCenter, text_());
    }

private:
    QString text_() const { return action_.title.plain(); }
    WhatsNew::PrimaryAction action_;
    double radius_;
};

}  // namespace

WhatsNewView::WhatsNewView(WhatsNew whatsNew, std::shared_ptr<WhatsNewVersionStore> store, WhatsNew::Layout layout,
                           QWidget* parent)
    : QDialog(parent), whatsNew_(std::move(whatsNew)), store_(std::move(store)), layout_(layout) {
    setObjectName(QStringLiteral("whatsNewView"));
    // Both callbacks hold a bare pointer to this view, so neither may be called once the view is
    // destroyed.
    presentationMode_.dismiss = [this] { reject(); };
    presentationMode_.isPresented = [this] { return isVisible(); };

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("whatsNewScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width, so the word-wrapped labels reflow when the sheet
    // is resized. The horizontal bar can stay off because of this.
    scroll->setWidgetResizable(true);
    const auto bars = layout_.showsScrollViewIndicators ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
    scroll->setVerticalScrollBarPolicy(bars);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The footer lies over the list's end: the list leaves at least its height free below.
    QWidget* footer = buildFooter();
    // The footer's layout is already filled, so its size hint is usable before anything is shown.
    // The content is built without a parent and the scroll area takes ownership of it here.
    scroll->setWidget(buildContent(footer->sizeHint().height() + defaultSpacing));
    grid->addWidget(scroll, 0, 0);
    // Shares the scroll area's cell. The footer was created after the scroll area, and later
    // siblings are stacked higher, so it covers the list's lower edge.
    grid->addWidget(footer, 0, 0, Qt::AlignBottom | Qt::AlignHCenter);
    resize(560, 640);
}

// Lays out the title row, the feature list and the free space below it. footerHeight is the whole
// gap wanted under the list, so the bottom padding counts towards it: with 98 asked for, a padding
// of 20 and an inset of 50, the spacing is max(50, 78) = 78, which together with the padding makes
// 98 again.
QWidget* WhatsNewView::buildContent(int footerHeight) {
    auto* content = new QWidget();
    auto* outer = new QVBoxLayout(content);
    const QMarginsF& pad = layout_.contentPadding;
    outer->setContentsMargins(int(defaultPadding + pad.left()), int(pad.top()), int(defaultPadding + pad.right()),
                              int(pad.bottom()));
    outer->setSpacing(int(layout_.contentSpacing));

    auto* titleRow = new QHBoxLayout();
    titleRow->setSpacing(defaultSpacing);
    titleRow->addStretch();
    auto* icon = new QLabel(content);
    icon->setObjectName(QStringLiteral("whatsNewIcon"));
    icon->setPixmap(roundedIcon(48, 8));
    icon->setFixedWidth(48);
    titleRow->addWidget(icon);
    auto* title = richLabel(whatsNew_.title.text, content);
    title->setObjectName(QStringLiteral("whatsNewTitle"));
    title->setAlignment(Qt::AlignCenter);
    title->setFont(scaledFont(font(), 26, QFont::Bold));
    titleRow->addWidget(title);
    titleRow->addStretch();
    outer->addLayout(titleRow);

    auto* list = new QWidget(content);
    list->setObjectName(QStringLiteral("whatsNewFeatures"));
    auto* rows = new QVBoxLayout(list);
    // These margins come on top of those of the outer column. With both layout paddings at zero
    // the rows start 16 + 16 = 32 in from each side.
    const QMarginsF& lp = layout_.featureListPadding;
    rows->setContentsMargins(int(defaultPadding + lp.left()), int(lp.top()), int(defaultPadding + lp.right()),
                             int(lp.bottom()));
    rows->setSpacing(int(layout_.featureListSpacing));
    for (const WhatsNew::Feature& feature : whatsNew_.features)
        rows->addWidget(buildFeatureRow(feature, list));
    outer->addWidget(list);

    // Room to scroll the end of the list clear of the footer above it.
    outer->addSpacing(qMax(int(layout_.scrollViewBottomContentInset), footerHeight - int(pad.bottom())));
    // Takes up the height left over when the entry is shorter than the viewport, so the rows stay
    // at the top instead of spreading out.
    outer->addStretch();
    return content;
}

QWidget* WhatsNewView::buildFeatureRow(const WhatsNew::Feature& feature, QWidget* parent) {
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("whatsNewFeature"));
    // Gives assistive tools the row as one plain phrase, without the markup that the two labels
    // carry.
    row->setAccessibleName(feature.title.plain() + QLatin1Char(' ') + feature.subtitle.plain());
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(int(layout_.featureHorizontalSpacing));
    // A feature without an image still gets an empty widget, so its texts line up with those of
    // the other rows. A view function must return a widget, as the result is used straight away.
    QWidget* image = feature.image.view ? feature.image.view(row) : new QWidget(row);
    image->setFixedWidth(60);
    h->addWidget(image, 0, layout_.featureHorizontalAlignment);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(4);
    auto* title = richLabel(feature.title, row);
    title->setFont(scaledFont(font(), 17, QFont::Light));
    auto* subtitle = richLabel(feature.subtitle, row);
    subtitle->setFont(scaledFont(font(), 13, QFont::Light));
    subtitle->setForegroundRole(QPalette::PlaceholderText);
    texts->addWidget(title);
    texts->addWidget(subtitle);
    h->addLayout(texts, 1);
    return row;
}

// Sets primary_ and, if the entry has a secondary action, secondary_, which otherwise stays null.
// pressSecondary is connected only in that branch, and that is why it may read the optional action
// without a test.
QWidget* WhatsNewView::buildFooter() {
    auto* footer = new QWidget(this);
    footer->setObjectName(QStringLiteral("whatsNewFooter"));
    footer->setAutoFillBackground(true);
    auto* v = new QVBoxLayout(footer);
    v->setContentsMargins(defaultPadding, defaultSpacing, defaultPadding, 30);
    v->setSpacing(int(layout_.footerActionSpacing));
    if (whatsNew_.secondaryAction) {
        secondary_ = new QPushButton(whatsNew_.secondaryAction->title.plain(), footer);
        secondary_->setObjectName(QStringLiteral("whatsNewSecondary"));
        secondary_->setFlat(true);
        QPalette pal = secondary_->palette();
        pal.setColor(QPalette::ButtonText, whatsNew_.secondaryAction->foregroundColor);
        secondary_->setPalette(pal);
        // Push buttons in a dialog are auto-default, so a focused secondary button would take over
        // Return. With this off, Return stays with the primary button.
        secondary_->setAutoDefault(false);
        connect(secondary_, &QPushButton::clicked, this, &WhatsNewView::pressSecondary);
        v->addWidget(secondary_, 0, Qt::AlignHCenter);
    }
    primary_ = new PrimaryButton(whatsNew_.primaryAction, layout_.footerPrimaryActionButtonCornerRadius, footer);
    primary_->setObjectName(QStringLiteral("whatsNewPrimary"));
    primary_->setDefault(true);
    connect(primary_, &QPushButton::clicked, this, &WhatsNewView::pressPrimary);
    v->addWidget(primary_, 0, Qt::AlignHCenter);
    return footer;
}

// Dismissing comes first: it rejects the dialog, which hides it and so records the version, and
// only then does the entry's own callback run.
void WhatsNewView::pressPrimary() {
    presentationMode_.dismiss();
    if (whatsNew_.primaryAction.onDismiss)
        whatsNew_.primaryAction.onDismiss();
}

// A custom action gets the presentation mode and decides for itself whether to dismiss this sheet;
// nothing here closes it. The other kind opens its view in a child dialog.
void WhatsNewView::pressSecondary() {
    const auto& action = whatsNew_.secondaryAction->action;
    if (const auto* custom = std::get_if<WhatsNew::SecondaryAction::Action::Custom>(&action.kind)) {
        if (custom->run)
            custom->run(presentationMode_);
        return;
    }
    // The variant must hold one of these two kinds: std::get throws on any other, so a new kind
    // needs its own branch above.
    const auto& present = std::get<WhatsNew::SecondaryAction::Action::Present>(action.kind);
    // A new sheet each time, with the view built afresh.
    auto* sheet = new QDialog(this);
    sheet->setObjectName(QStringLiteral("whatsNewPresented"));
    // Closing deletes the child sheet, and presented_, being a QPointer, then turns null by
    // itself.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    auto* v = new QVBoxLayout(sheet);
    if (present.view)
        v->addWidget(present.view(sheet));
    presented_ = sheet;
    // Modality has to be set before show() to take effect. show() returns at once, so no nested
    // event loop runs here.
    sheet->setWindowModality(Qt::WindowModal);
    sheet->show();
}

// Spontaneous hides come from the window system, for example on minimising, and don't count as the
// user having finished with the entry. The store may be null, in which case nothing is recorded.
void WhatsNewView::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    if (!event->spontaneous() && store_)
        store_->recordPresented(whatsNew_.version);
}

}  // namespace corvane
