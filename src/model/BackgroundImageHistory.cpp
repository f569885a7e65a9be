/*
 * Keeps a list of picture paths in the user defaults and repairs it whenever it is read. A load
 * normalises each stored path, drops unusable and repeated ones, and writes the list back if that
 * changed it. An add goes through a load first, so the new entry always joins a repaired list.
 * Duplicates are found by comparing URLs, which works because both routes standardise the path
 * beforehand.
 */
#include "model/BackgroundImageHistory.h"

#include "model/BoundedImageReader.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace quillorbit {

namespace {
// The absolute path with "." and ".." components and repeated separators removed.
QString standardizedPath(const QString& path) {
    // Symbolic links are not resolved, so a link and its target count as two different pictures.
    return QDir::cleanPath(QDir(path).absolutePath());
}

QUrl standardized(const QUrl& url) {
    return url.isLocalFile() ? QUrl::fromLocalFile(standardizedPath(url.toLocalFile())) : url;
}

// The stored array of texts, cut to its first kMaxStoredPaths; empty when the value is missing
// or anything else.
QStringList storedPaths(const UserDefaults& defaults) {
    const QVariant value = defaults.value(BackgroundImageHistory::defaultsKey());
    if (value.typeId() == QMetaType::QStringList) {
        return value.toStringList().mid(0, BackgroundImageHistory::kMaxStoredPaths);
    }
    if (value.typeId() != QMetaType::QVariantList) {
        return {};
    }
    QStringList paths;
    const QVariantList elements = value.toList();
    for (const QVariant& element : elements.mid(0, BackgroundImageHistory::kMaxStoredPaths)) {
        if (element.typeId() != QMetaType::QString) {
            // One element of another type discards the whole list; load() then sees two empty
            // lists and leaves the stored value as it is.
            return {};
        }
        paths.append(element.toString());
    }
    return paths;
}

QStringList pathsOf(const QList<QUrl>& urls) {
    QStringList paths;
    for (const QUrl& url : urls) {
        paths.append(url.toLocalFile());
    }
    return paths;
}
}  // namespace

bool BackgroundImageHistory::isUsableFile(const QUrl& url) {
    if (!url.isLocalFile()) {
        return false;
    }
    const QString path = url.toLocalFile();
    const QFileInfo info(path);
    if (!info.exists() || info.isDir()) {
        return false;
    }
    if (info.size() < 1 || info.size() > kMaxFileBytes) {
        return false;
    }
    return BoundedImageReader::imageSize(path).has_value();
}

QList<QUrl> BackgroundImageHistory::load(UserDefaults& defaults) {
    const QStringList stored = storedPaths(defaults);
    QList<QUrl> result;
    for (const QString& path : stored) {
        if (result.size() == kMaxEntries) {
            break;  // the paths after these are dropped anyway
        }
        if (path.isEmpty()) {
            continue;
        }
        const QUrl url = QUrl::fromLocalFile(standardizedPath(path));
        if (!isUsableFile(url) || result.contains(url)) {
            continue;
        }
        result.append(url);
    }
    // A stored list of 70 paths arrives here cut to 64, and as the result holds at most 12, the
    // two differ and the short list replaces it.
    if (pathsOf(result) != stored) {
        save(result, defaults);
    }
    return result;
}

bool BackgroundImageHistory::add(const QUrl& url, UserDefaults& defaults) {
    const QUrl chosen = standardized(url);
    if (!isUsableFile(chosen)) {
        return false;
    }
    QList<QUrl> history = load(defaults);
    // Removing before prepending moves a known picture to the front without pushing another out; a
    // new one makes 12 entries 13, and the oldest is dropped.
    history.removeAll(chosen);
    history.prepend(chosen);
    if (history.size() > kMaxEntries) {
        history.resize(kMaxEntries);
    }
    save(history, defaults);
    return true;
}

void BackgroundImageHistory::save(const QList<QUrl>& urls, UserDefaults& defaults) {
    defaults.setValue(defaultsKey(), pathsOf(urls));
}

}  // namespace quillorbit
