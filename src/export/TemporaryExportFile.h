#pragma once

#include <QString>

namespace quillorbit {

// Owns one intermediate file of an export and removes it when it goes out of scope, on every
// exit, unless release() handed the file on. The name is `<folder>/<prefix><UUID>.<extension>`
// (a new UUID in upper case); nothing is created until someone writes it. Removal failures are
// ignored. Move-only.
class TemporaryExportFile {
  public:
    TemporaryExportFile(const QString& folder, const QString& prefix, const QString& extension);
    // Takes over a file someone else made (for example a prepared audio file).
    static TemporaryExportFile adopt(QString path);
    ~TemporaryExportFile();
    TemporaryExportFile(TemporaryExportFile&& other) noexcept;
    TemporaryExportFile& operator=(TemporaryExportFile&&) = delete;
    TemporaryExportFile(const TemporaryExportFile&) = delete;
    TemporaryExportFile& operator=(const TemporaryExportFile&) = delete;

    const QString& path() const { return path_; }
    // The file stays; this guard no longer removes it.
    QString release();
    // Removes the file now (failures ignored).
    void remove() const;

  private:
    TemporaryExportFile() = default;
    QString path_;
};

}  // namespace quillorbit
