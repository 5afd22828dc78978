#pragma once
// The my-apps pane: the maker's other applications in the compact place with
// feature texts, each Download press reported to analytics ("My App Click").

#include <QList>
#include <QWidget>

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
    tessel::DunmereAppsView* appsView() const { return view_; }

private:
    tessel::DunmereAppsView* view_ = nullptr;
};

}  // namespace corvane
