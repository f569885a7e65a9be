#pragma once

#include <QString>

#include <memory>

namespace quillorbit {

class InUseLock;

// Owns one intermediate file of an export and removes it when it goes out of scope, on every
// exit, unless release() handed the file on. The name is `<folder>/<prefix><UUID>.<extension>`
// (a new UUID in upper case); nothing is created until someone writes it. From the start it
// holds the file's in-use lock (ExportLeftovers::lockPath), so the leftovers clean-up of
// another run leaves the file alone; the lock goes after the file. Removal failures are
// ignored. Move-only.
class TemporaryExportFile {
  public:
    TemporaryExportFile(const QString& folder, const QString& prefix, const QString& extension);
    // Takes over a file someone else made (for example a prepared audio file), with the in-use
    // lock it came with, if any.
    static TemporaryExportFile adopt(QString path, std::shared_ptr<const InUseLock> inUse = {});
    ~TemporaryExportFile();
    TemporaryExportFile(TemporaryExportFile&& other) noexcept;
    TemporaryExportFile& operator=(TemporaryExportFile&&) = delete;
    TemporaryExportFile(const TemporaryExportFile&) = delete;
    TemporaryExportFile& operator=(const TemporaryExportFile&) = delete;

    const QString& path() const { return path_; }
    // The file's in-use lock, for handing on with the file; none for an adopted file that came
    // without one.
    const std::shared_ptr<const InUseLock>& inUse() const { return inUse_; }
    // The file stays; this guard no longer removes it, nor holds its lock.
    QString release();
    // Removes the file now (failures ignored).
    void remove() const;

  private:
    TemporaryExportFile() = default;
    QString path_;
    std::shared_ptr<const InUseLock> inUse_;
};

}  // namespace quillorbit
