/*
 * Turns "clip.tar.gz" into "clip.tar" and "gz", dropping the dot itself.
 */
#include "export/FileNameParts.h"

namespace quillorbit {

FileNameParts FileNameParts::of(const QString& fileName) {
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // A name without a dot gives -1.
    if (dot <= 0 || dot == fileName.size() - 1) {
        return {fileName, QString()};
    }
    return {fileName.left(dot), fileName.mid(dot + 1)};
}

}  // namespace quillorbit
