#include "store/StoreTexts.h"

#include <cstring>

namespace corvane {

namespace {
struct Entry {
    const char* key;
    const char* text;
};
constexpr Entry kTexts[] = {
    {"textEmbed", "Built-in"},
    {"textQualityNormal", "Normal"},
    {"textQualityHight", "High"},
    {"textQualityMax", "Maximum"},
    {"textQualityUltra", "Ultra (PNG)"},
    {"textForceToCombineVideo", "Combine the converted frames into the video"},
    {"textCacheFolderCantAccess",
     "The cache folder can't be reached. Check that it exists and that you may read and write it, or choose "
     "another one in the preferences."},
};
}  // namespace

QString storeText(const char* key) {
    for (const Entry& e : kTexts)
        if (std::strcmp(e.key, key) == 0)
            return QString::fromUtf8(e.text);
    return QString::fromLatin1(key);
}

}  // namespace corvane
