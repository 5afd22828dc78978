#pragma once
// The first-run guide above the project list: a title, an OK button that asks
// and then switches "first_guide" off, and three numbered hints. The project
// list shows it while the setting is on.

#include <QFrame>

class QPushButton;

namespace corvane {

class FirstGuideView : public QFrame {
    Q_OBJECT
public:
    explicit FirstGuideView(QWidget* parent = nullptr);
    QPushButton* okButton() const { return ok_; }
    // The OK button's confirmation.
    void confirmClose();

private:
    QPushButton* ok_ = nullptr;
};

}  // namespace corvane
