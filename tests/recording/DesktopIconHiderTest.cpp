/*
 * Hides desktop items by renaming them to names with a leading dot, brings them back, and checks
 * the folder after each step. The work is done on a Desktop folder inside a temporary directory,
 * through a rename function that counts its calls and can fail for chosen names. State lives in
 * the file names, in the backup file that lists the original names, and in the hider that is
 * currently hiding. Dropping a hider without a restore leaves the first two behind, which is how
 * the tests imitate a crash before a new hider takes over.
 */
#include "recording/DesktopIconHider.h"

#include "platform/base/Error.h"
#include "platform/desktop/FileOperations.h"

#include "support/QtPrinters.h"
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
#include <memory>

using namespace quillorbit;

namespace {

// gtest builds a new fixture for each test, so the folder, the backup path and the rename counter
// start fresh. Hiders made here must not outlive it, because their rename function refers to it.
class DesktopIconHiderTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(QDir().mkdir(desktop())); }

    QString desktop() const { return root_.filePath("Desktop"); }
    // The two folders above the file are not created in SetUp(); the first successful hide has to
    // make them.
    QString backup() const { return root_.filePath("support/DesktopIconBackups/backup.json"); }

    // A failed assertion in here only leaves this helper, not the test that called it. The file is
    // closed on return, so its content is on disk for the next step.
    void touch(const QString& name, const QByteArray& content = "x") {
        QFile f(desktop() + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    QStringList names() const {
        // Hidden entries must be listed explicitly, since the renamed items start with a dot.
        // Sorting by name fixes the order the expected lists rely on.
        QStringList all = QDir(desktop()).entryList(
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        return all;
    }
    // Renames through the real no-replace rename, except for names listed in `failing`.
    std::unique_ptr<DesktopIconHider> hider(QStringList failing = {}) {
        return std::make_unique<DesktopIconHider>(
            QStringList{desktop()}, backup(),
            [this, failing](const QString& from, const QString& to) -> std::optional<QString> {
                // Counts attempts, including those that are made to fail, over all hiders of this
                // fixture.
                ++renames;
                // Compares the name being renamed from. Listing "stuck.txt" therefore fails its
                // hide, while a restore would start from ".stuck.txt" and go through.
                if (failing.contains(QFileInfo(from).fileName())) {
                    return QStringLiteral("Injected failure");
                }
                return FileOperations::renameNoReplace(from, to);
            });
    }

    QTemporaryDir root_;
    int renames = 0;
};

}  // namespace

TEST_F(DesktopIconHiderTest, HideAndRestoreCycle) {
    touch("notes.txt");
    touch("report.pdf");
    ASSERT_TRUE(QDir().mkdir(desktop() + "/Project"));
    touch(".config");  // already hidden: never touched
    touch("draft.md");
    touch(".draft.md", "older");  // its hidden name is taken: not hidden
    const QStringList before = names();

    auto h = hider();
    h->hideIcons();
    EXPECT_TRUE(h->isHiding());
    EXPECT_EQ(names(), (QStringList{".Project", ".config", ".draft.md", ".notes.txt", ".report.pdf",
                                    "draft.md"}));
    // One inner list per desktop folder, so one here. It holds the three items that were renamed
    // and leaves out .config, .draft.md and draft.md, which is why the restore does not strip the
    // dot from the first two.
    ASSERT_EQ(h->originalIcons().size(), 1);
    EXPECT_EQ(h->originalIcons()[0].size(), 3);
    EXPECT_TRUE(QFileInfo::exists(backup()));

    // A second hide renames nothing.
    const int renamesAfterHide = renames;
    h->hideIcons();
    EXPECT_EQ(renames, renamesAfterHide);

    h->restoreIcons();
    EXPECT_FALSE(h->isHiding());
    // Comparing the full listing shows that nothing was lost, added or left hidden.
    EXPECT_EQ(names(), before);
    EXPECT_FALSE(QFileInfo::exists(backup()));
    QFile older(desktop() + "/.draft.md");
    ASSERT_TRUE(older.open(QIODevice::ReadOnly));
    EXPECT_EQ(older.readAll(), "older");
}

TEST_F(DesktopIconHiderTest, EmptyDesktopStillEntersTheHidingState) {
    auto h = hider();
    h->hideIcons();
    EXPECT_TRUE(h->isHiding());
    QFile file(backup());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // One empty inner list for the one folder. The backup is written even when there is nothing to
    // rename.
    EXPECT_EQ(file.readAll(), "[[]]");
    file.close();
    h->restoreIcons();
    EXPECT_FALSE(h->isHiding());
    EXPECT_FALSE(QFileInfo::exists(backup()));
    touch("later.txt");
    // The same instance can hide again after a full cycle and picks up items created since.
    h->hideIcons();
    EXPECT_EQ(names(), QStringList{".later.txt"});
}

TEST_F(DesktopIconHiderTest, RestoreAfterACrash) {
    touch("a.txt");
    touch("b.txt");
    // The temporary hider is destroyed at the end of this statement, and its destructor leaves the
    // names as they are.
    hider()->hideIcons();  // the instance is gone without restoring, as after a crash
    ASSERT_EQ(names(), (QStringList{".a.txt", ".b.txt"}));

    // A new instance that is not hiding restores from the backup.
    auto next = hider();
    next->restoreIcons();
    EXPECT_EQ(names(), (QStringList{"a.txt", "b.txt"}));
    EXPECT_FALSE(QFileInfo::exists(backup()));
    EXPECT_NO_THROW(hider()->restoreIcons());  // no backup, not hiding: nothing to do
}

TEST_F(DesktopIconHiderTest, AHidingLockThatIsNoFileNeitherBlocksNorStopsARestore) {
    touch("a.txt");
    hider()->hideIcons();  // gone without restoring, as after a crash
    const QByteArray lock = QFile::encodeName(backup() + ".lock");
    // mkfifo() fails if the path exists, so this also requires that the destroyed hider left no
    // lock file behind. Opening a FIFO can block until its other end is opened, which a plain lock
    // file would not do.
    ASSERT_EQ(::mkfifo(lock.constData(), 0600), 0) << std::strerror(errno);

    auto next = hider();
    QString error;
    // Keeps an Error inside the callable and saves its text, so it is compared below instead of
    // escaping through the timing helper.
    const auto restore = [&] {
        try {
            next->restoreIcons();
        } catch (const Error& e) {
            error = e.userMessage();
        }
    };
    // If the restore hangs on the FIFO, opening its other end lets the blocked call go on, so the
    // test fails instead of hanging.
    EXPECT_TRUE(quillorbit::testing::returnsWithin(
        restore, std::chrono::seconds(10), [&] { quillorbit::testing::openFifoOtherEnd(lock); }));
    EXPECT_EQ(error, "");
    EXPECT_EQ(names(), QStringList{"a.txt"});
}

// Here the first hider is still alive, unlike after a crash. The same backup is on disk in both
// situations, so a restore by another instance has to tell a running hide from an abandoned one.
TEST_F(DesktopIconHiderTest, ARestoreElsewhereLeavesARunningHideAlone) {
    touch("a.txt");
    auto running = hider();
    running->hideIcons();

    hider()->restoreIcons();  // e.g. the library loading while the recording runs
    EXPECT_EQ(names(), QStringList{".a.txt"});
    EXPECT_TRUE(QFileInfo::exists(backup()));

    running->restoreIcons();
    EXPECT_EQ(names(), QStringList{"a.txt"});
    // The hide is over: a later restore elsewhere finds nothing to do.
    EXPECT_NO_THROW(hider()->restoreIcons());
}

TEST_F(DesktopIconHiderTest, HideAfterACrashFirstBringsBackWhatTheBackupLists) {
    touch("a.txt");
    hider()->hideIcons();
    touch("b.txt");  // created after the crash

    auto next = hider();
    // Restores a.txt first and then hides both items. Without that first step, .a.txt would pass
    // for an item that was hidden all along, the new backup would list only b.txt, and a.txt would
    // never come back.
    next->hideIcons();
    EXPECT_EQ(names(), (QStringList{".a.txt", ".b.txt"}));
    ASSERT_EQ(next->originalIcons().size(), 1);
    EXPECT_EQ(next->originalIcons()[0].size(), 2);
    next->restoreIcons();
    EXPECT_EQ(names(), (QStringList{"a.txt", "b.txt"}));
}

TEST_F(DesktopIconHiderTest, FailedRenamesArePrintedAndSkipped) {
    touch("a.txt");
    touch("stuck.txt");
    touch("z.txt");
    // Only the hide of stuck.txt fails; the items before and after it are still renamed.
    auto h = hider({"stuck.txt"});
    ::testing::internal::CaptureStdout();
    h->hideIcons();
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "Failed to hide icon file://" + desktop().toStdString() +
                       "/stuck.txt: Injected failure\n");
    EXPECT_TRUE(h->isHiding());
    EXPECT_EQ(names(), (QStringList{".a.txt", ".z.txt", "stuck.txt"}));

    // Restoring onto a name that was taken meanwhile fails without replacing it.
    touch("a.txt", "new");
    ::testing::internal::CaptureStdout();
    try {
        h->restoreIcons();
        ADD_FAILURE() << "a failed restore is reported to the caller";
    } catch (const Error& e) {
        EXPECT_EQ(e.caseName(), QStringLiteral("restoreFailed"));
        // The message gives the number of items that could not be restored, one in this case.
        EXPECT_TRUE(e.userMessage().contains(QStringLiteral("(1)")))
            << e.userMessage().toStdString();
    }
    // Read after the try block so that capturing ends whether or not the restore threw.
    const std::string restoreOut = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(
        restoreOut.find("Failed to restore icon file://" + desktop().toStdString() + "/a.txt: "),
        std::string::npos)
        << restoreOut;
    EXPECT_EQ(names(), (QStringList{".a.txt", "a.txt", "stuck.txt", "z.txt"}));
    QFile kept(desktop() + "/a.txt");
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "new");
    EXPECT_FALSE(h->isHiding());

    // The backup keeps the item that could not come back; once its name is free again, a
    // later run restores it from there (the failed restore ended `h`'s hide and its lock, though
    // `h` is still alive).
    auto next = hider();
    EXPECT_EQ(next->loadBackup(),
              (QList<QList<QUrl>>{{QUrl::fromLocalFile(desktop() + "/a.txt")}}));
    // Moves the newer file out of the desktop, which frees the name for the item the backup still
    // lists.
    ASSERT_TRUE(QFile::rename(desktop() + "/a.txt", root_.filePath("a-new.txt")));
    next->restoreIcons();
    EXPECT_EQ(names(), (QStringList{"a.txt", "stuck.txt", "z.txt"}));
    EXPECT_FALSE(QFileInfo::exists(backup()));
}

// The backup has to be written before the first rename. If that fails, hideIcons() throws with no
// item renamed, so nothing is hidden without a record of its name.
TEST_F(DesktopIconHiderTest, UnwritableBackupMovesNothing) {
    touch("a.txt");
    // A plain file where the backup's folder should go.
    QFile blocker(root_.filePath("support"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    auto h = hider();
    try {
        h->hideIcons();
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(e.caseName(), "writeFailed");
    }
    EXPECT_FALSE(h->isHiding());
    EXPECT_EQ(names(), QStringList{"a.txt"});
    EXPECT_EQ(renames, 0);

    // A desktop folder that does not exist also makes the hide throw, and no backup may be left
    // behind. The hide runs on a copy, so the class has to stay copyable.
    const DesktopIconHider missingDesktop({root_.filePath("nowhere")}, root_.filePath("b.json"));
    DesktopIconHider copy = missingDesktop;
    EXPECT_THROW(copy.hideIcons(), Error);
    EXPECT_FALSE(QFileInfo::exists(root_.filePath("b.json")));
}

// Restoring accepts only entries that lie directly in the desktop folder and have no leading dot.
// The outside and nested entries have real hidden counterparts, .secret and .deep, so a restore
// that skipped the filter would visibly rename them.
TEST_F(DesktopIconHiderTest, BackupIsFilteredAndBounded) {
    QTemporaryDir outside;
    QFile foreign(outside.filePath(".secret"));
    ASSERT_TRUE(foreign.open(QIODevice::WriteOnly));
    foreign.close();
    touch(".mine");
    ASSERT_TRUE(QDir().mkdir(desktop() + "/sub"));
    QFile nested(desktop() + "/sub/.deep");
    ASSERT_TRUE(nested.open(QIODevice::WriteOnly));
    nested.close();

    const auto url = [](const QString& p) {
        return QUrl::fromLocalFile(p).toString(QUrl::FullyEncoded);
    };
    // The four values go in through one arg() call, which fills all places at once, so percent
    // signs in the encoded URLs are not mistaken for place markers.
    const QString backupText =
        QStringLiteral(R"([["%1", "%2", "%3", "%4"]])")
            .arg(url(outside.filePath("secret")), url(desktop() + "/../Desktop/sub/deep"),
                 url(desktop() + "/.hidden"), url(desktop() + "/mine"));
    // No hider has run yet in this test, so the backup's folder has to be made by hand.
    QDir().mkpath(QFileInfo(backup()).path());
    QFile file(backup());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(backupText.toUtf8());
    file.close();

    auto h = hider();
    EXPECT_EQ(h->sanitizedIconsForRestore(h->loadBackup()),
              (QList<QList<QUrl>>{{QUrl::fromLocalFile(desktop() + "/mine")}}));
    h->restoreIcons();
    EXPECT_TRUE(QFileInfo::exists(outside.filePath(".secret")));
    EXPECT_TRUE(QFileInfo::exists(desktop() + "/sub/.deep"));
    EXPECT_TRUE(QFileInfo::exists(desktop() + "/mine"));

    // A backup larger than 2 MiB is ignored.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(backupText.toUtf8());
    // Trailing spaces leave the JSON valid, so only the size can make the hider ignore this
    // backup. The text plus kMaxBackupBytes spaces is over the limit by the length of the text.
    file.write(QByteArray(DesktopIconHider::kMaxBackupBytes, ' '));
    file.close();
    EXPECT_TRUE(hider()->loadBackup().isEmpty());

    // A damaged one fails the restore and stays for inspection.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The arrays are never closed, so this does not parse. It is small enough to be read, and
    // unlike the oversized file it has to raise an error.
    file.write("[[\"file:///x\"");
    file.close();
    EXPECT_THROW(hider()->restoreIcons(), Error);
    EXPECT_TRUE(QFileInfo::exists(backup()));
}
