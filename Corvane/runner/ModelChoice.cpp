/*
 * Maps a project's options to the file name of its compiled model. compiledModelName() sorts the
 * model key into colorizer, sketch, anime or other, and asks sketchSide() or animeSide() for the
 * edge length that some file names contain. An empty name means that no file applies.
 */
#include "runner/ModelChoice.h"

namespace corvane {

int sketchSide(const VProject& p) {
    switch (p.ui_sketch) {
        case SketchThicknessMode::auto_:
            // Only the width decides: 512 gives 256, 513 gives 512 and 1025 gives 1024.
            return p.width <= 512 ? 256 : p.width <= 1024 ? 512 : 1024;
        case SketchThicknessMode::thick:
            return 256;
        case SketchThicknessMode::normal:
            return 512;
        case SketchThicknessMode::thin:
            return 1024;
    }
    return 0;
}

int animeSide(const VProject& p) {
    switch (p.ui_cartoonStyle) {
        case AnimeStyleModel::b:
        case AnimeStyleModel::c:
            // These two styles ignore the chosen size.
            return 1024;
        case AnimeStyleModel::a:
            // A size other than fast or normal takes the largest edge, here and for the styles
            // below.
            return p.ui_cartoonSize == AnimeStyleSize::fast     ? 512
                   : p.ui_cartoonSize == AnimeStyleSize::normal ? 1024
                                                                : 2048;
        case AnimeStyleModel::ochre:
        case AnimeStyleModel::azure:
            return p.ui_cartoonSize == AnimeStyleSize::fast     ? 512
                   : p.ui_cartoonSize == AnimeStyleSize::normal ? 1024
                                                                : 1536;
    }
    return 0;
}

QString compiledModelName(const VProject& p) {
    if (!p.aiModel)
        return {};
    const QString key = p.aiModel->modelKey;
    QString base;
    if (isColorizerModel(key)) {
        // ImageColorizer loads its model file by itself.
        return {};
    } else if (isSketchModel(key)) {
        const int side = sketchSide(p);
        // An edge of 0 leaves the name empty, which the check at the end turns into no file.
        base = side ? QStringLiteral("pen1_%1").arg(side) : QString();
    } else if (isAnimeModel(key)) {
        const int side = animeSide(p);
        // Only the last two styles have a file per size, such as anime_ochre_v2_1536_colorful for
        // a size that is neither fast nor normal. The first three use one file whatever the edge.
        switch (p.ui_cartoonStyle) {
            case AnimeStyleModel::a:
                base = QStringLiteral("animeganA");
                break;
            case AnimeStyleModel::b:
                base = QStringLiteral("animeganB");
                break;
            case AnimeStyleModel::c:
                base = QStringLiteral("animeganC");
                break;
            case AnimeStyleModel::ochre:
                base = QStringLiteral("anime_ochre_v2_%1_colorful").arg(side);
                break;
            case AnimeStyleModel::azure:
                base = QStringLiteral("anime_Azure_v2_%1_colorful").arg(side);
                break;
        }
    } else {
        base = key;
    }
    // A key is stored data: one that could leave the models folder names no file.
    if (base.isEmpty() || base.contains(QLatin1Char('/')) || base.startsWith(QLatin1Char('.')))
        return {};
    return base + QStringLiteral(".onnxc");
}

}  // namespace corvane
