#pragma once

#include <sys/resource.h>

#include <csignal>

// Lowers this process's file size limit (RLIMIT_FSIZE) to `bytes` for the life of the object,
// with SIGXFSZ ignored: a write that would take a file beyond it writes what fits and the next
// one fails with EFBIG ("File too large"), as a write that fills a disk does with ENOSPC. No
// privilege is needed; the limit is the whole process's, so every thread's writes meet it while
// it holds.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    // The limit could be set.
    bool holds() const { return holds_; }

  private:
    struct rlimit before_ {};
    struct sigaction signalBefore_ {};
    bool holds_ = false;
};
