#pragma once

#include <QString>
#include <QTemporaryDir>

#include <optional>

// A 64 KiB tmpfs mounted on a fresh temporary folder for the life of the object, so a test can
// make a write really fail for lack of space. Mounting needs root (as in CI); without it
// `unavailableReason()` says why and the test skips.
class SmallTmpfs {
  public:
    SmallTmpfs();
    ~SmallTmpfs();
    SmallTmpfs(const SmallTmpfs&) = delete;
    SmallTmpfs& operator=(const SmallTmpfs&) = delete;

    const std::optional<QString>& unavailableReason() const { return unavailable_; }
    QString filePath(const QString& name) const { return dir_.filePath(name); }

    // Writes a filler file until the file system reports that no space is left.
    void fill() const;
    // Mounts the file system again read-only, as a disk that cannot be written (root ignores a
    // folder's permissions, not this).
    void remountReadOnly() const;

  private:
    QTemporaryDir dir_;
    bool mounted_ = false;
    std::optional<QString> unavailable_;
};
