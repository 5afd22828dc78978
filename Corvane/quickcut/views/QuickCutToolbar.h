#pragma once
// The quick-cut window's toolbar: open a media file, show or hide the manual
// page, open the output folder. No item stays selected.

#include <QPointer>
#include <QToolBar>

namespace corvane {

class QuickCutViewModel;

class QuickCutToolbar : public QToolBar {
    Q_OBJECT
public:
    explicit QuickCutToolbar(QuickCutViewModel* model, QWidget* parent = nullptr);

    // "openNewMediaFile", "cutterTips", "cutterOutputFolder".
    static QStringList defaultItemIdentifiers();
    QAction* item(const QString& identifier) const;

    void doQuickAddFile();
    void doQuickCutManual();
    void doQuickCutOutput();

private:
    QAction* makeItem(const QString& identifier);
    QPointer<QuickCutViewModel> model_;
};

}  // namespace corvane
