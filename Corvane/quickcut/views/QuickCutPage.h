#pragma once
// The whole content of a quick-cut window: the intro/manual page, or the editor
// (top bar, preview, control bar above the waveform strip) with the inspector
// column on the right; and the invisible key view that keeps the focus.

#include <QPointer>
#include <QStackedWidget>
#include <QWidget>

namespace tessel {
class KeyView;
}

namespace corvane {

class MPlayerViewModel;
class MediaChunksListView;
class MediaProbeInfoView;
class QuickCutBatchActions;
class QuickCutBottomView;
class QuickCutIntroView;
class QuickCutPreviewView;
class QuickCutTopBarView;
class QuickCutViewModel;

// The right-hand column: the media information while there are no chunks,
// else the chunk list above the batch actions.
class QuickCutInspectorView : public QWidget {
    Q_OBJECT
public:
    explicit QuickCutInspectorView(QuickCutViewModel* model, QWidget* parent = nullptr);
    MediaProbeInfoView* probePanel() const { return probe_; }
    MediaChunksListView* chunkList() const { return list_; }
    QuickCutBatchActions* batchActions() const { return actions_; }
    bool showsChunks() const;

private:
    void refresh();
    QPointer<QuickCutViewModel> model_;
    QStackedWidget* stack_;
    MediaProbeInfoView* probe_;
    QWidget* chunksPane_;
    MediaChunksListView* list_;
    QuickCutBatchActions* actions_;
};

class QuickCutPage : public QWidget {
    Q_OBJECT
public:
    QuickCutPage(QuickCutViewModel* model, MPlayerViewModel* player, QWidget* parent = nullptr);

    QuickCutIntroView* manualPage() const { return manual_; }
    QuickCutIntroView* editorIntro() const { return editorIntro_; }
    QuickCutTopBarView* topBar() const { return topBar_; }
    QuickCutPreviewView* preview() const { return preview_; }
    QuickCutBottomView* bottomArea() const { return bottom_; }
    QuickCutInspectorView* inspector() const { return inspector_; }
    tessel::KeyView* keyView() const { return keyView_; }

private:
    void refresh();

    QPointer<QuickCutViewModel> model_;
    QPointer<MPlayerViewModel> player_;
    QStackedWidget* faces_;
    QuickCutIntroView* manual_;
    QWidget* editor_;
    QStackedWidget* editorColumn_;
    QuickCutIntroView* editorIntro_;
    QWidget* editorBody_;
    QuickCutTopBarView* topBar_;
    QuickCutPreviewView* preview_;
    QuickCutBottomView* bottom_;
    QuickCutInspectorView* inspector_;
    tessel::KeyView* keyView_;
};

}  // namespace corvane
