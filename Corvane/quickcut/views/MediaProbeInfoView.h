#pragma once
// What the probe found in the open media: a heading and a bordered box of
// name and value rows, in the probe's order (names may repeat).

#include <QFrame>
#include <QList>
#include <QPointer>
#include <QWidget>

class QGridLayout;
class QLabel;

namespace corvane {

class QuickCutViewModel;

class MediaProbeInfoView : public QWidget {
    Q_OBJECT
public:
    explicit MediaProbeInfoView(QuickCutViewModel* model, QWidget* parent = nullptr);

    int rowCount() const { return names_.size(); }
    QLabel* nameLabel(int row) const { return names_.value(row); }
    QLabel* valueLabel(int row) const { return values_.value(row); }

private:
    void rebuild();

    QPointer<QuickCutViewModel> model_;
    QFrame* box_;
    QGridLayout* grid_;
    QList<QLabel*> names_;
    QList<QLabel*> values_;
};

}  // namespace corvane
