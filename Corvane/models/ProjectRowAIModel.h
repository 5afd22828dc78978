#pragma once
// The model badge of a project row: nothing while the project's model can be
// used; otherwise the hint "✨ Please download the AI model first" and a
// Download button that opens the preferences' models pane on that model, or,
// for a model this build can't have, "✨ not available in this build" alone.
// Follows the record: the hint goes away when the download finishes and comes
// back when the model's files are deleted. Main thread only.

#include <QWidget>
#include <functional>
#include <optional>

#include "store/RModel.h"

class QLabel;
class QPushButton;

namespace corvane {

template <class T>
class RecordObserver;

class ProjectRowAIModel : public QWidget {
    Q_OBJECT
public:
    // `aiModel`: the project's model record (its `aiModel` link); none shows nothing.
    explicit ProjectRowAIModel(const std::optional<RModel>& aiModel, QWidget* parent = nullptr);

    // Follows another record (a row reused for another project).
    void setModel(const std::optional<RModel>& aiModel);
    const std::optional<RModel>& model() const { return model_; }

    bool isHintShown() const;
    QPushButton* downloadButton() const { return button_; }
    QLabel* hintLabel() const { return label_; }

    // "✨ " and the localized "please download the model first" text.
    static QString hintText();
    // The hint of a model that isn't usable: the one above, or "✨ not
    // available in this build" when no origin can give it.
    static QString hintTextFor(const RModel& model);
    // False for a model that no origin offers in this build.
    static bool canDownload(const RModel& model);

    // Replaces what the Download button does, MWinKit::showPreferences on the
    // models pane ("prefModels") with the model key; an empty handler restores it.
    using ShowModelHandler = std::function<void(const QString& toolbarItem, const QString& modelKey)>;
    static void setShowModelHandler(ShowModelHandler handler);

signals:
    // After the handler ran, with the record's model key.
    void downloadRequested(const QString& modelKey);

private:
    void refresh();
    void requestDownload();

    std::optional<RModel> model_;
    RecordObserver<RModel>* observer_ = nullptr;
    QLabel* label_ = nullptr;
    QPushButton* button_ = nullptr;
};

}  // namespace corvane
