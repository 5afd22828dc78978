/*
 * Shows one row of controls for each download source and lets the user test it. A finished edit
 * and a click on the test button both go through the settings, and the test reads its address back
 * from there, so the stored value must be written first. The test downloads the source's manifest
 * into a temporary folder, parses it and registers it with ModelSources. The result comes back
 * through a queued call on this widget, which updates the labels and tells listeners that the
 * offers may have changed.
 */
#include "models/ModelOriginsView.h"

#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QUrl>

#include "models/Downloader.h"
#include "models/ModelCellStyle.h"
#include "texts/AppText.h"

namespace corvane {

namespace {
int indexOf(ModelSource source) { return source == ModelSource::a ? 0 : 1; }
const tessel::DefaultsKey<QString>& settingOf(ModelSource source) {
    return source == ModelSource::a ? ModelSources::serverA() : ModelSources::serverB();
}
}  // namespace

ModelOriginsView::ModelOriginsView(QWidget* parent) : QWidget(parent) {
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 6);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(4);
    grid->setColumnStretch(1, 1);
    int row = 0;
    for (ModelSource source : {ModelSource::a, ModelSource::b}) {
        const bool a = source == ModelSource::a;
        // Each source takes two grid rows, the controls and the answer below them, which is why
        // the row counter advances by 2: A fills rows 0 and 1, B rows 2 and 3.
        auto* label = new QLabel(AppText::get(a ? QStringLiteral("textModelOriginA") : QStringLiteral("textModelOriginB")), this);
        auto* field = new QLineEdit(settingOf(source).get(), this);
        field->setObjectName(a ? QStringLiteral("originA") : QStringLiteral("originB"));
        // Only A has a fallback origin to show in the empty field; B, or A without an installed
        // model folder, gets the generic hint text.
        const QString fallback = a ? ModelSources::defaultOrigin() : QString();
        field->setPlaceholderText(fallback.isEmpty() ? AppText::get(QStringLiteral("textModelOriginPlaceholder")) : fallback);
        field->setClearButtonEnabled(true);
        auto* test = new QPushButton(AppText::get(QStringLiteral("textModelOriginTest")), this);
        auto* answer = new QLabel(this);
        answer->setWordWrap(true);
        answer->setTextInteractionFlags(Qt::TextSelectableByMouse);
        modelcells::useSecondaryColor(answer);
        grid->addWidget(label, row, 0);
        grid->addWidget(field, row, 1);
        grid->addWidget(test, row, 2);
        grid->addWidget(answer, row + 1, 1, 1, 2);
        row += 2;
        (a ? fieldA_ : fieldB_) = field;
        (a ? testA_ : testB_) = test;
        (a ? answerA_ : answerB_) = answer;
        connect(field, &QLineEdit::editingFinished, this, [this, source] { store(source); });
        connect(test, &QPushButton::clicked, this, [this, source] {
            // The field may hold text that was never committed, and the test works from the
            // setting, so it is stored first. When nothing changed, this returns without a signal.
            store(source);
            this->test(source);
        });
    }
}

ModelOriginsView::~ModelOriginsView() {
    // The probes are children of this widget and would outlive the scratch folder if left to the
    // base destructor, yet they download into it. They go first, and a QPointer whose probe is
    // already gone is null, so deleting it does nothing.
    for (auto& p : probes_)
        delete p;
    delete scratch_;
}

void ModelOriginsView::store(ModelSource source) {
    const QString text = field(source)->text().trimmed();
    // Both sides are compared trimmed, so added spaces or an edit that ends without a change
    // neither write the setting nor emit the signal.
    if (text == settingOf(source).get().trimmed())
        return;
    // An empty field removes the setting instead of storing an empty text, which puts A back on
    // its fallback origin.
    if (text.isEmpty())
        settingOf(source).reset();
    else
        settingOf(source).set(text);
    emit originsChanged();
}

QString ModelOriginsView::offerSentence(const OriginManifest& manifest) {
    QStringList keys = manifest.entries.keys();
    keys.sort(Qt::CaseInsensitive);
    if (keys.isEmpty())
        return AppText::get(QStringLiteral("textModelOriginOffersNone"));
    if (keys.size() == 1)
        return AppText::get(QStringLiteral("textModelOriginOffersOne")).arg(keys.front());
    // QString::arg fills the lowest-numbered place first, so the translated text must use %1 for
    // the count and %2 for the names.
    return AppText::get(QStringLiteral("textModelOriginOffers")).arg(keys.size()).arg(keys.join(QStringLiteral(", ")));
}

void ModelOriginsView::showAnswer(ModelSource source, const QString& text, bool ok) {
    QLabel* label = answer(source);
    label->setText(text);
    label->setProperty("originOk", ok);
}

void ModelOriginsView::test(ModelSource source) {
    const QString base = ModelSources::baseURL(source);
    if (base.isEmpty())
        return showAnswer(source, AppText::get(QStringLiteral("textModelOriginUnset")), false);
    const QUrl url(ModelSources::manifestURL(base));
    if (!url.isValid())
        return showAnswer(source, AppText::get(QStringLiteral("textModelOriginFails")).arg(base), false);
    if (!scratch_)
        scratch_ = new QTemporaryDir();
    const int i = indexOf(source);
    delete probes_[i];
    // The index gives each source its own file, manifest-0.json or manifest-1.json, so both tests
    // can run at once.
    const QString target = scratch_->filePath(QStringLiteral("manifest-%1.json").arg(i));
    auto* probe = new Downloader({Downloader::Item{url, target, std::nullopt, std::nullopt, {}}}, false,
                                 Downloader::CachePolicy::reloadIgnoringLocalCacheData, 20, {}, this);
    probes_[i] = probe;
    showAnswer(source, AppText::get(QStringLiteral("textModelOriginAsking")), false);
    testButton(source)->setEnabled(false);
    probe->completion([this, source, probe, target, base](const Downloader::Result& result) {
        // The queued call runs on this widget's thread, where the labels and the button may be
        // touched. The result is captured by value because the reference is only good during the
        // callback.
        QMetaObject::invokeMethod(
            this,
            [this, source, probe, target, base, result] {
                testButton(source)->setEnabled(true);
                probe->deleteLater();
                // A result that holds something is an error; an empty one means that the download
                // succeeded.
                if (result)
                    return showAnswer(source, AppText::get(QStringLiteral("textModelOriginFails")).arg(result->describe()),
                                      false);
                QFile f(target);
                // An unreadable file becomes empty bytes, which the parser refuses, so it ends in
                // the bad manifest message as well.
                const QByteArray bytes = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
                QString why;
                const auto manifest = OriginManifest::parse(bytes, &why);
                if (!manifest)
                    return showAnswer(source, AppText::get(QStringLiteral("textModelOriginBadManifest")).arg(why), false);
                // The manifest is noted under the address the test began with, even if the setting
                // has changed since. This comes before the signal so that listeners already see
                // the new offers.
                ModelSources::noteManifest(base, *manifest);
                showAnswer(source, offerSentence(*manifest), true);
                emit originsChanged();
            },
            Qt::QueuedConnection);
    });
}

}  // namespace corvane
