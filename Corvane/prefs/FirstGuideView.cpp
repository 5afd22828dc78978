/*
 * Builds the first-use panel: a title row with an OK button above three numbered hints, each with
 * an icon. The button does not close anything directly; it asks for confirmation, and only a yes
 * switches the firstGuide setting off. Nothing here hides the panel itself, so that is left to
 * whatever reads the setting.
 */
#include "prefs/FirstGuideView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "TesselKit/services/MText.h"
#include "TesselKit/services/MacOSKit.h"
#include "prefs/PrefIcons.h"
#include "store/AppSettings.h"
#include "texts/AppText.h"

namespace corvane {

namespace {

// The row has no parent of its own until the caller adds it to a layout, which then owns it; the
// labels belong to parent from the start.
QHBoxLayout* hintRow(const QString& text, const QString& symbol, QSize frame, QWidget* parent) {
    auto* row = new QHBoxLayout();
    auto* label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("guideHint"));
    label->setForegroundRole(QPalette::PlaceholderText);
    label->setWordWrap(true);
    row->addWidget(label);
    auto* icon = new QLabel(parent);
    icon->setPixmap(PrefIcons::icon(symbol).pixmap(frame));
    icon->setFixedSize(frame);
    row->addWidget(icon);
    // Takes up spare width so the icon stays beside its text.
    row->addStretch();
    return row;
}

}  // namespace

FirstGuideView::FirstGuideView(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("firstGuideView"));
    setMinimumHeight(150);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(24, 24, 24, 24);

    auto* top = new QHBoxLayout();
    auto* title = new QLabel(QStringLiteral("\U0001F4AC ") + tessel::MText::sysUseGuide(), this);
    QFont f = title->font();
    f.setPointSizeF(24);
    title->setFont(f);
    top->addWidget(title);
    top->addStretch();
    ok_ = new QPushButton(tessel::MText::sysOK(), this);
    ok_->setObjectName(QStringLiteral("guideOK"));
    // Inside a dialog this lets Return press the button.
    ok_->setDefault(true);
    connect(ok_, &QPushButton::clicked, this, &FirstGuideView::confirmClose);
    top->addWidget(ok_);
    v->addLayout(top);

    v->addLayout(hintRow(QStringLiteral("1. ") + AppText::textFirstTimeWillAutoAddFewDemo(),
                         QStringLiteral("play.fill"), QSize(12, 12), this));
    v->addLayout(hintRow(QStringLiteral("2. ") + AppText::textSelectTheRunningProjectThen(),
                         QStringLiteral("photo.on.rectangle.angled"), QSize(16, 14), this));
    v->addLayout(hintRow(QStringLiteral("3. ") + AppText::textWaitForConvertFinishDoubleC(),
                         QStringLiteral("rectangle.and.hand.point.up.left"), QSize(16, 14), this));
    // Extra height collects below the hints, keeping the rows together at the top.
    v->addStretch();
}

void FirstGuideView::confirmClose() {
    tessel::AlertSpec spec;
    spec.style = tessel::AlertStyle::warning;
    spec.messageText = tessel::MText::sysWarnning();
    spec.informativeText = AppText::textAreYouSureToCloseTheGuideMe();
    // The order matters: OK comes first and so answers as firstButton, the only response that goes
    // on; Cancel leaves the setting alone.
    spec.buttons = {tessel::MText::sysOK(), tessel::MText::sysCancel()};
    tessel::MacOSKit::applyThemeAppearance(spec);
    if (tessel::MacOSKit::alertPresenter().runModal(spec).response != tessel::ModalResponse::firstButton)
        return;
    // Switched off rather than inverted: a second press on a stale panel must not bring it back.
    AppSettings::firstGuide().set(false);
}

}  // namespace corvane
