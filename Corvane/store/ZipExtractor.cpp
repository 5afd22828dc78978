/*
 * Unpacks an archive in two passes. The first reads every entry's name and type and stops on one
 * it refuses, before the target folder is even created; the second writes the wanted entries one
 * by one through extractEntry. All entries draw on a single byte budget, and errors travel as
 * text, with an empty string for success. A failure in the second pass leaves the entries already
 * finished in place.
 */
#include "store/ZipExtractor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>
#include <zip.h>
#include <memory>
#include <vector>

namespace corvane {

namespace {

struct ArchiveCloser {
    // zip_discard frees the archive without writing anything back, unlike zip_close.
    void operator()(zip_t* z) const { zip_discard(z); }
};
struct FileCloser {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};

// Why the entry name may not be unpacked, empty when it is safe.
QString unsafeReason(const QString& name) {
    if (name.isEmpty())
        return QStringLiteral("an empty name");
    // Backslashes and a colon in second place, as in "C:x", are refused on every platform, even
    // where they are ordinary file name characters.
    if (name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\')) || name.contains(QLatin1Char('\\')) ||
        (name.size() > 1 && name.at(1) == QLatin1Char(':')))
        return QStringLiteral("an absolute name");
    for (const QString& part : name.split(QLatin1Char('/')))
        if (part == QLatin1String(".."))
            return QStringLiteral("a \"..\" component");
    return {};
}

bool isLink(zip_t* z, zip_uint64_t index) {
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(z, index, 0, &opsys, &attributes) != 0)
        return false;
    // For entries made on Unix the upper 16 bits hold the file mode, hence the shift before the
    // type mask.
    return opsys == ZIP_OPSYS_UNIX && ((attributes >> 16) & S_IFMT) == S_IFLNK;
}

bool insideFolder(const QString& canonicalFolder, const QString& path) {
    // Resolves links, and is empty for a path that does not exist, so the folder must be created
    // before this is called.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    // The added slash keeps "/a/bc" from counting as inside "/a/b". It also makes the folder
    // itself fail the test, so the caller compares that case separately.
    return !canonical.isEmpty() && canonical.startsWith(canonicalFolder + QLatin1Char('/'));
}

// `budget`: the bytes the archive may still write, lowered as they are written.
QString extractEntry(zip_t* z, zip_uint64_t index, const QString& target, qint64& budget) {
    std::unique_ptr<zip_file_t, FileCloser> in(zip_fopen_index(z, index, 0));
    if (!in)
        return QString::fromUtf8(zip_strerror(z));
    // Data goes to a side file first, so an entry that fails midway never appears under its final
    // name.
    const QString part = target + QStringLiteral(".part");
    QFile out(part);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QStringLiteral("can't write %1: %2").arg(part, out.errorString());
    std::vector<char> buffer(1 << 16);
    for (;;) {
        // The CRC is checked when the entry's last bytes are read.
        const zip_int64_t n = zip_fread(in.get(), buffer.data(), buffer.size());
        if (n < 0) {
            const QString why = QString::fromUtf8(zip_file_strerror(in.get()));
            out.remove();
            return why;
        }
        if (n == 0)
            break;
        // Counts the bytes really inflated, before they are written. With 100000 left, a first
        // block of 65536 leaves 34464 and a second full one goes negative, so it is not written.
        budget -= n;
        if (budget < 0) {
            out.remove();
            return QStringLiteral("it unpacks to more than the archive may hold");
        }
        if (out.write(buffer.data(), n) != n) {
            const QString why = out.errorString();
            out.remove();
            return QStringLiteral("can't write %1: %2").arg(part, why);
        }
    }
    out.close();
    // QFile::rename does not overwrite, so an existing file has to go first. If a link stands
    // there, the link is removed rather than written through.
    QFile::remove(target);
    if (!QFile::rename(part, target)) {
        QFile::remove(part);
        return QStringLiteral("can't write %1").arg(target);
    }
    return {};
}

}  // namespace

QString ZipExtractor::unzip(const QString& archive, const QString& folder, const std::function<void(double)>& progress,
                            const ZipLimits& limits) {
    int error = 0;
    std::unique_ptr<zip_t, ArchiveCloser> z(
        zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &error));
    if (!z) {
        zip_error_t e;
        zip_error_init_with_code(&e, error);
        // The text belongs to the error object, so it is copied before zip_error_fini releases it.
        const QString why = QString::fromUtf8(zip_error_strerror(&e));
        zip_error_fini(&e);
        return QStringLiteral("can't open the archive %1: %2").arg(archive, why);
    }
    const zip_int64_t count = zip_get_num_entries(z.get(), 0);
    if (count > limits.maxEntries)
        return QStringLiteral("the archive %1 holds %2 entries, more than %3; nothing was unpacked")
            .arg(archive)
            .arg(count)
            .arg(limits.maxEntries);
    std::vector<QString> names;
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* raw = zip_get_name(z.get(), zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        // An unreadable name becomes empty, which unsafeReason refuses.
        const QString name = raw ? QString::fromUtf8(raw) : QString();
        QString why = unsafeReason(name);
        if (why.isEmpty() && isLink(z.get(), zip_uint64_t(i)))
            why = QStringLiteral("a symbolic link");
        if (!why.isEmpty())
            return QStringLiteral("the archive %1 holds an entry with %2 (\"%3\"); nothing was unpacked")
                .arg(archive, why, name);
        names.push_back(name);
    }
    if (!QDir().mkpath(folder))
        return QStringLiteral("can't create the folder %1").arg(folder);
    // Taken after mkpath, as a missing folder has no canonical path.
    const QString root = QFileInfo(folder).canonicalFilePath();
    qint64 budget = limits.maxBytes;
    for (zip_int64_t i = 0; i < count; ++i) {
        const QString& name = names[size_t(i)];
        // Skipped entries report no progress but still count in the fraction: extracting only the
        // second of four reports 0.5.
        if (!limits.only.isEmpty() && !limits.only.contains(name))
            continue;
        const QString target = QDir(root).filePath(name);
        const bool isDir = name.endsWith(QLatin1Char('/'));
        // Archives may omit entries for their folders, so a file's parent is created as well.
        const QString dir = isDir ? target : QFileInfo(target).path();
        if (!QDir().mkpath(dir))
            return QStringLiteral("can't create the folder %1").arg(dir);
        // A folder already there could be a link leading elsewhere.
        if (!insideFolder(root, dir) && QFileInfo(dir).canonicalFilePath() != root)
            return QStringLiteral("the entry \"%1\" would leave %2").arg(name, folder);
        if (!isDir) {
            const QString why = extractEntry(z.get(), zip_uint64_t(i), target, budget);
            if (!why.isEmpty())
                return QStringLiteral("can't unpack \"%1\" from %2: %3").arg(name, archive, why);
        }
        if (progress)
            progress(double(i + 1) / double(count));
    }
    return {};
}

}  // namespace corvane
