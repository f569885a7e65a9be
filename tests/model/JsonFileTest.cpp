/*
 * Checks that writing a JSON file either replaces it completely or leaves the original untouched,
 * and that a failure names the file and the reason. Failures are provoked with a full disk, a file
 * size limit, a read-only place and a symbolic link, several of them for each kind of file the
 * program writes. A test first writes a known original, then sets up the obstacle, and afterwards
 * compares content, message and, for the failed saves, the folder's listing. Reading is held to
 * similar rules: links and things that are not plain files are refused without blocking.
 */
#include "model/CursorRecording.h"
#include "model/JsonFile.h"
#include "model/KeyPressEvent.h"
#include "model/RecordingProject.h"
#include "platform/base/Error.h"

#include "DocumentFixtures.h"
#include "support/FileContent.h"
#include "support/FileSizeLimit.h"
#include "support/QtPrinters.h"
#include "support/ReturnsWithin.h"
#include "support/SmallTmpfs.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>

using namespace quillorbit;
using namespace std::chrono_literals;

namespace {

// Gives the different writers one shape, so a test can loop over them; the name appears in the
// failure trace.
struct Writer {
    const char* name;
    std::function<void(const QString& path)> write;
};

// Every writer of the project's own files, each with a small payload: small enough to sit in
// the save file's buffer until it is committed.
QList<Writer> writers() {
    // The lambdas below capture these by value, because they run after this function has returned
    // and its locals are gone.
    KeyPressEvent key;
    key.id = QUuid::createUuid();
    key.timestamp = 1;
    key.keyCode = 4;
    key.displayString = QStringLiteral("A");
    CursorRecording cursor;
    cursor.frames = {CursorFrame{0.5, Point{10, 20}}};
    return {
        {"bytes", [](const QString& p) { JsonFile::write(p, "{\"new\": true}"); }},
        {"project document",
         [](const QString& p) {
             RecordingProject::fromJson(fixtures::minimalProject()).writeFile(p);
         }},
        {"key events", [key](const QString& p) { KeyPressEvent::writeFile(p, {key}); }},
        {"cursor data", [cursor](const QString& p) { cursor.writeFile(p); }},
    };
}

TEST(JsonFileTest, AFullDiskFailsTheWriteAndKeepsTheOriginal) {
    for (const Writer& writer : writers()) {
        SCOPED_TRACE(writer.name);
        // A new disk per writer, so neither the filler nor the file of the previous round is
        // there.
        SmallTmpfs disk;
        // The skip leaves the whole test, not just this round, so the remaining writers are not
        // tried either.
        if (disk.unavailableReason()) {
            GTEST_SKIP() << "full-disk case not run: " << disk.unavailableReason()->toStdString();
        }
        const QString path = disk.filePath(QStringLiteral("file.json"));
        const QByteArray original = "{\"original\": 1}";
        JsonFile::write(path, original);
        // Must follow the first write, which needs room for the original.
        disk.fill();

        try {
            writer.write(path);
            ADD_FAILURE() << "the write reported success on a full disk";
        } catch (const Error& e) {
            EXPECT_EQ(e.caseName(), "writeFailed");
            EXPECT_TRUE(e.userMessage().startsWith("The file “file.json” couldn’t be saved: "))
                << e.userMessage().toStdString();
        }
        // The failure surfaces before the original is replaced, so its bytes have to be the old
        // ones exactly.
        EXPECT_EQ(contentOf(path), original);
        // No temporary file is left beside it.
        EXPECT_EQ(QDir(disk.filePath(QString())).entryList(QDir::Files | QDir::Hidden),
                  (QStringList{"file.json", "filler"}));
    }
}

// A write the system cuts short (it takes what fits, then refuses the rest) says the system's
// reason, not "Unknown error", and keeps the original: a disk that fills part way (as root,
// which may mount a small one) and a file size limit (anyone).
TEST(JsonFileTest, AWriteCutShortSaysTheSystemsReason) {
    struct Case {
        const char* what;
        qsizetype bytes;
        bool disk;  // on a 64 KiB disk; else under a 4 KiB file size limit
        int reason;
    };
    // Against the 4096-byte limit, 6000 bytes leave 1904 that do not fit, and 200 KiB is 50 times
    // the limit. On the disk, 96 KiB meets 64 KiB of space, so part of the data may be taken
    // before the refusal.
    const Case cases[] = {
        {"beyond the file size limit", 6000, false, EFBIG},
        {"beyond the file size limit many times over", 200 * 1024, false, EFBIG},
        // Last: without root it skips what is left.
        {"larger than the disk", 96 * 1024, true, ENOSPC},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SmallTmpfs disk;
        QTemporaryDir plain;
        if (c.disk && disk.unavailableReason()) {
            GTEST_SKIP() << "full-disk case not run: " << disk.unavailableReason()->toStdString();
        }
        // Only the disk case needs the small file system; the limit cases use an ordinary
        // temporary folder and so run without root.
        const QString path = c.disk ? disk.filePath(QStringLiteral("file.json"))
                                    : plain.filePath(QStringLiteral("file.json"));
        const QByteArray original = "{\"original\": 1}";
        JsonFile::write(path, original);
        // Declared outside the block so the message outlives the limit. It stays empty if nothing
        // is thrown, which then fails the comparison below as well.
        QString said;
        {
            // Lives only in this block, and is set after the original has been written, so the
            // limit covers the one write under test and not the checks that follow.
            std::optional<FileSizeLimit> limit;
            if (!c.disk) {
                limit.emplace(4096);
                // Without a limit in force the write would succeed and the failure would point at
                // the wrong code.
                ASSERT_TRUE(limit->holds());
            }
            try {
                JsonFile::write(path, QByteArray(c.bytes, 'x'));
                ADD_FAILURE() << "the write reported success";
            } catch (const Error& e) {
                said = e.userMessage();
            }
        }
        // Compares the entire message, built from the same strerror text, so a generic reason or a
        // full path in place of the bare name would fail.
        EXPECT_EQ(said, "The file “file.json” couldn’t be saved: " +
                            QString::fromLocal8Bit(std::strerror(c.reason)));
        EXPECT_EQ(contentOf(path), original);
        // The disk is not filled beforehand here, so the original is the only file expected; a
        // leftover temporary file would show up, hidden or not.
        EXPECT_EQ(QFileInfo(path).dir().entryList(QDir::Files | QDir::Hidden),
                  QStringList{"file.json"});
    }
}

// A file that may not be written says the system's reason with the file's bare name, as every
// other failure does, for each writer of the recording's files (the cursor data among them, as a
// stop writes it into a read-only media folder): a read-only disk (as root, which may mount one),
// and a file without write permission (anyone else; root may write it).
TEST(JsonFileTest, AFileThatMayNotBeWrittenSaysTheSystemsReason) {
    for (const Writer& writer : writers()) {
        SCOPED_TRACE(writer.name);
        SmallTmpfs disk;
        QTemporaryDir plain;
        const bool asRoot = ::geteuid() == 0;
        // The small disk matters only for root; other users take the permission route and are not
        // skipped.
        if (asRoot && disk.unavailableReason()) {
            GTEST_SKIP() << disk.unavailableReason()->toStdString();
        }
        const QString path = asRoot ? disk.filePath(QStringLiteral("file.json"))
                                    : plain.filePath(QStringLiteral("file.json"));
        const QByteArray original = "{\"original\": 1}";
        // The original goes in first, while the place can still be written.
        JsonFile::write(path, original);
        if (asRoot) {
            disk.remountReadOnly();
        } else {
            // Only the file loses its write permission; the folder keeps its own. Renaming a new
            // file over it would therefore succeed, so the writer has to respect the file's
            // permission itself.
            ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0444), 0);
        }
        QString said;
        try {
            writer.write(path);
            ADD_FAILURE() << "the write reported success";
        } catch (const Error& e) {
            EXPECT_EQ(e.caseName(), "writeFailed");
            said = e.userMessage();
        }
        // The reason depends on the route: a read-only file system gives EROFS, a file without
        // write permission EACCES.
        EXPECT_EQ(said, "The file “file.json” couldn’t be saved: " +
                            QString::fromLocal8Bit(std::strerror(asRoot ? EROFS : EACCES)));
        EXPECT_EQ(contentOf(path), original);
        EXPECT_EQ(QFileInfo(path).dir().entryList(QDir::Files | QDir::Hidden),
                  QStringList{"file.json"});
    }
}

// The target lies in another folder under another name, so the messages show which of the two is
// reported: the link's name, file.json, and never precious.json.
TEST(JsonFileTest, LinksAreNeitherWrittenNorReadThrough) {
    QTemporaryDir inside;
    QTemporaryDir outside;
    const QString target = outside.filePath(QStringLiteral("precious.json"));
    JsonFile::write(target, "[1]");
    const QString link = inside.filePath(QStringLiteral("file.json"));
    ASSERT_TRUE(QFile::link(target, link));

    for (const Writer& writer : writers()) {
        SCOPED_TRACE(writer.name);
        try {
            writer.write(link);
            ADD_FAILURE() << "wrote through a link";
        } catch (const Error& e) {
            EXPECT_EQ(e.caseName(), "writeFailed");
            EXPECT_EQ(e.userMessage(),
                      "The file “file.json” couldn’t be saved: it is a symbolic link.");
        }
        EXPECT_EQ(contentOf(target), "[1]");
        // Saving by renaming over the path would leave the target intact but turn the link into a
        // plain file, so the link is checked as well.
        EXPECT_TRUE(QFileInfo(link).isSymLink());
    }
    try {
        JsonFile::readAll(link, 100);
        ADD_FAILURE() << "read through a link";
    } catch (const Error& e) {
        EXPECT_EQ(e.caseName(), "readFailed");
        EXPECT_EQ(e.userMessage(),
                  "The file “file.json” couldn’t be opened: it is a symbolic link.");
    }
    // The key event reader has to refuse the link too, and not treat it as a missing or empty
    // file.
    EXPECT_THROW(KeyPressEvent::readFile(link), Error);
}

// The FIFO could hold up an open and /dev/zero would never end, so the kind of file has to be
// settled before any data is read. A plain file is read at the end to show that the refusals are
// not general.
TEST(JsonFileTest, OnlyAPlainFileIsReadAndNothingElseBlocksTheReader) {
    const QTemporaryDir dir;
    struct Case {
        const char* name;
        // Puts the thing at a path in `dir` (or names one elsewhere) and returns its path.
        std::function<QString()> make;
        // The full message. A link is reported as a link even when it leads to a device, while a
        // device named directly is "not a plain file".
        const char* reason;
    };
    const QString inDir = dir.filePath(QStringLiteral("file.json"));
    const QList<Case> cases{
        {"fifo",
         [&] {
             const QString path = dir.filePath(QStringLiteral("fifo.json"));
             EXPECT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0)
                 << std::strerror(errno);
             return path;
         },
         "The file “fifo.json” couldn’t be opened: it is not a plain file."},
        {"link to /dev/zero",
         [&] {
             const QString path = dir.filePath(QStringLiteral("zero.json"));
             EXPECT_TRUE(QFile::link(QStringLiteral("/dev/zero"), path));
             return path;
         },
         "The file “zero.json” couldn’t be opened: it is a symbolic link."},
        {"folder",
         [&] {
             const QString path = dir.filePath(QStringLiteral("folder.json"));
             EXPECT_TRUE(QDir().mkdir(path));
             return path;
         },
         "The file “folder.json” couldn’t be opened: it is not a plain file."},
        {"device", [] { return QStringLiteral("/dev/null"); },
         "The file “null” couldn’t be opened: it is not a plain file."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = c.make();
        // The error is copied out of the callable so it can be examined once the timed call is
        // over; an empty value means the read went through or did not finish.
        std::optional<Error> refusal;
        // The last argument opens the other end of the FIFO, so that a read stuck on it can be
        // released and the test can go on.
        const bool returned = quillorbit::testing::returnsWithin(
            [&] {
                try {
                    JsonFile::readAll(path, 100);
                } catch (const Error& e) {
                    refusal = e;
                }
            },
            10s, [&] { quillorbit::testing::openFifoOtherEnd(QFile::encodeName(path)); });
        EXPECT_TRUE(returned) << "the read blocked";
        // Has to be an ASSERT, because the lines below dereference the optional.
        ASSERT_TRUE(refusal.has_value()) << "read something that is not a plain file";
        EXPECT_EQ(refusal->caseName(), "readFailed");
        EXPECT_EQ(refusal->userMessage(), c.reason);
    }

    // The same call that refused the cases above returns the exact bytes of an ordinary file.
    JsonFile::write(inDir, "[1]");
    EXPECT_EQ(JsonFile::readAll(inDir, 100), std::optional<QByteArray>("[1]"));
}

}  // namespace
