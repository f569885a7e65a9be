/*
 * Deletes the export's abandoned intermediate files by listing a folder and matching whole names
 * against a table of prefixes and extensions. Each of the two kinds of folder has its own table,
 * which leftoverName() turns into one regular expression. removeFrom() then checks a matching
 * entry's type, owner and lock before removing it together with its lock file.
 * removeAfterRestart() runs this over the export folder first, then over the private temporary
 * folder.
 */
#include "export/ExportLeftovers.h"

#include "export/ExportTemporaryFolder.h"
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

// A name prefix of the export's intermediate files and the extensions written under it.
struct NameRule {
    QString prefix;
    QStringList extensions;
};

// Beside the destination.
const QList<NameRule>& stagedMovieNames() {
    static const QList<NameRule> rules = {
        {QStringLiteral(".rendered-"), {QStringLiteral("mp4"), QStringLiteral("mov")}},
        {QStringLiteral(".quillorbit-export-"),
         {QStringLiteral("mp4"), QStringLiteral("mov"), QStringLiteral("gif")}},
    };
    return rules;
}

// In the private temporary folder.
const QList<NameRule>& temporaryNames() {
    // A new kind of intermediate file needs its prefix and its extensions here, or its leftovers
    // stay on disk: "mic-denoised-" with "m4a" matches no rule.
    static const QList<NameRule> rules = {
        {QStringLiteral("edited-audio-"), {QStringLiteral("m4a"), QStringLiteral("wav")}},
        {QStringLiteral("mic-denoised-"), {QStringLiteral("wav")}},
        {QStringLiteral("music-"), {QStringLiteral("m4a")}},
        {QStringLiteral("mixed-audio-"), {QStringLiteral("m4a")}},
        {QStringLiteral("aac-audio-"), {QStringLiteral("m4a")}},
        {QStringLiteral("clicks-"), {QStringLiteral("wav")}},
        {QStringLiteral("keys-"), {QStringLiteral("wav")}},
        {QStringLiteral("screen-recording-"),
         {QStringLiteral("mp4"), QStringLiteral("mov"), QStringLiteral("gif")}},
        {QStringLiteral("quillorbit-upload-"), {QStringLiteral("multipart")}},
    };
    return rules;
}

// Exactly "<prefix><UUID>.<extension>" of one of the rules, optionally followed by the lock
// suffix, and nothing else (the whole name, up to its very end).
QRegularExpression leftoverName(const QList<NameRule>& rules) {
    QStringList names;
    for (const NameRule& rule : rules) {
        QStringList extensions;
        for (const QString& e : rule.extensions) {
            extensions.append(QRegularExpression::escape(e));
        }
        // The UUID part takes 8 + 3 × 5 + 1 + 12 = 36 characters. Prefixes are escaped because a
        // bare "." would match any character.
        names.append(
            QStringLiteral("%1[0-9A-F]{8}(?:-[0-9A-F]{4}){3}-[0-9A-F]{12}\\.(?:%2)")
                .arg(QRegularExpression::escape(rule.prefix), extensions.join(QLatin1Char('|'))));
    }
    return QRegularExpression(QRegularExpression::anchoredPattern(
        QStringLiteral("(?:%1)(?:%2)?")
            .arg(names.join(QLatin1Char('|')), QRegularExpression::escape(kLockSuffix))));
}

// A plain file or a link (never a folder) that belongs to this user.
bool isOwnFileOrLink(const QString& path) {
    struct stat st {};
    // lstat looks at the link itself; stat would report the type and owner of its target.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) {
        return false;
    }
    return (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)) && st.st_uid == ::geteuid();
}

void removeEntry(const QString& path) {
    std::error_code ignored;
    // The error_code overload does not throw on a failed removal, so the sweep goes on with the
    // next name.
    fs::remove(fs::path(QFile::encodeName(path).toStdString()), ignored);  // a link itself
}

void removeFrom(const QString& folder, const QList<NameRule>& rules) {
    // QDir takes an empty path as the current directory, which would otherwise be swept.
    if (folder.isEmpty()) {
        return;
    }
    const QRegularExpression pattern = leftoverName(rules);
    const QDir dir(folder);
    // Hidden is needed for the staged movies, whose names start with a dot, and System for links
    // whose target is gone.
    const QStringList names =
        dir.entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        if (!pattern.match(name).hasMatch()) {
            continue;
        }
        // For a lock name, cutting the 5 characters of ".lock" gives the file it belongs to. For a
        // plain "clicks-….wav" the cut name is meaningless, but isLock is then false and it goes
        // unused.
        const QString bare = name.chopped(kLockSuffix.size());
        const bool isLock = name.endsWith(kLockSuffix) && pattern.match(bare).hasMatch();
        if (isLock && names.contains(bare)) {
            continue;  // handled with its file
        }
        const QString file = dir.filePath(isLock ? bare : name);
        const QString lock = ExportLeftovers::lockPath(file);
        // A lock without its file is judged by its own type and owner, as there is no file to look
        // at.
        if (!isOwnFileOrLink(isLock ? lock : file) || InUseLock::isHeld(lock)) {
            continue;
        }
        if (!isLock) {
            removeEntry(file);
        }
        // Checked separately, since the lock may not exist or may belong to someone else. It goes
        // after the file, so a run that stops in between leaves a lone lock, which a later sweep
        // can still remove.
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
    removeFrom(destinationFolder, stagedMovieNames());
    removeFrom(temporaryFolder, temporaryNames());
}

void ExportLeftovers::removeAfterRestart(const QString& exportFolder) {
    removeEarlierRuns(exportFolder, {});
    const QString temporary = ExportTemporaryFolder::prepare(ExportTemporaryFolder::defaultPath());
    // Passed as both folders, so the same place is listed twice, once for each name table.
    removeEarlierRuns(temporary, temporary);
}

}  // namespace quillorbit
