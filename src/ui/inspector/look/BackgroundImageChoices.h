#pragma once

#include <QList>
#include <QObject>
#include <QSize>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QWidget;

namespace quillorbit {

class EditorVM;
class FilePanel;
class UserDefaults;

// The background-image actions the "Look" and "Background" cards share: choosing a picture,
// using the desktop's, and the recently used pictures (one list for both cards, loaded when
// the panel is made and again after every attempt). Every outcome is reported through
// `status`. Main thread only.
class BackgroundImageChoices : public QObject {
    Q_OBJECT

  public:
    // The desktop picture for a screen of the given size, or nothing. Runs off the main thread.
    using WallpaperFinder = std::function<std::optional<QString>(QSize screen)>;

    BackgroundImageChoices(EditorVM& editor, UserDefaults& defaults,
                           std::function<void(const QString&)> status, QObject* parent = nullptr);

    const QList<QUrl>& recent() const { return recent_; }

    // Asks for a picture of a type QImageReader reads and applies it.
    void chooseImage(FilePanel& files, QWidget* parent);
    // Looks the desktop picture up in the background and applies it when found.
    void useDesktop();
    // Records the picture in the history and makes it the background, as one undo step;
    // reports `success`, or that the picture could not be loaded (the style then stays).
    void apply(const QUrl& url, const QString& success);
    // Forgets the history; the project keeps its background.
    void clearHistory();

    void setWallpaperFinder(WallpaperFinder finder) { findWallpaper_ = std::move(finder); }

  signals:
    void recentChanged();

  private:
    void reload();

    EditorVM& editor_;
    UserDefaults& defaults_;
    std::function<void(const QString&)> status_;
    WallpaperFinder findWallpaper_;
    QList<QUrl> recent_;
};

}  // namespace quillorbit
