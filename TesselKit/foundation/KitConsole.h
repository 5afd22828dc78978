#pragma once
// Kit diagnostics that are not meant for the user: one line on standard
// output, flushed at once (failed file operations, image writes, alert responses).

#include <QString>
#include <cstdio>

namespace tessel {

inline void printLine(const QString& line) {
    const QByteArray text = line.toUtf8() + '\n';
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    std::fflush(stdout);
}

}  // namespace tessel
