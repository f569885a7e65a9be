/*
 * Puts an exported file on the X clipboard from one process and reads it back with xclip from
 * another, as a pasting program would. Each test writes a small file, starts the owner process and
 * waits for its "ready" before asking for any format. The owner must outlive those reads, because
 * an X selection is served by the process that holds it.
 */
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

namespace {

// One clipboard owner process on the session's X server.
class ClipboardOwner {
  public:
    ClipboardOwner(const char* kind, const QString& file) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Overrides any platform set in the environment, since xclip can only read an X selection.
        env.insert("QT_QPA_PLATFORM", "xcb");
        process_.setProcessEnvironment(env);
        process_.start(QStringLiteral(QO_CLIPBOARD_OWNER), {QString::fromLatin1(kind), file});
    }
    ~ClipboardOwner() {
        // End of file on its standard input makes the helper quit; the kill is for one that has
        // not ended after 10 seconds.
        process_.closeWriteChannel();
        if (!process_.waitForFinished(10'000)) {
            process_.kill();
            process_.waitForFinished();
        }
    }
    // The helper's first line: "ready" once the clipboard is taken.
    QByteArray firstLine() {
        // Ends without a full line if the helper exits or stays silent for 20 seconds; the
        // caller's comparison with "ready" then fails.
        while (!process_.canReadLine() && process_.waitForReadyRead(20'000)) {
        }
        return process_.readLine().trimmed();
    }

  private:
    QProcess process_;
};

QByteArray xclip(const QString& target) {
    QProcess p;
    p.start(QStringLiteral("xclip"), {"-selection", "clipboard", "-o", "-t", target});
    EXPECT_TRUE(p.waitForFinished(20'000)) << target.toStdString();
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return p.readAllStandardOutput();
}

TEST(ClipboardSessionTest, XclipReadsTheExportedFileFromTheClipboard) {
    ASSERT_FALSE(QStandardPaths::findExecutable("xclip").isEmpty()) << "xclip is missing";
    QTemporaryDir dir;
    const QString movie = dir.filePath("Export 1.mp4");
    QFile f(movie);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("movie");
    f.close();

    ClipboardOwner owner("video", movie);
    ASSERT_EQ(owner.firstLine(), "ready");
    // The space in the name must arrive percent-encoded: "Export 1.mp4" becomes "Export%201.mp4".
    const QByteArray uri = QUrl::fromLocalFile(movie).toEncoded();
    EXPECT_TRUE(uri.endsWith("/Export%201.mp4")) << uri.data();
    EXPECT_EQ(xclip("text/uri-list"), uri + "\r\n");
    EXPECT_EQ(xclip("x-special/gnome-copied-files"), "copy\n" + uri);
    EXPECT_FALSE(xclip("TARGETS").contains("image/png"));
}

TEST(ClipboardSessionTest, GifIsOfferedAsFileAndAsImage) {
    QTemporaryDir dir;
    const QString gif = dir.filePath("loop.gif");
    QFile f(gif);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // 1x1 GIF89a, one red pixel.
    f.write(QByteArray::fromHex(
        "47494638396101000100800000ff00000000002c00000000010001000002024401003b"));
    // Flushes the buffered bytes, so the owner process finds the whole image.
    f.close();

    ClipboardOwner owner("gif", gif);
    ASSERT_EQ(owner.firstLine(), "ready");
    EXPECT_EQ(xclip("text/uri-list"), QUrl::fromLocalFile(gif).toEncoded() + "\r\n");
    const QImage image = QImage::fromData(xclip("image/png"), "PNG");
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(1, 1));
    EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::red));
}

}  // namespace
