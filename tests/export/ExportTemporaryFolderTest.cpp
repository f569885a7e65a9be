#include "export/ExportTemporaryFolder.h"

#include "export/ExportTestSupport.h"
#include "platform/base/Error.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>
#include <functional>

namespace quillorbit {
namespace {

struct Entry {
    mode_t mode = 0;  // type and permission bits, the link itself when it is one
    uid_t owner = 0;
};

Entry entryAt(const QString& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    return {st.st_mode, st.st_uid};
}

class ExportTemporaryFolderTest : public ::testing::Test {
  protected:
    QString path() const { return dir_.filePath("private"); }
    // The case name and message `prepare` fails with; empty when it succeeds.
    std::pair<QString, QString> failure() const {
        try {
            EXPECT_EQ(ExportTemporaryFolder::prepare(path()), path());
        } catch (const Error& e) {
            return {e.caseName(), e.userMessage()};
        }
        return {};
    }
    QTemporaryDir dir_;
};

TEST_F(ExportTemporaryFolderTest, ItIsTheUsersOwnFolderInTheSystemsTemporaryFolder) {
    const testing::TemporaryFolderOverride tmpdir(dir_.path());
    const QString folder = ExportTemporaryFolder::defaultPath();
    EXPECT_EQ(QFileInfo(folder).absolutePath(), QFileInfo(dir_.path()).absoluteFilePath());
    EXPECT_EQ(QFileInfo(folder).fileName(), QStringLiteral("quillorbit-%1").arg(::geteuid()));
    EXPECT_FALSE(QFileInfo::exists(folder));  // not made until it is used

    EXPECT_EQ(ExportTemporaryFolder::prepare(folder), folder);
    const Entry made = entryAt(folder);
    EXPECT_TRUE(S_ISDIR(made.mode));
    EXPECT_EQ(made.mode & 07777, 0700u);
    EXPECT_EQ(made.owner, ::geteuid());
    // Ready again as it is, with what is in it.
    QFile inside(QDir(folder).filePath("keep"));
    ASSERT_TRUE(inside.open(QIODevice::WriteOnly));
    inside.close();
    EXPECT_EQ(ExportTemporaryFolder::prepare(folder), folder);
    EXPECT_TRUE(inside.exists());
}

TEST_F(ExportTemporaryFolderTest, AWiderOrNarrowerModeIsSetBackToPrivate) {
    for (const mode_t mode : {0777, 0755, 0750, 0500, 01777}) {
        ASSERT_TRUE(QDir().mkpath(path()));
        ASSERT_EQ(::chmod(QFile::encodeName(path()).constData(), mode), 0);
        EXPECT_EQ(failure(), (std::pair<QString, QString>())) << std::oct << mode;
        EXPECT_EQ(entryAt(path()).mode & 07777, 0700u) << std::oct << mode;
    }
}

TEST_F(ExportTemporaryFolderTest, LinksAndOtherThingsAreRefusedAndLeftAsTheyAre) {
    const QString target = dir_.filePath("target");
    ASSERT_TRUE(QDir().mkpath(target));
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0755), 0);
    struct Case {
        const char* what;
        std::function<void()> make;
        QString message;
    };
    const Case cases[] = {
        {"a link to a folder of the user's", [&] { ASSERT_TRUE(QFile::link(target, path())); },
         "is a link"},
        {"a link to nothing", [&] { ASSERT_TRUE(QFile::link(dir_.filePath("gone"), path())); },
         "is a link"},
        {"a plain file",
         [&] {
             QFile f(path());
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
         },
         "is not a folder"},
    };
    for (const Case& c : cases) {
        c.make();
        const Entry before = entryAt(path());
        EXPECT_EQ(failure(),
                  (std::pair<QString, QString>("unsafeTemporaryFolder",
                                               "The temporary folder “" + path() + "” " +
                                                   c.message + ", so exports can’t use it.")))
            << c.what;
        EXPECT_EQ(entryAt(path()).mode, before.mode) << c.what;
        EXPECT_EQ(entryAt(target).mode & 07777, 0755u) << c.what;
        EXPECT_FALSE(QFileInfo::exists(dir_.filePath("gone"))) << c.what;
        ASSERT_TRUE(QFile::remove(path())) << c.what;
    }
}

TEST_F(ExportTemporaryFolderTest, AnotherUsersFolderIsRefused) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "giving a folder to another user needs root";
    }
    ASSERT_TRUE(QDir().mkpath(path()));
    ASSERT_EQ(::chown(QFile::encodeName(path()).constData(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(path()).constData(), 0777), 0);
    EXPECT_EQ(failure(), (std::pair<QString, QString>(
                             "unsafeTemporaryFolder",
                             "The temporary folder “" + path() +
                                 "” belongs to another user, so exports can’t use it.")));
    const Entry after = entryAt(path());
    EXPECT_EQ(after.owner, 65534u);
    EXPECT_EQ(after.mode & 07777, 0777u);  // not touched
}

TEST_F(ExportTemporaryFolderTest, AFolderThatCannotBeMadeGivesTheSystemsReason) {
    const QString inMissing = dir_.filePath("missing/private");
    try {
        (void)ExportTemporaryFolder::prepare(inMissing);
        ADD_FAILURE() << "made in a missing folder";
    } catch (const Error& e) {
        EXPECT_EQ(e.caseName(), "temporaryFolderFailed");
        EXPECT_EQ(e.userMessage(), "The temporary folder “" + inMissing +
                                       "” couldn’t be used: No such file or directory");
    }
}

}  // namespace
}  // namespace quillorbit
