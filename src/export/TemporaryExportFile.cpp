/*
 * Implements the guard so that one object at a time is responsible for the file; an empty `path_`
 * means there is nothing to remove.
 */
#include "export/TemporaryExportFile.h"

#include "export/ExportLeftovers.h"
#include "model/InUseLock.h"

#include <QDir>
#include <QFile>
#include <QUuid>

namespace quillorbit {

// `path_` is declared before `inUse_` and so is initialised first; the lock's path is derived from
// it.
TemporaryExportFile::TemporaryExportFile(const QString& folder, const QString& prefix,
                                         const QString& extension)
    : path_(QDir(folder).filePath(prefix +
                                  QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() +
                                  QLatin1Char('.') + extension)),
      inUse_(std::make_shared<InUseLock>(ExportLeftovers::lockPath(path_))) {}

TemporaryExportFile TemporaryExportFile::adopt(QString path,
                                               std::shared_ptr<const InUseLock> inUse) {
    TemporaryExportFile file;
    file.path_ = std::move(path);
    file.inUse_ = std::move(inUse);
    return file;
}

TemporaryExportFile::~TemporaryExportFile() {
    remove();
}

TemporaryExportFile::TemporaryExportFile(TemporaryExportFile&& other) noexcept
    : path_(std::move(other.path_)), inUse_(std::move(other.inUse_)) {
    // A moved-from QString need not be empty, and a leftover path would make the source's
    // destructor delete the file the new guard owns.
    other.path_.clear();
}

QString TemporaryExportFile::release() {
    QString p = std::move(path_);
    path_.clear();
    inUse_.reset();
    return p;
}

void TemporaryExportFile::remove() const {
    if (!path_.isEmpty()) {
        QFile::remove(path_);
    }
}

}  // namespace quillorbit
