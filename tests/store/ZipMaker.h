#pragma once
// Writes small ZIP archives for the tests with libzip.

#include <QByteArray>
#include <QString>
#include <vector>

namespace corvane::test {

struct ZipEntry {
    QString name;
    QByteArray data;
    bool symlink = false;  // stored with the Unix link mode; data is the link target
};

// Stores the entries uncompressed, so a test can find and damage their bytes.
void makeZip(const QString& path, const std::vector<ZipEntry>& entries);

}  // namespace corvane::test
