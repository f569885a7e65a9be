#include "export/TemporaryExportFile.h"

#include <QDir>
#include <QFile>
#include <QUuid>

namespace quillorbit {

TemporaryExportFile::TemporaryExportFile(const QString& folder, const QString& prefix,
                                         const QString& extension)
    : path_(QDir(folder).filePath(prefix +
                                  QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() +
                                  QLatin1Char('.') + extension)) {}

TemporaryExportFile TemporaryExportFile::adopt(QString path) {
    TemporaryExportFile file;
    file.path_ = std::move(path);
    return file;
}

TemporaryExportFile::~TemporaryExportFile() {
    remove();
}

TemporaryExportFile::TemporaryExportFile(TemporaryExportFile&& other) noexcept
    : path_(std::move(other.path_)) {
    other.path_.clear();
}

QString TemporaryExportFile::release() {
    QString p = std::move(path_);
    path_.clear();
    return p;
}

void TemporaryExportFile::remove() const {
    if (!path_.isEmpty()) {
        QFile::remove(path_);
    }
}

}  // namespace quillorbit
