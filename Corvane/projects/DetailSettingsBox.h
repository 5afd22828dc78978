#pragma once
// The conversion settings of the detail panel: the model, the model's own
// options (scale, pen, anime style and size, replacement background and blur),
// the quality and the output container. While the project may still be
// changed each control writes its field through the view model (one
// transaction); the model, scale and quality are also kept as the defaults for
// new projects. Afterwards the same rows show the stored values as text.

#include <QFrame>
#include <QStringList>
#include <functional>
#include <optional>

#include "store/VProject.h"

class QComboBox;
class QSlider;

namespace tessel {
class ControlAlignedColumn;
}

class QLabel;

namespace corvane {

class ProjectViewsModel;

class DetailSettingsBox : public QFrame {
    Q_OBJECT
public:
    static constexpr double pickerFontSize = 11;

    DetailSettingsBox(const VProject& project, ProjectViewsModel* viewModel, QWidget* parent = nullptr);

    // Follows a new stored value: the defaults for new projects follow the
    // model, scale and quality while their editable pickers are shown; the rows
    // are rebuilt only when what they show changes.
    void setProject(const VProject& project);

    // The row labels shown, in order.
    QStringList rowLabels() const;
    bool isEditable() const;
    bool isOutputEditable() const;

    // The open panel for the replacement background; none when cancelled.
    using ImagePicker = std::function<std::optional<QUrl>(QWidget* parent)>;
    static void setImagePicker(ImagePicker picker);
    void chooseBackgroundImage();
    void removeBackgroundImage();

    // A replacement image we are willing to decode: not above 64 MB and 100
    // million pixels, so a hostile file can't exhaust memory in the preview and
    // every frame worker.
    static bool isAcceptableImage(const QString& path);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString structureKey(const VProject& p) const;
    void rebuild();
    void showBlurRadius();
    void write(const std::function<void(VProject&)>& change);
    void followDefaults(const VProject& before, const VProject& after);
    QComboBox* picker(const QString& name, bool menuStyle);
    // A picker of every case of the project's enum `field`, named by `text`;
    // the chosen case is written to that field.
    template <class E>
    QComboBox* enumPicker(const QString& name, bool menuStyle, E VProject::*field,
                          const std::function<QString(E)>& text);
    void addModelRow();
    void addScaleRow();
    void addSketchRow();
    void addAnimeRow();
    void addBackgroundRows();
    void addQualityRow();
    void addOutputRow();

    VProject project_;
    ProjectViewsModel* viewModel_;
    tessel::ControlAlignedColumn* form_ = nullptr;
    // Under the pickers: what choosing here also does for the next new project.
    QLabel* defaultsNote_ = nullptr;
    QString shownKey_;
    bool modelPickerShown_ = false, scalePickerShown_ = false, qualityPickerShown_ = false;
};

}  // namespace corvane
