#pragma once
// The name cell of a models-table row: the model's name in bold with a green
// seal once it is downloaded, its description below (at most five lines), and
// the failure message while the record is in error.

#include <QWidget>

#include "store/RModel.h"

class QLabel;

namespace corvane {

class ModelDescColumnView : public QWidget {
    Q_OBJECT
public:
    explicit ModelDescColumnView(const RModel& model, QWidget* parent = nullptr);

    void setModel(const RModel& model);
    // The row's selection: its texts then take the selection's text colour.
    void setSelected(bool selected);

    QLabel* nameLabel() const { return name_; }
    QLabel* badge() const { return badge_; }
    QLabel* descriptionLabel() const { return description_; }
    QLabel* errorLabel() const { return error_; }

protected:
    // A theme switch changes the palette: the texts follow.
    void changeEvent(QEvent* event) override;

private:
    void applyColors();

    bool selected_ = false;
    QLabel* name_ = nullptr;
    QLabel* badge_ = nullptr;
    QLabel* description_ = nullptr;
    QLabel* error_ = nullptr;
};

}  // namespace corvane
