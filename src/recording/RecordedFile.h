#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace quillorbit {

// What a recorder leaves when it stops: the file it wrote, if any, and the problems met while
// recording or finishing it (a stream that ended early, samples the writer refused, a file
// that could not be written), each a sentence for people. A recorder reports a problem here
// instead of only printing it, so the controller can show it.
struct RecordedFile {
    std::optional<QString> path;
    QStringList problems;
};

}  // namespace quillorbit
