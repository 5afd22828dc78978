#pragma once
// The editor's side panel: the media information while there are no chunks,
// else the chunk list (check to process, click to select) and the batch actions.
// It holds no state of its own and redraws whenever the model's chunks change.

#include <QPointer>
#include <QWidget>

class QVBoxLayout;

namespace corvane {

class QuickCutViewModel;

class QuickCutInspectorView : public QWidget {
    Q_OBJECT
public:
    explicit QuickCutInspectorView(QuickCutViewModel* model, QWidget* parent = nullptr);

    // Which content shows: the media information or the chunk list.
    bool showsChunkList() const { return showsChunks_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuild();
    QWidget* makeProbeInfo();
    QWidget* makeChunkList();
    QWidget* makeBatchActions();

    QPointer<QuickCutViewModel> model_;
    QVBoxLayout* content_ = nullptr;
    bool showsChunks_ = false;
};

}  // namespace corvane
