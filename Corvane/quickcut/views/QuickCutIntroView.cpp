/*
 * Builds the whole manual page in the constructor, and the same class serves wherever a page needs
 * that text. Afterwards two settings keep it current: the cache folder setting leads to
 * refreshFolder, which rewrites the folder line and picks the default button, and the welcome-page
 * setting and its check box mirror each other. The page keeps no media state of its own: the open
 * button hands over to the model, and the folder button goes through an alert to the preferences.
 */
#include "quickcut/views/QuickCutIntroView.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "TesselKit/foundation/FileURL.h"
#include "TesselKit/services/MText.h"
#include "TesselKit/services/MacOSKit.h"
#include "TesselKit/ui/LineSpacing.h"
#include "app/MWinKit.h"
#include "quickcut/QuickCutViewModel.h"
#include "quickcut/views/QCViewStyle.h"
#include "store/AppSettings.h"
#include "texts/AppText.h"

namespace corvane {

namespace {

// Replaces QFrame's own painting, so a frame shape set on it would not be drawn. The line colour
// is looked up on each paint, which lets a plain repaint pick up a new theme.
class OutlinedBox : public QFrame {
public:
    using QFrame::QFrame;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        qc::strokeRounded(p, rect(), 10, qc::faintLineColor());
    }
};

// The symbol is rendered once into a pixmap in the given colour, so the label does not follow a
// later theme change.
QLabel* symbolImage(QWidget* parent, const QString& name, const QColor& color) {
    auto* l = new QLabel(parent);
    l->setPixmap(qc::symbol(name, color, 30).pixmap(30, 30));
    return l;
}

// The number is part of the label's text, so wrapped lines start under the number and not under
// the first word. The size is relative to the label's font: 12 pt becomes 15 pt.
QLabel* numberedLine(QWidget* parent, int n, const QString& text, int maxLines) {
    auto* l = new QLabel(QString::number(n) + QStringLiteral(". ") + text, parent);
    QFont f = l->font();
    f.setPointSizeF(f.pointSizeF() * 1.25);
    l->setFont(f);
    l->setWordWrap(true);
    qc::followTextColor(l, &qc::secondaryText);
    // Zero means no line limit: the label keeps normal spacing and may wrap as far as its text
    // needs.
    if (maxLines > 0)
        tessel::sysLineSpacing(l, maxLines, 6);
    return l;
}

// Bold and 1.6 times the label's font, so 10 pt gives a 16 pt title.
QLabel* titleLabel(QWidget* parent, const QString& text) {
    auto* l = new QLabel(text, parent);
    QFont f = l->font();
    f.setPointSizeF(f.pointSizeF() * 1.6);
    f.setBold(true);
    l->setFont(f);
    return l;
}

}  // namespace

QuickCutIntroView::QuickCutIntroView(QuickCutViewModel* model, QWidget* parent) : QWidget(parent), model_(model) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(60, 60, 60, 60);
    column->setSpacing(16);

    auto* header = new QHBoxLayout;
    auto* titleColumn = new QVBoxLayout;
    auto* icons = new QHBoxLayout;
    icons->setSpacing(30);
    icons->setContentsMargins(0, 0, 0, 20);
    icons->addWidget(symbolImage(this, QStringLiteral("film"), QColor(255, 45, 85)));
    icons->addWidget(symbolImage(this, QStringLiteral("scissors"), qc::systemOrange()));
    icons->addWidget(symbolImage(this, QStringLiteral("rectangle.grid.3x2"), qc::systemIndigo()));
    icons->addStretch(1);
    titleColumn->addLayout(icons);
    titleColumn->addWidget(titleLabel(this, AppText::textQuickCutManual()));
    header->addLayout(titleColumn);
    header->addStretch(1);

    auto* box = new OutlinedBox(this);
    auto* boxColumn = new QVBoxLayout(box);
    auto* folderLine = new QHBoxLayout;
    folderLine->addWidget(
        new QLabel(QStringLiteral("\U0001F4C1 ") + tessel::MText::sysOutput() + QLatin1Char(':'), box));
    folder_ = new QLabel(box);
    folderButton_ = new QPushButton(box);
    folderLine->addWidget(folder_);
    folderLine->addWidget(folderButton_);
    boxColumn->addLayout(folderLine);
    welcome_ = new QCheckBox(AppText::textShowWelcomePage(), box);
    welcome_->setToolTip(AppText::textDirectPopupMediaFileSelecto());
    // Set before the toggled connection below exists, so showing the stored value does not write
    // it back to the setting.
    welcome_->setChecked(AppSettings::quickcutWelcomePage().get());
    boxColumn->addWidget(welcome_);
    header->addWidget(box, 0, Qt::AlignVCenter);
    column->addLayout(header);

    // The column puts the same 16 px between all rows. Extra space above the first line of a group
    // comes from the label's own top margin: here 16 + 10 = 26 px, and 16 + 40 = 56 px above the
    // second title.
    QLabel* first = numberedLine(this, 1, AppText::textQuillonIsRunningInMacos(), 2);
    first->setContentsMargins(0, 10, 0, 0);
    column->addWidget(first);
    column->addWidget(numberedLine(this, 2, AppText::textAllTheSplittedMediaFileWill(), 2));
    column->addWidget(numberedLine(this, 3, AppText::textUncheckedWelcomePageOptionW(), 2));
    // The results go to the media's own folder in the cache folder: there is none to make.
    column->addWidget(numberedLine(this, 4, AppText::get(QStringLiteral("textNoOutputFolderToCreate")), 0));
    column->addWidget(numberedLine(this, 5, AppText::get(QStringLiteral("textExportAndMergeJoinsTheChecked")), 0));
    QLabel* why = titleLabel(this, tessel::MText::sysWhy());
    why->setContentsMargins(0, 40, 0, 0);
    column->addWidget(why);
    QLabel* why1 = numberedLine(this, 1, AppText::textWhenYouRecordAnLongTimeAudi(), 0);
    why1->setContentsMargins(0, 10, 0, 0);
    column->addWidget(why1);
    column->addWidget(numberedLine(this, 2, AppText::textSomeSegmentChunksYouDontNee(), 0));
    column->addWidget(numberedLine(this, 3, AppText::textItAlsoCanUseToCutVideoKeyPa(), 0));

    open_ = new QPushButton(qc::symbol(QStringLiteral("plus")), tessel::MText::sysSelectFile(), this);
    open_->setMinimumHeight(32);
    open_->setDefault(true);
    auto* openRow = new QHBoxLayout;
    openRow->setContentsMargins(0, 30, 0, 0);
    openRow->addStretch(1);
    openRow->addWidget(open_);
    openRow->addStretch(1);
    column->addLayout(openRow);
    column->addStretch(1);

    // The alert's answer is ignored: the preferences open whichever value the callback receives.
    connect(folderButton_, &QPushButton::clicked, this, [] {
        tessel::MacOSKit::showAlertSheet(AppText::textQuickCutCacheFolderIsSameWi(),
                                         [](int) { MWinKit::showPreferences(); });
    });
    connect(welcome_, &QCheckBox::toggled, this, [](bool on) { AppSettings::quickcutWelcomePage().set(on); });
    // The other half of the mirror: a change made elsewhere reaches the box here. Comparing first
    // ends the round trip, as a click writes the setting and the value coming back already matches
    // the box.
    AppSettings::quickcutWelcomePage().observe(this, [this](bool on) {
        if (welcome_->isChecked() != on)
            welcome_->setChecked(on);
    });
    // The QPointer turns null when the model is destroyed, and a click then does nothing.
    connect(open_, &QPushButton::clicked, this, [this] {
        if (model_)
            model_->openMediaFile();
    });
    // The observed URL is ignored, because refreshFolder reads the path again from the settings.
    // The direct call after it gives the folder label and button their first text, and must come
    // after open_ is created, since refreshFolder changes that button too.
    AppSettings::cacheFolder().observe(this, [this](const std::optional<QUrl>&) { refreshFolder(); });
    refreshFolder();
}

// An empty path is the one sign of "no folder", and all four values follow from it. Without a
// folder the label says unset, the button offers the setup and is the default; with one, the label
// shows the shortened path, the button offers a change and the open button is the default.
void QuickCutIntroView::refreshFolder() {
    const QString path = AppSettings::cacheFolderPath();
    folder_->setText(path.isEmpty() ? tessel::MText::sysUnset() : tessel::abbreviatedPath(path));
    folderButton_->setText(path.isEmpty() ? tessel::MText::sysSetup() : tessel::MText::sysChange());
    // One default button per window in Qt: the folder button takes Return only
    // while no folder is set, as the open button does not work without one.
    folderButton_->setDefault(path.isEmpty());
    open_->setDefault(!path.isEmpty());
}

}  // namespace corvane
