/*
 * Checks the clean-up of files that killed exports and uploads leave behind. The tests fill a
 * destination and a temporary folder with files, links or locks, run a sweep and look at what is
 * still there. A file goes if its name has the exact form expected in its folder, it belongs to
 * the current user and nobody holds the lock beside it. The last test redirects the environment
 * first and uses the entry point for a restart, which finds the private temporary folder by
 * itself.
 */
#include "export/ExportLeftovers.h"

#include "export/ExportAudioSource.h"
#include "export/ExportTemporaryFolder.h"
#include "export/TemporaryExportFile.h"
#include "model/InUseLock.h"

#include "export/ExportTestSupport.h"
#include "support/ReturnsWithin.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>

#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

namespace quillorbit {
namespace {

using namespace std::chrono_literals;

QString newId() {
    // Upper case without braces is the form the sweep recognises; an id in lower case is among the
    // names that must stay.
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

// A failed ASSERT leaves just this helper, not the calling test. The default content is 5 bytes
// long, which the size check on a link's target relies on.
void write(const QString& path, const QByteArray& content = "media") {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(content);
}

// A lock as its killed holder left it: a real lock's content, naming a process that has ended.
QByteArray staleLockContent(const QString& folder) {
    QProcess ended;
    ended.start(QStringLiteral("true"), {});
    EXPECT_TRUE(ended.waitForStarted());
    // Has to be read before waitForFinished, since QProcess reports 0 once it knows the process
    // has ended.
    const qint64 pid = ended.processId();
    EXPECT_TRUE(ended.waitForFinished());
    const QString model = QDir(folder).filePath(QStringLiteral("model.lock"));
    // Held while its file is read, so the content is what a real lock writes here and just the
    // process id on the first line has to be swapped.
    const InUseLock live(model);
    EXPECT_TRUE(live.isHolding());
    QFile f(model);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray content = f.readAll();
    const qsizetype firstLineEnd = content.indexOf('\n');
    // The first line must exist and hold something, as it is the part replaced by the ended
    // process's id.
    EXPECT_GT(firstLineEnd, 0);
    return content.replace(0, firstLineEnd, QByteArray::number(pid));
}

// A destination folder and a temporary folder, each next to a file some links point at.
class ExportLeftoversTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(QDir().mkpath(destination()));
        ASSERT_TRUE(QDir().mkpath(temporary()));
    }
    QString destination() const { return dir_.filePath("out"); }
    QString temporary() const { return dir_.filePath("tmp"); }
    void removeEarlierRuns() const {
        ExportLeftovers::removeEarlierRuns(destination(), temporary());
    }
    // Holds both folders and the files that links point at, and removes them all when the test
    // ends.
    QTemporaryDir dir_;
};

TEST_F(ExportLeftoversTest, OnlyUnheldFilesNamedLikeTheExportsOwnAreRemoved) {
    struct Case {
        bool inDestination;
        QString name;
        bool removed;
    };
    // Shared by names that must stay. The id itself is valid, so such a name fails on something
    // else: its prefix, ending, letter case or folder.
    const QString id = newId();
    const std::vector<Case> cases = {
        {true, ".rendered-" + newId() + ".mp4", true},
        {true, ".rendered-" + newId() + ".mov", true},
        {true, ".quillorbit-export-" + newId() + ".gif", true},
        {true, ".quillorbit-export-" + newId() + ".mp4", true},
        {true, ".quillorbit-export-" + newId() + ".mov", true},
        {false, "edited-audio-" + newId() + ".m4a", true},
        {false, "edited-audio-" + newId() + ".wav", true},
        {false, "mic-denoised-" + newId() + ".wav", true},
        {false, "music-" + newId() + ".m4a", true},
        {false, "mixed-audio-" + newId() + ".m4a", true},
        {false, "aac-audio-" + newId() + ".m4a", true},
        {false, "clicks-" + newId() + ".wav", true},
        {false, "keys-" + newId() + ".wav", true},
        {false, "screen-recording-" + newId() + ".mp4", true},
        {false, "screen-recording-" + newId() + ".gif", true},
        {false, "quillorbit-upload-" + newId() + ".multipart", true},
        // Close to the export's names, but not theirs.
        {true, ".rendered-" + id.toLower() + ".mp4", false},
        {true, "rendered-" + id + ".mp4", false},
        {true, ".rendered-" + id + ".mp4.bak", false},
        {true, ".rendered-" + id + ".tar.gz", false},
        {true, ".rendered-" + id, false},
        {true, ".rendered-notes.mp4", false},
        {true, "x.rendered-" + id + ".mp4", false},
        {true, ".rendered-" + id + ".mov copy", false},
        {true, ".rendered-" + id + ".mov\n", false},
        {true, ".rendered-" + id + ".gif", false},
        {true, ".quillorbit-export-" + id + ".lock", false},
        {true, ".quillorbit-export-" + id + ".tmp", false},
        {false, "music-" + id + ".m4a\n", false},
        {false, "music-" + id + ".mp3", false},
        {false, "keys-" + id + ".txt", false},
        {false, "quillorbit-upload-" + id + ".multipart.part", false},
        {false, "quillorbit-upload-" + id + ".multipart.lock\n", false},
        // Sound and upload names are the temporary folder's only; movie names the destination's
        // only.
        {true, "edited-audio-" + id + ".m4a", false},
        {true, "screen-recording-" + id + ".mp4", false},
        {false, ".rendered-" + id + ".mp4", false},
    };
    // All files are in place before the one sweep, so names to remove and names to keep lie side
    // by side.
    for (const Case& c : cases) {
        write(QDir(c.inDestination ? destination() : temporary()).filePath(c.name));
    }
    removeEarlierRuns();
    for (const Case& c : cases) {
        const QString path = QDir(c.inDestination ? destination() : temporary()).filePath(c.name);
        EXPECT_EQ(QFileInfo::exists(path), !c.removed) << c.name.toStdString();
    }
}

TEST_F(ExportLeftoversTest, LinksAreRemovedAsLinksAndFoldersStay) {
    const QString target = dir_.filePath("target.mp4");
    write(target);
    const QString toFile = QDir(destination()).filePath(".rendered-" + newId() + ".mp4");
    const QString toFolder = QDir(temporary()).filePath("edited-audio-" + newId() + ".m4a");
    const QString dangling = QDir(temporary()).filePath("music-" + newId() + ".m4a");
    ASSERT_TRUE(QFile::link(target, toFile));
    // This link leads to the destination folder, so a removal that followed it would act on that
    // folder instead of the link.
    ASSERT_TRUE(QFile::link(destination(), toFolder));
    ASSERT_TRUE(QFile::link(dir_.filePath("gone.m4a"), dangling));
    const QString folder = QDir(destination()).filePath(".quillorbit-export-" + newId() + ".mov");
    ASSERT_TRUE(QDir().mkpath(folder));

    removeEarlierRuns();
    for (const QString& link : {toFile, toFolder, dangling}) {
        // isSymLink looks at the link itself. exists() follows it and would be false for the
        // dangling link even if that were still there.
        EXPECT_FALSE(QFileInfo(link).isSymLink()) << link.toStdString();
    }
    // Still the 5 bytes of "media", so the target was neither removed nor emptied.
    EXPECT_EQ(QFileInfo(target).size(), 5);
    EXPECT_TRUE(QFileInfo(destination()).isDir());
    EXPECT_TRUE(QFileInfo(folder).isDir());
}

TEST_F(ExportLeftoversTest, OtherUsersFilesStay) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "giving a file to another user needs root";
    }
    // The name alone would get this file removed, as the table of names above shows, so it is the
    // owner that keeps it.
    const QString theirs = QDir(temporary()).filePath("edited-audio-" + newId() + ".m4a");
    write(theirs);
    ASSERT_EQ(::chown(QFile::encodeName(theirs).constData(), 65534, 65534), 0);
    removeEarlierRuns();
    EXPECT_TRUE(QFileInfo::exists(theirs));
}

TEST_F(ExportLeftoversTest, HeldFilesStayAndStaleLocksGo) {
    // Held here, as by a running export.
    std::optional<TemporaryExportFile> staged(std::in_place, destination(),
                                              QStringLiteral(".rendered-"), QStringLiteral("mp4"));
    write(staged->path());
    // Handed on with its lock and not yet adopted, as a prepared sound on its way to the mux.
    TemporaryExportFile sound(temporary(), QStringLiteral("mixed-audio-"), QStringLiteral("m4a"));
    write(sound.path());
    PreparedAudioFile prepared = PreparedAudioFile::handOn(sound);
    // A lock its killed holder left, with and without its file.
    const QString orphan = QDir(temporary()).filePath("music-" + newId() + ".m4a");
    const QString lockOnly =
        ExportLeftovers::lockPath(QDir(destination()).filePath(".rendered-" + newId() + ".mov"));
    // The model lock is made in dir_ itself, outside both swept folders, so it does not mix with
    // the files the sweep is judged on.
    const QByteArray stale = staleLockContent(dir_.path());
    write(orphan);
    write(ExportLeftovers::lockPath(orphan), stale);
    write(lockOnly, stale);

    removeEarlierRuns();
    EXPECT_TRUE(QFileInfo::exists(staged->path()));
    EXPECT_TRUE(InUseLock::isHeld(ExportLeftovers::lockPath(staged->path())));
    EXPECT_TRUE(QFileInfo::exists(prepared.path));
    for (const QString& path : {orphan, ExportLeftovers::lockPath(orphan), lockOnly}) {
        EXPECT_FALSE(QFileInfo::exists(path)) << path.toStdString();
    }

    // Once let go, the file and its lock are gone.
    const QString stagedPath = staged->path();
    staged.reset();
    {
        // adopt takes over the lock, and the inner scope ends the hold at its closing brace, which
        // removes the file and its lock. Just inUse is moved from; prepared.path is still needed
        // by the checks below.
        const TemporaryExportFile adopted =
            TemporaryExportFile::adopt(prepared.path, std::move(prepared.inUse));
    }
    for (const QString& path : {stagedPath, prepared.path}) {
        EXPECT_FALSE(QFileInfo::exists(path)) << path.toStdString();
        EXPECT_FALSE(QFileInfo::exists(ExportLeftovers::lockPath(path))) << path.toStdString();
    }
}

TEST_F(ExportLeftoversTest, LocksThatAreNoFilesNeverBlockAndHoldNothing) {
    const QString besideFifo = QDir(destination()).filePath(".rendered-" + newId() + ".mp4");
    const QString besideFolder = QDir(temporary()).filePath("music-" + newId() + ".m4a");
    write(besideFifo);
    write(besideFolder);
    const QByteArray fifo = QFile::encodeName(ExportLeftovers::lockPath(besideFifo));
    // Opening a FIFO for reading normally waits until someone opens it for writing, so a sweep
    // that simply opened this lock would hang.
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0) << std::strerror(errno);
    ASSERT_TRUE(QDir().mkdir(ExportLeftovers::lockPath(besideFolder)));

    // The sweep gets ten seconds. The last argument opens the FIFO's other end, which is what lets
    // a blocked open go on.
    EXPECT_TRUE(testing::returnsWithin([this] { removeEarlierRuns(); }, 10s,
                                       [&] { testing::openFifoOtherEnd(fifo); }));
    // Nobody holds them, so the leftovers go; what sits at their lock paths is no file of the
    // export's and stays.
    EXPECT_FALSE(QFileInfo::exists(besideFifo));
    EXPECT_FALSE(QFileInfo::exists(besideFolder));
    struct stat st {};
    // lstat reads the entry without opening it, so this check can't block on the FIFO, and it
    // fails if the entry is gone.
    ASSERT_EQ(::lstat(fifo.constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_TRUE(QFileInfo(ExportLeftovers::lockPath(besideFolder)).isDir());
}

TEST_F(ExportLeftoversTest, AfterARestartTheSharedTemporaryFolderIsLeftAlone) {
    const QString shared = dir_.filePath("shared");
    ASSERT_TRUE(QDir().mkpath(shared));
    // Both overrides have to come before defaultPath is asked, so that its answer reflects them.
    const testing::TemporaryFolderOverride tmpdir(shared);
    const testing::EnvironmentOverride cache("XDG_CACHE_HOME",
                                             QFile::encodeName(dir_.filePath("cache")));
    const QString own = ExportTemporaryFolder::defaultPath();
    // If the private folder lay inside the shared one, the checks below could not tell the two
    // apart. The added slash keeps a sibling whose name merely begins with the same letters from
    // counting as inside.
    ASSERT_FALSE(own.startsWith(shared + '/'));
    // The private folder has to exist before the leftovers can be written into it.
    ASSERT_EQ(ExportTemporaryFolder::prepare(own), own);

    // Other programs' files in the shared folder, named exactly as the export names its own.
    const QStringList others = {"music-" + newId() + ".m4a",
                                "keys-" + newId() + ".wav",
                                "edited-audio-" + newId() + ".m4a",
                                "screen-recording-" + newId() + ".mp4",
                                "quillorbit-upload-" + newId() + ".multipart",
                                ".rendered-" + newId() + ".mp4"};
    // What killed exports and uploads left in the private folder (an upload's movie is staged
    // there too) and in the export folder.
    const QStringList ownLeftovers = {
        "music-" + newId() + ".m4a", "screen-recording-" + newId() + ".mov",
        "quillorbit-upload-" + newId() + ".multipart", ".rendered-" + newId() + ".mov"};
    const QString exported = QDir(destination()).filePath(".quillorbit-export-" + newId() + ".gif");
    // None of the files written from here on gets a lock, so a hold can't be what keeps the shared
    // ones.
    for (const QString& name : others) {
        write(QDir(shared).filePath(name));
    }
    for (const QString& name : ownLeftovers) {
        write(QDir(own).filePath(name));
    }
    write(exported);

    // Takes just the destination and finds the private folder itself. That folder is swept for
    // movie names too: the .rendered- file in it goes, whereas removeEarlierRuns leaves such a
    // name alone in the temporary folder it is given.
    ExportLeftovers::removeAfterRestart(destination());
    for (const QString& name : others) {
        EXPECT_TRUE(QFileInfo::exists(QDir(shared).filePath(name))) << name.toStdString();
    }
    for (const QString& name : ownLeftovers) {
        EXPECT_FALSE(QFileInfo::exists(QDir(own).filePath(name))) << name.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(exported));
}

}  // namespace
}  // namespace quillorbit
