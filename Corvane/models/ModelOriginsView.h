#pragma once
// The two download origins above the models table: for each an editable
// address (a file: folder or an https origin, stored in its setting when
// editing ends; empty A falls back to the model folder installed with the
// program), a Test button, and the origin's answer in one sentence: how many
// models its manifest offers, or why it can't be used.

#include <QPointer>
#include <QWidget>

#include "models/ModelSources.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTemporaryDir;

namespace corvane {

class Downloader;

class ModelOriginsView : public QWidget {
    Q_OBJECT
public:
    explicit ModelOriginsView(QWidget* parent = nullptr);
    ~ModelOriginsView() override;

    QLineEdit* field(ModelSource source) const { return source == ModelSource::a ? fieldA_ : fieldB_; }
    QPushButton* testButton(ModelSource source) const { return source == ModelSource::a ? testA_ : testB_; }
    QLabel* answer(ModelSource source) const { return source == ModelSource::a ? answerA_ : answerB_; }

    // The sentence for an origin's test: what it offers, or why it fails.
    static QString offerSentence(const OriginManifest& manifest);

signals:
    // An origin's address changed or a test read a manifest: button names and
    // the rows' availability may change.
    void originsChanged();

private:
    void store(ModelSource source);
    void test(ModelSource source);
    void showAnswer(ModelSource source, const QString& text, bool ok);

    QLineEdit* fieldA_ = nullptr;
    QLineEdit* fieldB_ = nullptr;
    QPushButton* testA_ = nullptr;
    QPushButton* testB_ = nullptr;
    QLabel* answerA_ = nullptr;
    QLabel* answerB_ = nullptr;
    QPointer<Downloader> probes_[2];
    QTemporaryDir* scratch_ = nullptr;
};

}  // namespace corvane
