/*
 * Lists the applications of the catalogue other than the running one and builds either the list
 * view or a one-sentence note, so exactly one of view_ and empty_ is set after construction.
 */
#include "prefs/PrefMyAppsView.h"

#include <QLabel>
#include <QVBoxLayout>

#include "TesselKit/ui/DunmereAppsView.h"
#include "app/MTrack.h"
#include "texts/AppText.h"

namespace corvane {

QList<tessel::MyAppsId> PrefMyAppsView::showApps() {
    QList<tessel::MyAppsId> ids;
    for (tessel::MyAppsId id : tessel::MyApps::allCases()) {
        // Drops the unset placeholder as well as the running application, so a catalogue holding
        // just these two gives an empty list.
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
    const QList<tessel::MyAppsId> apps = showApps();
    if (apps.isEmpty()) {
        // An empty catalogue says so rather than showing an empty list.
        empty_ = new QLabel(AppText::get(QStringLiteral("textNoOtherApps")), this);
        empty_->setObjectName(QStringLiteral("noOtherApps"));
        empty_->setAlignment(Qt::AlignCenter);
        empty_->setWordWrap(true);
        v->addWidget(empty_);
        return;
    }
    // The view gets report as a plain static function, so the callback depends on no pane
    // instance.
    view_ = new tessel::DunmereAppsView(apps, QString(), tessel::DunmereAppsViewDisplayPlace::tinyWithFeatures,
                                        &PrefMyAppsView::report);
    // The layout holds the wrapper, not view_ itself.
    v->addWidget(new tessel::DunmereAppsViewInWindow(view_, this));
}

}  // namespace corvane
