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

// The texts of a table cell. On a selected row every text takes the
// selection's own text colour, which reads on the highlight; else the error
// text is a red of the palette's side, readable on its base.
enum class CellText { primary, secondary, error };
QColor cellTextColor(const QPalette& cellPalette, CellText kind, bool selected);
void setTextColor(QWidget* label, const QColor& color);

}  // namespace corvane::modelcells
