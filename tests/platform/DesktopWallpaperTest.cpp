#include "platform/desktop/DesktopWallpaper.h"

#include <QMap>

#include <gtest/gtest.h>

namespace quillorbit {
namespace {

// Quotes and the trailing newline are optional around the address, and percent escapes are
// decoded. Only a file address with a path gives a result; web addresses, relative names and empty
// values give none.
TEST(DesktopWallpaperTest, SettingText) {
    const std::pair<const char*, std::optional<QString>> cases[] = {
        {"'file:///usr/share/backgrounds/a%20b.jpg'\n", QString("/usr/share/backgrounds/a b.jpg")},
        {"file:///x.png", QString("/x.png")},
        {"''\n", std::nullopt},
        {"'https://example.org/w.jpg'", std::nullopt},
        {"'relative/name.jpg'", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [printed, path] : cases) {
        EXPECT_EQ(DesktopWallpaper::pathFromSetting(QString::fromUtf8(printed)), path) << printed;
    }
}

TEST(DesktopWallpaperTest, DescriptionGivesTheNearestSize) {
    const QByteArray sized = R"(<?xml version="1.0"?>
<background>
  <static>
    <duration>8640000.0</duration>
    <file>
      <size width="1280" height="720">small.svg</size>
      <size width="1920" height="1080">/abs/full-hd.svg</size>
      <size width="3840" height="2160">uhd.svg</size>
    </file>
  </static>
</background>)";
    // The nearest size wins even when it is smaller than the screen: 2560 wide is 640 from 1920
    // but 1280 from 3840, so the full-HD picture is taken. Relative names are resolved against the
    // base folder, absolute ones stay as they are.
    const struct {
        QSize screen;
        QString file;
    } cases[] = {
        {{1920, 1080}, "/abs/full-hd.svg"},
        {{1366, 768}, "/base/small.svg"},
        {{2560, 1440}, "/abs/full-hd.svg"},
        {{5120, 2880}, "/base/uhd.svg"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DesktopWallpaper::fileFromDescription(sized, c.screen, "/base"), c.file);
    }
    const QByteArray plain = "<background><static><file>one.png</file></static></background>";
    // A file without sizes fits any screen; a description that names no file, or breaks off, gives
    // no path.
    EXPECT_EQ(DesktopWallpaper::fileFromDescription(plain, {800, 600}, "/b"),
              QString("/b/one.png"));
    EXPECT_EQ(DesktopWallpaper::fileFromDescription("<background/>", {800, 600}, "/b"),
              std::nullopt);
    EXPECT_EQ(DesktopWallpaper::fileFromDescription("<background><file>", {800, 600}, "/b"),
              std::nullopt);
}

TEST(DesktopWallpaperTest, AsksFixedSettingsAndPrefersTheDarkPictureInADarkScheme) {
    QMap<QString, QString> settings;
    QList<QStringList> asked;
    QMap<QString, QByteArray> files;
    // The functions hold the maps by reference, so edits between calls to find() are seen by the
    // same wallpaper object. Names ending in .png count as existing files without an entry; the
    // .svg names need one in `files`.
    DesktopWallpaper::System system{
        .gsettings = [&](const QStringList& args) -> std::optional<QString> {
            asked << args;
            const QString key = args.value(1) + ' ' + args.value(2);
            if (!settings.contains(key)) {
                return std::nullopt;
            }
            return settings.value(key);
        },
        .readSmallFile = [&](const QString& path) -> std::optional<QByteArray> {
            if (!files.contains(path)) {
                return std::nullopt;
            }
            return files.value(path);
        },
        .isFile =
            [&](const QString& path) { return files.contains(path) || path.endsWith(".png"); },
    };
    const DesktopWallpaper wallpaper(system);

    EXPECT_EQ(wallpaper.find({1920, 1080}), std::nullopt);  // no settings program

    settings["org.gnome.desktop.background picture-uri"] = "'file:///w/light.png'\n";
    settings["org.gnome.desktop.background picture-uri-dark"] = "'file:///w/dark.png'\n";
    // Drops the queries of the search above, so the list compared below holds those of a single
    // find().
    asked.clear();
    EXPECT_EQ(wallpaper.find({1920, 1080}), QString("/w/light.png"));
    // The scheme is asked first and has no answer here, which counts as not dark. The dark picture
    // is set but must not even be asked for.
    EXPECT_EQ(asked, (QList<QStringList>{{"get", "org.gnome.desktop.interface", "color-scheme"},
                                         {"get", "org.gnome.desktop.background", "picture-uri"}}));

    settings["org.gnome.desktop.interface color-scheme"] = "'prefer-dark'\n";
    EXPECT_EQ(wallpaper.find({1920, 1080}), QString("/w/dark.png"));
    // An empty dark setting falls back to the light picture although the scheme is still dark.
    settings["org.gnome.desktop.background picture-uri-dark"] = "''\n";
    EXPECT_EQ(wallpaper.find({1920, 1080}), QString("/w/light.png"));

    // Debian's default: an XML description naming pictures by size.
    settings["org.gnome.desktop.interface color-scheme"] = "'default'\n";
    settings["org.gnome.desktop.background picture-uri"] = "'file:///d/desktop-background.xml'";
    files["/d/desktop-background.xml"] =
        "<background><static><file><size width=\"1920\" height=\"1080\">a.svg</size>"
        "<size width=\"1024\" height=\"768\">b.svg</size></file></static></background>";
    // Only b.svg is given an entry. The 1024x768 screen finds it, while the larger screen matches
    // a.svg and gets no picture rather than the other size.
    files["/d/b.svg"] = "<svg/>";
    EXPECT_EQ(wallpaper.find({1024, 768}), QString("/d/b.svg"));
    EXPECT_EQ(wallpaper.find({1920, 1080}), std::nullopt);  // a.svg does not exist
}

}  // namespace
}  // namespace quillorbit
