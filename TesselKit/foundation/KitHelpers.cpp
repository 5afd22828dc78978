/*
 * Switches appearances between light and dark, reads the application's version texts and supplies
 * images for views. The file and URL loaders meet in imageFromFile, which records the pixel size
 * only after a successful decode. A URL text goes there directly when it lies in the sandbox
 * container, else through its bookmark. Those loaders answer failure with a null image, while
 * kitBundleImage falls back to a warning mark and imageSized to transparent pixels.
 */
#include "TesselKit/foundation/KitHelpers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QPainter>

#include "TesselKit/foundation/FileURL.h"
#include "TesselKit/foundation/SecurityScopedURL.h"
#include "TesselKit/services/BookmarkManager.h"
#include "TesselKit/services/MText.h"
#include "TesselKit/services/TesselApp.h"

namespace tessel {

// Other counts as light, since it is not among the names compared.
bool isDark(Appearance a) {
    return a == Appearance::DarkAqua || a == Appearance::VibrantDark || a == Appearance::HighContrastDarkAqua ||
           a == Appearance::HighContrastVibrantDark;
}

// Both shades of a family share a branch, so VibrantLight with `dark` set gives VibrantDark, and
// DarkAqua without it gives Aqua. Other gives the light Aqua even when `dark` is set.
Appearance appearanceName(Appearance a, bool dark) {
    switch (a) {
        case Appearance::Aqua:
        case Appearance::DarkAqua:
            return dark ? Appearance::DarkAqua : Appearance::Aqua;
        case Appearance::VibrantLight:
        case Appearance::VibrantDark:
            return dark ? Appearance::VibrantDark : Appearance::VibrantLight;
        case Appearance::HighContrastAqua:
        case Appearance::HighContrastDarkAqua:
            return dark ? Appearance::HighContrastDarkAqua : Appearance::HighContrastAqua;
        case Appearance::HighContrastVibrantLight:
        case Appearance::HighContrastVibrantDark:
            return dark ? Appearance::HighContrastVibrantDark : Appearance::HighContrastVibrantLight;
        case Appearance::Other:
            break;
    }
    return Appearance::Aqua;
}

std::optional<QString> infoString(const QString& key) {
    QString v;
    if (key == QLatin1String("CFBundleShortVersionString"))
        v = QCoreApplication::applicationVersion();
    else if (key == QLatin1String("CFBundleVersion"))
        v = QCoreApplication::instance() ? QCoreApplication::instance()->property("buildNumber").toString() : QString();
    else if (key == QLatin1String("CFBundleIdentifier"))
        v = TesselApp::bundleIdentifier();
    else if (key == QLatin1String("CFBundleName"))
        v = QCoreApplication::applicationName();
    // An unknown key leaves the text empty as well, so it and an unset value both come back as
    // nullopt.
    if (v.isEmpty())
        return std::nullopt;
    return v;
}

QImage imageFromFile(const std::optional<QUrl>& fileUrl) {
    if (!fileUrl || !fileExists(fileUrl->toLocalFile()))
        return {};
    const QImage img(fileUrl->toLocalFile());
    if (img.isNull())
        return {};
    setCachedImageSize(*fileUrl, img.width(), img.height());
    return img;
}

QImage imageFromSecurityScopedURLString(const QString& urlText) {
    const QUrl url(urlText, QUrl::StrictMode);
    if (!url.isValid() || urlText.isEmpty())
        return {};
    if (BookmarkManager::isInSandboxContainer(url))
        return imageFromFile(url);
    const auto resolved = BookmarkManager::shared().loadBookmark(urlText);
    if (!resolved || !QFileInfo(resolved->toLocalFile()).isReadable())
        return {};
    // The size is recorded under the resolved URL, which need not equal the text passed in.
    return imageFromFile(*resolved);
}

QImage kitBundleImage(const QString& name, const QString& type) {
    const QString path = KitBundle::filePath(QStringLiteral("images/") + name + QLatin1Char('.') + type);
    if (!path.isEmpty()) {
        const QImage img(path);
        if (!img.isNull())
            return img;
    }
    // The platform's cloud-warning symbol: the theme's warning icon, else a drawn mark.
    const QIcon icon = QIcon::fromTheme(QStringLiteral("dialog-warning"));
    if (!icon.isNull())
        return icon.pixmap(32, 32).toImage();
    QImage mark(32, 32, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has uninitialised pixels, so it is cleared before drawing.
    mark.fill(Qt::transparent);
    QPainter p(&mark);
    p.setPen(QPen(Qt::darkYellow, 3));
    p.drawLine(16, 6, 16, 20);
    p.drawPoint(16, 26);
    return mark;
}

QImage imageSized(const std::optional<QImage>& image, const QSizeF& size) {
    // toSize rounds to whole pixels and expandedTo keeps each side at 1 or more, so 10.6 x 0.3
    // becomes 11 x 1; a zero side would make a null image.
    const QSize px = size.toSize().expandedTo(QSize(1, 1));
    if (!image || image->isNull()) {
        QImage clear(px, QImage::Format_ARGB32_Premultiplied);
        clear.fill(Qt::transparent);
        return clear;
    }
    return image->scaled(px, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

}  // namespace tessel
