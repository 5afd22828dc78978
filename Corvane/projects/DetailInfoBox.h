#pragma once
// The media facts of the detail panel: size, resolution, duration, format and
// audio as probed, then, once conversion has begun, the converted frames with
// the time per frame, the time used and the size of the project folder.

#include <QFrame>
#include <QList>
#include <QStringList>
#include <utility>

#include "store/VProject.h"

class QGridLayout;
class QLabel;

namespace corvane {

class DetailInfoBox : public QFrame {
    Q_OBJECT
public:
    static constexpr double baseFontSize = 10;

    explicit DetailInfoBox(const VProject& project, QWidget* parent = nullptr);
    void setProject(const VProject& project);

    // The rows as plain text ("Size: 1.2 MB"), in order.
    QStringList rowTexts() const;
    // Row 4's frame-rate text: the rate without its fraction and "fps".
    static QString fpsText(double fps);
    // ffprobe's reduced ratio ("71:40") by its common name when within 1 %
    // of one ("16:9"); any other ratio as it is.
    static QString aspectRatioName(const QString& ratio);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void rebuild();
    VProject project_;
    QGridLayout* rows_;
    QList<std::pair<QLabel*, QLabel*>> labels_;  // name and value of each row
};

}  // namespace corvane
