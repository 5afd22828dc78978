#pragma once
// The my-apps pane: the maker's other applications in the compact place with
// feature texts, each Download press reported to analytics ("My App Click");
// one sentence when there is no other application to show.

#include <QList>
#include <QWidget>

class QLabel;

#include "TesselKit/services/TesselApp.h"

namespace tessel {
class DunmereAppsView;
}

namespace corvane {

class PrefViewModel;

class PrefMyAppsView : public QWidget {
    Q_OBJECT
public:
    PrefMyAppsView(PrefViewModel* prefViewModel, QWidget* parent = nullptr);
    // The applications the pane lists: the maker's others, never this one.
    static QList<tessel::MyAppsId> showApps();
    // The reporting procedure of a Download press.
    static void report(tessel::MyAppsId id);
    // None when the catalogue holds no other application; the pane then shows `emptyNote`.
    tessel::DunmereAppsView* appsView() const { return view_; }
    QLabel* emptyNote() const { return empty_; }

private:
    tessel::DunmereAppsView* view_ = nullptr;
    QLabel* empty_ = nullptr;
};

}  // namespace corvane
