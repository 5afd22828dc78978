/*
 * Turns type information into readable names, and supplies icons, icon fonts and the shared state.
 * The icons, the record of registered fonts and the state are function-local statics, created at
 * first use and kept for the process. Both font methods go through registerFont, which ends the
 * program if a font can't be loaded.
 */
#include "TesselKit/services/KitErrors.h"

#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QHash>
#include <QStyle>
#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <mutex>

#include "TesselKit/services/MText.h"

namespace tessel {

QString demangledTypeName(const std::type_info& type) {
    int status = 0;
    // __cxa_demangle allocates the text with malloc, so it must be released with free, not delete.
    // If it fails, the raw type name is used.
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    QString full = QString::fromLatin1(status == 0 && name ? name.get() : type.name());
    // Drop namespaces of the outermost name, keep template arguments as they are.
    const qsizetype angle = full.indexOf(QLatin1Char('<'));
    // A negative start counts from the end, so this one means angle - 1 and keeps the search left
    // of the template arguments. In "a::B<c::D>" (10 characters, angle 4) the start is -7, index
    // 3; the "::" at 1 is found and "B<c::D>" remains.
    const qsizetype colons = full.lastIndexOf(QStringLiteral("::"), angle < 0 ? -1 : angle - full.size() - 1);
    return colons < 0 ? full : full.mid(colons + 2);
}

// Needs a QApplication at the first call: the style's icon is fetched as the fallback even if the
// theme has its own.
const QIcon& TesselIcons::infoIcon() {
    static const QIcon icon = QIcon::fromTheme(QStringLiteral("dialog-information"),
                                               QApplication::style()->standardIcon(QStyle::SP_MessageBoxInformation));
    return icon;
}

const QIcon& TesselIcons::warningIcon() {
    static const QIcon icon = QIcon::fromTheme(QStringLiteral("dialog-warning"),
                                               QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning));
    return icon;
}

bool TesselKit::registerFont(const QString& folder, const QString& name, const QString& ext) {
    static std::mutex mutex;
    static QHash<QString, int> registered;
    const QString path = folder + QLatin1Char('/') + name + QLatin1Char('.') + ext;
    // Held through check, load and insert, so two threads can't both load the same path.
    std::lock_guard lock(mutex);
    if (registered.contains(path))
        return true;  // a second registration is no error
    // A missing file gets the same -1 that addApplicationFont returns for an unusable one, so a
    // single test covers both.
    const int id = QFile::exists(path) ? QFontDatabase::addApplicationFont(path) : -1;
    if (id < 0) {
        // The fonts are the kit's own resources: only a damaged installation lacks them.
        std::fprintf(stderr, "Couldn't create font from data\n");
        std::fflush(stdout);
        std::exit(EXIT_FAILURE);
    }
    registered.insert(path, id);
    return true;
}

void TesselKit::registerFonts() {
    const QString fonts = KitBundle::folder() + QStringLiteral("/fonts");
    for (const char* name : {"devopicons", "file-icons", "fontawesome", "mfixx", "octicons"})
        registerFont(fonts, QLatin1String(name), QStringLiteral("ttf"));
}

// Builds the same path as registerFonts(), so the font is loaded once whichever of the two runs
// first.
void TesselKit::registerFontAwesome() {
    registerFont(KitBundle::folder() + QStringLiteral("/fonts"), QStringLiteral("fontawesome"), QStringLiteral("ttf"));
}

TesselState& TesselState::shared() {
    // Never deleted, so the reference stays valid even while other statics are destroyed at exit.
    static TesselState* state = new TesselState();
    return *state;
}

}  // namespace tessel
