#include "store/StoreTexts.h"

#include "texts/AppText.h"

namespace corvane {

QString storeText(const char* key) { return AppText::get(QString::fromLatin1(key)); }

}  // namespace corvane
