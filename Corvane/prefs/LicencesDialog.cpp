/*
 * Collects licence texts from the resource folders and shows them beside a list of their names.
 * The constructor takes its list from entries() once, so a file added later appears in the next
 * dialog opened. The list's row numbers are also the indexes into entries_, which is how show()
 * finds the path, and a text is read from disk when its row is chosen.
 */
#include "prefs/LicencesDialog.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSet>
#include <QVBoxLayout>
#include <algorithm>

#include "TesselKit/foundation/ResourceLocator.h"
#include "TesselKit/services/FileKit.h"
#include "texts/AppText.h"

namespace corvane {

QList<LicencesDialog::Entry> LicencesDialog::entries() {
    QList<Entry> found;
    QSet<QString> seen;
    for (const QString& folder : tessel::ResourceLocator::searchFolders()) {
        const QDir dir(folder + QStringLiteral("/licences"));
        for (const QFileInfo& info : dir.entryInfoList({QStringLiteral("*.txt")}, QDir::Files | QDir::Readable)) {
            // completeBaseName() cuts at the last dot, so "codec-1.3.txt" becomes "codec-1.3".
            const QString title = info.completeBaseName();
            // The search order of the folders decides which file wins. Titles compare
            // case-sensitively here, so "MIT" and "mit" would both stay.
            if (seen.contains(title))
                continue;
            seen.insert(title);
            found.push_back({title, info.absoluteFilePath()});
        }
    }
    std::sort(found.begin(), found.end(), [](const Entry& a, const Entry& b) {
        return QString::compare(a.title, b.title, Qt::CaseInsensitive) < 0;
    });
    return found;
}

LicencesDialog::LicencesDialog(QWidget* parent) : QDialog(parent), entries_(entries()) {
    setObjectName(QStringLiteral("licencesDialog"));
    setWindowTitle(AppText::get(QStringLiteral("textLicences")));
    resize(820, 560);
    auto* v = new QVBoxLayout(this);
    auto* h = new QHBoxLayout();
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("licenceList"));
    list_->setMaximumWidth(220);
    for (const Entry& e : entries_)
        list_->addItem(e.title);
    text_ = new QPlainTextEdit(this);
    text_->setObjectName(QStringLiteral("licenceText"));
    text_->setReadOnly(true);
    text_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    h->addWidget(list_);
    h->addWidget(text_, 1);
    v->addLayout(h, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    v->addWidget(buttons);
    // Connected before setCurrentRow(0) below, because that call's signal loads the first text.
    connect(list_, &QListWidget::currentRowChanged, this, &LicencesDialog::show);
    if (entries_.isEmpty())
        text_->setPlainText(AppText::get(QStringLiteral("textLicencesNone")));
    else
        list_->setCurrentRow(0);
}

void LicencesDialog::show(int row) {
    // QListWidget reports row -1 when nothing is current; the text then stays as it was.
    if (row < 0 || row >= entries_.size())
        return;
    const std::optional<QString> content = tessel::FileKit::readText(entries_[row].path);
    text_->setPlainText(
        content.value_or(AppText::get(QStringLiteral("textLicencesUnreadable")).arg(entries_[row].path)));
}

}  // namespace corvane
