#pragma once
// Icons and colours shared by the models-table cells and the row badge.

#include <QColor>
#include <QIcon>

class QWidget;

namespace corvane::modelcells {

// The download ("icloud.and.arrow.down") and delete ("trash") icons, from the
// theme icons of the application's symbol table, and the downloaded seal.
QIcon downloadIcon();
QIcon deleteIcon();
QIcon downloadedSeal();
// The secondary text colour of `widget`'s palette.
QColor secondaryColor(const QWidget* widget);
void useSecondaryColor(QWidget* widget);

}  // namespace corvane::modelcells
