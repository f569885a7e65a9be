/*
 * Checks that a lock counts only when it is a plain file held by a live InUseLock. The
 * parameterized test puts a FIFO, a link or a folder at the lock path and asks both the query and
 * the constructor about it, with a time limit in case either blocks. The last test follows one
 * lock from being taken to being released.
 */
#include "model/InUseLock.h"

#include "support/ReturnsWithin.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>

namespace quillorbit {
namespace {

using namespace std::chrono_literals;

// Something other than a plain lock file at the lock path; each must be looked at without
// being opened or read.
struct Thing {
    // Also becomes the end of the test's name, where GoogleTest accepts only letters, digits and
    // underscores, and it must differ between things.
    const char* name;
    std::function<void(const QString& lockPath)> make;  // puts the thing at `lockPath`
};

void PrintTo(const Thing& thing, std::ostream* os) {
    *os << thing.name;
}

class InUseLockAtOtherThings : public ::testing::TestWithParam<Thing> {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        GetParam().make(lockPath());
        // An ASSERT inside `make` returns only from that lambda, so its failure has to be looked
        // for here before going on.
        if (HasFatalFailure()) {
            return;
        }
        // exists() follows links and would be false for a dangling one, so a link is accepted
        // separately.
        ASSERT_TRUE(QFileInfo(lockPath()).isSymLink() || QFileInfo::exists(lockPath()));
    }
    QString lockPath() const { return dir_.filePath("movie.mp4.lock"); }
    void unblock() const { testing::openFifoOtherEnd(QFile::encodeName(lockPath())); }
    // The file type at the lock path, the link itself when it is one.
    mode_t type() const {
        // lstat does not follow a link, and the mask drops the permission bits, so only the kind
        // of file is compared.
        struct stat st {};
        EXPECT_EQ(::lstat(QFile::encodeName(lockPath()).constData(), &st), 0);
        return st.st_mode & S_IFMT;
    }

    QTemporaryDir dir_;
};

TEST_P(InUseLockAtOtherThings, IsNeitherHeldNorTakenAndNeverBlocks) {
    const mode_t before = type();
    // Stays empty if the call never finishes, which keeps "no answer" apart from the expected
    // false.
    std::optional<bool> held;
    EXPECT_TRUE(testing::returnsWithin([&] { held = InUseLock::isHeld(lockPath()); }, 10s,
                                       [this] { unblock(); }));
    EXPECT_EQ(held, std::optional<bool>(false));

    std::optional<bool> holding;
    // The temporary lock is destroyed inside the lambda, so the type check below also covers what
    // its destructor does to something it never held.
    EXPECT_TRUE(testing::returnsWithin([&] { holding = InUseLock(lockPath()).isHolding(); }, 10s,
                                       [this] { unblock(); }));
    EXPECT_EQ(holding, std::optional<bool>(false));
    EXPECT_EQ(type(), before);  // left as it was
}

INSTANTIATE_TEST_SUITE_P(
    Things, InUseLockAtOtherThings,
    ::testing::Values(Thing{"Fifo",
                            [](const QString& lock) {
                                ASSERT_EQ(::mkfifo(QFile::encodeName(lock).constData(), 0600), 0)
                                    << std::strerror(errno);
                            }},
                      Thing{"LinkToDevZero",
                            [](const QString& lock) {
                                // /dev/zero never ends, so following the link and reading to the
                                // end would not return.
                                ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), lock));
                            }},
                      Thing{"Folder",
                            [](const QString& lock) { ASSERT_TRUE(QDir().mkdir(lock)); }}),
    [](const ::testing::TestParamInfo<Thing>& info) { return std::string(info.param.name); });

TEST(InUseLockTest, APlainLockIsHeldWhileItsHolderHasItAndALinkToItNeverIs) {
    const QTemporaryDir dir;
    const QString lock = dir.filePath("live.lock");
    const QString link = dir.filePath("link.lock");
    // The optional lets the test end the holder's life at a chosen point with reset().
    std::optional<InUseLock> live(std::in_place, lock);
    ASSERT_TRUE(live->isHolding());
    EXPECT_TRUE(InUseLock::isHeld(lock));
    // A second attempt is refused even within the same process, and its destruction must not
    // release the first.
    EXPECT_FALSE(InUseLock(lock).isHolding());
    ASSERT_TRUE(QFile::link(lock, link));
    // The target is held at this moment, yet asking through the link gives false: the link itself
    // is judged, not the file behind it.
    EXPECT_FALSE(InUseLock::isHeld(link));
    EXPECT_FALSE(InUseLock(link).isHolding());
    EXPECT_TRUE(QFileInfo(link).isSymLink());

    // Destroying the holder removes the lock file, after which the same path can be taken again.
    live.reset();
    EXPECT_FALSE(QFileInfo::exists(lock));
    EXPECT_FALSE(InUseLock::isHeld(lock));
    EXPECT_TRUE(InUseLock(lock).isHolding());
}

}  // namespace
}  // namespace quillorbit
