#pragma once
// The keyboard help of the quick-cut editor: every key of the window's key map
// with its description, between a heading and the flag-dragging hint.

#include <QLabel>
#include <QList>
#include <QString>
#include <QWidget>

namespace corvane {

// ShortKeyWordModifier with RoundedBorderModifier(0): a key drawn as a key cap.
class ShortKeyWordLabel : public QLabel {
    Q_OBJECT
public:
    explicit ShortKeyWordLabel(const QString& key, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

class QuickCutTipsView : public QWidget {
    Q_OBJECT
public:
    struct Row {
        QString key;
        QString description;
    };
    // The rows in the order shown; key texts as the Linux key map reads them.
    static QList<Row> shortcutRows();

    QuickCutTipsView(bool isInHelpPopup, double kbSpace, QWidget* parent = nullptr);

    bool isInHelpPopup() const { return isInHelpPopup_; }
    const QList<ShortKeyWordLabel*>& keyCaps() const { return keyCaps_; }
    const QList<QLabel*>& descriptions() const { return descriptions_; }

private:
    bool isInHelpPopup_;
    QList<ShortKeyWordLabel*> keyCaps_;
    QList<QLabel*> descriptions_;
};

}  // namespace corvane
