/*
 * Lays out the About pane and keeps it in step with the settings and the updater. The constructor
 * builds the widgets once; afterwards observers show, hide or disable them, with refresh()
 * covering what depends on developer mode and two lambdas covering the address buttons and the
 * check buttons. The icon is a plain label, so eventFilter() turns its mouse presses into
 * iconClicked(), which flips the setting, and the setting's observer calls refresh(). Widgets have
 * to exist before their sync function first runs.
 */
#include "prefs/PrefAboutView.h"

#include <QDateTime>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "TesselKit/foundation/Workspace.h"
#include "TesselKit/services/KitKeys.h"
#include "TesselKit/services/MText.h"
#include "TesselKit/services/TesselApp.h"
#include "app/DesktopOpen.h"
#include "app/MIcons.h"
#include "prefs/LicencesDialog.h"
#include "prefs/MUpdaterViewModel.h"
#include "prefs/PrefIcons.h"
#include "store/LogMan.h"
#include "texts/AppText.h"

namespace corvane {

namespace {

// Five clicks count as one gesture while each follows the previous within this time.
constexpr qint64 multiClickMs = 500;

// Draws the icon at twice the asked size for high-density screens: a width of 96 gives an image of
// 192 by 192 pixels which, with the ratio of 2, takes up 96 by 96 in the layout.
QPixmap roundedAppIcon(int width) {
    const int px = width * 2;
    const QPixmap source = MIcons::image(QStringLiteral("AppIcon")).pixmap(px, px);
    QPixmap out(px, px);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The ratio is set after painting, so these are image pixels: a radius of 16 appears as 8 in
    // the layout.
    path.addRoundedRect(out.rect(), 16, 16);
    p.setClipPath(path);
    p.drawPixmap(out.rect(), source.scaled(out.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    p.end();
    out.setDevicePixelRatio(2);
    return out;
}

QLabel* secondary(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

}  // namespace

QString PrefAboutView::mainWindowTitle() {
    const QString name = tessel::TesselApp::displayName();
    return tessel::KitKeys::sysDevTester().get() ? name + QStringLiteral(" [Dev]") : name;
}

PrefAboutView::PrefAboutView(PrefViewModel* prefViewModel, MUpdaterViewModel& updater, QWidget* parent)
    : QWidget(parent), prefViewModel_(prefViewModel), updater_(updater) {
    setObjectName(QStringLiteral("prefAboutView"));
    auto* v = new QVBoxLayout(this);
    v->setSpacing(30);
    v->setContentsMargins(16, 16 + 50, 16, 16);

    auto* header = new QHBoxLayout();
    header->setSpacing(20);
    header->addStretch();
    icon_ = new QLabel(this);
    icon_->setObjectName(QStringLiteral("aboutIcon"));
    icon_->setPixmap(roundedAppIcon(96));
    icon_->installEventFilter(this);
    header->addWidget(icon_);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(10);
    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("aboutTitle"));
    QFont tf = title_->font();
    tf.setPointSizeF(20);
    tf.setBold(true);
    title_->setFont(tf);
    title_->setAlignment(Qt::AlignCenter);
    texts->addWidget(title_);
    auto* versionRow = new QHBoxLayout();
    versionRow->addStretch();
    versionRow->addWidget(secondary(QStringLiteral("V") + tessel::TesselApp::appVersion(), this));
    versionRow->addWidget(secondary(tessel::MText::sysUniversalEdition(), this));
    devMark_ = new QLabel(this);
    devMark_->setObjectName(QStringLiteral("devMark"));
    devMark_->setPixmap(PrefIcons::icon(QStringLiteral("d.circle")).pixmap(14, 14));
    versionRow->addWidget(devMark_);
    versionRow->addStretch();
    texts->addLayout(versionRow);
    uid_ = secondary(QStringLiteral("UID: ") + tessel::TesselApp::hardwareUUID(), this);
    uid_->setObjectName(QStringLiteral("uidRow"));
    QFont ff = uid_->font();
    ff.setPointSizeF(ff.pointSizeF() * 0.85);
    uid_->setFont(ff);
    uid_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    uid_->setAlignment(Qt::AlignCenter);
    texts->addWidget(uid_);
    header->addLayout(texts);
    header->addStretch();
    v->addLayout(header);

    buttonRow_ = new QWidget(this);
    auto* row = new QHBoxLayout(buttonRow_);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch();
    // Buttons appear in the order of these calls. Auto-default is off so that Return in a
    // surrounding dialog does not press one of them.
    auto addButton = [&](const QString& text, const QString& name, std::function<void()> action) {
        auto* b = new QPushButton(text, buttonRow_);
        b->setObjectName(name);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, std::move(action));
        row->addWidget(b);
        return b;
    };
    // A button whose address is an empty setting is hidden rather than dead.
    auto* issue = addButton(tessel::MText::sysReportOnGithub(), QStringLiteral("reportIssue"), [] {
        DesktopOpen::openAddress(QUrl(tessel::KitKeys::issueTrackerURL().get()));
    });
    auto* mail = addButton(tessel::MText::sysMailSupport(), QStringLiteral("mailSupport"), [] {
        DesktopOpen::openAddress(QUrl(QStringLiteral("mailto:") + tessel::KitKeys::contactMail().get()));
    });
    // A setting of nothing but spaces counts as empty. The lambda holds the two pointers by value
    // because the observers below keep it after the constructor has returned.
    auto syncAddresses = [issue, mail] {
        issue->setVisible(!tessel::KitKeys::issueTrackerURL().get().trimmed().isEmpty());
        mail->setVisible(!tessel::KitKeys::contactMail().get().trimmed().isEmpty());
    };
    syncAddresses();
    tessel::KitKeys::issueTrackerURL().observe(this, [syncAddresses](const QString&) { syncAddresses(); });
    tessel::KitKeys::contactMail().observe(this, [syncAddresses](const QString&) { syncAddresses(); });
    addButton(tessel::MText::sysAppLogs(), QStringLiteral("appLogs"),
              [] { DesktopOpen::openPath(LogMan::shared().logFileURL()); });
    checkUpdates_ = addButton(tessel::MText::sysCheckForUpdates(), QStringLiteral("checkForUpdates"), [this] {
        // Set before the check because feedURLString() reads the flag as the check starts. The
        // flag keeps its value afterwards, so both buttons have to set it.
        MUpdaterViewModelHelper::usePreReleaseFeed = false;
        updater_.checkForUpdates();
    });
    preRelease_ = addButton(QStringLiteral("Updater Check"), QStringLiteral("preReleaseCheck"), [this] {
        MUpdaterViewModelHelper::usePreReleaseFeed = true;
        updater_.checkForUpdates();
    });
    row->addStretch();
    v->addWidget(buttonRow_);
    // The licences and credits of everything shipped, below the pane's own buttons.
    auto* creditsRow = new QHBoxLayout();
    creditsRow->addStretch();
    licences_ = new QPushButton(AppText::get(QStringLiteral("textLicences")), this);
    licences_->setObjectName(QStringLiteral("licences"));
    licences_->setAutoDefault(false);
    licences_->setFlat(true);
    connect(licences_, &QPushButton::clicked, this, [this] {
        auto* dialog = new LicencesDialog(this);
        // A click makes a new dialog; this attribute frees it on closing instead of leaving it
        // until the pane goes.
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->open();
    });
    creditsRow->addWidget(licences_);
    creditsRow->addStretch();
    v->addLayout(creditsRow);
    v->addStretch();

    auto syncCheck = [this](bool can) {
        checkUpdates_->setEnabled(can);
        preRelease_->setEnabled(can);
    };
    // The updater may already be busy when the pane is built, so its present state is applied
    // before later changes are followed.
    syncCheck(updater_.canCheckForUpdates());
    connect(&updater_, &MUpdaterViewModel::canCheckForUpdatesChanged, this, syncCheck);
    tessel::KitKeys::sysDevTester().observe(this, [this](bool) { refresh(); });
    refresh();
}

QList<QPushButton*> PrefAboutView::buttons() const {
    QList<QPushButton*> shown;
    for (QPushButton* b : buttonRow_->findChildren<QPushButton*>()) {
        // isHidden() tells whether the button itself was hidden, so the list also holds before the
        // pane is on screen, when isVisible() would be false for all of them. The licences button
        // is not a child of buttonRow_ and so is not listed.
        if (!b->isHidden())
            shown << b;
    }
    return shown;
}

void PrefAboutView::refresh() {
    const bool dev = tessel::KitKeys::sysDevTester().get();
    title_->setText(mainWindowTitle());
    devMark_->setVisible(dev);
    uid_->setVisible(dev);
    preRelease_->setVisible(dev);
}

void PrefAboutView::iconClicked() {
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // The interval runs from the previous click, since the stored time moves with each one. Clicks
    // at 0, 400, 800, 1200 and 1600 ms reach five and switch the mode, while a gap of 600 ms makes
    // the late click number one.
    if (clicks_ == 0 || now - clickWindowStart_ > multiClickMs)
        clicks_ = 0;
    clickWindowStart_ = now;
    if (++clicks_ < 5)
        return;
    // Reset so that a sixth click starts a new series and does not switch the mode back.
    clicks_ = 0;
    const auto& key = tessel::KitKeys::sysDevTester();
    key.set(!key.get());
}

bool PrefAboutView::eventFilter(QObject* watched, QEvent* event) {
    // Qt delivers the second press of a double click as MouseButtonDblClick; without it, quick
    // clicking would lose counts.
    if (watched == icon_ && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)) {
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            iconClicked();
        // Presses of the other mouse buttons are swallowed as well, without being counted.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace corvane
