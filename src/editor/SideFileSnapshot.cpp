/*
 * Keeps files as pairs of path and bytes in the order of capture, and restore() walks them in that
 * order.
 */
#include "editor/SideFileSnapshot.h"

#include <QFile>

#include <algorithm>

namespace quillorbit {

void SideFileSnapshot::capture(const QString& path) {
    // The first capture of a path wins; a later one could store bytes that were already rewritten.
    if (holds(path)) {
        return;
    }
    QFile file(path);
    std::optional<QByteArray> bytes;
    if (file.open(QIODevice::ReadOnly)) {
        bytes = file.readAll();
    }
    files_.append({path, std::move(bytes)});
}

bool SideFileSnapshot::holds(const QString& path) const {
    return std::any_of(files_.cbegin(), files_.cend(),
                       [&](const auto& file) { return file.first == path; });
}

QList<QString> SideFileSnapshot::paths() const {
    QList<QString> paths;
    for (const auto& file : files_) {
        paths.append(file.first);
    }
    return paths;
}

void SideFileSnapshot::restore(const ProjectMediaFolder& folder) const {
    for (const auto& [path, bytes] : files_) {
        // Tests presence, not size: a file that was empty is written back empty, not removed.
        if (bytes) {
            folder.write(path, *bytes);
        } else {
            folder.remove(path);
        }
    }
}

}  // namespace quillorbit
