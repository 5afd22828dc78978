#include "texts/FileDialogLocale.h"

#include <QApplication>
#include <QEvent>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QMimeDatabase>

namespace corvane {

namespace {

// The file system model's columns of sizes, types and dates.
constexpr int kSizeColumn = 1;
constexpr int kTypeColumn = 2;
constexpr int kModifiedColumn = 3;

// Whether the desktop's names of file types come in the interface language:
// its type database has none in some (Thai), and then shows English.
bool typeNamesInLanguage() {
    static const bool inLanguage = [] {
        const QLocale::Language language = QLocale().language();
        return language == QLocale::English || language == QLocale::C ||
               QMimeDatabase().mimeTypeForName(QStringLiteral("text/plain")).comment() !=
                   QLatin1String("plain text document");
    }();
    return inLanguage;
}

// The file system model with its sizes and dates in the default locale, and
// its types in the interface language.
class LocaleEntries : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override {
        auto* files = qobject_cast<QFileSystemModel*>(sourceModel());
        if (role != Qt::DisplayRole || !files || index.column() < kSizeColumn || index.column() > kModifiedColumn)
            return QIdentityProxyModel::data(index, role);
        const QModelIndex entry = mapToSource(index);
        if (index.column() == kTypeColumn) {
            if (typeNamesInLanguage() || files->isDir(entry))
                return QIdentityProxyModel::data(index, role);
            // Qt's word for a file and the name's extension: "ไฟล์ MP4".
            const QString suffix = files->fileInfo(entry).suffix().toUpper();
            const QString file = QCoreApplication::translate("QAbstractFileIconProvider", "File");
            return suffix.isEmpty() ? file : file + QLatin1Char(' ') + suffix;
        }
        if (index.column() == kModifiedColumn)
            return QLocale().toString(files->lastModified(entry), QLocale::ShortFormat);
        // Folders show no size.
        return files->isDir(entry) ? QIdentityProxyModel::data(index, role)
                                   : QVariant(QLocale().formattedDataSize(files->size(entry)));
    }
};

class DialogWatch : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show)
            if (auto* dialog = qobject_cast<QFileDialog*>(watched); dialog && !dialog->proxyModel())
                // Without effect where the desktop draws the dialog.
                dialog->setProxyModel(new LocaleEntries(dialog));
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace

void FileDialogLocale::install() {
    static DialogWatch* watch = nullptr;
    if (watch || !qApp)
        return;
    watch = new DialogWatch(qApp);
    qApp->installEventFilter(watch);
}

}  // namespace corvane
