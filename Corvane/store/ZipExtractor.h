#pragma once
// Unpacks a ZIP archive into a folder with libzip, checking every entry's CRC.
// Before anything is written every entry name is checked: no absolute names, no
// ".." components, no symbolic links, so nothing lands outside the folder.

#include <QString>
#include <QStringList>
#include <functional>

namespace corvane {

// What an archive may unpack to; beyond it nothing more is written and the
// unpacking fails (a few KB of ZIP can inflate to gigabytes or hold 10^5 entries).
struct ZipLimits {
    qint64 maxBytes = qint64(4) << 30;  // inflated bytes of all extracted entries
    qint64 maxEntries = 4096;           // entries the archive may hold
    QStringList only;                   // names to extract; empty: all of them
};

class ZipExtractor {
public:
    ZipExtractor() = delete;

    // Extracts `archive` into `folder` (created when missing); existing files of
    // the same name are replaced. `progress`, when given, receives the fraction
    // done (0 to 1) after each entry. Returns the error's description, empty on success.
    [[nodiscard]] static QString unzip(const QString& archive, const QString& folder,
                                       const std::function<void(double)>& progress = {}, const ZipLimits& limits = {});
};

}  // namespace corvane
