/*
 * Builds a list of application cards as widgets, wraps it in a scroll area and offers it as a
 * stand-alone window. The constructor fixes the place and the starting state, then build() creates
 * title row, message and cards once; after that, expand() only changes visibility and spacing
 * through rebuildDetails(). Catalogue entries supply text keys and image names, which become
 * labels through kitText and pictures through roundedPixmap. A click on Download goes to the
 * caller's callback first and then to the store page.
 */
#include "TesselKit/ui/DunmereAppsView.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <cstdio>

#include "TesselKit/foundation/KitHelpers.h"
#include "TesselKit/foundation/StringExt.h"
#include "TesselKit/foundation/Workspace.h"
#include "TesselKit/services/FileKit.h"
#include "TesselKit/services/KitKeys.h"
#include "TesselKit/services/MText.h"

namespace tessel {

namespace {

using Place = DunmereAppsViewDisplayPlace;

// A size of 0 keeps the inherited one. The font is set only if something differs, so that a plain
// label goes on following its parent's font.
QLabel* textLabel(const QString& text, QWidget* parent, double points = 0, bool bold = false) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    if (points > 0 || bold) {
        QFont f = label->font();
        if (points > 0)
            f.setPointSizeF(points);
        f.setBold(bold);
        label->setFont(f);
    }
    return label;
}

// Width and radius are in logical pixels; the picture is drawn at twice that and marked with ratio
// 2 to stay sharp on dense screens. Width 64 gives 128 real pixels shown as 64. The height follows
// the image's proportions, and a null image gives a null pixmap.
QPixmap roundedPixmap(const QImage& image, int width, double radius) {
    if (image.isNull())
        return {};
    const QImage scaled = image.scaledToWidth(width * 2, Qt::SmoothTransformation);
    QPixmap out(scaled.size());
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(out.rect()), radius * 2, radius * 2);
    p.setClipPath(path);
    p.drawImage(0, 0, scaled);
    p.end();
    out.setDevicePixelRatio(2);
    return out;
}

// A WebP image of the kit's bundle; a click opens the file in the default viewer.
class EnlargableWebpImage : public QLabel {
public:
    EnlargableWebpImage(const QString& imgName, int maxHeight, QWidget* parent) : QLabel(parent), imgName_(imgName) {
        setObjectName(QStringLiteral("enlargableImage"));
        const QImage img = kitBundleImage(imgName, QStringLiteral("webp"));
        // maxHeight is logical too, so it is compared doubled. With maxHeight 200, an image of 600
        // by 800 pixels is scaled to 300 by 400 and shown at 150 by 200; one 300 pixels high keeps
        // its size and is shown 150 high.
        QImage fitted =
            img.height() > maxHeight * 2 ? img.scaledToHeight(maxHeight * 2, Qt::SmoothTransformation) : img;
        setPixmap(roundedPixmap(fitted, fitted.width() / 2, 8));
        setCursor(Qt::PointingHandCursor);
    }
    static QString filePath(const QString& imgName) {
        return KitBundle::filePath(QStringLiteral("images/") + imgName + QStringLiteral(".webp"));
    }

protected:
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton) {
            const QString path = filePath(imgName_);
            if (!path.isEmpty())
                Workspace::shared().openUrl(QUrl::fromLocalFile(path));
        }
    }

private:
    QString imgName_;
};

// The kit's hover button look: orange under the pointer, else light grey.
class HoverLink : public QToolButton {
public:
    explicit HoverLink(QWidget* parent) : QToolButton(parent) {
        setAutoRaise(true);
        setContentsMargins(4, 4, 4, 4);
        setColor(false);
        // A theme change recolours the link at once, as it does the cards.
        KitKeys::colorSchemeLight().observe(this, [this](bool) { setColor(underMouse()); });
    }

protected:
    void enterEvent(QEnterEvent* e) override {
        setColor(true);
        QToolButton::enterEvent(e);
    }
    void leaveEvent(QEvent* e) override {
        setColor(false);
        QToolButton::leaveEvent(e);
    }

private:
    void setColor(bool hover) {
        const QColor c =
            hover ? QColor(255, 149, 0)
                  : (KitKeys::colorSchemeLight().get() ? QColor(0xdd, 0xdd, 0xdd) : QColor(0xcc, 0xcc, 0xcc));
        setStyleSheet(QStringLiteral("color: %1;").arg(c.name()));
    }
};

// Paints its own rounded background in place of the QFrame drawing. cardBackground() is read on
// each paint, so a theme change needs no more than the update() the observer requests.
class Card : public QFrame {
public:
    explicit Card(QWidget* parent) : QFrame(parent) {
        setObjectName(QStringLiteral("appCard"));
        KitKeys::colorSchemeLight().observe(this, [this](bool) { update(); });
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), DunmereAppsView::appCardRadius, DunmereAppsView::appCardRadius);
        p.fillPath(path, DunmereAppsView::cardBackground());
    }
};

}  // namespace

// The switch has no default, so a compiler can point out an id that was added but not handled. The
// last field, the feature image, is read by buildCard for the featureImage style only; this entry
// is a screenshotRow and shows its two imgs instead.
std::optional<MyAppsEntry> MyAppsEntry::of(MyAppsId id) {
    switch (id) {
        case MyAppsId::corvane:
            return MyAppsEntry{id,
                               QStringLiteral("Corvane"),
                               QStringLiteral("appIcon_corvane"),
                               QStringLiteral("maTextCorvaneSubTitle"),
                               QStringLiteral("maTextCorvaneFeatures"),
                               {QStringLiteral("corvane-1"), QStringLiteral("corvane-2")},
                               MyAppsCardStyle::screenshotRow,
                               QStringLiteral("md-corvane")};
        case MyAppsId::unset:
            break;
    }
    return std::nullopt;
}

QString kitText(const QString& key) { return MText::text(key); }

// isExpandDetails_ has to be set before build(), which ends by applying it. The date is looked at
// for pref alone, so the other places start expanded and may pass an empty expandAfter.
DunmereAppsView::DunmereAppsView(QList<MyAppsId> showApps, const QString& expandAfter,
                                 DunmereAppsViewDisplayPlace place, ClickCallback clickCallback, QWidget* parent)
    : QWidget(parent),
      showApps_(std::move(showApps)),
      place_(place),
      clickCallback_(std::move(clickCallback)),
      isExpandDetails_(place != Place::pref || DateKit::isPast(expandAfter)) {
    setObjectName(QStringLiteral("dunmereAppsView"));
    build();
}

QColor DunmereAppsView::cardBackground() {
    // Black with a low alpha, so what lies behind shows through: int(0.05 * 255) = 12 on light,
    // int(0.2 * 255) = 51 on dark.
    return QColor(0, 0, 0, KitKeys::colorSchemeLight().get() ? int(0.05 * 255) : int(0.2 * 255));
}

// Runs once, from the constructor, as it creates the layout and appends to cards_. Message and
// cards sit in details_, so that they can be hidden as one while the title row stays.
// rebuildDetails() comes last because it needs the widgets made before it.
void DunmereAppsView::build() {
    layout_ = new QVBoxLayout(this);
    layout_->setSpacing(20);
    layout_->setContentsMargins(16, 16, 16, 16);
    if (place_ == Place::pref || place_ == Place::singleWin)
        layout_->addWidget(buildTitleRow());
    details_ = new QWidget(this);
    auto* dv = new QVBoxLayout(details_);
    dv->setContentsMargins(0, 0, 0, 0);
    dv->setSpacing(20);
    if (place_ != Place::tiny) {
        message_ = buildMessage();
        dv->addWidget(message_);
    }
    for (MyAppsId id : showApps_) {
        // Ids without a catalogue entry are skipped, so cards_ can be shorter than showApps_ and
        // positions in the two need not match.
        if (const auto entry = MyAppsEntry::of(id)) {
            QWidget* card = buildCard(*entry);
            cards_ << card;
            dv->addWidget(card);
        }
    }
    layout_->addWidget(details_);
    layout_->addStretch();
    rebuildDetails();
}

QWidget* DunmereAppsView::buildTitleRow() {
    titleRow_ = new QWidget(this);
    titleRow_->setObjectName(QStringLiteral("appsTitleRow"));
    auto* row = new QHBoxLayout(titleRow_);
    row->addWidget(
        textLabel(QStringLiteral("\U0001F3A0 ") + kitText(QStringLiteral("maTextDunmereApps")), titleRow_, 16, true));
    expandButton_ = new QPushButton(kitText(QStringLiteral("maTextLetMeSee")), titleRow_);
    expandButton_->setObjectName(QStringLiteral("letMeSee"));
    expandButton_->setDefault(true);
    connect(expandButton_, &QPushButton::clicked, this, &DunmereAppsView::expand);
    row->addWidget(expandButton_);
    row->addStretch();
    auto* link = new HoverLink(titleRow_);
    link->setObjectName(QStringLiteral("publisherLink"));
    const QString page = KitKeys::developerPageURL().get();
    link->setText(QUrl(page).host());
    link->setToolTip(kitText(QStringLiteral("maTextConnectMeOnTwitter")));
    connect(link, &QToolButton::clicked, this, [] { openLink(KitKeys::developerPageURL().get()); });
    // link_ stays null without a page address. rebuildDetails() shows the link only through link_,
    // so the button then stays hidden after expanding.
    link_ = page.isEmpty() ? nullptr : link;
    if (!link_)
        link->hide();
    row->addWidget(link);
    return titleRow_;
}

QWidget* DunmereAppsView::buildMessage() {
    auto* box = new QWidget(this);
    box->setObjectName(QStringLiteral("appsMessage"));
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(10);
    auto* salutation = textLabel(kitText(QStringLiteral("maTextDearUsers")) + QLatin1Char(':'), box);
    salutation->setForegroundRole(QPalette::PlaceholderText);
    auto* body = textLabel(kitText(QStringLiteral("maTextMyPrinciple")), box);
    body->setForegroundRole(QPalette::PlaceholderText);
    body->setContentsMargins(20, 0, 0, 0);
    v->addWidget(salutation);
    v->addWidget(body);
    return box;
}

// Puts the icon on the left and, to its right, the name with the Download button, the subtitle and
// a part that depends on style and place. A screenshotRow card shows its images everywhere and its
// feature text except in tiny. A featureImage card adds nothing in tiny, the text alone in
// tinyWithFeatures, and a large image beside the text in pref and singleWin.
QWidget* DunmereAppsView::buildCard(const MyAppsEntry& entry) {
    auto* card = new Card(this);
    auto* row = new QHBoxLayout(card);
    const int pad = int(appCardPadding);
    row->setContentsMargins(pad, pad, pad, pad);
    auto* icon = new QLabel(card);
    icon->setObjectName(QStringLiteral("appIcon"));
    const bool feature = entry.cardStyle == MyAppsCardStyle::featureImage;
    const int iconWidth = int(appIconWidth) - (feature ? 8 : 0);
    icon->setPixmap(roundedPixmap(kitBundleImage(entry.iconName, QStringLiteral("png")), iconWidth, 0));
    icon->setFixedWidth(iconWidth);
    if (feature)
        icon->setContentsMargins(2, 2, 4, 0);
    row->addWidget(icon, 0, Qt::AlignTop);

    auto* column = new QVBoxLayout();
    column->setSpacing(int(appTitleSpacing));
    auto* nameRow = new QHBoxLayout();
    auto* name = textLabel(QCoreApplication::translate("MyApps", entry.appName.toUtf8().constData()), card,
                           place_ == Place::tiny ? 0 : 17);
    name->setObjectName(QStringLiteral("appName"));
    name->setContentsMargins(0, 4, 0, 0);
    nameRow->addWidget(name);
    nameRow->addStretch();
    auto* downloadButton = new QPushButton(kitText(QStringLiteral("maTextDownload")), card);
    downloadButton->setObjectName(QStringLiteral("appDownload"));
    // Copied for the lambda, since entry refers to a local of build() that is gone by the time of
    // a click.
    const MyAppsId id = entry.id;
    connect(downloadButton, &QPushButton::clicked, this, [this, id] { download(id); });
    // The platform has no application store; without a store address the button has nowhere to go.
    downloadButton->setVisible(MyApps::appStoreURL(id).has_value());
    nameRow->addWidget(downloadButton);
    column->addLayout(nameRow);

    auto* subtitle = textLabel(kitText(entry.subtitleKey), card, place_ == Place::tiny ? 10 : 0);
    subtitle->setObjectName(QStringLiteral("appSubtitle"));
    subtitle->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(subtitle);

    const bool showFeatures = place_ != Place::tiny;
    if (!feature) {
        auto* shots = new QHBoxLayout();
        shots->setSpacing(0);
        for (const QString& img : entry.imgs)
            shots->addWidget(new EnlargableWebpImage(img, 200, card));
        shots->addStretch();
        column->addLayout(shots);
        if (showFeatures)
            column->addWidget(textLabel(kitText(entry.featuresKey), card));
    } else if (place_ == Place::tinyWithFeatures) {
        column->addWidget(textLabel(kitText(entry.featuresKey), card));
    } else if (place_ == Place::pref || place_ == Place::singleWin) {
        auto* large = new QHBoxLayout();
        large->setSpacing(30);
        large->addWidget(new EnlargableWebpImage(entry.featureImageName, 300, card));
        large->addWidget(textLabel(kitText(entry.featuresKey), card));
        column->addLayout(large);
    }
    row->addLayout(column, 1);
    return card;
}

// The one place that turns isExpandDetails_ into what is visible. titleRow_ and expandButton_ are
// made together, so one test covers both; they are null in tiny and tinyWithFeatures. The margin
// below the row is 35 while collapsed and 5 once the details follow.
void DunmereAppsView::rebuildDetails() {
    details_->setVisible(isExpandDetails_);
    if (titleRow_) {
        expandButton_->setVisible(!isExpandDetails_);
        if (link_)
            link_->setVisible(isExpandDetails_);
        titleRow_->layout()->setContentsMargins(0, 0, 0, isExpandDetails_ ? 5 : 35);
    }
}

void DunmereAppsView::expand() {
    isExpandDetails_ = true;
    rebuildDetails();
}

// The callback comes first and runs even when there is no store address. Cards hide the button in
// that case, but this method is public and can be called directly, so the address is tested again.
void DunmereAppsView::download(MyAppsId id) {
    if (clickCallback_)
        clickCallback_(id);
    if (const auto url = MyApps::appStoreURL(id))
        Workspace::shared().openUrl(*url);
}

DunmereAppsViewInWindow::DunmereAppsViewInWindow(DunmereAppsView* content, QWidget* parent)
    : QScrollArea(parent), content_(content) {
    // The content takes the viewport's width, so its word-wrapped labels reflow instead of needing
    // a horizontal bar.
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // setWidget takes ownership, so the content may be made without a parent.
    setWidget(content);
}

DunmereAppsWin::DunmereAppsWin(const QList<MyAppsId>& showApps, QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("dunmereAppsWin"));
    setWindowTitle(QStringLiteral("Dunmere Apps"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    resize(1024, 720);
    // The size must be set before this, since rect() feeds the centring. On an available area of
    // 1920 by 1040 at 0,0 the window goes to x = 959 - 511 = 448 and y = 519 - 359 = 160. Without
    // a screen it keeps its default place.
    if (const QScreen* screen = QApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    auto* bar = new QToolBar(this);
    bar->setMovable(false);
    addToolBar(bar);
    view_ = new DunmereAppsView(showApps, QString(), Place::singleWin);
    setCentralWidget(new DunmereAppsViewInWindow(view_, this));
}

DunmereAppsWin::~DunmereAppsWin() { std::puts("-- DunmereAppsWin deinit"); }

void DunmereAppsWin::closeEvent(QCloseEvent* event) {
    std::puts("windowWillClose");
    event->accept();
}

// Each call of the factory makes a new window that has no parent and does not delete itself on
// close, so its lifetime is up to whoever called the factory.
void DunmereAppsWin::install() {
    TesselApp::setOtherAppsWindowFactory([](const QList<MyAppsId>& ids) { return new DunmereAppsWin(ids); });
}

}  // namespace tessel
