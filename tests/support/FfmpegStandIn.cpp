#include "support/FfmpegStandIn.h"

#include <QFile>
#include <gtest/gtest.h>

namespace corvane::test {
namespace {

// The shell's quoting of one word.
QByteArray quoted(const QString& word) {
    QByteArray q = word.toLocal8Bit();
    q.replace('\'', "'\\''");
    return '\'' + q + '\'';
}

}  // namespace

FfmpegStandIn::FfmpegStandIn(const QString& folder, Pace pace)
    : program_(folder + QStringLiteral("/ffmpeg-stand-in")), holdFile_(folder + QStringLiteral("/ffmpeg-held")) {
    QFile f(program_);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly)) << program_.toStdString();
    // The wait is the child's own poll: the test waits on what the job reports.
    f.write("#!/bin/sh\nwhile [ -e " + quoted(holdFile_) + " ]; do sleep 0.02; done\nexec " CORVANE_FFMPEG +
            QByteArray(pace == Pace::inputsOwn ? " -re" : "") + " \"$@\"\n");
    f.close();
    f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
}

FfmpegStandIn::~FfmpegStandIn() { release(); }

void FfmpegStandIn::hold() {
    QFile f(holdFile_);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly)) << holdFile_.toStdString();
}

void FfmpegStandIn::release() { QFile::remove(holdFile_); }

}  // namespace corvane::test
