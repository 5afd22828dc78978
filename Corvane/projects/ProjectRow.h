#pragma once
// One row of the project list, drawn by a delegate so that a thousand rows cost
// no widgets: the cover, the "HQ" badge and the name, the status line that
// follows the project through its stages, the model hint, and at the right
// edge the state icon or, for a finished project, the play button.

#include <QColor>
#include <QStyledItemDelegate>
#include <functional>
#include <vector>

#include "store/VProject.h"

namespace corvane {

class ProjectRowAIModel;
class ProjectViewsModel;

class ProjectRow : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr double baseFontSize = 10;
    static constexpr int rowHeight = 74;

    // One piece of the status line.
    struct Segment {
        QString text;
        QColor color;
        int minWidth = 0;  // the percentage stands in a 40-point frame
        bool operator==(const Segment&) const = default;
    };
    // The status texts of the project's state, then the remaining time.
    static std::vector<Segment> statusSegments(const VProject& project);

    // The rectangles of one row, shared by drawing and clicks.
    struct Layout {
        QRectF cover, badge, name, status, hint, downloadButton, rightControl;
    };
    static Layout layout(const QRectF& rowRect, const VProject& project, const QFont& statusFont);

    ProjectRow(ProjectViewsModel* viewModel, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    // The spinner's turn, advanced by the list while a running row is visible.
    void setSpinnerPhase(double phase) { spinnerPhase_ = phase; }
    // The model badge that performs the Download action (one hidden instance).
    void setBadge(ProjectRowAIModel* badge) { badge_ = badge; }

private:
    ProjectViewsModel* viewModel_;
    ProjectRowAIModel* badge_ = nullptr;
    double spinnerPhase_ = 0;
};

}  // namespace corvane
