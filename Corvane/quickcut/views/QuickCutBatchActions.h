#pragma once
// The batch actions under the chunk list: cut the checked chunks into files,
// cut and merge them, or send them to the main queue. The running job's button
// shows a spinner and its progress; all three are disabled while a job runs.

#include <QAbstractButton>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include "quickcut/QCCutPoint.h"

namespace corvane {

class QuickCutViewModel;
namespace qc {
class Spinner;
}

// ButtonHoverModifier's look on a plain button: padded, full width, rounded
// border, orange text over the control background while hovered.
class BatchActionButton : public QAbstractButton {
    Q_OBJECT
public:
    BatchActionButton(const QString& idleText, const QString& tooltip, CurrentQCAction action,
                      QWidget* parent = nullptr);

    CurrentQCAction action() const { return action_; }
    bool isHover() const { return isHover_; }
    bool showsProgress() const { return showsProgress_; }
    QString shownText() const { return label_->text(); }
    // The job's progress while `running` names this button's action, else the idle label.
    void showState(bool running, const QString& progressText);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    void restyle();

    CurrentQCAction action_;
    QString idleText_;
    qc::Spinner* spinner_;
    QLabel* label_;
    bool isHover_ = false;
    bool showsProgress_ = false;
};

class QuickCutBatchActions : public QWidget {
    Q_OBJECT
public:
    explicit QuickCutBatchActions(QuickCutViewModel* model, QWidget* parent = nullptr);

    BatchActionButton* outChunksButton() const { return buttons_[0]; }
    BatchActionButton* mergeButton() const { return buttons_[1]; }
    BatchActionButton* sendButton() const { return buttons_[2]; }
    QPushButton* cancelButton() const { return cancel_; }

private:
    void refresh();

    QPointer<QuickCutViewModel> model_;
    BatchActionButton* buttons_[3];
    QPushButton* cancel_;
};

}  // namespace corvane
