#pragma once
// The thin bar under the main window's split view: how many projects the queue
// would run and, until dismissed for good, the select-all and context-menu tips.

#include <QWidget>

class QLabel;

namespace corvane {

class ProjectViewsModel;

class BottomStatusBar : public QWidget {
    Q_OBJECT
public:
    explicit BottomStatusBar(ProjectViewsModel* viewModel, QWidget* parent = nullptr);

    QString queueText() const;
    QLabel* commandATip() const { return commandA_; }
    QLabel* contextMenuTip() const { return contextMenu_; }
    // The top border's colour for the current theme.
    static QColor borderColor();

protected:
    void paintEvent(QPaintEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    ProjectViewsModel* viewModel_;
    QLabel* commandA_;
    QLabel* queue_;
    QLabel* contextMenu_;
};

}  // namespace corvane
