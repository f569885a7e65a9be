#include "model/CursorRecording.h"
#include "model/JsonFile.h"
#include "model/KeyPressEvent.h"
#include "model/RecordingProject.h"
#include "platform/base/Error.h"

#include "DocumentFixtures.h"
#include "support/FileContent.h"
#include "support/QtPrinters.h"
#include "support/SmallTmpfs.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>

using namespace quillorbit;

namespace {

struct Writer {
    const char* name;
    std::function<void(const QString& path)> write;
};

// Every writer of the project's own files, each with a small payload: small enough to sit in
// the save file's buffer until it is committed.
QList<Writer> writers() {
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
        SmallTmpfs disk;
        if (disk.unavailableReason()) {
            GTEST_SKIP() << "full-disk case not run: " << disk.unavailableReason()->toStdString();
        }
        const QString path = disk.filePath(QStringLiteral("file.json"));
        const QByteArray original = "{\"original\": 1}";
        JsonFile::write(path, original);
        disk.fill();

        try {
            writer.write(path);
            ADD_FAILURE() << "the write reported success on a full disk";
        } catch (const Error& e) {
            EXPECT_EQ(e.caseName(), "writeFailed");
            EXPECT_TRUE(e.userMessage().startsWith("The file “file.json” couldn’t be saved: "))
                << e.userMessage().toStdString();
        }
        EXPECT_EQ(contentOf(path), original);
        // No temporary file is left beside it.
        EXPECT_EQ(QDir(disk.filePath(QString())).entryList(QDir::Files | QDir::Hidden),
                  (QStringList{"file.json", "filler"}));
    }
}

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
    EXPECT_THROW(KeyPressEvent::readFile(link), Error);
}

}  // namespace
