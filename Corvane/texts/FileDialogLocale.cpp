#include "texts/FileDialogLocale.h"

#include <QApplication>
#include <QEvent>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLocale>
#include <QMimeDatabase>
#include <QStyledItemDelegate>
#include <QTreeView>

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

// The detail list's cells drawn with their sizes and dates in the default
// locale and their types in the interface language. A delegate, not a proxy
// model: the dialog matches typed names against the view's selection with the
// file system model's own indexes, and a proxy broke that (three typed names
// left the dialog open).
class LocaleCells : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        if (const QString text = FileDialogLocale::cellText(index); !text.isNull())
            option->text = text;
    }
};

class DialogWatch : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show)
            if (auto* dialog = qobject_cast<QFileDialog*>(watched))
                // Without effect where the desktop draws the dialog.
                if (auto* tree = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
                    tree && !dynamic_cast<LocaleCells*>(tree->itemDelegate()))
                    tree->setItemDelegate(new LocaleCells(tree));
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace

QString FileDialogLocale::cellText(const QModelIndex& index) {
    const auto* files = qobject_cast<const QFileSystemModel*>(index.model());
    if (!files || index.column() < kSizeColumn || index.column() > kModifiedColumn)
        return {};
    if (index.column() == kTypeColumn) {
        if (typeNamesInLanguage() || files->isDir(index))
            return {};
        // Qt's word for a file and the name's extension: "ไฟล์ MP4".
        const QString suffix = files->fileInfo(index).suffix().toUpper();
        const QString file = QCoreApplication::translate("QAbstractFileIconProvider", "File");
        return suffix.isEmpty() ? file : file + QLatin1Char(' ') + suffix;
    }
    if (index.column() == kModifiedColumn)
        return QLocale().toString(files->lastModified(index), QLocale::ShortFormat);
    // Folders show no size.
    return files->isDir(index) ? QString() : QLocale().formattedDataSize(files->size(index));
}

void FileDialogLocale::install() {
    static DialogWatch* watch = nullptr;
    if (watch || !qApp)
        return;
    watch = new DialogWatch(qApp);
    qApp->installEventFilter(watch);
}

}  // namespace corvane
