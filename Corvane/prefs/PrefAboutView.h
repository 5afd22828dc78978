#pragma once
// The About pane: icon, title and version; links to the issue tracker, support
// mail, the application log and the update check; in developer mode the
// machine identifier and a check of the pre-release feed. Five quick clicks on
// the icon switch developer mode ("sys_dev_tester").

#include <QWidget>

class QLabel;
class QPushButton;

namespace corvane {

class MUpdaterViewModel;
class PrefViewModel;

class PrefAboutView : public QWidget {
    Q_OBJECT
public:
    PrefAboutView(PrefViewModel* prefViewModel, MUpdaterViewModel& updater, QWidget* parent = nullptr);

    // The main window's title: the display name, with "[Dev]" in developer mode.
    static QString mainWindowTitle();

    QLabel* icon() const { return icon_; }
    QLabel* title() const { return title_; }
    QLabel* uidRow() const { return uid_; }
    QLabel* devMark() const { return devMark_; }
    QPushButton* preReleaseButton() const { return preRelease_; }
    QPushButton* licencesButton() const { return licences_; }
    QList<QPushButton*> buttons() const;
    // One click on the icon; the fifth within the interval inverts developer mode.
    void iconClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();

    PrefViewModel* prefViewModel_;
    MUpdaterViewModel& updater_;
    QLabel* icon_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* devMark_ = nullptr;
    QLabel* uid_ = nullptr;
    QWidget* buttonRow_ = nullptr;
    QPushButton* checkUpdates_ = nullptr;
    QPushButton* preRelease_ = nullptr;
    QPushButton* licences_ = nullptr;
    qint64 clickWindowStart_ = 0;
    int clicks_ = 0;
};

}  // namespace corvane
