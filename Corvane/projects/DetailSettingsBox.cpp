/*
 * Builds the settings rows of one project as pickers or plain text and passes accepted choices to
 * the view model. The box keeps a copy of the project: rebuild() draws the rows from it and
 * records a key of what they show, and setProject() compares that key to choose between a full
 * rebuild and an in-place blur update. A control's choice goes through write(), which tries it on
 * a second copy against the runner's output check first. After construction the rows change only
 * when setProject() brings a different project value or when write() refuses a choice.
 */
#include "app/MIcons.h"
#include "projects/DetailSettingsBox.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGraphicsBlurEffect>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include "TesselKit/foundation/NumberTexts.h"
#include "TesselKit/services/BookmarkManager.h"
#include "TesselKit/services/MacOSKit.h"
#include "TesselKit/services/MText.h"
#include "TesselKit/ui/KitTheme.h"
#include "TesselKit/ui/ViewModifiers.h"
#include "models/ModelSources.h"
#include "projects/ProjectStyle.h"
#include "projects/ProjectViewsModel.h"
#include "runner/ProjectRunner.h"
#include "store/AppSettings.h"
#include "store/LastFolder.h"
#include "store/LogMan.h"
#include "texts/AppText.h"

namespace corvane {

namespace ps = projectstyle;

namespace {

// The picker lives in a function static, made on first use and returned by reference, so
// setImagePicker() replaces it for every box in the process and not just for one.
DetailSettingsBox::ImagePicker& imagePicker() {
    static DetailSettingsBox::ImagePicker picker = [](QWidget* parent) -> std::optional<QUrl> {
        const QString file = QFileDialog::getOpenFileName(
            parent, QString(), LastFolder::start(),
            AppText::textFileFilterImages() + QStringLiteral(" (*.png *.jpg *.jpeg *.webp *.bmp *.tif *.tiff)"));
        // An empty name means the panel was cancelled. The last folder is left as it was then,
        // since only a real choice reaches remember().
        if (file.isEmpty())
            return std::nullopt;
        LastFolder::remember(file);
        return QUrl::fromLocalFile(file);
    };
    return picker;
}

// A project without a model gives an empty key, so callers can compare and test keys without
// checking the optional first.
QString modelKeyOf(const VProject& p) { return p.aiModel ? p.aiModel->modelKey : QString(); }

QString sketchText(SketchThicknessMode m) {
    switch (m) {
        case SketchThicknessMode::auto_:
            return AppText::textPenAuto();
        case SketchThicknessMode::thick:
            return AppText::textPenThick();
        case SketchThicknessMode::normal:
            return AppText::textPenNormal();
        case SketchThicknessMode::thin:
            return AppText::textPenThin();
    }
    // Reached only by a value outside the enum, which then shows as empty text.
    return {};
}

QString styleOptionText(AnimeStyleModel s) {
    switch (s) {
        case AnimeStyleModel::ochre:
            return AppText::textOchre();
        case AnimeStyleModel::azure:
            return AppText::textAzure();
        default:
            return description(s);  // "A", "B", "C"
    }
}

QString sizeText(AnimeStyleSize s) {
    switch (s) {
        case AnimeStyleSize::fast:
            return AppText::textFast();
        case AnimeStyleSize::normal:
            return AppText::textCartoonNormal();
        case AnimeStyleSize::detail:
            return AppText::textCartoonDetail();
    }
    return {};
}

// Decides whether the style row gets a second control for the size. The chosen style is part of
// structureKey(), so switching between a style with sizes and one without rebuilds the row and
// adds or drops that control.
bool styleHasSize(AnimeStyleModel s) {
    return s == AnimeStyleModel::a || s == AnimeStyleModel::ochre || s == AnimeStyleModel::azure;
}

// The label owns its effect. A radius of zero or less removes the effect, which also deletes it;
// otherwise an existing blur is kept and only its radius changes, so dragging the slider doesn't
// create a new effect at each step.
void applyBlur(QLabel* preview, double radius) {
    if (radius <= 0) {
        preview->setGraphicsEffect(nullptr);
        return;
    }
    auto* blur = qobject_cast<QGraphicsBlurEffect*>(preview->graphicsEffect());
    if (!blur) {
        blur = new QGraphicsBlurEffect(preview);
        preview->setGraphicsEffect(blur);
    }
    blur->setBlurRadius(radius);
}

QLabel* valueText(const QString& text, const QString& name, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    // A long model name takes a second line rather than widening the side pane.
    l->setWordWrap(true);
    return l;
}

// Adding the items to the layout makes them children of the new row widget, whatever parent they
// were created with. They therefore go away with the row, and with the form that holds it. The
// trailing spacer takes the spare width, which keeps the controls at the left.
QWidget* hstack(QWidget* parent, std::initializer_list<QWidget*> items, bool trailingSpacer = false) {
    auto* w = new QWidget(parent);
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    for (QWidget* i : items)
        h->addWidget(i);
    if (trailingSpacer)
        h->addStretch(1);
    return w;
}

// Its width comes from the box: the longest name's hint would otherwise widen
// the fixed side pane and push the panel out of sight.
class ShrinkingComboBox : public QComboBox {
public:
    using QComboBox::QComboBox;
    // Only the width is replaced; the height stays that of the style and font, so the text isn't
    // cut off vertically.
    QSize minimumSizeHint() const override { return QSize(90, QComboBox::minimumSizeHint().height()); }
};

// The label is a direct child of the form and carries a fixed object name, because rowLabels()
// finds the labels by exactly these two properties.
void addRow(tessel::ControlAlignedColumn* form, const QString& label, QWidget* control) {
    auto* l = new QLabel(label, form);
    l->setObjectName(QStringLiteral("rowLabel"));
    form->controlAlignedRow(l, control);
}

}  // namespace

// The picker must hold a callable: chooseBackgroundImage() invokes it unchecked, and calling an
// empty std::function throws.
void DetailSettingsBox::setImagePicker(ImagePicker picker) { imagePicker() = std::move(picker); }

// Tests the cheap facts first: file type and byte size, then the dimensions the format reports,
// without decoding the pixels. Both limits are inclusive, so 10000 x 10000 pixels pass and 10001 x
// 10000 do not. A format that can't report its size is refused.
bool DetailSettingsBox::isAcceptableImage(const QString& path) {
    const QFileInfo info(path);
    if (!info.isFile() || info.size() > 64LL * 1024 * 1024)
        return false;
    QImageReader reader(path);
    const QSize size = reader.size();
    // The product is taken in 64 bits: 50000 x 50000 is 2,500,000,000, more than a 32-bit int
    // holds, and a wrapped result could slip under the limit.
    return reader.canRead() && size.isValid() && qint64(size.width()) * size.height() <= 100'000'000;
}

DetailSettingsBox::DetailSettingsBox(const VProject& project, ProjectViewsModel* vm, QWidget* parent)
    : QFrame(parent), project_(project), viewModel_(vm) {
    setObjectName(QStringLiteral("settingsBox"));
    // The layout has to exist before rebuild(), which puts the form and the note into layout().
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(16, 16, 16, 16);
    stack->setSpacing(20);
    rebuild();
}

bool DetailSettingsBox::isEditable() const { return project_.canEditSettings(); }

// The output type stays open longer than the other settings: a paused project can still change it
// even when the rest is shown as text.
bool DetailSettingsBox::isOutputEditable() const { return isEditable() || project_.state == ProjectState::pause; }

// Two projects with the same key produce the same rows, so a setting that a row newly shows has to
// be added here or its changes won't appear. The blur radius is left out on purpose, as
// setProject() handles it without a rebuild. A missing background is written as a control
// character, which keeps it distinct from an empty string.
QString DetailSettingsBox::structureKey(const VProject& p) const {
    // Everything the rows show or choose between; progress counters are not in it.
    return QStringList{QString::number(p.canEditSettings()),
                       QString::number(rawValue(p.state)),
                       modelKeyOf(p),
                       QString::number(p.ui_scale),
                       QString::number(rawValue(p.ui_sketch)),
                       QString::number(rawValue(p.ui_cartoonStyle)),
                       QString::number(rawValue(p.ui_cartoonSize)),
                       QString::number(rawValue(p.ui_quality)),
                       QString::number(rawValue(p.output_filetype)),
                       p.bg_replace.value_or(QStringLiteral("\u0001"))}
        .join(QLatin1Char('|'));
}

void DetailSettingsBox::setProject(const VProject& project) {
    const VProject before = project_;
    project_ = project;
    // This has to come before rebuild(), which resets the three picker flags that followDefaults()
    // reads. The flags still describe the rows as they stood when the change was made, so a change
    // that also locks the settings still reaches the defaults.
    followDefaults(before, project_);
    if (structureKey(project_) != shownKey_)
        rebuild();
    else if (before.bg_blur_radius != project_.bg_blur_radius)
        showBlurRadius();
}

// Looks the widgets up by name inside the current form and skips those that aren't there: the
// slider exists only while the settings are editable, and the preview only with a background
// image.
void DetailSettingsBox::showBlurRadius() {
    // In place: the slider being dragged must stay under the pointer.
    if (auto* s = form_->findChild<QSlider*>(QStringLiteral("blurSlider"))) {
        // Without the blocker setValue() would emit valueChanged, and the slider's handler would
        // write the value just received back to the project.
        const QSignalBlocker quiet(s);
        // The slider counts tenths, so a radius of 7.5 becomes position 75.
        s->setValue(qRound(project_.bg_blur_radius * 10));
    }
    if (auto* text = form_->findChild<QLabel*>(QStringLiteral("blurText")))
        text->setText(tessel::floatFixed1Text(project_.bg_blur_radius));
    if (auto* preview = form_->findChild<QLabel*>(QStringLiteral("bgPreview")))
        applyBlur(preview, project_.bg_blur_radius);
}

// Each default is touched only if its picker was shown and its value really changed, so a project
// displayed as text never alters what new projects start with. When the model was removed, the
// default falls back to a fixed key.
void DetailSettingsBox::followDefaults(const VProject& before, const VProject& after) {
    if (modelPickerShown_ && modelKeyOf(before) != modelKeyOf(after))
        AppSettings::newprojModelKey().set(after.aiModel ? after.aiModel->modelKey : QStringLiteral("Resr"));
    if (scalePickerShown_ && before.ui_scale != after.ui_scale)
        AppSettings::newprojScale().set(after.ui_scale);
    if (qualityPickerShown_ && before.ui_quality != after.ui_quality)
        AppSettings::newprojQuality().set(after.ui_quality);
}

// Applies the change to a copy and asks the runner whether the result can be output. If not, it
// alerts and redraws the stored values; otherwise the same change function goes to the view model.
// The function is thus called on more than one project value and must only set fields on the one
// it is given.
void DetailSettingsBox::write(const std::function<void(VProject&)>& change) {
    // A size the encoder can't write is refused now, not once the frames are converted.
    VProject after = project_;
    change(after);
    // A refusal that already applied to the stored project doesn't block the change. Otherwise a
    // project in that state would reject even unrelated edits, such as a new quality, with an
    // alert each time.
    if (const auto refusal = ProjectRunner::outputRefusal(after);
        refusal && refusal != ProjectRunner::outputRefusal(project_)) {
        tessel::MacOSKit::showErrorAlert(*refusal);
        rebuild();  // the pickers show the stored settings again
        return;
    }
    viewModel_->changeProjectSettings(project_, change);
}

// The box is only the first parent; the row layout moves the picker into the form later. Both size
// policies are fixed, so the picker keeps the width of its contents instead of stretching over the
// row.
QComboBox* DetailSettingsBox::picker(const QString& name, bool menuStyle) {
    auto* c = new QComboBox(this);
    c->setObjectName(name);
    if (menuStyle)
        c->setFont(ps::systemFont(pickerFontSize));
    c->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    c->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return c;
}

// Each item carries the raw enum value as its data, and selection and writing go through that
// data, never through the position. The order of allCases() can therefore change without altering
// what is stored.
template <class E>
QComboBox* DetailSettingsBox::enumPicker(const QString& name, bool menuStyle, E VProject::*field,
                                         const std::function<QString(E)>& text) {
    auto* c = picker(name, menuStyle);
    for (E e : allCases<E>())
        c->addItem(text(e), qlonglong(rawValue(e)));
    // The value is stored and looked up as the same integer type. If the project holds a value
    // with no item, findData() gives -1 and the picker shows no selection.
    c->setCurrentIndex(c->findData(qlonglong(rawValue(project_.*field))));
    // The activated signal comes only from the user's choice, so setting the index in code doesn't
    // write. The lambda keeps the member pointer by value because it outlives this call.
    connect(c, &QComboBox::activated, this, [this, c, field](int index) {
        if (const auto chosen = fromRaw<E>(c->itemData(index).toLongLong()))
            write([&](VProject& p) { p.*field = *chosen; });
    });
    return c;
}

// Replaces the whole form and refills it from project_. The order of the add calls is the order of
// the rows, and the model decides which group of options stands between the model and the quality.
void DetailSettingsBox::rebuild() {
    // A picker's own signal can lead here: its form goes once that has returned.
    if (form_) {
        layout()->removeWidget(form_);
        form_->hide();
        // Taking the old form out of the box at once keeps its widgets from being found as
        // children while it waits for deletion. The event loop deletes it later.
        form_->setParent(nullptr);
        form_->deleteLater();
    }
    form_ = new tessel::ControlAlignedColumn(this);
    layout()->addWidget(form_);
    // Cleared before the rows are added, because each add function sets its own flag only when it
    // creates an editable picker.
    modelPickerShown_ = scalePickerShown_ = qualityPickerShown_ = false;
    addModelRow();
    const QString key = modelKeyOf(project_);
    // At most one group is added: the first test that matches the key wins, and a key that matches
    // none leaves just model, quality and output.
    if (isSuperResolutionModel(key))
        addScaleRow();
    else if (isSketchModel(key))
        addSketchRow();
    else if (isAnimeModel(key))
        addAnimeRow();
    else if (isBackgroundModel(key))
        addBackgroundRows();
    addQualityRow();
    addOutputRow();
    // The note is created once and outlives the forms, so it is a child of the box and not of the
    // form.
    if (!defaultsNote_) {
        defaultsNote_ = new QLabel(AppText::get(QStringLiteral("textNewProjectsTakeTheseSettings")), this);
        defaultsNote_->setObjectName(QStringLiteral("defaultsNote"));
        defaultsNote_->setWordWrap(true);
        defaultsNote_->setFont(ps::systemFont(11));
        QPalette pal = defaultsNote_->palette();
        pal.setColor(QPalette::WindowText, ps::gray());
        defaultsNote_->setPalette(pal);
    }
    // The new form was appended to the end of the layout. Taking the note out and adding it again
    // puts it back below the form.
    layout()->removeWidget(defaultsNote_);
    layout()->addWidget(defaultsNote_);
    // The note speaks of defaults, so it shows only while at least one picker that feeds them is
    // on screen.
    defaultsNote_->setVisible(modelPickerShown_ || scalePickerShown_ || qualityPickerShown_);
    // Recorded last, so the key describes the rows just built and the next setProject() compares
    // against them.
    shownKey_ = structureKey(project_);
}

// Only direct children of the form are searched, which leaves out value labels nested inside the
// controls.
QStringList DetailSettingsBox::rowLabels() const {
    QStringList out;
    for (QLabel* l : form_->findChildren<QLabel*>(QStringLiteral("rowLabel"), Qt::FindDirectChildrenOnly))
        out << l->text();
    return out;
}

void DetailSettingsBox::addModelRow() {
    QWidget* control;
    if (isEditable()) {
        auto* c = new ShrinkingComboBox(this);
        c->setObjectName(QStringLiteral("modelPicker"));
        c->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        // Stays -1 if the project has no model or its model isn't in the list; the picker then
        // shows no selection instead of a wrong one.
        int current = -1;
        for (const RModel& m : viewModel_->aiModels()) {
            // A model that is not installed carries the download mark and says so;
            // one that no origin of this build offers, a mark of its own.
            const QString name = AppText::get(QStringLiteral("textMNamePicker_") + m.modelKey);
            if (m.isAvailable()) {
                c->addItem(name, m.key);
            } else {
                const bool downloadable = ModelSources::isAvailableHere(m.modelKey);
                const QString why = downloadable ? AppText::textModelNotInstalled().arg(name)
                                                 : name + QStringLiteral(" — ") +
                                                       AppText::get(QStringLiteral("textModelNotAvailableInBuild"));
                c->addItem(MIcons::icon(downloadable ? QStringLiteral("icloud.and.arrow.down")
                                                     : QStringLiteral("exclamationmark.triangle")),
                           name, m.key);
                c->setItemData(c->count() - 1, why, Qt::ToolTipRole);
                c->setItemData(c->count() - 1, why, Qt::AccessibleTextRole);
            }
            // The index is taken before a separator may follow, because a separator counts as an
            // item too and would shift count() - 1 by one.
            if (project_.aiModel && project_.aiModel->key == m.key)
                current = c->count() - 1;
            if (m.modelKey == QLatin1String("ResrAni"))
                c->insertSeparator(c->count());
        }
        c->setCurrentIndex(current);
        // The side pane is fixed: the names get the box's whole width under
        // the label, in the other pickers' size, and the open list is as wide
        // as its longest name.
        c->setFont(ps::systemFont(pickerFontSize));
        c->setIconSize(QSize(14, 14));
        c->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // The popup's width is set apart from the box's: the hint is the longest entry, and the
        // extra 24 pixels leave some room beside it.
        c->view()->setMinimumWidth(c->view()->sizeHintForColumn(0) + 24);
        connect(c, &QComboBox::activated, this, [this, c](int index) {
            // From the list the picker shows: a model gone from it is no choice.
            const qint64 key = c->itemData(index).toLongLong();
            for (const RModel& m : viewModel_->aiModels())
                if (m.key == key)
                    return write([&](VProject& p) { p.aiModel = m; });
        });
        modelPickerShown_ = true;
        auto* label = new QLabel(tessel::MText::sysModel(), form_);
        label->setObjectName(QStringLiteral("rowLabel"));
        form_->wideRow(label, c);
        return;
    } else {
        control = valueText(
            project_.aiModel ? AppText::get(QStringLiteral("textMNamePicker_") + modelKeyOf(project_)) : QString(),
            QStringLiteral("modelText"), this);
    }
    addRow(form_, tessel::MText::sysModel(), control);
}

void DetailSettingsBox::addScaleRow() {
    QWidget* control;
    if (isEditable()) {
        auto* c = picker(QStringLiteral("scalePicker"), true);
        for (int s : {1, 2, 4})
            c->addItem(QStringLiteral("%1X").arg(s), s);
        // Only 1, 2 and 4 are offered. Any other stored scale, say 3, isn't found and leaves the
        // picker without a selection.
        c->setCurrentIndex(c->findData(int(project_.ui_scale)));
        connect(c, &QComboBox::activated, this, [this, c](int index) {
            const qint64 scale = c->itemData(index).toInt();
            write([&](VProject& p) { p.ui_scale = scale; });
        });
        scalePickerShown_ = true;
        control = c;
    } else {
        control = valueText(QStringLiteral("%1X").arg(project_.ui_scale), QStringLiteral("scaleText"), this);
    }
    addRow(form_, AppText::textScale(), hstack(this, {control}, true));
}

void DetailSettingsBox::addSketchRow() {
    QWidget* control;
    if (isEditable()) {
        control =
            enumPicker<SketchThicknessMode>(QStringLiteral("sketchPicker"), true, &VProject::ui_sketch, sketchText);
    } else {
        control = valueText(sketchText(project_.ui_sketch), QStringLiteral("sketchText"), this);
    }
    addRow(form_, AppText::textPen(), hstack(this, {control}, true));
}

void DetailSettingsBox::addAnimeRow() {
    auto* column = new QWidget(this);
    auto* v = new QVBoxLayout(column);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(10);
    const bool editable = isEditable();
    if (editable) {
        v->addWidget(enumPicker<AnimeStyleModel>(QStringLiteral("animeStylePicker"), true, &VProject::ui_cartoonStyle,
                                                 styleOptionText));
    } else {
        v->addWidget(valueText(description(project_.ui_cartoonStyle), QStringLiteral("animeStyleText"), column));
    }
    // The size follows the style that is stored, so it is judged again at each rebuild and not
    // when the style picker changes.
    if (styleHasSize(project_.ui_cartoonStyle)) {
        if (editable) {
            v->addWidget(enumPicker<AnimeStyleSize>(QStringLiteral("animeSizePicker"), true, &VProject::ui_cartoonSize,
                                                    sizeText));
        } else {
            v->addWidget(valueText(sizeText(project_.ui_cartoonSize), QStringLiteral("animeSizeText"), column));
        }
    }
    addRow(form_, AppText::textStyle(), column);
}

// Adds up to three rows: the image button while editable, the preview if a replacement is set, and
// the blur, which is shown with or without an image.
void DetailSettingsBox::addBackgroundRows() {
    const bool editable = isEditable();
    if (editable) {
        auto* b = new QPushButton(AppText::textImage(), this);
        b->setObjectName(QStringLiteral("bgImageButton"));
        connect(b, &QPushButton::clicked, this, &DetailSettingsBox::chooseBackgroundImage);
        addRow(form_, AppText::textReplaceWith(), hstack(this, {b}, true));
    }
    if (project_.bg_replace) {
        auto* preview = new QLabel(this);
        preview->setObjectName(QStringLiteral("bgPreview"));
        const QUrl url(*project_.bg_replace);
        // Through the bookmark, as the workers reach it; an unreachable file shows no image (no alert).
        std::optional<QUrl> reachable;
        if (url.isLocalFile())
            reachable = tessel::BookmarkManager::isInSandboxContainer(url)
                            ? std::optional<QUrl>(url)
                            : tessel::BookmarkManager::shared().loadBookmark(url.toString(QUrl::FullyEncoded));
        if (reachable && isAcceptableImage(reachable->toLocalFile())) {
            QImageReader reader(reachable->toLocalFile());
            // Applies the orientation stored in the file, so a photo taken sideways appears
            // upright.
            reader.setAutoTransform(true);
            const QImage img = reader.read();
            // If the image can't be read the label stays empty, but the row is still added, so the
            // remove button remains within reach. A readable image is fitted into 220 x 140 with
            // its proportions kept: 4000 x 2000 becomes 220 x 110.
            if (!img.isNull())
                preview->setPixmap(
                    QPixmap::fromImage(img.scaled(220, 140, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
        }
        applyBlur(preview, project_.bg_blur_radius);
        QWidget* line = preview;
        if (editable) {
            auto* remove = new QPushButton(AppText::textRemove(), this);
            remove->setObjectName(QStringLiteral("bgRemoveButton"));
            connect(remove, &QPushButton::clicked, this, &DetailSettingsBox::removeBackgroundImage);
            line = hstack(this, {preview, remove}, true);
        }
        addRow(form_, QString(), line);
    }
    const QString value = tessel::floatFixed1Text(project_.bg_blur_radius);
    if (editable) {
        // Tenths of a point: the slider moves smoothly over 0 to 30.
        auto* s = new QSlider(Qt::Horizontal, this);
        s->setObjectName(QStringLiteral("blurSlider"));
        // The range comes before the value, because a slider starts with a maximum of 99 and would
        // cut a radius of 15, position 150, down to that.
        s->setRange(0, 300);
        s->setValue(qRound(project_.bg_blur_radius * 10));
        s->setMinimumWidth(120);
        // Connected after the first setValue(), so building the row writes nothing. From then on
        // each step of a drag writes: position 123 stores a radius of 12.3.
        connect(s, &QSlider::valueChanged, this,
                [this](int v) { write([&](VProject& p) { p.bg_blur_radius = float(v) / 10.0f; }); });
        addRow(form_, AppText::textBlur(), hstack(this, {s, valueText(value, QStringLiteral("blurText"), this)}));
    } else {
        addRow(form_, AppText::textBlur(), valueText(value, QStringLiteral("blurText"), this));
    }
}

void DetailSettingsBox::addQualityRow() {
    QWidget* control;
    if (isEditable()) {
        auto* c = enumPicker<ImageQuality>(QStringLiteral("qualityPicker"), true, &VProject::ui_quality,
                                           [](ImageQuality q) { return description(q); });
        qualityPickerShown_ = true;
        control = hstack(this, {c}, true);
    } else {
        auto* text = valueText(description(project_.ui_quality), QStringLiteral("qualityText"), this);
        // The hint is added only to the text form of the row, and only for the two highest
        // qualities; other values get the plain text.
        if (project_.ui_quality == ImageQuality::max || project_.ui_quality == ImageQuality::ultra) {
            auto* info = new QLabel(this);
            info->setObjectName(QStringLiteral("qualityInfo"));
            info->setPixmap(ps::symbolPixmap(QStringLiteral("info.circle"), ps::tertiary(), 12));
            info->setToolTip(AppText::textMaxUltraOptionNeedMoreAndMo());
            info->setContentsMargins(6, 0, 0, 0);
            control = hstack(this, {text, info}, true);
        } else {
            control = hstack(this, {text}, true);
        }
    }
    addRow(form_, AppText::textQuality(), control);
}

// Asks isOutputEditable() and not isEditable(), so on a paused project this row can be a picker
// under rows that are plain text.
void DetailSettingsBox::addOutputRow() {
    QWidget* control;
    if (isOutputEditable()) {
        control = enumPicker<OutputFileType>(QStringLiteral("outputPicker"), false, &VProject::output_filetype,
                                             [](OutputFileType t) { return description(t); });
    } else {
        control = valueText(description(project_.output_filetype), QStringLiteral("outputText"), this);
    }
    addRow(form_, tessel::MText::sysOutput(), hstack(this, {control}, true));
}

// A cancelled panel or an invalid URL leaves the project as it is. A failed bookmark is only
// logged and the image is still stored.
void DetailSettingsBox::chooseBackgroundImage() {
    const std::optional<QUrl> url = imagePicker()(window());
    if (!url || !url->isValid())
        return;
    // The bookmark first: the preview redraws from the write and reads through it.
    if (!tessel::BookmarkManager::shared().saveBookmark(*url))
        LogMan::shared().warn(QStringLiteral("can't bookmark the background image ") + url->toString());
    // Stored in the fully encoded form, the same form in which the preview row asks for the
    // bookmark.
    write([&](VProject& p) { p.bg_replace = url->toString(QUrl::FullyEncoded); });
}

// Clears the optional instead of storing an empty string: the preview row tests only whether a
// value is present.
void DetailSettingsBox::removeBackgroundImage() {
    write([](VProject& p) { p.bg_replace = std::nullopt; });
}

void DetailSettingsBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // The half-pixel inset puts the centre of the one-pixel pen on pixel centres, so the border is
    // sharp and isn't clipped at the widget's edge.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    p.setPen(QPen(tessel::KitTheme::isLight() ? QColor(0, 0, 0, 26) : QColor(255, 255, 255, 26), 1));
    p.drawPath(shape);
}

}  // namespace corvane
