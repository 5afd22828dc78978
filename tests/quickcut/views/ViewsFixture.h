#pragma once
// A quick-cut model with a recording player and a 100-second time line cut at
// 30 and 60 seconds (three chunks), and the window's player view model.

#include <QApplication>
#include <QTest>
#include <memory>

#include "TesselKit/services/KitKeys.h"
#include "player/MPlayerViewModel.h"
#include "player/PlayerTestSupport.h"
#include "quickcut/QuickCutTestSupport.h"

namespace corvane::test {

class ViewsTest : public QuickCutTest {
protected:
    void SetUp() override {
        QuickCutTest::SetUp();
        playerModel = std::make_unique<MPlayerViewModel>();
        tessel::KitKeys::colorSchemeLight().set(true);
        AppSettings::quickcutWaveStripedStyle().set(false);
    }
    void TearDown() override {
        tessel::KitKeys::colorSchemeLight().reset();
        AppSettings::quickcutWaveStripedStyle().reset();
    }
    void cutThreeChunks() {
        model->setMediaDuration(100);
        model->lastPoint()->cutOnSecond = 100;
        model->addCutPoint(30);
        model->addCutPoint(60);
        ASSERT_EQ(model->chunks().size(), 3);
    }
    PlayerEnvironment playerEnv{true};
    std::unique_ptr<MPlayerViewModel> playerModel;
};

}  // namespace corvane::test
