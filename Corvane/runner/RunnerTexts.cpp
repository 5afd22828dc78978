/*
 * Looks a text up in the application's table by its Latin-1 key.
 */
#include "runner/RunnerTexts.h"

#include "texts/AppText.h"

namespace corvane {

QString RunnerTexts::get(const char* key) { return AppText::get(QString::fromLatin1(key)); }

}  // namespace corvane
