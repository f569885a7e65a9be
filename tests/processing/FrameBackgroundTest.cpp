/*
 * Checks the picture drawn behind a frame: when FrameBackground builds it anew, and which pixels
 * come out for gradients, picture files and input that cannot be used. render() keeps its last
 * result, and buildCount() tells how many times an image was really made, so the caching tests
 * call render() repeatedly on one object and compare the count. The static picture(), gradient()
 * and gradientPoints() are called directly where only the result matters. Picture files are
 * written to a temporary directory, so no test depends on files in the source tree.
 */
#include "processing/render/FrameBackground.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QPainter>
#include <QTemporaryDir>

namespace quillorbit {
namespace {

StylePreset gradientStyle() {
    StylePreset style;
    style.backgroundType = BackgroundType::gradient;
    style.backgroundGradientColors = {{1, 0, 0, 1}, {0, 0, 1, 1}, {0, 1, 0, 1}};
    return style;
}

TEST(FrameBackgroundTest, CacheRebuildsOnlyWhenItsKeyChanges) {
    FrameBackground background;
    StylePreset style = gradientStyle();
    background.render({1920, 1080}, style);
    background.render({1920, 1080}, style);
    background.render({1919.6, 1080}, style);  // rounds to the same width
    EXPECT_EQ(background.buildCount(), 1);

    // The changes pile up on one style, so each step differs from the one before in a single
    // field. The solid colour must count even while the type is still gradient: the key holds
    // fields that the current type does not draw.
    struct Change {
        const char* what;
        void (*apply)(StylePreset&);
    };
    const Change changes[] = {
        {"third colour",
         [](StylePreset& s) {
             s.backgroundGradientColors[2] = {0, 0, 0, 1};
         }},
        {"solid colour",
         [](StylePreset& s) {
             s.backgroundColor = {0.5, 0.5, 0.5, 1};
         }},
        {"angle", [](StylePreset& s) { s.backgroundGradientAngle = 90; }},
        {"type", [](StylePreset& s) { s.backgroundType = BackgroundType::solid; }},
    };
    int expected = 1;
    for (const Change& c : changes) {
        c.apply(style);
        background.render({1920, 1080}, style);
        // The repeated call must be answered from the cache, so each change adds exactly one
        // build: the count runs from 1 to 5 here.
        background.render({1920, 1080}, style);
        EXPECT_EQ(background.buildCount(), ++expected) << c.what;
    }
    background.render({1280, 720}, style);
    EXPECT_EQ(background.buildCount(), ++expected);
    // A fifth gradient colour takes no part.
    style.backgroundGradientColors = {{1, 0, 0, 1}, {0, 0, 1, 1}, {0, 1, 0, 1}, {1, 1, 1, 1}};
    background.render({1280, 720}, style);
    style.backgroundGradientColors.append({0.3, 0.3, 0.3, 1});
    background.render({1280, 720}, style);
    // Two calls, one build (6 to 7): the fourth colour changes the key, the fifth does not. The
    // type is solid by now, so gradient colours belong to the key there too.
    EXPECT_EQ(background.buildCount(), ++expected);
}

TEST(FrameBackgroundTest, ReplacedPictureIsNoticedByItsModificationTime) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bg.png"));
    QImage red(40, 20, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(path));
    StylePreset style;
    style.backgroundType = BackgroundType::image;
    style.backgroundImageURL = QUrl::fromLocalFile(path);
    FrameBackground background;
    // 40 × 20 must grow by 1.8 to cover 64 × 36, giving 72 × 36. The centre pixel is clear of the
    // cropped edges.
    EXPECT_EQ(background.render({64, 36}, style).pixelColor(32, 18), QColor(Qt::red));
    QImage green = red;
    green.fill(Qt::green);
    ASSERT_TRUE(green.save(path));
    QFile file(path);
    // setFileTime() needs an open file. ReadWrite keeps the contents, whereas WriteOnly alone
    // would empty the green picture just saved.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // The path stays the same and both saves may fall within one tick of the file system's clock,
    // so the time is pushed 5 s ahead to make the difference certain.
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(5),
                                 QFileDevice::FileModificationTime));
    file.close();
    EXPECT_EQ(background.render({64, 36}, style).pixelColor(32, 18), QColor(Qt::green));
    EXPECT_EQ(background.buildCount(), 2);
}

TEST(FrameBackgroundTest, PictureFillsTheCanvasCentred) {
    // 4000 × 1000: red, blue, green columns of 1000, 2000 and 1000. On 1920 × 1080 the picture
    // is height-bound and shows only the middle 1777.7… columns: all blue.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("wide.png"));
    QImage wide(4000, 1000, QImage::Format_RGB32);
    QPainter painter(&wide);
    painter.fillRect(0, 0, 1000, 1000, Qt::red);
    painter.fillRect(1000, 0, 2000, 1000, Qt::blue);
    painter.fillRect(3000, 0, 1000, 1000, Qt::green);
    painter.end();
    ASSERT_TRUE(wide.save(path));
    const QImage bg = FrameBackground::picture(1920, 1080, QUrl::fromLocalFile(path));
    ASSERT_EQ(bg.size(), QSize(1920, 1080));
    // The scale is 1080 / 1000 = 1.08, so the visible columns run from about 1111 to 2889, inside
    // the blue part from 1000 to 3000. Opposite corners would show a picture that is off centre or
    // stretched.
    for (const QPoint p : {QPoint(0, 0), QPoint(1919, 1079), QPoint(960, 540)}) {
        EXPECT_EQ(bg.pixelColor(p), QColor(Qt::blue)) << p.x();
    }
}

TEST(FrameBackgroundTest, UnreadablePicturesGiveDarkGrey) {
    QTemporaryDir dir;
    const QString empty = dir.filePath(QStringLiteral("empty.png"));
    QFile(empty).open(QIODevice::WriteOnly);
    const QString junk = dir.filePath(QStringLiteral("junk.png"));
    {
        // The inner scope closes the file, so its bytes are on disk before picture() reads it.
        QFile f(junk);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a picture");
    }
    // A bitmap header announcing 40000 × 40000 pixels: refused before decoding.
    const QString huge = dir.filePath(QStringLiteral("huge.bmp"));
    {
        QByteArray header(54, '\0');
        // Writes the lowest byte first, as the bitmap format wants: 40000 is 0x9C40 and becomes 40
        // 9C 00 00.
        auto put32 = [&](int at, quint32 v) {
            for (int i = 0; i < 4; ++i) {
                header[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
            }
        };
        header[0] = 'B';
        header[1] = 'M';
        put32(2, 54 + 16);
        put32(10, 54);
        put32(14, 40);
        put32(18, 40000);
        put32(22, 40000);
        header[26] = 1;
        header[28] = 24;
        QFile f(huge);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Just 16 bytes of pixels follow, while the announced size at 24 bits would need about 4.8
        // GB. The test must not end up allocating that.
        f.write(header + QByteArray(16, '\x7f'));
    }
    const QRgb grey = QColor::fromRgbF(0.1f, 0.1f, 0.1f).rgb();
    // A directory and a missing path have to end in the same grey as a damaged file.
    for (const QString& path :
         {empty, junk, huge, dir.path(), dir.filePath(QStringLiteral("no"))}) {
        EXPECT_EQ(FrameBackground::picture(32, 18, QUrl::fromLocalFile(path)).pixel(5, 5), grey)
            << path.toStdString();
    }
    EXPECT_FALSE(
        FrameBackground::fileIsLoadable(QUrl(QStringLiteral("https://example.com/a.png"))));
}

TEST(FrameBackgroundTest, GradientFallbacks) {
    const QRgb grey = QColor::fromRgbF(0.1f, 0.1f, 0.1f).rgb();
    EXPECT_EQ(FrameBackground::gradient(8, 8, {}, 0).pixel(4, 4), grey);
    EXPECT_EQ(FrameBackground::gradient(8, 8, {{0, 1, 0, 1}}, 0).pixelColor(0, 0),
              QColor(Qt::green));
    StylePreset style;
    style.backgroundType = BackgroundType::image;
    style.backgroundColor = {1, 0, 1, 1};
    FrameBackground background;
    // An image background without any picture URL shows the solid colour, not the grey used for a
    // file that cannot be read.
    EXPECT_EQ(background.render({8, 8}, style).pixelColor(1, 1), QColor(Qt::magenta));
    // The points lie half a diagonal (about 111.8) from the centre (100, 50), so at 90 degrees
    // they are at y −61.8 and 161.8, outside the canvas.
    const auto [p0, p1] = FrameBackground::gradientPoints(200, 100, 90);
    EXPECT_NEAR(p0.x, 100, 1e-9);
    EXPECT_NEAR(p0.y, 50 - std::hypot(200, 100) / 2, 1e-9);
    EXPECT_NEAR(p1.y, 50 + std::hypot(200, 100) / 2, 1e-9);
}

}  // namespace
}  // namespace quillorbit
