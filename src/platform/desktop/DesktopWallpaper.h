#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace quillorbit {

// The desktop's background picture as a file: GNOME and desktops alike keep it as a URI in
// the setting org.gnome.desktop.background "picture-uri" ("picture-uri-dark" while the colour
// scheme prefers dark). A URI naming an XML background description (Debian's default) is read
// for the file whose size is nearest the screen's. The settings program is started directly
// with fixed arguments; nothing read from the settings reaches a command line.
class DesktopWallpaper {
  public:
    // How the settings and files are read; tests substitute both.
    struct System {
        // The standard output of `gsettings <arguments>`, or nothing when it could not run or
        // failed.
        std::function<std::optional<QString>(const QStringList& arguments)> gsettings;
        // The bytes of a small file (links followed), or nothing.
        std::function<std::optional<QByteArray>(const QString& path)> readSmallFile;
        // Whether a regular file exists at the path.
        std::function<bool(const QString& path)> isFile;
    };
    static System realSystem();

    DesktopWallpaper() : DesktopWallpaper(realSystem()) {}
    explicit DesktopWallpaper(System system) : system_(std::move(system)) {}

    // The picture's path for a screen of `screen` pixels, or nothing. Blocks while the
    // settings program runs: call it off the main thread.
    std::optional<QString> find(QSize screen) const;

    // The local path of a printed setting ('file:///…'), or nothing for an empty or non-file
    // URI.
    static std::optional<QString> pathFromSetting(const QString& printed);
    // The file of an XML background description whose size is nearest `screen` (the smallest
    // sum of the width and height differences; the first of equals), or its only file when it
    // gives no sizes. Relative names are taken from `folder`.
    static std::optional<QString> fileFromDescription(const QByteArray& xml, QSize screen,
                                                      const QString& folder);

  private:
    System system_;
};

}  // namespace quillorbit
