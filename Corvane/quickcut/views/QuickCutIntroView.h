#pragma once
// The start and manual page of a quick-cut window: what the editor does, the
// output folder with the way to the preferences, the welcome-page checkbox and
// the button that opens a media file.

#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

namespace corvane {

class QuickCutViewModel;

class QuickCutIntroView : public QWidget {
    Q_OBJECT
public:
    explicit QuickCutIntroView(QuickCutViewModel* model, QWidget* parent = nullptr);

    QLabel* folderLabel() const { return folder_; }
    QPushButton* folderButton() const { return folderButton_; }
    QCheckBox* welcomeCheckBox() const { return welcome_; }
    QPushButton* openButton() const { return open_; }

private:
    void refreshFolder();

    QPointer<QuickCutViewModel> model_;
    QLabel* folder_;
    QPushButton* folderButton_;
    QCheckBox* welcome_;
    QPushButton* open_;
};

}  // namespace corvane
