#pragma once
// The preferences window's model: which pane is on screen, which model the
// models pane is to select, and a mark flipped whenever the window is opened
// on a given pane from elsewhere (its change makes the panes refresh). One per
// window, shared by the window, its toolbar and every pane.

#include <QObject>
#include <QString>
#include <optional>

namespace corvane {

class PrefViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString selectedTab READ selectedTab WRITE setSelectedTab NOTIFY selectedTabChanged)
    Q_PROPERTY(bool refreshMark READ refreshMark NOTIFY refreshMarkChanged)
public:
    static QString general() { return QStringLiteral("prefGenerate"); }
    static QString models() { return QStringLiteral("prefModels"); }
    static QString myApps() { return QStringLiteral("prefMyApps"); }
    static QString about() { return QStringLiteral("prefAbout"); }

    explicit PrefViewModel(QObject* parent = nullptr) : QObject(parent) {}

    const QString& selectedTab() const { return selectedTab_; }
    // Every assignment is announced, also of the same value.
    void setSelectedTab(const QString& tab) {
        selectedTab_ = tab;
        emit selectedTabChanged(tab);
    }
    const std::optional<QString>& navToModel() const { return navToModel_; }
    void setNavToModel(const std::optional<QString>& key) {
        navToModel_ = key;
        emit navToModelChanged(key);
    }
    bool refreshMark() const { return refreshMark_; }
    void toggleRefreshMark() {
        refreshMark_ = !refreshMark_;
        emit refreshMarkChanged(refreshMark_);
    }

signals:
    void selectedTabChanged(const QString& tab);
    void navToModelChanged(const std::optional<QString>& key);
    void refreshMarkChanged(bool mark);

private:
    QString selectedTab_ = general();
    std::optional<QString> navToModel_;
    bool refreshMark_ = false;
};

}  // namespace corvane
