// Writes the colorizer's two sRGB ICC profiles (version 4) with LittleCMS:
//   make_icc_profiles OUTPUT_FOLDER
// Both are LittleCMS's own sRGB description under the names the colorizer opens.
#include <lcms2.h>
#include <cstdio>
#include <string>

static bool writeProfile(const std::string& path, const char* description) {
    cmsHPROFILE p = cmsCreate_sRGBProfile();
    if (!p)
        return false;
    cmsSetProfileVersion(p, 4.3);
    cmsMLU* text = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(text, "en", "US", description);
    cmsWriteTag(p, cmsSigProfileDescriptionTag, text);
    cmsMLUfree(text);
    const bool ok = cmsSaveProfileToFile(p, path.c_str());
    cmsCloseProfile(p);
    return ok;
}

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    if (!writeProfile(folder + "/sRGB_v4_ICC_preference.icc", "sRGB v4 (to Lab)") ||
        !writeProfile(folder + "/sRGB_ICC_v4_Appearance.icc", "sRGB v4 (from Lab)")) {
        std::fprintf(stderr, "can't write the ICC profiles to %s\n", folder.c_str());
        return 1;
    }
    return 0;
}
