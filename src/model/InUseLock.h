#pragma once

#include <QLockFile>
#include <QString>

#include <memory>

namespace quillorbit {

// Marks something as in use by a running recording or export, for every process of the user: a
// lock file that the holder removes when it lets go and that counts as stale once the holder's
// process is gone (a crash or kill leaves it behind, never holding). Any thread.
//
// A holder's lock is always a plain file. Anything else at the lock path (a folder, a FIFO, a
// device, a link of any kind, even one to a plain file) is nobody's lock: it is never opened or
// read, so a FIFO or a link to an endless device cannot block the caller; such a lock is not
// held, and it cannot be taken either.
class InUseLock {
  public:
    // Takes the lock at `lockPath` when it is free (a stale one is taken over); holds nothing
    // when another holder, in this process or another, has it, or when something other than a
    // plain file is at the path.
    explicit InUseLock(const QString& lockPath);
    ~InUseLock();
    InUseLock(const InUseLock&) = delete;
    InUseLock& operator=(const InUseLock&) = delete;

    bool isHolding() const { return holding_; }

    // Whether a live holder, this process included, has the lock at `lockPath`; false when
    // something other than a plain file is at the path.
    static bool isHeld(const QString& lockPath);

  private:
    std::unique_ptr<QLockFile> file_;
    bool holding_ = false;
};

}  // namespace quillorbit
