#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace quillorbit {

class InUseLock;

// Clears the Desktop for a recording: hides every visible item of the Desktop folders by
// renaming it to its name with a full stop in front, and brings the items back afterwards.
// Before anything is renamed, a backup list of the items is written, so a later run can
// restore them after a crash; a new hide first restores what such a backup still lists.
// A rename never replaces an existing file. While hiding, an instance holds a lock beside the
// backup ("<backup>.lock"), so no other instance or process restores from the backup of a hide
// that is still running; a crashed run leaves the lock stale. One call at a time (the recording
// controller makes them on a worker thread).
class DesktopIconHider {
  public:
    // Renames `from` to `to` without replacing anything; the system's message on failure.
    using Rename = std::function<std::optional<QString>(const QString& from, const QString& to)>;

    static constexpr qint64 kMaxBackupBytes = 2'097'152;

    // The user's Desktop folders and "DesktopIconHider_backup.json" in the application's
    // "DesktopIconBackups" folder (created here).
    DesktopIconHider();
    // Given folders and backup file (tests), and optionally another rename.
    DesktopIconHider(QStringList desktopFolders, QString backupPath, Rename rename = {});

    // Hides the visible items; does nothing while hiding. Throws Error when a Desktop folder
    // cannot be listed, a leftover backup cannot be read, or the backup cannot be written —
    // each before any item of this hide is moved. A single rename that fails prints
    // "Failed to hide icon <url>: <reason>" and the rest go on.
    void hideIcons();
    // Brings back the hidden items (from the backup file when this instance is not hiding,
    // unless a running hide elsewhere holds the lock: then nothing is done), then removes the
    // backup. Throws Error when the backup cannot be read or removed. A single rename that
    // fails prints "Failed to restore icon <url>: <reason>"; when any failed, the backup is
    // rewritten with just those items and "restoreFailed" is thrown.
    void restoreIcons();

    bool isHiding() const { return isHiding_; }
    // The items of the last hide, one list per Desktop folder, under their visible names.
    const QList<QList<QUrl>>& originalIcons() const { return originalIcons_; }
    const QString& backupPath() const { return backupPath_; }

    void saveBackup() const;
    QList<QList<QUrl>> loadBackup() const;
    // Only items directly inside a Desktop folder whose names do not start with a full stop;
    // lists left empty are dropped.
    QList<QList<QUrl>> sanitizedIconsForRestore(const QList<QList<QUrl>>& lists) const;
    void clearBackup() const;

  private:
    // Renames the listed items back; returns those still hidden because their rename failed.
    QList<QList<QUrl>> moveBack(const QList<QList<QUrl>>& lists) const;

    QList<QList<QUrl>> originalIcons_;
    QStringList desktopFolders_;
    bool askForDesktopFolders_ = false;  // the folders come from the desktop, not the caller
    bool isHiding_ = false;
    QString backupPath_;
    Rename rename_;
    std::shared_ptr<InUseLock> hiding_;  // held while hiding
};

}  // namespace quillorbit
