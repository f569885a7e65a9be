#include "export/ExportLeftovers.h"

#include "model/InUseLock.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <sys/stat.h>
#include <unistd.h>
#include <filesystem>

namespace quillorbit {

namespace fs = std::filesystem;

namespace {

const QString kLockSuffix = QStringLiteral(".lock");

// "<one of the prefixes><UUID>.<extension>", optionally followed by the lock suffix.
QRegularExpression leftoverName(const QStringList& prefixes) {
    QStringList escaped;
    for (const QString& p : prefixes) {
        escaped.append(QRegularExpression::escape(p));
    }
    return QRegularExpression(
        QStringLiteral("^(?:%1)[0-9A-F]{8}(?:-[0-9A-F]{4}){3}-[0-9A-F]{12}"
                       "\\.[^./]+(?:%2)?$")
            .arg(escaped.join(QLatin1Char('|')), QRegularExpression::escape(kLockSuffix)));
}

// A plain file or a link (never a folder) that belongs to this user.
bool isOwnFileOrLink(const QString& path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) {
        return false;
    }
    return (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)) && st.st_uid == ::geteuid();
}

void removeEntry(const QString& path) {
    std::error_code ignored;
    fs::remove(fs::path(QFile::encodeName(path).toStdString()), ignored);  // a link itself
}

void removeFrom(const QString& folder, const QStringList& prefixes) {
    if (folder.isEmpty()) {
        return;
    }
    const QRegularExpression pattern = leftoverName(prefixes);
    const QDir dir(folder);
    const QStringList names =
        dir.entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        if (!pattern.match(name).hasMatch()) {
            continue;
        }
        const QString bare = name.chopped(kLockSuffix.size());
        const bool isLock = name.endsWith(kLockSuffix) && pattern.match(bare).hasMatch();
        if (isLock && names.contains(bare)) {
            continue;  // handled with its file
        }
        const QString file = dir.filePath(isLock ? bare : name);
        const QString lock = ExportLeftovers::lockPath(file);
        if (!isOwnFileOrLink(isLock ? lock : file) || InUseLock::isHeld(lock)) {
            continue;
        }
        if (!isLock) {
            removeEntry(file);
        }
        if (isOwnFileOrLink(lock)) {
            removeEntry(lock);  // a lock its holder never let go of
        }
    }
}

}  // namespace

QString ExportLeftovers::lockPath(const QString& file) {
    return file + kLockSuffix;
}

void ExportLeftovers::removeEarlierRuns(const QString& destinationFolder,
                                        const QString& temporaryFolder) {
    removeFrom(destinationFolder,
               {QStringLiteral(".rendered-"), QStringLiteral(".quillorbit-export-")});
    removeFrom(temporaryFolder,
               {QStringLiteral("edited-audio-"), QStringLiteral("mic-denoised-"),
                QStringLiteral("music-"), QStringLiteral("mixed-audio-"),
                QStringLiteral("aac-audio-"), QStringLiteral("clicks-"), QStringLiteral("keys-")});
}

}  // namespace quillorbit
