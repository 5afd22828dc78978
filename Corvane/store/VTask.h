#pragma once
// One frame job of a project run, handed from the runner to a worker thread.

#include <QUrl>

namespace corvane {

struct VTask {
    qint64 frame = 0;  // the number in the frame file's name
    QUrl url;          // the extracted frame file
};

}  // namespace corvane
