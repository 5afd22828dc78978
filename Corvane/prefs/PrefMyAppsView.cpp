#include "prefs/PrefMyAppsView.h"

#include <QVBoxLayout>

#include "TesselKit/ui/DunmereAppsView.h"
#include "app/MTrack.h"

namespace corvane {

QList<tessel::MyAppsId> PrefMyAppsView::showApps() {
    QList<tessel::MyAppsId> ids;
    for (tessel::MyAppsId id : tessel::MyApps::allCases()) {
        if (id != tessel::MyAppsId::unset && id != tessel::TesselApp::appId())
            ids << id;
    }
    return ids;
}

void PrefMyAppsView::report(tessel::MyAppsId id) {
    MTrack::track(MTrack::TrackEvent::myAppClick, {{QStringLiteral("to_app"), static_cast<qint64>(id)}});
}

PrefMyAppsView::PrefMyAppsView(PrefViewModel*, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("prefMyAppsView"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    view_ = new tessel::DunmereAppsView(showApps(), QString(), tessel::DunmereAppsViewDisplayPlace::tinyWithFeatures,
                                        &PrefMyAppsView::report);
    v->addWidget(new tessel::DunmereAppsViewInWindow(view_, this));
}

}  // namespace corvane
