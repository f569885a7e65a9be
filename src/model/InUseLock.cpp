#include "model/InUseLock.h"

#include <QFile>

#include <sys/stat.h>
#include <cerrno>

namespace quillorbit {

namespace {

std::unique_ptr<QLockFile> lockFile(const QString& lockPath) {
    auto file = std::make_unique<QLockFile>(lockPath);
    // Only a holder whose process is gone makes a lock stale, however long it was held.
    file->setStaleLockTime(0);
    return file;
}

// Whether the lock at `lockPath` may be handed to QLockFile, which opens and reads a lock that
// exists: true when nothing is there (it is made new, never through a link) or a plain file is,
// looked at without following a link.
bool isLockFileOrNothing(const QString& lockPath) {
    struct stat st {};
    if (::lstat(QFile::encodeName(lockPath).constData(), &st) != 0) {
        return errno == ENOENT;
    }
    return S_ISREG(st.st_mode);
}

}  // namespace

InUseLock::InUseLock(const QString& lockPath) : file_(lockFile(lockPath)) {
    holding_ = isLockFileOrNothing(lockPath) && file_->tryLock(0);
}

InUseLock::~InUseLock() {
    if (holding_) {
        file_->unlock();
    }
}

bool InUseLock::isHeld(const QString& lockPath) {
    if (!isLockFileOrNothing(lockPath)) {
        return false;
    }
    const auto file = lockFile(lockPath);
    if (file->tryLock(0)) {
        file->unlock();
        return false;
    }
    return file->error() == QLockFile::LockFailedError;
}

}  // namespace quillorbit
