#pragma once
// Plain views that stand in for the project views until those are installed
// into ContentView: a list of projects with cover, name, state and progress,
// a small detail panel and a status line.

#include <QListWidget>
#include <QWidget>

#include "store/VProject.h"

class QLabel;

namespace corvane {

class GlobalViewModel;

class StandInProjectList : public QListWidget {
    Q_OBJECT
public:
    StandInProjectList(GlobalViewModel* model, QWidget* parent);
    // The text a row shows for its project's state and progress.
    static QString statusText(const VProject& project);

protected:
    // Ctrl+A belongs to the main window's key handler (select all, or back to one).
    void keyPressEvent(QKeyEvent* event) override;

private:
    void rebuild();
    void syncSelectionFromModel();
    void fillRow(QWidget* row, const VProject& project);

    GlobalViewModel* model_;
    bool syncing_ = false;
};

class StandInDetail : public QWidget {
    Q_OBJECT
public:
    StandInDetail(GlobalViewModel* model, const VProject& project, QWidget* parent);

private:
    void refresh(const VProject& project);
    QLabel* status_ = nullptr;
    QWidget* resultButtons_ = nullptr;
};

class StandInBottomBar : public QWidget {
    Q_OBJECT
public:
    StandInBottomBar(GlobalViewModel* model, QWidget* parent);

private:
    void refresh();
    GlobalViewModel* model_;
    QLabel* label_ = nullptr;
};

}  // namespace corvane
