#pragma once
// Icons and colours shared by the models-table cells and the row badge.

#include <QColor>
#include <QIcon>

class QWidget;

namespace corvane::modelcells {

// The download, delete and downloaded-seal icons, 12 points wide.
QIcon downloadIcon();
QIcon deleteIcon();
QIcon downloadedSeal();
// The secondary text colour of `widget`'s palette.
QColor secondaryColor(const QWidget* widget);
void useSecondaryColor(QWidget* widget);

}  // namespace corvane::modelcells
