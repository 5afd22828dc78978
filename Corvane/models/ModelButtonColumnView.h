#pragma once
// The actions cell of a models-table row, by the record's state:
//   notDownload, pause, error: download from origin A, download from origin B,
//     each button named after its origin; "not available in this build" (the
//     reason in its tip) for a row that no known origin offers and that has
//     no model in this build
//   downloading: the percentage, a progress bar and Stop
//   downloaded: delete
//   embed: nothing
// The buttons call the pane's view model.

#include <QWidget>

#include "store/RModel.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace corvane {

class ModelConfViewModel;

class ModelButtonColumnView : public QWidget {
    Q_OBJECT
public:
    ModelButtonColumnView(ModelConfViewModel* viewModel, const RModel& model, QWidget* parent = nullptr);

    void setModel(const RModel& model);
    // The row's selection: its texts then take the selection's text colour.
    void setSelected(bool selected);

    QLabel* percentLabel() const { return percent_; }
    QProgressBar* progressBar() const { return bar_; }
    QPushButton* downloadAButton() const { return downloadA_; }
    QPushButton* downloadBButton() const { return downloadB_; }
    QPushButton* stopButton() const { return stop_; }
    QPushButton* deleteButton() const { return delete_; }
    QLabel* unavailableLabel() const { return unavailable_; }
    // Renames the download buttons after the origins and rechecks availability.
    void refreshOrigins();

protected:
    // A theme switch changes the palette: the texts follow.
    void changeEvent(QEvent* event) override;

private:
    void applyColors();

    bool selected_ = false;
    ModelConfViewModel* viewModel_;
    RModel model_;
    QLabel* percent_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QPushButton* downloadA_ = nullptr;
    QPushButton* downloadB_ = nullptr;
    QPushButton* stop_ = nullptr;
    QPushButton* delete_ = nullptr;
    QLabel* unavailable_ = nullptr;
};

}  // namespace corvane
