/*
 * Hides Desktop items by renaming them to dot names in their own folder, and later renames them
 * back. A hide works in a fixed order: items left over from an earlier backup are moved back, the
 * folders are listed, the new backup is saved, and only then are items renamed. A restore takes
 * its list from memory while this instance is hiding and from the backup file otherwise. Either
 * list passes through sanitizedIconsForRestore() before moveBack() touches the disk, and whatever
 * fails to come back goes into the next backup.
 */
#include "recording/DesktopIconHider.h"

#include "model/AppBrand.h"
#include "model/InUseLock.h"
#include "model/JsonFile.h"
#include "model/JsonReader.h"
#include "platform/base/Console.h"
#include "platform/base/Error.h"
#include "platform/desktop/DataFolders.h"
#include "platform/desktop/FileOperations.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <filesystem>

namespace quillorbit {

namespace {
namespace fs = std::filesystem;

// encodeName() gives the bytes Qt itself uses for file names; hideIcons() turns listed names back
// with the matching decodeName().
fs::path nativePath(const QString& path) {
    return fs::path(QFile::encodeName(path).toStdString());
}

// True when anything, even a dangling link, is at `path`.
bool existsAt(const QString& path) {
    // Passing `ec` selects the overload that does not throw; a missing path comes back as "not
    // found" and gives false.
    std::error_code ec;
    return fs::exists(fs::symlink_status(nativePath(path), ec));
}

// For example "/d/Notes.txt" becomes "/d/.Notes.txt". Backups hold the visible name, and the
// hidden one is derived from it here each time.
QString hiddenPath(const QString& visiblePath) {
    const QFileInfo info(visiblePath);
    return info.path() + QStringLiteral("/.") + info.fileName();
}

QString hidingLockPath(const QString& backupPath) {
    return backupPath + QStringLiteral(".lock");
}

QString urlText(const QUrl& url) {
    return json::fromUrl(url).toString();
}
}  // namespace

DesktopIconHider::DesktopIconHider()
    : DesktopIconHider(DataFolders::desktopFolders(),
                       AppBrand::applicationSupportDirectory(QStringLiteral("DesktopIconBackups")) +
                           QStringLiteral("/DesktopIconHider_backup.json")) {
    askForDesktopFolders_ = true;
}

// An empty `rename` falls back to FileOperations::renameNoReplace, so rename_ can be called
// without a check.
DesktopIconHider::DesktopIconHider(QStringList desktopFolders, QString backupPath, Rename rename)
    : desktopFolders_(std::move(desktopFolders)),
      backupPath_(std::move(backupPath)),
      rename_(rename ? std::move(rename) : Rename(&FileOperations::renameNoReplace)) {}

void DesktopIconHider::hideIcons() {
    if (isHiding_) {
        return;
    }
    // The desktop may have given no folders at construction, so it is asked again. A list passed
    // in by the caller is kept even when it is empty.
    if (desktopFolders_.isEmpty() && askForDesktopFolders_) {
        desktopFolders_ = DataFolders::desktopFolders();
    }
    // Items an earlier run hid and never restored (it crashed) come back first; otherwise the
    // new backup would replace the only list of them.
    // Those that still cannot come back stay in the new backup.
    const QList<QList<QUrl>> stillHidden = moveBack(sanitizedIconsForRestore(loadBackup()));

    QList<QList<QUrl>> found;
    for (const QString& folder : desktopFolders_) {
        std::error_code ec;
        QStringList names;
        // Both opening the folder and stepping through it report through `ec`, so a failure at
        // either point ends the loop and becomes the Error below instead of a shortened list.
        for (fs::directory_iterator it(nativePath(folder), ec), end; !ec && it != end;
             it.increment(ec)) {
            names.append(QFile::decodeName(it->path().filename().c_str()));
        }
        if (ec) {
            throw Error(QStringLiteral("listFailed"),
                        QStringLiteral("The Desktop folder “%1” couldn’t be listed: %2")
                            .arg(folder, QString::fromLocal8Bit(ec.message())));
        }
        names.sort();
        QList<QUrl> items;
        for (const QString& name : names) {
            // With both "a" and ".a" present, "a" stays visible: its hidden name is taken. It must
            // also stay out of the backup, or a restore would take the unrelated ".a" for the
            // hidden item.
            if (!name.startsWith(QLatin1Char('.')) && !names.contains(QLatin1Char('.') + name)) {
                items.append(QUrl::fromLocalFile(folder + QLatin1Char('/') + name));
            }
        }
        found.append(items);
    }
    // The leftovers join the backup but not the rename loop below, which walks `found` only,
    // because they already carry their hidden names.
    originalIcons_ = found + stillHidden;
    saveBackup();

    for (const QList<QUrl>& items : std::as_const(found)) {
        for (const QUrl& item : items) {
            const QString visible = item.toLocalFile();
            // An item that fails here stays listed in originalIcons_. That does no harm at
            // restore, where moveBack() skips items without a hidden file.
            if (const auto error = rename_(visible, hiddenPath(visible))) {
                printLine(QStringLiteral("Failed to hide icon %1: %2").arg(urlText(item), *error));
            }
        }
    }
    isHiding_ = true;
    hiding_ = std::make_shared<InUseLock>(hidingLockPath(backupPath_));
}

void DesktopIconHider::restoreIcons() {
    // isHiding_ is tested first, so the instance that holds the lock itself is not turned away by
    // it.
    if (!isHiding_ && InUseLock::isHeld(hidingLockPath(backupPath_))) {
        return;
    }
    const QList<QList<QUrl>> candidates = isHiding_ ? originalIcons_ : loadBackup();
    const QList<QList<QUrl>> stillHidden = moveBack(sanitizedIconsForRestore(candidates));
    // Cleared before the steps below that can throw, so that a later call reads the backup file
    // again and retries the items left in it.
    isHiding_ = false;
    // The hide is over, whatever comes back: a later restore elsewhere may retry what is left.
    hiding_.reset();
    if (stillHidden.isEmpty()) {
        originalIcons_.clear();
        clearBackup();
        return;
    }
    // The backup is the only record of the items still hidden: it keeps them for a later
    // restore.
    originalIcons_ = stillHidden;
    saveBackup();
    qsizetype count = 0;
    for (const QList<QUrl>& items : stillHidden) {
        count += items.size();
    }
    throw Error(QStringLiteral("restoreFailed"),
                QStringLiteral("Desktop items could not be shown again (%1); they stay hidden and "
                               "are kept in the Desktop icon backup.")
                    .arg(count));
}

QList<QList<QUrl>> DesktopIconHider::moveBack(const QList<QList<QUrl>>& lists) const {
    QList<QList<QUrl>> stillHidden;
    for (const QList<QUrl>& items : lists) {
        QList<QUrl> failed;
        for (const QUrl& item : items) {
            const QString visible = item.toLocalFile();
            const QString hidden = hiddenPath(visible);
            // Nothing under the hidden name means the item was never renamed or is already back.
            // It is skipped and does not count as a failure.
            if (!existsAt(hidden)) {
                continue;
            }
            if (const auto error = rename_(hidden, visible)) {
                printLine(
                    QStringLiteral("Failed to restore icon %1: %2").arg(urlText(item), *error));
                failed.append(item);
            }
        }
        // Empty lists are left out, so an empty result means that no rename failed; restoreIcons()
        // relies on this.
        if (!failed.isEmpty()) {
            stillHidden.append(failed);
        }
    }
    return stillHidden;
}

// Writes originalIcons_ as an array of arrays, one inner array per list, which is the shape
// loadBackup() reads.
void DesktopIconHider::saveBackup() const {
    QJsonArray folders;
    for (const QList<QUrl>& items : originalIcons_) {
        folders.append(JsonWriter::array(items, [](const QUrl& u) { return json::fromUrl(u); }));
    }
    (void)DataFolders::createPrivateFolder(QFileInfo(backupPath_).path());
    JsonFile::write(backupPath_, QJsonDocument(folders).toJson(QJsonDocument::Compact));
}

QList<QList<QUrl>> DesktopIconHider::loadBackup() const {
    if (!existsAt(backupPath_)) {
        return {};
    }
    std::error_code ec;
    const auto size = fs::file_size(nativePath(backupPath_), ec);
    if (ec) {
        throw Error(QStringLiteral("readFailed"),
                    QStringLiteral("The Desktop icon backup couldn’t be read: %1")
                        .arg(QString::fromLocal8Bit(ec.message())));
    }
    // A file of exactly kMaxBackupBytes is still read; one byte more and it counts as an empty
    // list, without an error.
    if (size > static_cast<std::uintmax_t>(kMaxBackupBytes)) {
        return {};
    }
    const auto bytes = JsonFile::readAll(backupPath_, kMaxBackupBytes);
    if (!bytes) {
        return {};
    }
    return JsonReader::readList(JsonFile::parse(*bytes), QString(),
                                [](const QJsonValue& v, const QString& path) {
                                    return JsonReader::readList(v, path, json::toUrl);
                                });
}

QList<QList<QUrl>> DesktopIconHider::sanitizedIconsForRestore(
    const QList<QList<QUrl>>& lists) const {
    QStringList allowed;
    for (const QString& folder : desktopFolders_) {
        // Made absolute and cleaned so that the plain string comparison with `parent` below works.
        allowed.append(QDir::cleanPath(QDir(folder).absolutePath()));
    }
    QList<QList<QUrl>> result;
    for (const QList<QUrl>& items : lists) {
        QList<QUrl> kept;
        for (const QUrl& item : items) {
            if (!item.isLocalFile()) {
                continue;
            }
            const QString path = item.toLocalFile();
            const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
            const QString name = path.mid(slash + 1);
            // For "/a" the slash is at 0, and taking one character keeps "/" as the parent. With
            // "/d" as a Desktop folder, "/d/a" is kept, while "/d/sub/a" is dropped because its
            // parent is "/d/sub".
            const QString parent = QDir::cleanPath(path.left(slash > 0 ? slash : 1));
            if (slash < 0 || name.isEmpty() || name.startsWith(QLatin1Char('.')) ||
                !allowed.contains(parent)) {
                continue;
            }
            // Rebuilt from the cleaned parent, so "/d//a" is returned as "/d/a".
            kept.append(QUrl::fromLocalFile(parent + QLatin1Char('/') + name));
        }
        if (!kept.isEmpty()) {
            result.append(kept);
        }
    }
    return result;
}

void DesktopIconHider::clearBackup() const {
    JsonFile::removeIfPresent(backupPath_);
}

}  // namespace quillorbit
