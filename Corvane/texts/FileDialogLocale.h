#pragma once
// Qt's file dialog writes the dates and sizes of its entries in the desktop's
// locale, whatever language the program shows. Once installed, every file
// dialog Qt draws itself writes them as the interface language does (the
// default QLocale); a desktop's own dialog keeps the desktop's.

#include <QString>

class QModelIndex;

namespace corvane {

class FileDialogLocale {
public:
    FileDialogLocale() = delete;

    // Watches the application for file dialogs as they open. Call once, after
    // the default locale is set.
    static void install();

    // What the detail list shows in a cell of the file system model: its size,
    // type or date as the interface language writes them, or a null string
    // where the model's own text stands.
    static QString cellText(const QModelIndex& index);
};

}  // namespace corvane
