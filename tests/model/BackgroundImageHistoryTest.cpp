/*
 * Drives the background picture history against real image files and a real settings file in a
 * temporary folder, then the bounded image reader beneath it. A history test stores a raw list,
 * lets a load or an add work on it, and checks three things: the paths returned, the list now
 * stored and the number of writes that took. The reader tests feed it pictures whose headers claim
 * chosen sizes, a picture to scale, and a JPEG with an orientation patched in.
 */
#include "model/BackgroundImageHistory.h"
#include "model/BoundedImageReader.h"
#include "platform/desktop/SettingsUserDefaults.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtEndian>

using namespace quillorbit;

namespace {

// The real settings file, counting the writes that reach it.
class CountingDefaults : public UserDefaults {
  public:
    explicit CountingDefaults(const QString& path) : inner_(path) {}
    QVariant value(const QString& key) const override { return inner_.value(key); }
    // Counts calls rather than changes: storing an equal value again still adds one, so an
    // unchanged count means that nothing was written back at all.
    void setValue(const QString& key, const QVariant& value) override {
        ++writes;
        inner_.setValue(key, value);
    }
    void remove(const QString& key) override {
        ++writes;
        inner_.remove(key);
    }
    int writes = 0;

  private:
    SettingsUserDefaults inner_;
};

class BackgroundImageHistoryTest : public ::testing::Test {
  protected:
    // Gives the path back even if saving failed, since EXPECT_TRUE records the failure without
    // leaving the function. An existing file of that name is overwritten.
    QString image(const QString& name) {
        const QString path = dir_.filePath(name);
        QImage img(8, 6, QImage::Format_RGB32);
        img.fill(Qt::darkCyan);
        EXPECT_TRUE(img.save(path, "PNG"));
        return path;
    }
    QStringList images(int count) {
        QStringList paths;
        for (int i = 0; i < count; ++i) {
            // Numbers are padded to two digits: img00.png, img01.png and so on up to img12.png for
            // thirteen.
            paths.append(image(QStringLiteral("img%1.png").arg(i, 2, 10, QLatin1Char('0'))));
        }
        return paths;
    }
    // Plants a value behind the history's back, then zeroes the counter so that `writes` covers
    // just what the code under test does afterwards.
    void store(const QVariant& value) {
        defaults_.setValue(BackgroundImageHistory::defaultsKey(), value);
        defaults_.writes = 0;
    }
    QStringList stored() const {
        return defaults_.value(BackgroundImageHistory::defaultsKey()).toStringList();
    }
    static QStringList paths(const QList<QUrl>& urls) {
        QStringList out;
        for (const QUrl& u : urls) {
            out.append(u.toLocalFile());
        }
        return out;
    }

    // Must stay declared before defaults_, whose initialiser asks it for a path; destruction runs
    // the other way, so the settings object goes before its folder.
    QTemporaryDir dir_;
    CountingDefaults defaults_{dir_.filePath(QStringLiteral("defaults.ini"))};
};

// A BMP whose header claims `width` by `height` pixels; the file itself stays tiny.
QString bmpClaiming(const QString& path, qint32 width, qint32 height) {
    QImage img(2, 2, QImage::Format_RGB32);
    img.fill(Qt::red);
    img.save(path, "BMP");
    QFile f(path);
    f.open(QIODevice::ReadWrite);
    QByteArray bytes = f.readAll();
    // A BMP header holds the width at byte 18 and the height at byte 22, both as 32-bit
    // little-endian numbers. The pixel data behind it remains that of a 2 x 2 picture.
    qToLittleEndian(width, bytes.data() + 18);
    qToLittleEndian(height, bytes.data() + 22);
    // Reading left the position at the end of the file; without the seek the patched bytes would
    // be appended and the old header would stay in force.
    f.seek(0);
    f.write(bytes);
    return path;
}

}  // namespace

TEST_F(BackgroundImageHistoryTest, LoadKeepsTwelveAndRewritesOnlyOnChange) {
    const QStringList thirteen = images(13);
    store(thirteen);
    // The cut falls at the end of the list: img12.png goes, and the shortened list is written back
    // once. The second load below finds twelve usable entries and has nothing to write.
    EXPECT_EQ(paths(BackgroundImageHistory::load(defaults_)), thirteen.first(12));
    EXPECT_EQ(defaults_.writes, 1);
    EXPECT_EQ(stored(), thirteen.first(12));

    EXPECT_EQ(paths(BackgroundImageHistory::load(defaults_)), thirteen.first(12));
    EXPECT_EQ(defaults_.writes, 1);
}

TEST_F(BackgroundImageHistoryTest, TwoSpellingsOfOneFileCollapse) {
    const QString a = image("a.png");
    const QString b = image("b.png");
    // The first entry spells a.png through a folder `sub` that is never created. It collapses with
    // the plain spelling in third place, keeps the earlier position, and is stored in the plain
    // form.
    store(QStringList{dir_.path() + "/./sub/../a.png", b, a});
    EXPECT_EQ(paths(BackgroundImageHistory::load(defaults_)), (QStringList{a, b}));
    EXPECT_EQ(stored(), (QStringList{a, b}));
    EXPECT_EQ(defaults_.writes, 1);
}

TEST_F(BackgroundImageHistoryTest, UnusableFilesDropOut) {
    struct Case {
        const char* name;
        std::function<void(const QString&)> spoil;
        bool usable;
    };
    const auto resize = [](qint64 size) {
        // Growing a PNG adds bytes after its image data, so the picture itself stays intact and
        // the file size alone decides between the two 80 MiB cases.
        return [size](const QString& p) { ASSERT_TRUE(QFile::resize(p, size)); };
    };
    const Case cases[] = {
        {"deleted", [](const QString& p) { QFile::remove(p); }, false},
        {"emptied", resize(0), false},
        {"exactly 80 MiB", resize(BackgroundImageHistory::kMaxFileBytes), true},
        {"one byte over 80 MiB", resize(BackgroundImageHistory::kMaxFileBytes + 1), false},
        {"turned into a folder",
         [](const QString& p) {
             // The file has to go first, as a folder cannot be created under a name already taken.
             QFile::remove(p);
             QDir().mkdir(p);
         },
         false},
        {"replaced by text",
         [](const QString& p) {
             // The name still ends in .png, so this case shows that the content decides, not the
             // extension.
             QFile f(p);
             f.open(QIODevice::WriteOnly);
             f.write("not an image at all");
         },
         false},
        {"header claims 20000 x 20000", [](const QString& p) { bmpClaiming(p, 20000, 20000); },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString a = image("a.png");
        const QString b = image("b.png");
        const QString c2 = image("c.png");
        store(QStringList{a, b, c2});
        // The middle entry is the one spoiled, so the expected list also shows that its neighbours
        // survive in their order.
        c.spoil(b);
        const QStringList expected = c.usable ? QStringList{a, b, c2} : QStringList{a, c2};
        EXPECT_EQ(paths(BackgroundImageHistory::load(defaults_)), expected);
        EXPECT_EQ(stored(), expected);
        // A list that comes through whole is not rewritten; a dropped entry costs exactly one
        // write.
        EXPECT_EQ(defaults_.writes, c.usable ? 0 : 1);
        QFile::remove(b);
        // QFile::remove does not delete a folder, so the folder case needs this; left behind, it
        // would stop the next round from saving b.png.
        QDir().rmdir(b);
    }
}

TEST_F(BackgroundImageHistoryTest, AddMovesToFrontAndDropsTheOldest) {
    const QStringList twelve = images(12);
    store(twelve);
    ASSERT_TRUE(BackgroundImageHistory::add(QUrl::fromLocalFile(twelve[5]), defaults_));
    QStringList expected = twelve;
    // Entry 5 moves to the front and the others keep their order: 5, 0, 1, 2, 3, 4, 6 to 11. The
    // length stays twelve, so nothing drops out.
    expected.move(5, 0);
    EXPECT_EQ(stored(), expected);

    const QString fresh = image("fresh.png");
    ASSERT_TRUE(
        BackgroundImageHistory::add(QUrl::fromLocalFile(dir_.path() + "/./fresh.png"), defaults_));
    expected.prepend(fresh);
    // A new file makes thirteen, so the last one, img11.png, goes. The added path was spelled with
    // "/./" but is expected in its plain form.
    expected.removeLast();
    EXPECT_EQ(stored(), expected);
    EXPECT_EQ(paths(BackgroundImageHistory::load(defaults_)), expected);
}

TEST_F(BackgroundImageHistoryTest, AddOfAnUnusableFileTouchesNothing) {
    const QString a = image("a.png");
    // The second path names no file. A refused add must leave even this entry alone, although a
    // load would drop it.
    const QStringList before{a, dir_.filePath("deleted-long-ago.png")};
    store(before);
    QFile text(dir_.filePath("notes.png"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("hello");
    text.close();
    EXPECT_FALSE(BackgroundImageHistory::add(QUrl::fromLocalFile(text.fileName()), defaults_));
    EXPECT_FALSE(BackgroundImageHistory::add(QUrl("https://example.com/a.png"), defaults_));
    EXPECT_EQ(defaults_.writes, 0);
    EXPECT_EQ(stored(), before);
}

TEST_F(BackgroundImageHistoryTest, AValueOfAnotherTypeIsAnEmptyHistoryUntilTheNextAdd) {
    const QString a = image("a.png");
    store(QStringLiteral("just text"));
    EXPECT_TRUE(BackgroundImageHistory::load(defaults_).isEmpty());
    // One element that is not text spoils the whole list: `a` is a usable picture, yet the load
    // returns nothing.
    store(QVariantList{a, 7});
    EXPECT_TRUE(BackgroundImageHistory::load(defaults_).isEmpty());
    EXPECT_EQ(defaults_.writes, 0);

    // The add starts from an empty history and replaces the mistyped value with a proper list.
    ASSERT_TRUE(BackgroundImageHistory::add(QUrl::fromLocalFile(a), defaults_));
    EXPECT_EQ(stored(), QStringList{a});
}

// A settings file can hold a list of any length; a load looks at its first kMaxStoredPaths paths
// only, and writes back what it keeps.
TEST_F(BackgroundImageHistoryTest, AnOversizedStoredListIsCutBeforeItIsExamined) {
    const QString first = image("first.png");
    const QString last = image("last.png");
    QStringList hostile{first};
    for (int i = 0; i < 10'000; ++i) {
        hostile.append(dir_.filePath(QStringLiteral("missing%1.png").arg(i)));
    }
    // This file exists and is usable, so a load that went through the whole list would keep it.
    // Its absence from the result proves the cut.
    hostile.append(last);
    const QString path = dir_.filePath(QStringLiteral("hostile.ini"));
    QFile ini(path);
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[General]\n" + BackgroundImageHistory::defaultsKey().toUtf8() + "=" +
              hostile.join(QStringLiteral(", ")).toUtf8() + "\n");
    ini.close();

    SettingsUserDefaults settings(path);
    // Makes sure the handwritten line really reads back as the full list of 10,002 paths;
    // otherwise the checks below could pass for the wrong reason.
    ASSERT_EQ(settings.value(BackgroundImageHistory::defaultsKey()).toStringList(), hostile);
    EXPECT_EQ(paths(BackgroundImageHistory::load(settings)), QStringList{first});
    EXPECT_EQ(
        SettingsUserDefaults(path).value(BackgroundImageHistory::defaultsKey()).toStringList(),
        QStringList{first});
}

TEST(BoundedImageReader, RefusesPicturesBeyondTheLimits) {
    QTemporaryDir dir;
    struct Case {
        qint32 width;
        qint32 height;
        bool accepted;
    };
    // Two separate limits: 16385 x 2 has few pixels but too long a side, while 8192 x 8193 has
    // allowed sides but exceeds the 67,108,864 pixels of 8192 x 8192.
    const Case cases[] = {
        {16384, 2, true},    {16385, 2, false},       {8192, 8192, true},
        {8192, 8193, false}, {100000, 100000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height);
        const QString path = bmpClaiming(dir.filePath("claim.bmp"), c.width, c.height);
        // Accepted sizes come back although the file lacks the pixels for them, so the answer
        // rests on the header.
        const auto size = BoundedImageReader::imageSize(path);
        EXPECT_EQ(size.has_value(), c.accepted);
        if (!c.accepted) {
            EXPECT_TRUE(BoundedImageReader::readScaled(path, {64, 64}).isNull());
        }
    }
}

TEST(BoundedImageReader, DecodesScaledToFit) {
    QTemporaryDir dir;
    const QString path = dir.filePath("wide.png");
    QImage img(400, 200, QImage::Format_RGB32);
    img.fill(Qt::blue);
    ASSERT_TRUE(img.save(path));
    EXPECT_EQ(BoundedImageReader::imageSize(path), QSize(400, 200));
    // The picture is fitted into the box with its proportions kept: 400 x 200 into 100 x 100 is a
    // factor of 0.25, giving 100 x 50. A larger box does not enlarge it.
    EXPECT_EQ(BoundedImageReader::readScaled(path, {100, 100}).size(), QSize(100, 50));
    EXPECT_EQ(BoundedImageReader::readScaled(path, {1000, 1000}).size(), QSize(400, 200));
    EXPECT_EQ(BoundedImageReader::readScaled(path, {1000, 1000}).pixelColor(10, 10),
              QColor(Qt::blue));
}

// A photo stored sideways with an EXIF orientation comes out upright, scaled in its upright
// shape.
TEST(BoundedImageReader, AppliesTheRecordedOrientation) {
    QTemporaryDir dir;
    const QString path = dir.filePath("portrait.jpg");
    QImage stored(400, 200, QImage::Format_RGB32);
    stored.fill(Qt::white);
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 100; ++x) {
            stored.setPixelColor(x, y, Qt::red);  // the stored picture's left quarter
        }
    }
    QByteArray jpeg;
    {
        QBuffer buffer(&jpeg);
        ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
        ASSERT_TRUE(stored.save(&buffer, "JPEG", 95));
    }
    // An APP1 segment right after the start marker: Exif, big-endian TIFF header, one IFD
    // entry: Orientation (0x0112), SHORT, 1 value: 6 (turn a quarter clockwise to show).
    const char exif[] =
        "\xFF\xE1\x00\x22"
        "Exif\0\0"
        "MM\x00\x2A\x00\x00\x00\x08"
        "\x00\x01"
        "\x01\x12\x00\x03\x00\x00\x00\x01\x00\x06\x00\x00"
        "\x00\x00\x00\x00";
    // Offset 2 is just past the two-byte start marker. The segment contains zero bytes, so its
    // length comes from sizeof, less the terminator. Its own length field, 0x22, is 34: 2 for
    // itself, 6 for the Exif tag, 8 for the TIFF header, 2 for the entry count, 12 for the entry
    // and 4 for the closing offset.
    jpeg.insert(2, QByteArray(exif, sizeof(exif) - 1));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(jpeg), jpeg.size());
    }

    EXPECT_EQ(BoundedImageReader::imageSize(path), QSize(200, 400));
    const QImage upright = BoundedImageReader::readScaled(path, {100, 100});
    // The upright 200 x 400 is what gets fitted, giving 50 x 100; ignoring the orientation would
    // give 100 x 50.
    ASSERT_EQ(upright.size(), QSize(50, 100));
    // Turned a quarter clockwise, the stored left quarter is the top quarter.
    EXPECT_GT(upright.pixelColor(25, 5).red(), 200);
    // Bounds rather than exact colours, because JPEG is lossy. Red fills about the top 25 of 100
    // rows, so row 5 is well inside it and row 95 well inside the white, where green is high.
    EXPECT_LT(upright.pixelColor(25, 5).green(), 60);
    EXPECT_GT(upright.pixelColor(25, 95).green(), 200);
}
