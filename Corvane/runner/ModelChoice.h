#pragma once
// Which compiled model a project's frames need: one catalogue entry can stand
// for several files (the sketch sizes, the anime styles).

#include <QString>

#include "store/VProject.h"

namespace corvane {

// The compiled model's folder name ("Resr.onnxc"), empty when no file applies
// (no model, the colorizer, an option outside the listed cases).
QString compiledModelName(const VProject& project);
// The input edge of the sketch model for the project's options; 0 when none applies.
int sketchSide(const VProject& project);
// The input edge of the anime models; 0 when none applies.
int animeSide(const VProject& project);

}  // namespace corvane
