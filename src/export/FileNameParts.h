#pragma once

#include <QString>

namespace quillorbit {

// A file name split at its last dot into base and extension. A leading dot (".hidden") or a
// trailing one ("name.") gives no extension and leaves the whole name as the base.
struct FileNameParts {
    QString base;
    QString extension;

    static FileNameParts of(const QString& fileName);
};

}  // namespace quillorbit
