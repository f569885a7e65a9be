/*
 * Checks how FramePngWriter puts a frame on disk when the path is already taken: a link there
 * gives way to a real file, and a save that fails leaves the earlier picture as it was. Both tests
 * end by listing the folder, hidden files included, so a temporary file left behind fails them
 * too.
 */
#include "editor/FramePngWriter.h"
#include "platform/base/Error.h"

#include "support/FileContent.h"
#include "support/QtPrinters.h"
#include "support/SmallTmpfs.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>

using namespace quillorbit;

namespace {

// A frame of random pixels: its PNG hardly compresses, so it needs about `side`² × 4 bytes.
QImage noisyFrame(int side) {
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < side; ++y) {
        auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
        for (int x = 0; x < side; ++x) {
            // Full alpha keeps any random colour valid in a premultiplied format and lets the PNG
            // be compared exactly; with a lower alpha, conversion could round the channels.
            line[x] = QRandomGenerator::global()->generate() | 0xFF000000u;
        }
    }
    return image;
}

TEST(FramePngWriterTest, ALinkAtThePathIsReplacedAndItsTargetLeftAlone) {
    QTemporaryDir inside;
    QTemporaryDir outside;
    const QString target = outside.filePath(QStringLiteral("precious.png"));
    {
        // The inner scope closes the file, which flushes the text to disk before the writer runs.
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("precious");
    }
    const QImage frame = noisyFrame(8);
    struct Case {
        const char* name;
        QString pointsTo;
    };
    for (const Case& c : {Case{"link to a file", target},
                          Case{"dangling link", outside.filePath(QStringLiteral("none.png"))}}) {
        SCOPED_TRACE(c.name);
        const QString link = inside.filePath(QStringLiteral("thumbnail.png"));
        // Clears the previous round's picture, since `QFile::link` fails when the name exists.
        QFile::remove(link);
        ASSERT_TRUE(QFile::link(c.pointsTo, link));

        FramePngWriter::write(frame, link);

        EXPECT_FALSE(QFileInfo(link).isSymLink());
        EXPECT_EQ(QImage(link).convertToFormat(frame.format()), frame);
        EXPECT_EQ(contentOf(target), "precious");
        EXPECT_FALSE(QFileInfo::exists(outside.filePath(QStringLiteral("none.png"))));
        EXPECT_EQ(QDir(inside.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
                  QStringList{"thumbnail.png"});
    }
}

TEST(FramePngWriterTest, AFullDiskFailsTheSaveAndKeepsTheOldFrame) {
    SmallTmpfs disk;
    if (disk.unavailableReason()) {
        GTEST_SKIP() << "full-disk case not run: " << disk.unavailableReason()->toStdString();
    }
    const QString path = disk.filePath(QStringLiteral("thumbnail.png"));
    FramePngWriter::write(noisyFrame(4), path);
    const QByteArray old = contentOf(path);
    // Filled only after the first save, so that there is an old frame to keep.
    disk.fill();

    // The new frame is larger than the space the old one takes.
    try {
        // About 64 × 64 × 4 = 16384 bytes, against 64 bytes of pixels in the old frame.
        FramePngWriter::write(noisyFrame(64), path);
        ADD_FAILURE() << "the save reported success on a full disk";
    } catch (const Error& e) {
        EXPECT_EQ(e.caseName(), "writeFailed");
        EXPECT_EQ(e.userMessage(),
                  "The file “thumbnail.png” couldn’t be saved: No space left on device");
    }
    EXPECT_EQ(contentOf(path), old);
    EXPECT_EQ(QDir(disk.filePath(QString())).entryList(QDir::Files | QDir::Hidden),
              (QStringList{"filler", "thumbnail.png"}));
}

}  // namespace
