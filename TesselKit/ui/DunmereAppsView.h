#pragma once
// The maker's other applications as a list of cards (icon, name, subtitle,
// screenshots or one large image, feature text, a Download button to the
// application's store page), with an optional title row and a message from
// the publisher above. Four display places differ in what they show. The
// catalogue is data: one entry per application of the maker.

#include <QList>
#include <QMainWindow>
#include <QScrollArea>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

#include "TesselKit/services/TesselApp.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace tessel {

enum class MyAppsCardStyle { screenshotRow, featureImage };

struct MyAppsEntry {
    MyAppsId id = MyAppsId::unset;
    QString appName;
    QString iconName;
    QString subtitleKey;
    QString featuresKey;
    QStringList imgs;
    MyAppsCardStyle cardStyle = MyAppsCardStyle::screenshotRow;
    QString featureImageName;

    // The catalogue entry of an application; none for unset (and unknown ids).
    static std::optional<MyAppsEntry> of(MyAppsId id);
};

enum class DunmereAppsViewDisplayPlace { pref, singleWin, tiny, tinyWithFeatures };

// The localized text of one of the view's keys in the kit's table, looked up
// once and kept; the key itself when the table has none.
QString kitText(const QString& key);

class DunmereAppsView : public QWidget {
    Q_OBJECT
public:
    using ClickCallback = std::function<void(MyAppsId)>;
    // `expandAfter` ("yyyy-MM-dd") is read for `pref` only: the view starts
    // expanded once that day has begun; an unreadable day counts as not begun.
    DunmereAppsView(QList<MyAppsId> showApps, const QString& expandAfter, DunmereAppsViewDisplayPlace place,
                    ClickCallback clickCallback = {}, QWidget* parent = nullptr);

    static constexpr double appIconWidth = 64;
    static constexpr double appTitleSpacing = 10;
    static constexpr double appCardPadding = 10;
    static constexpr double appCardRadius = 10;

    bool isExpandDetails() const { return isExpandDetails_; }
    void expand();
    DunmereAppsViewDisplayPlace place() const { return place_; }
    QWidget* titleRow() const { return titleRow_; }
    QPushButton* expandButton() const { return expandButton_; }
    QWidget* message() const { return message_; }
    QList<QWidget*> cards() const { return cards_; }
    // The Download action of a card.
    void download(MyAppsId id);
    // The card background for the current theme.
    static QColor cardBackground();

private:
    void build();
    QWidget* buildTitleRow();
    QWidget* buildMessage();
    QWidget* buildCard(const MyAppsEntry& entry);
    void rebuildDetails();

    QList<MyAppsId> showApps_;
    DunmereAppsViewDisplayPlace place_;
    ClickCallback clickCallback_;
    bool isExpandDetails_ = false;
    QVBoxLayout* layout_ = nullptr;
    QWidget* titleRow_ = nullptr;
    QPushButton* expandButton_ = nullptr;
    QWidget* link_ = nullptr;
    QWidget* details_ = nullptr;
    QWidget* message_ = nullptr;
    QList<QWidget*> cards_;
};

// A vertical scroll view around the view, indicators visible.
class DunmereAppsViewInWindow : public QScrollArea {
    Q_OBJECT
public:
    explicit DunmereAppsViewInWindow(DunmereAppsView* content, QWidget* parent = nullptr);
    DunmereAppsView* content() const { return content_; }

private:
    DunmereAppsView* content_;
};

// The stand-alone window: 1024 by 720, centred, "Dunmere Apps", hidden on close.
class DunmereAppsWin : public QMainWindow {
    Q_OBJECT
public:
    explicit DunmereAppsWin(const QList<MyAppsId>& showApps, QWidget* parent = nullptr);
    ~DunmereAppsWin() override;
    DunmereAppsView* appsView() const { return view_; }

    // Registers the window with TesselApp::showOtherApps.
    static void install();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    DunmereAppsView* view_ = nullptr;
};

}  // namespace tessel
