#pragma once
// The chunk list of the inspector: a heading with the count and one row per
// chunk, rebuilt whenever the editor publishes new chunks.

#include <QLabel>
#include <QList>
#include <QPointer>
#include <QWidget>

namespace corvane {

class InspectorChunkView;
class QuickCutViewModel;

class MediaChunksListView : public QWidget {
    Q_OBJECT
public:
    explicit MediaChunksListView(QuickCutViewModel* model, QWidget* parent = nullptr);

    QLabel* countLabel() const { return count_; }
    const QList<InspectorChunkView*>& rows() const { return rows_; }

private:
    void rebuild();

    QPointer<QuickCutViewModel> model_;
    QLabel* count_;
    QWidget* rowsBox_;
    QList<InspectorChunkView*> rows_;
};

}  // namespace corvane
