/*
 * Checks what copying an exported video or GIF leaves on the pasteboard. Three tests pass in a
 * fake that logs its calls and keeps the last content, and the final one reads the real Qt
 * clipboard back. A copy clears first and then writes the file reference; a GIF also gets its
 * decoded image when it can be read, and a refused write surfaces as a ClipboardError.
 */
#include "export/ClipboardError.h"
#include "export/ClipboardHelper.h"
#include "platform/desktop/SystemPasteboard.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QTemporaryDir>

#include <vector>

using namespace quillorbit;

namespace {

// Records what is put on it; can be told to refuse writes.
class FakePasteboard final : public Pasteboard {
  public:
    void clear() override {
        calls.push_back("clear");
        content.reset();
    }
    // A write replaces the content whole, and a refused one is still logged but leaves nothing
    // behind.
    bool write(const PasteboardContent& c) override {
        calls.push_back("write");
        if (refuse) {
            content.reset();
            return false;
        }
        content = c;
        return true;
    }

    bool refuse = false;
    std::vector<std::string> calls;
    // No value means an empty pasteboard, as opposed to content whose fields are empty.
    std::optional<PasteboardContent> content;
};

class ClipboardTest : public ::testing::Test {
  protected:
    // A 1x1 GIF89a whose only pixel is red (Qt reads GIF but does not write it).
    QUrl gif() {
        return file("anim.gif", QByteArray::fromHex("47494638396101000100800000ff00000000002c"
                                                    "00000000010001000002024401003b"));
    }
    // The QFile closes as the function returns, so the bytes are written out before the caller
    // uses the URL.
    QUrl file(const QString& name, const QByteArray& content) {
        QFile f(dir_.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return QUrl::fromLocalFile(f.fileName());
    }

    QTemporaryDir dir_;
};

TEST_F(ClipboardTest, VideoReplacesThePasteboardWithTheFileReference) {
    FakePasteboard pasteboard;
    // Old text is placed first so that the test can tell a replacement from an addition.
    pasteboard.content = PasteboardContent();
    pasteboard.content->text = QStringLiteral("old");
    const QUrl movie = file("out.mp4", "movie");
    ClipboardHelper::copyVideoToClipboard(movie, pasteboard);
    EXPECT_EQ(pasteboard.calls, (std::vector<std::string>{"clear", "write"}));
    ASSERT_TRUE(pasteboard.content);
    EXPECT_EQ(pasteboard.content->fileURLs, QList<QUrl>{movie});
    EXPECT_TRUE(pasteboard.content->image.isNull());
    EXPECT_TRUE(pasteboard.content->text.isEmpty());
}

TEST_F(ClipboardTest, RefusedWriteFailsAndLeavesThePasteboardEmpty) {
    FakePasteboard pasteboard;
    pasteboard.content = PasteboardContent();
    pasteboard.content->text = QStringLiteral("old");
    pasteboard.refuse = true;
    // Both rounds share one pasteboard, so its log ends up with two clear and write pairs.
    for (const bool isGif : {false, true}) {
        try {
            if (isGif) {
                ClipboardHelper::copyGIFToClipboard(gif(), pasteboard);
            } else {
                ClipboardHelper::copyVideoToClipboard(file("out.mp4", "movie"), pasteboard);
            }
            FAIL() << "a refused write succeeded";
        } catch (const ClipboardError& e) {
            EXPECT_EQ(e.errorCase(), ClipboardError::Case::copyFailed);
            EXPECT_EQ(e.userMessage(), "copyFailed");
        }
        EXPECT_FALSE(pasteboard.content);
    }
    // A GIF stops at the refused reference: its image is never tried.
    EXPECT_EQ(pasteboard.calls, (std::vector<std::string>{"clear", "write", "clear", "write"}));
}

TEST_F(ClipboardTest, GifAddsItsImageAndAnUnreadableGifKeepsTheReference) {
    FakePasteboard pasteboard;
    const QUrl good = gif();
    // The fake keeps the last write alone, so the reference and the image must arrive together in
    // it.
    ClipboardHelper::copyGIFToClipboard(good, pasteboard);
    ASSERT_TRUE(pasteboard.content);
    EXPECT_EQ(pasteboard.content->fileURLs, QList<QUrl>{good});
    EXPECT_FALSE(pasteboard.content->image.isNull());
    EXPECT_EQ(pasteboard.content->image.pixelColor(0, 0), QColor(Qt::red));

    FakePasteboard second;
    // The signature is right but the data cannot be decoded, so the copy must succeed with the
    // reference and no image.
    const QUrl broken = file("broken.gif", "GIF89a but not really");
    ClipboardHelper::copyGIFToClipboard(broken, second);
    EXPECT_EQ(second.calls, (std::vector<std::string>{"clear", "write"}));
    ASSERT_TRUE(second.content);
    EXPECT_EQ(second.content->fileURLs, QList<QUrl>{broken});
    EXPECT_TRUE(second.content->image.isNull());
}

TEST_F(ClipboardTest, SystemPasteboardOffersFileManagerFormats) {
    SystemPasteboard pasteboard;
    const QUrl movie = file("with space.mp4", "movie");
    ClipboardHelper::copyVideoToClipboard(movie, pasteboard);
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->urls(), QList<QUrl>{movie});
    // The URI list ends its line with CRLF, whereas the GNOME format starts with the word copy and
    // has no final line break. Both carry the percent-encoded URL.
    EXPECT_EQ(data->data("text/uri-list"), movie.toEncoded() + "\r\n");
    EXPECT_EQ(data->data("x-special/gnome-copied-files"), "copy\n" + movie.toEncoded());
    EXPECT_TRUE(movie.toEncoded().contains("with%20space.mp4"));
    EXPECT_FALSE(data->hasImage());

    const QUrl image = gif();
    ClipboardHelper::copyGIFToClipboard(image, pasteboard);
    // Fetched anew because the clipboard owns the data and may delete the old object when its
    // content is replaced.
    data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->urls(), QList<QUrl>{image});
    EXPECT_TRUE(data->hasImage());
}

}  // namespace
