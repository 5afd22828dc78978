// The settings box: which rows show, and what each picker writes to the
// project and to the defaults for new projects.
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QPointer>
#include <QSlider>
#include <QTest>

#include "ProjectsFixture.h"
#include "app/MIcons.h"
#include "models/ModelSources.h"
#include "projects/DetailSettingsBox.h"
#include "projects/ProjectDetailView.h"
#include "texts/AppText.h"
#include "TesselKit/services/MText.h"
#include "support/TestSupport.h"
#include "support/RecordingAlerts.h"
#include "runner/ProjectRunner.h"
#include <QFile>

namespace corvane::test {
namespace {

// Picks the option whose text is `text`, as a user would.
void choose(QComboBox* c, const QString& text) {
    // A failed ASSERT leaves this helper but not the calling test, which runs on with the failure
    // recorded.
    ASSERT_TRUE(c);
    const int i = c->findText(text);
    ASSERT_GE(i, 0) << text.toStdString();
    // Set before the signal is sent, so that a slot reading the current entry sees the new choice.
    c->setCurrentIndex(i);
    // QComboBox emits activated for user input but not for setCurrentIndex, so it is sent by hand.
    // The choice may rebuild the rows, so the combo box must not be used after this; callers look
    // pickers up again by name.
    emit c->activated(i);
}

// The box as the panel keeps it: following the stored project.
struct Box {
    // Stands before the panel because the panel gets its address: members are built in this order
    // and destroyed in reverse.
    RecordingViewModel vm;
    std::unique_ptr<ProjectDetailView> panel;
    explicit Box(const VProject& p) : panel(std::make_unique<ProjectDetailView>(p, &vm)) {}
    DetailSettingsBox* box() const { return panel->settingsBox(); }
    // Searches by object name at each call instead of keeping pointers, since a change to the
    // project can replace or remove rows. The result is null when the row is not shown, which
    // several tests use as their check.
    template <class W>
    W* find(const char* name) const {
        return box()->findChild<W*>(QString::fromLatin1(name));
    }
};

// Each choice is checked twice: in the project as re-read from the store, and in the setting that
// new projects start from. addProject gives the project the Resr model, which is why a scale row
// exists at the start.
TEST_F(ProjectsTest, ScaleModelAndQualityWriteTheProjectAndTheNewProjectDefaults) {
    const VProject p = addProject(QStringLiteral("clip"), ProjectState::created);
    Box b(p);
    choose(b.find<QComboBox>("scalePicker"), QStringLiteral("4X"));
    EXPECT_EQ(stored(p).ui_scale, 4);
    EXPECT_EQ(AppSettings::newprojScale().get(), 4);

    choose(b.find<QComboBox>("qualityPicker"), AppText::textQualityMax());
    EXPECT_EQ(stored(p).ui_quality, ImageQuality::max);
    EXPECT_EQ(AppSettings::newprojQuality().get(), ImageQuality::max);

    choose(b.find<QComboBox>("modelPicker"), AppText::get(QStringLiteral("textMNamePicker_pen1")));
    // Guards the dereference below, as a project may have no model.
    ASSERT_TRUE(stored(p).aiModel);
    EXPECT_EQ(stored(p).aiModel->modelKey, QStringLiteral("pen1"));
    EXPECT_EQ(AppSettings::newprojModelKey().get(), QStringLiteral("pen1"));
    // The rows follow the new model: the pen row replaces the scale row.
    EXPECT_FALSE(b.find<QComboBox>("scalePicker"));
    choose(b.find<QComboBox>("sketchPicker"), AppText::textPenThin());
    EXPECT_EQ(stored(p).ui_sketch, SketchThicknessMode::thin);

    choose(b.find<QComboBox>("outputPicker"), QStringLiteral("mov"));
    EXPECT_EQ(stored(p).output_filetype, OutputFileType::mov);
    // Pen and output are per project only.
    EXPECT_EQ(AppSettings::newprojScale().get(), 4);
    EXPECT_EQ(AppSettings::newprojModelKey().get(), QStringLiteral("pen1"));
}

TEST_F(ProjectsTest, AScaleTheEncoderCantWriteIsRefusedWhenItIsChosen) {
    // 16000 x 16 is written at 1X; at 2X (32000 x 32) no encoder takes it.
    const VProject p = addProject(QStringLiteral("banner"), ProjectState::created, [](VProject& v) {
        v.width = 16000;
        v.height = 16;
        v.ui_scale = 1;
    });
    // A copy that is not stored. It yields the exact refusal text for 2X, so the test need not
    // repeat the wording.
    VProject twice = p;
    twice.ui_scale = 2;
    const auto refusal = ProjectRunner::outputRefusal(twice);
    ASSERT_TRUE(refusal);
    RecordingAlerts alerts;
    Box b(p);
    QComboBox* scale = b.find<QComboBox>("scalePicker");
    ASSERT_TRUE(scale);
    // The starting point matters: one step down from 1X has to land on 2X.
    ASSERT_EQ(scale->currentText(), QStringLiteral("1X"));
    scale->setFocus();
    // A real key press takes the combo box's own input path, unlike choose(), which sends the
    // signal itself.
    QTest::keyClick(scale, Qt::Key_Down);
    // The alert may come after the key event has returned, so the test polls for it before looking
    // at the store.
    ASSERT_TRUE(waitUntil([&] { return alerts.shown.size() == 1; }));
    EXPECT_EQ(alerts.shown[0].messageText, *refusal);
    EXPECT_EQ(stored(p).ui_scale, 1);
    // SetUp has reset this setting, so equality with the default shows that the refused scale was
    // not carried over to new projects.
    EXPECT_EQ(AppSettings::newprojScale().get(), AppSettings::newprojScale().defaultValue());
    // The picker shows the stored scale again.
    ASSERT_TRUE(waitUntil([&] {
        // Looked up on every poll because the picker may have been replaced meanwhile. isVisibleTo
        // asks whether it would show if the box did, which works although the panel is not on
        // screen.
        QComboBox* shown = b.find<QComboBox>("scalePicker");
        return shown && shown->isVisibleTo(b.box()) && shown->currentText() == QStringLiteral("1X");
    }));
}

TEST_F(ProjectsTest, ModelMenuListsEveryStateButErrorWithADividerAfterResrAni) {
    // The row exists from seedCatalogue, so this changes its state. It must happen before the box
    // is built. The view model's aiModels() then filters the row out by its error state.
    modelFor(QStringLiteral("ZeroDCE"), ModelState::error);
    modelFor(QStringLiteral("u2net"), ModelState::notDownload);
    Box b(addProject(QStringLiteral("clip"), ProjectState::created));
    auto* c = b.find<QComboBox>("modelPicker");
    QStringList texts;
    for (int i = 0; i < c->count(); ++i)
        texts << c->itemText(i);
    EXPECT_FALSE(texts.contains(AppText::get(QStringLiteral("textMNamePicker_ZeroDCE"))));
    EXPECT_TRUE(texts.contains(AppText::get(QStringLiteral("textMNamePicker_u2net"))));
    const int ani = texts.indexOf(AppText::get(QStringLiteral("textMNamePicker_ResrAni")));
    ASSERT_GE(ani, 0);
    EXPECT_EQ(texts.value(ani + 1), QString());  // the divider's empty entry
    // Without a state argument modelFor sets the row back to embed. Catalogue rows outlive a test,
    // since clearProjects removes projects alone; u2net is set back by the next SetUp.
    modelFor(QStringLiteral("ZeroDCE"));
}

// A model this build can download carries the download mark; one no origin
// offers carries another and says that it is not available.
TEST_F(ProjectsTest, TheModelMenuTellsDownloadableModelsFromUnavailableOnes) {
    // The two models stand for the two cases, so the test first confirms that this build offers
    // one and not the other.
    ASSERT_TRUE(ModelSources::isAvailableHere(QStringLiteral("u2net")));
    ASSERT_FALSE(ModelSources::isAvailableHere(QStringLiteral("animegan")));
    MIcons::setupThemes();  // as the application does at its start
    modelFor(QStringLiteral("u2net"), ModelState::notDownload);
    modelFor(QStringLiteral("animegan"), ModelState::notDownload);
    Box b(addProject(QStringLiteral("clip"), ProjectState::created));
    auto* c = b.find<QComboBox>("modelPicker");
    const QString u2net = AppText::get(QStringLiteral("textMNamePicker_u2net"));
    const QString anime = AppText::get(QStringLiteral("textMNamePicker_animegan"));
    const int d = c->findText(u2net), n = c->findText(anime);
    ASSERT_GE(d, 0);
    ASSERT_GE(n, 0);
    // The tooltip text has a placeholder that takes the model's display name, here the same text
    // as the entry itself.
    EXPECT_EQ(c->itemData(d, Qt::ToolTipRole).toString(), AppText::textModelNotInstalled().arg(u2net));
    EXPECT_TRUE(c->itemData(n, Qt::ToolTipRole).toString().contains(AppText::get("textModelNotAvailableInBuild")));
    // Icons have no useful equality, so both are drawn at 16 x 16 and compared as images. The null
    // checks come first because a missing icon would also differ from a drawn one.
    const QImage download = c->itemIcon(d).pixmap(16, 16).toImage();
    const QImage unavailable = c->itemIcon(n).pixmap(16, 16).toImage();
    EXPECT_FALSE(download.isNull());
    EXPECT_FALSE(unavailable.isNull());
    EXPECT_NE(download, unavailable);
    modelFor(QStringLiteral("u2net"));
    modelFor(QStringLiteral("animegan"));
}

// Choosing in the panel also sets what new projects start with, and it says so.
TEST_F(ProjectsTest, ThePanelSaysNewProjectsTakeItsSettings) {
    Box editable(addProject(QStringLiteral("clip"), ProjectState::created));
    auto* note = editable.find<QLabel>("defaultsNote");
    ASSERT_NE(note, nullptr);
    // isHidden is used instead of isVisible because the panel itself is not shown, and a child of
    // an unshown window is not visible even when nothing hides it.
    EXPECT_FALSE(note->isHidden());
    EXPECT_EQ(note->text(), AppText::get("textNewProjectsTakeTheseSettings"));
    Box running(addProject(QStringLiteral("busy"), ProjectState::running));
    auto* none = running.find<QLabel>("defaultsNote");
    // Either outcome is accepted: the note may be left out of the box or be present but hidden.
    EXPECT_TRUE(!none || none->isHidden()) << "no picker, nothing to carry over";
}

// Changes the project behind the open box. The box has to notice, move the default for new
// projects from bsrgan to Resr and drop the model's own rows.
TEST_F(ProjectsTest, ModelRemovedElsewhereWritesResrAsTheDefault) {
    const VProject p = addProject(QStringLiteral("clip"), ProjectState::created,
                                  [](VProject& v) { v.aiModel = modelFor(QStringLiteral("bsrgan")); });
    Box b(p);
    AppSettings::newprojModelKey().set(QStringLiteral("bsrgan"));
    {
        // The inner scope ends the transaction before the checks, which expect the box to have
        // reacted by then without any waiting.
        WriteTransaction txn;
        VProject live = stored(p);
        live.aiModel.reset();
        txn.update(live);
    }
    EXPECT_EQ(AppSettings::newprojModelKey().get(), QStringLiteral("Resr"));
    // Without a model there is no scale row between model and quality.
    EXPECT_EQ(b.box()->rowLabels(),
              (QStringList{tessel::MText::sysModel(), AppText::textQuality(), tessel::MText::sysOutput()}));
}

struct RowsCase {
    const char* model;
    QStringList middle;  // rows between the model row and the quality row
};
// Prints the model key, which also serves as the suffix of the test's name.
void PrintTo(const RowsCase& c, std::ostream* os) { *os << c.model; }

class ModelRowsTest : public ProjectsTest, public ::testing::WithParamInterface<RowsCase> {};

// Builds the full label list around the case's middle rows. For u2net that gives model, replace
// with, blur, quality, output; for ZeroDCE, with no middle rows, just the outer three.
TEST_P(ModelRowsTest, ShowsTheModelsOwnRows) {
    const RowsCase& c = GetParam();
    // The lambda may capture by reference because addProject calls it before returning. Keys that
    // seedCatalogue does not list, such as aesrgan, are added by modelFor at this point.
    Box b(addProject(QStringLiteral("clip"), ProjectState::created,
                     [&](VProject& v) { v.aiModel = modelFor(QString::fromLatin1(c.model)); }));
    QStringList expected{tessel::MText::sysModel()};
    expected << c.middle << AppText::textQuality() << tessel::MText::sysOutput();
    EXPECT_EQ(b.box()->rowLabels(), expected);
}

INSTANTIATE_TEST_SUITE_P(Models, ModelRowsTest,
                         ::testing::Values(RowsCase{"ResrNDN", {AppText::textScale()}},
                                           RowsCase{"bsrgan", {AppText::textScale()}},
                                           RowsCase{"aesrgan", {AppText::textScale()}},
                                           RowsCase{"MMRealSRGAN", {AppText::textScale()}}, RowsCase{"ZeroDCE", {}},
                                           RowsCase{"pen1", {AppText::textPen()}},
                                           RowsCase{"animegan", {AppText::textStyle()}},
                                           RowsCase{"u2net", {AppText::textReplaceWith(), AppText::textBlur()}}),
                         [](const auto& info) { return std::string(info.param.model); });

TEST_F(ProjectsTest, AnimeStyleBOrCHidesTheSize) {
    const VProject p = addProject(QStringLiteral("clip"), ProjectState::created,
                                  [](VProject& v) { v.aiModel = modelFor(QStringLiteral("animegan")); });
    Box b(p);
    EXPECT_TRUE(b.find<QComboBox>("animeSizePicker"));
    // Style B takes the size picker away and Azure brings it back, so the size is looked up after
    // each change of style.
    choose(b.find<QComboBox>("animeStylePicker"), QStringLiteral("B"));
    EXPECT_EQ(stored(p).ui_cartoonStyle, AnimeStyleModel::b);
    EXPECT_FALSE(b.find<QComboBox>("animeSizePicker"));
    choose(b.find<QComboBox>("animeStylePicker"), AppText::textAzure());
    choose(b.find<QComboBox>("animeSizePicker"), AppText::textCartoonDetail());
    EXPECT_EQ(stored(p).ui_cartoonSize, AnimeStyleSize::detail);
}

TEST_F(ProjectsTest, PausedAfterFramesOnlyTheOutputStaysEditable) {
    const VProject p = addProject(QStringLiteral("clip"), ProjectState::pause, [](VProject& v) {
        // With 12 frames finished, model, scale and quality are fixed and appear as text instead
        // of pickers, while the output type can still be written.
        v.finish_frames = 12;
        v.ui_quality = ImageQuality::ultra;
        v.ui_scale = 2;
    });
    Box b(p);
    EXPECT_FALSE(b.find<QComboBox>("modelPicker"));
    EXPECT_FALSE(b.find<QComboBox>("qualityPicker"));
    EXPECT_EQ(b.find<QLabel>("scaleText")->text(), QStringLiteral("2X"));
    EXPECT_TRUE(b.find<QLabel>("qualityInfo"));  // ultra, read-only: the info icon
    choose(b.find<QComboBox>("outputPicker"), QStringLiteral("mov"));
    EXPECT_EQ(stored(p).output_filetype, OutputFileType::mov);
}

TEST_F(ProjectsTest, BackgroundImageIsChosenBlurredAndRemoved) {
    const QString image = testHome() + QStringLiteral("/bg.png");
    // The pixels are left unset; the test needs a file that decodes, not a particular picture.
    QImage(40, 30, QImage::Format_RGB32).save(image);
    const VProject p = addProject(QStringLiteral("clip"), ProjectState::created,
                                  [](VProject& v) { v.aiModel = modelFor(QStringLiteral("u2net")); });
    Box b(p);
    // Replaces the file dialog for the whole class, not for this box. The lambda refers to the
    // local path, so it must not outlive this test; the cancelling picker set further down takes
    // its place.
    DetailSettingsBox::setImagePicker([&](QWidget*) { return std::optional<QUrl>(QUrl::fromLocalFile(image)); });
    b.find<QPushButton>("bgImageButton")->click();
    // The project keeps the image as a URL string, not as a plain path.
    EXPECT_EQ(stored(p).bg_replace, QUrl::fromLocalFile(image).toString());
    ASSERT_TRUE(b.find<QLabel>("bgPreview"));
    EXPECT_FALSE(b.find<QLabel>("bgPreview")->pixmap().isNull());

    // A QPointer turns null when its widget is deleted, so it reveals whether writing the radius
    // rebuilt the row. A rebuild would cut off a drag halfway.
    const QPointer<QSlider> slider = b.find<QSlider>("blurSlider");
    // The slider counts in tenths: 125 is stored as a radius of 12.5 and shown as "12.5".
    slider->setValue(125);
    EXPECT_FLOAT_EQ(stored(p).bg_blur_radius, 12.5f);
    EXPECT_EQ(b.find<QLabel>("blurText")->text(), QStringLiteral("12.5"));
    EXPECT_TRUE(slider);  // still the one being dragged
    EXPECT_EQ(b.find<QSlider>("blurSlider"), slider.data());

    b.find<QPushButton>("bgRemoveButton")->click();
    EXPECT_FALSE(stored(p).bg_replace);
    EXPECT_FALSE(b.find<QLabel>("bgPreview"));
    // Removing the image leaves the blur row, which belongs to the model and not to the image.
    EXPECT_TRUE(b.find<QSlider>("blurSlider"));

    DetailSettingsBox::setImagePicker([](QWidget*) { return std::nullopt; });  // cancelled: nothing changes
    b.find<QPushButton>("bgImageButton")->click();
    EXPECT_FALSE(stored(p).bg_replace);
}

TEST_F(ProjectsTest, ReplacementImagesAreCheckedBeforeDecoding) {
    const QString ok = testHome() + QStringLiteral("/ok.png");
    QImage(8, 8, QImage::Format_RGB32).save(ok);
    // Has an image's suffix but plain text inside, so a check of the file name alone would accept
    // it.
    const QString notImage = testHome() + QStringLiteral("/notes.png");
    QFile f(notImage);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not an image");
    // Closing flushes the text to disk before the check opens the file.
    f.close();
    EXPECT_TRUE(DetailSettingsBox::isAcceptableImage(ok));
    EXPECT_FALSE(DetailSettingsBox::isAcceptableImage(notImage));
    EXPECT_FALSE(DetailSettingsBox::isAcceptableImage(testHome() + QStringLiteral("/missing.png")));
}

}  // namespace
}  // namespace corvane::test
