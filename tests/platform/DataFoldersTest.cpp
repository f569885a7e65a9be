/*
 * Checks where per-user data belongs and how missing folders are made. The first test changes
 * XDG_DATA_HOME for the whole process and puts it back; the second works in a temporary folder and
 * reads the resulting modes from disk.
 */
#include "platform/desktop/DataFolders.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace quillorbit;

namespace {
// On Unix, Qt also reports separate flags for the current user; masking them out leaves the nine
// mode bits, so the result can be compared with kOwnerOnly.
QFile::Permissions ownerGroupOther(const QString& path) {
    return QFileInfo(path).permissions() & (QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                            QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                            QFile::ReadOther | QFile::WriteOther | QFile::ExeOther);
}
constexpr QFile::Permissions kOwnerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
}  // namespace

TEST(DataFolders, UserDataHomeFollowsAbsoluteXdgDataHome) {
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", "/srv/data/./share/");
    EXPECT_EQ(DataFolders::userDataHome(), "/srv/data/share");
    // A relative value is invalid and ignored, like an empty one.
    qputenv("XDG_DATA_HOME", "relative/share");
    EXPECT_EQ(DataFolders::userDataHome(), QDir::homePath() + "/.local/share");
    qputenv("XDG_DATA_HOME", "");
    EXPECT_EQ(DataFolders::userDataHome(), QDir::homePath() + "/.local/share");
    // A failed EXPECT does not end a test, so this restore is still reached after one.
    qputenv("XDG_DATA_HOME", saved);
}

TEST(DataFolders, CreatesEveryMissingFolderPrivate) {
    QTemporaryDir dir;
    const QString existing = dir.filePath("existing");
    ASSERT_TRUE(QDir().mkdir(existing));
    // Qt's permission digits are owner, current user, group and other, so 0x7755 is mode 0755. It
    // must differ from owner-only, or the later check could not tell an untouched folder from a
    // tightened one.
    QFile::setPermissions(existing, QFile::Permissions(0x7755));
    const QString deep = existing + "/a/b/c";

    ASSERT_TRUE(DataFolders::createPrivateFolder(deep));
    for (const QString& created : {existing + "/a", existing + "/a/b", deep}) {
        SCOPED_TRACE(created.toStdString());
        EXPECT_EQ(ownerGroupOther(created), kOwnerOnly);
    }
    // A folder that was there keeps its mode; a second call succeeds without change.
    EXPECT_NE(ownerGroupOther(existing), kOwnerOnly);
    EXPECT_TRUE(DataFolders::createPrivateFolder(deep));

    // A plain file in the way is left alone and reported.
    QFile blocker(dir.filePath("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Both the file itself as the target and a folder beneath it have to fail.
    EXPECT_FALSE(DataFolders::createPrivateFolder(blocker.fileName()));
    EXPECT_FALSE(DataFolders::createPrivateFolder(blocker.fileName() + "/below"));
    EXPECT_TRUE(QFileInfo(blocker.fileName()).isFile());
}
