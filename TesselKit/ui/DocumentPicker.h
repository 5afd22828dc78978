#pragma once
// Asks the user for files or folders: turning `isPresented` on opens one open
// dialog for the document types (their MIME forms as its filter, a folder
// button when folders are among them); when it closes the flag is off again
// and exactly one callback runs.

#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QUrl>
#include <functional>

class QFileDialog;

namespace tessel {

class DocumentPicker : public QObject {
    Q_OBJECT
public:
    // The kit's list of every content type, by name; built anew on each call.
    static QStringList allDocumentTypes();

    DocumentPicker(QStringList documentTypes, std::function<void()> onCancel,
                   std::function<void(const QList<QUrl>&)> onDocumentsPicked, QObject* parent = nullptr);

    // What the dialog offers for a list of content types: files (limited to
    // the name filters when every file type has a MIME form) and folders.
    struct Filter {
        bool files = false;
        bool folders = false;
        QStringList nameFilters;  // empty: any file
    };
    static Filter filterFor(const QStringList& types);

    bool isPresented() const { return presented_; }
    void setPresented(bool on);
    // Tests and headless callers answer the dialog instead of a person.
    void setDialogRunner(std::function<int(QFileDialog&)> run) { runDialog_ = std::move(run); }

signals:
    void isPresentedChanged(bool on);

private:
    static const QSet<QString>& folderTypes();
    static const QHash<QString, QStringList>& mimeKinds();
    void present();
    QStringList types_;
    std::function<void()> onCancel_;
    std::function<void(const QList<QUrl>&)> onPicked_;
    std::function<int(QFileDialog&)> runDialog_;
    bool presented_ = false;
};

}  // namespace tessel
