#pragma once
// The licences and credits of what Corvane ships: every text file of the
// resource folders' "licences" folder, listed by name, its text shown beside
// the list. Other parts add a component by adding its file there.

#include <QDialog>
#include <QList>
#include <QString>

class QListWidget;
class QPlainTextEdit;

namespace corvane {

class LicencesDialog : public QDialog {
    Q_OBJECT
public:
    struct Entry {
        QString title;  // the file's name without ".txt"
        QString path;
    };
    // The files of every resource folder's "licences", the first of a name
    // winning, in alphabetical order.
    static QList<Entry> entries();

    explicit LicencesDialog(QWidget* parent = nullptr);
    QListWidget* list() const { return list_; }
    QPlainTextEdit* text() const { return text_; }

private:
    void show(int row);

    QList<Entry> entries_;
    QListWidget* list_ = nullptr;
    QPlainTextEdit* text_ = nullptr;
};

}  // namespace corvane
