/*
 * Builds a ZIP archive at a path from a list of entries, taking names that end in a slash as
 * folders and the rest as files, and leaves the writing to disk to zip_close at the end.
 */
#include "ZipMaker.h"

#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zip.h>

namespace corvane::test {

// The ASSERT macros need a void return type and leave only this function, so a caller that has to
// stop on a failure must check for it.
void makeZip(const QString& path, const std::vector<ZipEntry>& entries) {
    QFile::remove(path);
    int error = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_TRUE(z) << error;
    for (const ZipEntry& e : entries) {
        const QByteArray name = e.name.toUtf8();
        zip_int64_t index = -1;
        if (name.endsWith('/')) {
            index = zip_dir_add(z, name.constData(), ZIP_FL_ENC_UTF_8);
        } else {
            // libzip keeps the buffer until zip_close; the strdup is freed by it.
            void* copy = std::malloc(size_t(e.data.size()) + 1);
            std::memcpy(copy, e.data.constData(), size_t(e.data.size()));
            zip_source_t* src = zip_source_buffer(z, copy, zip_uint64_t(e.data.size()), 1);
            index = zip_file_add(z, name.constData(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
            zip_set_file_compression(z, zip_uint64_t(index), ZIP_CM_STORE, 0);
        }
        ASSERT_GE(index, 0) << zip_strerror(z);
        // Unix readers take the file mode from the upper 16 bits of the external attributes, hence
        // the shift.
        if (e.symlink)
            zip_file_set_external_attributes(z, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX, (S_IFLNK | 0777) << 16);
    }
    ASSERT_EQ(zip_close(z), 0);
}

}  // namespace corvane::test
