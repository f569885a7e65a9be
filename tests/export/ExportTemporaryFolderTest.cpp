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

TEST_F(ExportTemporaryFolderTest, ItIsInTheUsersCacheFolderAndMadeWithItsParentsWhenUsed) {
    const QString shared = dir_.filePath("shared");
    ASSERT_TRUE(QDir().mkpath(shared));
    const testing::TemporaryFolderOverride tmpdir(shared);
    // A new account: not even the cache folder exists yet.
    const QString cache = dir_.filePath("home/.cache");
    const testing::EnvironmentOverride cacheHome("XDG_CACHE_HOME", QFile::encodeName(cache));
    const QString folder = ExportTemporaryFolder::defaultPath();
    // The same for every program of the application's, whatever its name.
    EXPECT_EQ(folder, cache + "/QuillOrbit/export-tmp");
    EXPECT_FALSE(QFileInfo::exists(cache));  // not made until it is used

    EXPECT_EQ(ExportTemporaryFolder::prepare(folder), folder);
    for (QString made = folder; made != dir_.path(); made = QFileInfo(made).path()) {
        const Entry entry = entryAt(made);
        EXPECT_TRUE(S_ISDIR(entry.mode)) << made.toStdString();
        EXPECT_EQ(entry.mode & 07777, 0700u) << made.toStdString();
        EXPECT_EQ(entry.owner, ::geteuid()) << made.toStdString();
    }
    // Ready again as it is, with what is in it.
    QFile inside(QDir(folder).filePath("keep"));
    ASSERT_TRUE(inside.open(QIODevice::WriteOnly));
    inside.close();
    EXPECT_EQ(ExportTemporaryFolder::prepare(folder), folder);
    EXPECT_TRUE(inside.exists());
    // The shared temporary folder is not used at all.
    EXPECT_TRUE(QDir(shared).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

// Whatever another user puts in the shared temporary folder, under any name an export once
// used there, exports still have their folder.
TEST_F(ExportTemporaryFolderTest, WhatOthersLeaveInTheSharedTemporaryFolderBlocksNothing) {
    const QString shared = dir_.filePath("shared");
    ASSERT_TRUE(QDir().mkpath(shared));
    const testing::TemporaryFolderOverride tmpdir(shared);
    const testing::EnvironmentOverride cacheHome("XDG_CACHE_HOME",
                                                 QFile::encodeName(dir_.filePath("cache")));
    const QString taken = QDir(shared).filePath(QStringLiteral("quillorbit-%1").arg(::geteuid()));
    QFile squatter(taken);
    ASSERT_TRUE(squatter.open(QIODevice::WriteOnly));
    squatter.close();
    ASSERT_TRUE(QFile::link(taken, QDir(shared).filePath("export-tmp")));

    const QString folder = ExportTemporaryFolder::defaultPath();
    EXPECT_EQ(ExportTemporaryFolder::prepare(folder), folder);
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_FALSE(QFileInfo(folder).isSymLink());
    EXPECT_TRUE(QFileInfo(taken).isFile());  // nothing of theirs is touched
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
    QFile file(dir_.filePath("file"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QString inFile = dir_.filePath("file/private");
    try {
        (void)ExportTemporaryFolder::prepare(inFile);
        ADD_FAILURE() << "made in a file";
    } catch (const Error& e) {
        EXPECT_EQ(e.caseName(), "temporaryFolderFailed");
        EXPECT_EQ(e.userMessage(),
                  "The temporary folder “" + inFile + "” couldn’t be used: Not a directory");
    }
}

}  // namespace
}  // namespace quillorbit
