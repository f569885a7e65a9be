#include "model/InUseLock.h"

namespace quillorbit {

namespace {
std::unique_ptr<QLockFile> lockFile(const QString& lockPath) {
    auto file = std::make_unique<QLockFile>(lockPath);
    // Only a holder whose process is gone makes a lock stale, however long it was held.
    file->setStaleLockTime(0);
    return file;
}
}  // namespace

InUseLock::InUseLock(const QString& lockPath) : file_(lockFile(lockPath)) {
    holding_ = file_->tryLock(0);
}

InUseLock::~InUseLock() {
    if (holding_) {
        file_->unlock();
    }
}

bool InUseLock::isHeld(const QString& lockPath) {
    const auto file = lockFile(lockPath);
    if (file->tryLock(0)) {
        file->unlock();
        return false;
    }
    return file->error() == QLockFile::LockFailedError;
}

}  // namespace quillorbit
