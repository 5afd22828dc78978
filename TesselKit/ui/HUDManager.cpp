/*
 * Keeps the state of a heads-up plate in a manager and mirrors it onto a decorated widget. Storing
 * the message and the spinner flag is silent; the isPresentedChanged signal is what makes
 * HUDViewModifier::sync run, so show and flash fill in the state first and announce it last. sync
 * then switches the content's children off or on, shows or hides veil and plate, and lays both
 * out. The plate keeps no text of its own but reads the manager when it measures and paints.
 */
#include "TesselKit/ui/HUDManager.h"

#include <utility>

#include <QApplication>
#include <QEvent>
#include <QFontDatabase>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include "TesselKit/ui/KitTheme.h"

namespace tessel {

HUDManager::HUDManager(QObject* parent) : QObject(parent) {}

// Emits even when the value is unchanged: a second show() while the plate is up relies on this to
// get the new message measured and painted.
void HUDManager::setPresented(bool on) {
    isPresented_ = on;
    emit isPresentedChanged(on);
}

void HUDManager::show(const QString& message) {
    showsProgress_ = true;
    message_ = message;
    setPresented(true);
}

void HUDManager::showProgress(const QString& message) { show(message); }

void HUDManager::hide() { setPresented(false); }

void HUDManager::flash(const QString& message) {
    showsProgress_ = false;
    message_ = message;
    setPresented(true);
    // Never cancelled: it takes down whatever the plate shows in 1.5 s.
    QPointer<HUDManager> self(this);
    QTimer::singleShot(1500, this, [self] {
        if (self)
            self->setPresented(false);
    });
}

HUDOptions HUDOptions::standard() {
    QColor grey(128, 128, 128);
    QColor shadow = grey;
    shadow.setAlphaF(0.2);
    QColor cover = grey;
    cover.setAlphaF(0.06);
    QFont footnote = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    footnote.setPointSizeF(10);
    // The values are matched to the fields of HUDOptions by position, so a field added or moved
    // there must be added or moved here too. The run 6, 6, 6, 12 is vertical padding, horizontal
    // padding, the gap to the content's sides, and corner radius.
    return HUDOptions{true, Qt::white,    footnote, Qt::white, Qt::black, 6,     6,    6,     12, shadow,
                      4,    QSizeF(0, 2), 200,      false,     false,     false, true, cover, 0.3};
}

// --- HUD plate ---------------------------------------------------------------

namespace {
constexpr int kSpinner = 12;
}

HUD::HUD(HUDManager* manager, const HUDOptions& options, QWidget* parent)
    : QWidget(parent), manager_(manager), options_(options) {
    setAttribute(Qt::WA_TranslucentBackground);
    // Ticks every 80 ms for the plate's whole life; timerEvent ignores the ticks while there is no
    // spinner to turn.
    spinTimer_ = startTimer(80);
}

bool HUD::spinnerShown() const { return manager_ && manager_->showsProgress() && options_.showsProgressView; }

double HUD::verticalOffset() const { return manager_ && manager_->isPresented() ? options_.slideDownOffset : -100; }

// Must add up the same parts that paintEvent takes away again. With the standard options, a text
// 100 wide and a spinner give 12 + 4 + 100 = 116, plus 12 padding and 8 shadow room, so 136.
// paintEvent insets by 4 and then 6 on each side, back to 116, and leaves 100 for the text after
// the spinner.
QSize HUD::sizeHint() const {
    const QFontMetrics fm(options_.font);
    const QString text = manager_ ? manager_->message() : QString();
    const int tw = fm.horizontalAdvance(text);
    const int th = fm.height();
    int w = tw, h = th;
    if (spinnerShown()) {
        if (options_.isVertical) {
            w = std::max(tw, kSpinner);
            h = kSpinner + 8 + th;
        } else {
            w = kSpinner + 4 + tw;
            h = std::max(th, kSpinner);
        }
    }
    const int pad = 2 * int(options_.shadowRadius);  // room for the shadow
    return QSize(w + int(2 * options_.horizontalPadding) + pad, h + int(2 * options_.verticalPadding) + pad);
}

void HUD::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int pad = int(options_.shadowRadius);
    const QRectF plate = QRectF(rect()).adjusted(pad, pad, -pad, -pad);
    QPainterPath path;
    path.addRoundedRect(plate, options_.cornerRadius, options_.cornerRadius);
    // The shadow is the plate's own shape, shifted and filled first so that the plate covers most
    // of it. The standard shift of 2 stays within the 4 pixels kept free around the plate.
    p.fillPath(path.translated(options_.shadowOffset.width(), options_.shadowOffset.height()), options_.shadowColor);
    p.fillPath(path, options_.backgroundColor);
    p.setPen(QPen(KitTheme::lightDark(QColor(0, 0, 0, 26), QColor(255, 255, 255, 26)), 1, Qt::SolidLine, Qt::FlatCap,
                  Qt::MiterJoin));
    p.drawPath(path);

    const QRectF inner = plate.adjusted(options_.horizontalPadding, options_.verticalPadding,
                                        -options_.horizontalPadding, -options_.verticalPadding);
    const QString text = manager_ ? manager_->message() : QString();
    p.setFont(options_.font);
    QRectF textRect = inner;
    if (spinnerShown()) {
        QRectF spin;
        if (options_.isVertical) {
            spin = QRectF(inner.center().x() - kSpinner / 2.0, inner.top(), kSpinner, kSpinner);
            textRect.setTop(spin.bottom() + 8);
        } else {
            spin = QRectF(inner.left(), inner.center().y() - kSpinner / 2.0, kSpinner, kSpinner);
            textRect.setLeft(spin.right() + 4);
        }
        // The vertical spinner is tinted white; the horizontal one is the platform's
        // grey indicator, inverted on a light scheme.
        const bool light = palette().color(QPalette::Window).lightness() > 128;
        const QColor c = options_.isVertical ? QColor(Qt::white) : light ? QColor(200, 200, 200) : QColor(Qt::white);
        p.setPen(QPen(c, 2, Qt::SolidLine, Qt::RoundCap));
        // QPainter counts angles in sixteenths of a degree, so this is a three-quarter ring
        // starting at spinAngle_.
        p.drawArc(spin, spinAngle_ * 16, 270 * 16);
    }
    p.setPen(options_.foregroundColor);
    p.drawText(textRect, Qt::AlignCenter, text);
}

void HUD::mouseReleaseEvent(QMouseEvent*) {
    if (options_.hidesOnTap && manager_)
        manager_->setPresented(false);
}

void HUD::timerEvent(QTimerEvent* e) {
    if (e->timerId() == spinTimer_ && isVisible() && spinnerShown()) {
        // Falling angles turn the ring clockwise. The value runs 0, -30, ... -330 and then back to
        // 0, so a full turn takes 12 ticks, or 960 ms.
        spinAngle_ = (spinAngle_ - 30) % 360;
        update();
    }
}

// --- modifier ----------------------------------------------------------------

namespace {
class Veil : public QWidget {
public:
    Veil(QColor color, QWidget* parent) : QWidget(parent), color_(color) {}

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), color_); }

private:
    QColor color_;
};
}  // namespace

// Veil, plate and this object are all children of content and are destroyed with it, so the caller
// deletes none of them.
HUDViewModifier::HUDViewModifier(QWidget* content, HUDManager* manager, const HUDOptions& options)
    : QObject(content), content_(content), manager_(manager), options_(options) {
    cover_ = new Veil(options.contentCoverColor, content);
    // The veil swallows input when the content should take none.
    cover_->setAttribute(Qt::WA_TransparentForMouseEvents, !options.disablesContent);
    plate_ = new HUD(manager, options, content);
    cover_->hide();
    plate_->hide();
    content->installEventFilter(this);
    connect(manager, &HUDManager::isPresentedChanged, this, &HUDViewModifier::sync);
    // The manager may already be presented when the content is decorated, and no signal would tell
    // of that.
    sync();
}

HUDViewModifier::~HUDViewModifier() = default;

QWidget* HUDViewModifier::cover() const { return cover_; }
HUD* HUDViewModifier::plate() const { return plate_; }

HUDViewModifier* hud(QWidget* content, HUDManager* manager, const HUDOptions& options) {
    return new HUDViewModifier(content, manager, options);
}

// Returning false lets content handle the event as usual; the filter just keeps the overlay in
// step with its size.
bool HUDViewModifier::eventFilter(QObject* watched, QEvent* event) {
    if (watched == content_ && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest))
        layoutOverlay();
    return false;
}

void HUDViewModifier::sync() {
    if (!content_ || !manager_)
        return;
    const bool up = manager_->isPresented();
    // The content's own children take no input while the plate is up; only those
    // the plate disabled are enabled again, the others keep their own state.
    if (up && options_.disablesContent) {
        for (QObject* child : content_->children()) {
            auto* w = qobject_cast<QWidget*>(child);
            // setEnabled(false) sets WA_ForceDisabled on a widget. The test therefore skips
            // children that were disabled on their own account, and on a repeated show() also
            // those already in the list, so none is recorded twice.
            if (w && w != cover_ && w != plate_ && !w->testAttribute(Qt::WA_ForceDisabled)) {
                w->setEnabled(false);
                disabledByPlate_ << w;
            }
        }
    } else if (!up) {
        // The list is emptied as it is taken, so a second hide() finds nothing to enable. QPointer
        // entries turn null for children deleted while the plate was up.
        for (const QPointer<QWidget>& w : std::exchange(disabledByPlate_, {}))
            if (w)
                w->setEnabled(true);
    }
    cover_->setVisible(up);
    plate_->setVisible(up);
    layoutOverlay();
    if (up) {
        // Veil first, plate second: the plate has to end up on top, and both above children added
        // to content since the last time.
        cover_->raise();
        plate_->raise();
    }
    plate_->update();
}

// Centres the plate and caps its width. In content 300 wide with a side gap of 6 the cap is 288: a
// hint of 136 lands at x = 82, a hint of 400 is cut to 288 at x = 6. Content narrower than both
// gaps gives width 0 instead of a negative one.
void HUDViewModifier::layoutOverlay() {
    if (!content_)
        return;
    cover_->setGeometry(content_->rect());
    const QSize hint = plate_->sizeHint();
    const int maxW = content_->width() - int(2 * options_.hudHorizontalPadding);
    const int w = std::max(0, std::min(hint.width(), maxW));
    plate_->setGeometry((content_->width() - w) / 2, int(plate_->verticalOffset()), w, hint.height());
}

}  // namespace tessel
