#pragma once
// The heads-up display: a small rounded plate with a text and an optional
// spinner near the top of the view it decorates, over a faint veil.
// HUDManager holds the state; HUDViewModifier draws it over a widget.

#include <QColor>
#include <QFont>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSizeF>
#include <QWidget>

namespace tessel {

class HUDManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isPresented READ isPresented WRITE setPresented NOTIFY isPresentedChanged)
public:
    explicit HUDManager(QObject* parent = nullptr);

    QString message() const { return message_; }
    void setMessage(const QString& m) { message_ = m; }  // not published
    bool showsProgress() const { return showsProgress_; }
    void setShowsProgress(bool on) { showsProgress_ = on; }  // not published
    bool isPresented() const { return isPresented_; }
    // Every assignment announces a change, also when the value stays the same.
    void setPresented(bool on);

    void show(const QString& message);
    void showProgress(const QString& message);
    void hide();
    // Up without spinner, taken down 1.5 s later whatever it shows then.
    void flash(const QString& message);

signals:
    void isPresentedChanged(bool isPresented);

private:
    QString message_;
    bool isPresented_ = false;
    bool showsProgress_ = true;
};

struct HUDOptions {
    bool showsProgressView;
    QColor progressViewForegroundColor;
    QFont font;
    QColor foregroundColor;
    QColor backgroundColor;
    double verticalPadding;
    double horizontalPadding;
    double hudHorizontalPadding;
    double cornerRadius;
    QColor shadowColor;
    double shadowRadius;
    QSizeF shadowOffset;
    double slideDownOffset;
    bool hidesOnTap;
    bool animated;
    bool isVertical;
    bool disablesContent;
    QColor contentCoverColor;
    double blurRadius;

    // The options every heads-up display of the application uses.
    static HUDOptions standard();
};

class HUD;

// Decorates `content`: while the manager is presented, a veil covers it (and
// disables it when the options say so) and the plate sits below its top edge.
class HUDViewModifier : public QObject {
    Q_OBJECT
public:
    HUDViewModifier(QWidget* content, HUDManager* manager, const HUDOptions& options);
    ~HUDViewModifier() override;

    QWidget* cover() const;
    HUD* plate() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void sync();
    void layoutOverlay();

    QPointer<QWidget> content_;
    QPointer<HUDManager> manager_;
    HUDOptions options_;
    QWidget* cover_ = nullptr;
    HUD* plate_ = nullptr;
    QList<QPointer<QWidget>> disabledByPlate_;
};

// hud(manager:options:) as a call on any widget.
HUDViewModifier* hud(QWidget* content, HUDManager* manager, const HUDOptions& options = HUDOptions::standard());

// The plate itself.
class HUD : public QWidget {
    Q_OBJECT
public:
    HUD(HUDManager* manager, const HUDOptions& options, QWidget* parent);
    QSize sizeHint() const override;
    bool spinnerShown() const;
    // Top offset inside the decorated view: slideDownOffset while presented, -100 otherwise.
    double verticalOffset() const;

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void timerEvent(QTimerEvent*) override;

private:
    QPointer<HUDManager> manager_;
    HUDOptions options_;
    int spinTimer_ = 0;
    int spinAngle_ = 0;
};

}  // namespace tessel
