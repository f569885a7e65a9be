/*
 * Mounts a tiny tmpfs in the constructor, fills it up or turns it read-only on request, and
 * detaches it in the destructor; a constructor step that fails stores its reason and leaves
 * nothing to unmount.
 */
#include "support/SmallTmpfs.h"

#include <QFile>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

SmallTmpfs::SmallTmpfs() {
    if (!dir_.isValid()) {
        unavailable_ = QStringLiteral("no temporary folder");
        return;
    }
    if (::geteuid() != 0) {
        unavailable_ = QStringLiteral("mounting a small tmpfs needs root");
        return;
    }
    const QByteArray target = QFile::encodeName(dir_.path());
    if (::mount("tmpfs", target.constData(), "tmpfs", 0, "size=64k,mode=0700") != 0) {
        unavailable_ = QStringLiteral("a tmpfs could not be mounted: %1")
                           .arg(QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    mounted_ = true;
}

SmallTmpfs::~SmallTmpfs() {
    if (mounted_) {
        // The folder is removed only after this body, when dir_ is destroyed, so the mount has to
        // be gone by then. MNT_DETACH lets that work even while a file in it is still open.
        EXPECT_EQ(::umount2(QFile::encodeName(dir_.path()).constData(), MNT_DETACH), 0)
            << std::strerror(errno);
    }
}

void SmallTmpfs::fill() const {
    const QByteArray path = QFile::encodeName(filePath(QStringLiteral("filler")));
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    const QByteArray block(4096, 'x');
    for (;;) {
        // At most sixteen blocks of 4096 bytes fit in 64 KiB, so the seventeenth write at the
        // latest fails and ends the loop.
        const ssize_t n = ::write(fd, block.constData(), static_cast<size_t>(block.size()));
        if (n <= 0) {
            EXPECT_EQ(errno, ENOSPC) << std::strerror(errno);
            break;
        }
    }
    ::close(fd);
}

void SmallTmpfs::remountReadOnly() const {
    ASSERT_TRUE(mounted_) << "not mounted";
    // The remount keeps the files already there, but fails with EBUSY while one is open for
    // writing.
    ASSERT_EQ(::mount("tmpfs", QFile::encodeName(dir_.path()).constData(), "tmpfs",
                      MS_REMOUNT | MS_RDONLY, nullptr),
              0)
        << std::strerror(errno);
}
