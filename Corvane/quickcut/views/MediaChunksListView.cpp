/*
 * Shows the model's chunks as a scrolling column of rows under a heading with their count.
 * rebuild() runs once at construction and again on chunksChanged, and matches the rows in rows_ to
 * the new chunks by the chunk object's address. The layout order and rows_ both follow the model's
 * order afterwards.
 */
#include "quickcut/views/MediaChunksListView.h"

#include <QHBoxLayout>
#include <QHash>
#include <QScrollArea>
#include <QVBoxLayout>

#include "quickcut/QuickCutViewModel.h"
#include "quickcut/views/InspectorChunkView.h"
#include "quickcut/views/QCViewStyle.h"
#include "texts/AppText.h"

namespace corvane {

MediaChunksListView::MediaChunksListView(QuickCutViewModel* model, QWidget* parent) : QWidget(parent), model_(model) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 16, 0, 0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(8, 0, 8, 0);
    auto* title = new QLabel(QStringLiteral("\U0001F9E9 ") + AppText::textChunks(), this);
    count_ = new QLabel(this);
    qc::followTextColor(count_, &qc::secondaryText);
    header->addWidget(title);
    header->addWidget(count_);
    header->addStretch(1);
    column->addLayout(header);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    rowsBox_ = new QWidget;
    auto* rowsLayout = new QVBoxLayout(rowsBox_);
    rowsLayout->setContentsMargins(8, 0, 8, 0);
    rowsLayout->setSpacing(16);
    // This stretch stays last and keeps a short list at the top; rebuild() inserts the rows before
    // it.
    rowsLayout->addStretch(1);
    scroll->setWidget(rowsBox_);
    column->addWidget(scroll, 1);

    connect(model_, &QuickCutViewModel::chunksChanged, this, &MediaChunksListView::rebuild);
    rebuild();
}

void MediaChunksListView::rebuild() {
    // Rows of chunks that stay are kept; only new chunks get new rows.
    QHash<const QCChunk*, InspectorChunkView*> kept;
    for (InspectorChunkView* row : std::as_const(rows_))
        kept.insert(row->chunk().get(), row);
    auto* layout = static_cast<QVBoxLayout*>(rowsBox_->layout());
    const QCChunks& chunks = model_->chunks();
    QList<InspectorChunkView*> rows;
    for (const QCChunkPtr& c : chunks) {
        // take() also removes the match, so what is left in the hash are rows whose chunks are
        // gone. Going from A, B, C to A, C leaves B, which is deleted below.
        InspectorChunkView* row = kept.take(c.get());
        if (!row)
            row = new InspectorChunkView(model_, c, rowsBox_);
        // Taking a kept row out first lets it go back in at its new index. For A, C becoming A, B,
        // C, the new B enters at 1 and C is put back at 2.
        layout->removeWidget(row);
        layout->insertWidget(rows.size(), row);
        rows << row;
    }
    qDeleteAll(kept);
    rows_ = rows;
    count_->setText(QStringLiteral("(%1)").arg(chunks.size()));
}

}  // namespace corvane
