/*
 * Covers small helpers for appearances, collections, value bindings, errors and image loading. The
 * binding and image tests depend on order: a value must be stored before its handler runs, and a
 * picture must be loaded before its cached size can be read. Image loading is tried with files in
 * a temporary folder, in the application's data folder and in the bundle, because access and
 * fallback differ between them.
 */
#include "TesselKit/foundation/KitHelpers.h"

#include <QImageReader>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "TesselKit/foundation/FileURL.h"
#include "TesselKit/services/MText.h"
#include "TesselKit/services/TesselApp.h"

using namespace tessel;
using A = Appearance;

TEST(KitHelpers, AppearanceFamilies) {
    // The flag picks the light or dark member of the same family. Other belongs to no family, so
    // it gives Aqua even when dark is asked for.
    EXPECT_EQ(appearanceName(A::DarkAqua, false), A::Aqua);
    EXPECT_EQ(appearanceName(A::HighContrastVibrantLight, true), A::HighContrastVibrantDark);
    EXPECT_EQ(appearanceName(A::Other, true), A::Aqua);
    EXPECT_EQ(appearanceName(A::Other, false), A::Aqua);
    EXPECT_TRUE(isDark(A::VibrantDark));
    EXPECT_FALSE(isDark(A::Aqua));
    // Here true means light, the opposite sense of the flag of appearanceName.
    EXPECT_EQ(vibrant(true), A::VibrantLight);
}

TEST(KitHelpers, CollectionsAndBindings) {
    const std::vector<int> v{1, 2, 3};
    EXPECT_EQ(lastElements(v, 2), (std::vector<int>{2, 3}));
    // Asking for more elements than there are returns them all, in their original order.
    EXPECT_EQ(lastElements(v, 5), v);
    EXPECT_TRUE(lastElements(v, 0).empty());
    // The index is signed, so a negative one is refused rather than wrapping to a huge position.
    EXPECT_EQ(safeAt(v, -1), std::nullopt);
    EXPECT_EQ(safeAt(v, 3), std::nullopt);
    EXPECT_EQ(safeAt(v, 1), 2);
    // 3 occurs on both sides and drops out, and the doubled 2 is reported once. The order of the
    // result is not relied on, hence the sort.
    auto diff = symmetricDifference(std::vector<int>{1, 2, 2, 3}, std::vector<int>{3, 4});
    std::sort(diff.begin(), diff.end());
    EXPECT_EQ(diff, (std::vector<int>{1, 2, 4}));

    std::optional<int> stored;
    // Both functions refer to the local variable, so a write through any binding derived from this
    // one is visible in stored.
    const Binding<std::optional<int>> source{[&] { return stored; }, [&](const std::optional<int>& x) { stored = x; }};
    auto plain = unwrapped(source, 7);
    EXPECT_EQ(plain.get(), 7);
    std::optional<int> seen;
    // Combines the stored and the passed value: 7 * 100 + 7 = 707. A handler that ran before the
    // store would give -1.
    auto watched = plain.onChange([&](const int& x) { seen = stored ? *stored * 100 + x : -1; });
    watched.set(7);
    EXPECT_EQ(stored, 7);  // writing the default stores it
    EXPECT_EQ(seen, 707);  // the handler sees it already stored

    const DomainError e(QStringLiteral("QuickCutJob"), 4002, QStringLiteral("ffmpeg failed"));
    EXPECT_EQ(e.code(), 4002);
    EXPECT_STREQ(e.what(), "ffmpeg failed");
}

TEST(KitHelpers, ImagesFromFilesRecordTheirSize) {
    QTemporaryDir dir;
    QImage src(12, 7, QImage::Format_RGB32);
    src.fill(Qt::green);
    const QString path = dir.filePath("p.png");
    ASSERT_TRUE(src.save(path));
    const QUrl url = QUrl::fromLocalFile(path);
    // Loading also records the size, so this call has to come before the two cache lookups.
    EXPECT_EQ(imageFromFile(url).size(), QSize(12, 7));
    EXPECT_EQ(cachedImageWidth(url), 12);
    EXPECT_EQ(cachedImageHeight(url), 7);
    EXPECT_TRUE(imageFromFile(std::nullopt).isNull());
    EXPECT_TRUE(imageFromFile(QUrl::fromLocalFile(dir.filePath("missing.png"))).isNull());

    EXPECT_TRUE(imageFromSecurityScopedURLString(QStringLiteral("::not a url")).isNull());
    // The file exists and is readable; only the missing permission makes the result null.
    EXPECT_TRUE(imageFromSecurityScopedURLString(url.toString()).isNull());  // outside, no bookmark
    const QString inside = TesselApp::dataRoot() + QStringLiteral("/cover.png");
    // QImage::save does not create folders, so the data folder must exist first.
    QDir().mkpath(TesselApp::dataRoot());
    ASSERT_TRUE(src.save(inside));
    EXPECT_EQ(imageFromSecurityScopedURLString(QUrl::fromLocalFile(inside).toString()).size(), QSize(12, 7));

    // Without a picture the result is still drawable, but transparent.
    EXPECT_EQ(imageSized(std::nullopt, QSizeF(4, 3)).pixelColor(1, 1).alpha(), 0);
    // 12x7 becomes exactly 4x3; the proportions are not kept.
    EXPECT_EQ(imageSized(src, QSizeF(4, 3)).size(), QSize(4, 3));
}

namespace {
// Looks at every second pixel in both directions, so the result is a lower bound on the real
// number of colours.
int distinctColours(const QImage& img) {
    QSet<QRgb> seen;
    for (int y = 0; y < img.height(); y += 2)
        for (int x = 0; x < img.width(); x += 2)
            seen.insert(img.pixel(x, y));
    return int(seen.size());
}
double meanGrey(const QImage& img, const QRect& area) {
    double sum = 0;
    // bottom() and right() of a QRect are the last row and column inside it, hence <=. The area
    // must lie within the image and must not be empty, since its size is the divisor.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            sum += qGray(img.pixel(x, y));
    return sum / (area.width() * area.height());
}
}  // namespace

// The bundle's pictures are decoded from files a viewer can open too: the icon
// (PNG) and the before/after pictures (WebP, here the darkened half on the left).
TEST(KitHelpers, BundleImagesAreTheShippedPicturesAndAMissingOneFallsBack) {
    ASSERT_TRUE(QImageReader::supportedImageFormats().contains("webp")) << "qt6-image-formats-plugins";
    const QString webpFile = KitBundle::filePath(QStringLiteral("images/corvane-2.webp"));
    ASSERT_FALSE(webpFile.isEmpty());
    // A path starting with a colon would be a Qt resource compiled into the program, which other
    // programs cannot open.
    EXPECT_FALSE(webpFile.startsWith(QLatin1Char(':')));

    const QImage icon = kitBundleImage(QStringLiteral("appIcon_corvane"), QStringLiteral("png"));
    EXPECT_EQ(icon.size(), QSize(128, 128));
    EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0);  // the rounded corner
    EXPECT_EQ(qAlpha(icon.pixel(64, 64)), 255);
    EXPECT_GT(distinctColours(icon), 50);

    const QImage pair = kitBundleImage(QStringLiteral("corvane-2"), QStringLiteral("webp"));
    ASSERT_EQ(pair.size(), QSize(640, 240));
    EXPECT_GT(distinctColours(pair), 1000);
    // The left half must be at least 30 percent darker: if the right averages 100, the left has to
    // stay below 70.
    EXPECT_LT(meanGrey(pair, QRect(0, 0, 320, 240)), 0.7 * meanGrey(pair, QRect(320, 0, 320, 240)));
    for (const char* name : {"corvane-1", "md-corvane"})
        EXPECT_EQ(kitBundleImage(QLatin1String(name), QStringLiteral("webp")).size(), QSize(640, 240)) << name;

    // A missing name, or a name of another type: the warning symbol.
    for (const auto& [name, type] : {std::pair{"no-such-image", "png"}, std::pair{"corvane-1", "png"}}) {
        const QImage fallback = kitBundleImage(QLatin1String(name), QLatin1String(type));
        EXPECT_FALSE(fallback.isNull()) << name;
        // The real pictures are 128 and 640 pixels wide, so a width of at most 64 shows that the
        // symbol was returned.
        EXPECT_LE(fallback.width(), 64) << name;
    }
}
