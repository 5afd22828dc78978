#pragma once
// Unpacks a ZIP archive into a folder with libzip, checking every entry's CRC.
// Before anything is written every entry name is checked: no absolute names, no
// ".." components, no symbolic links, so nothing lands outside the folder.

#include <QString>
#include <functional>

namespace corvane {

class ZipExtractor {
public:
    ZipExtractor() = delete;

    // Extracts `archive` into `folder` (created when missing); existing files of
    // the same name are replaced. `progress`, when given, receives the fraction
    // done (0 to 1) after each entry. Returns the error's description, empty on success.
    [[nodiscard]] static QString unzip(const QString& archive, const QString& folder,
                                       const std::function<void(double)>& progress = {});
};

}  // namespace corvane
