/*
 * Makes writes past a chosen file size fail; SIGXFSZ is ignored before the limit drops, because
 * its default action would end the process.
 */
#include "support/FileSizeLimit.h"

FileSizeLimit::FileSizeLimit(rlim_t bytes) {
    if (::getrlimit(RLIMIT_FSIZE, &before_) != 0) {
        return;
    }
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    if (::sigaction(SIGXFSZ, &ignore, &signalBefore_) != 0) {
        return;
    }
    struct rlimit lowered = before_;
    // The hard limit stays as it was, so the destructor can raise the soft one again without
    // privilege.
    lowered.rlim_cur = bytes;
    holds_ = ::setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    if (!holds_) {
        ::sigaction(SIGXFSZ, &signalBefore_, nullptr);
    }
}

FileSizeLimit::~FileSizeLimit() {
    if (holds_) {
        ::setrlimit(RLIMIT_FSIZE, &before_);
        ::sigaction(SIGXFSZ, &signalBefore_, nullptr);
    }
}
