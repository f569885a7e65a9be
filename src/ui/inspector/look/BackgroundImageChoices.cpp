/*
 * Turns a picked file, the desktop wallpaper or a history entry into the project's background,
 * with all three ending in apply(). That method records the URL in the stored history first and
 * changes the project only if this succeeds. The list in memory is a copy of the stored one, and
 * recentChanged is emitted only when the copy really changes.
 */
#include "ui/inspector/look/BackgroundImageChoices.h"

#include "editor/EditorVM.h"
#include "model/BackgroundImageHistory.h"
#include "platform/desktop/DesktopWallpaper.h"
#include "ui/common/FilePanel.h"
#include "ui/common/FutureCallbacks.h"

#include <QGuiApplication>
#include <QImageReader>
#include <QMimeDatabase>
#include <QScreen>

namespace quillorbit {

namespace {

// Every picture type QImageReader reads, by MIME type, the PNG type first.
QList<FileKind> imageKinds() {
    QList<FileKind> kinds{{QStringLiteral("image/png"), QStringLiteral("png")}};
    const QMimeDatabase mimes;
    for (const QByteArray& type : QImageReader::supportedMimeTypes()) {
        const QString name = QString::fromLatin1(type);
        if (name == QLatin1String("image/png")) {
            // PNG was placed first in the list above, so it is skipped here to avoid a second
            // entry.
            continue;
        }
        kinds.append({name, mimes.mimeTypeForName(name).preferredSuffix()});
    }
    return kinds;
}

}  // namespace

BackgroundImageChoices::BackgroundImageChoices(EditorVM& editor, UserDefaults& defaults,
                                               std::function<void(const QString&)> status,
                                               QObject* parent)
    : QObject(parent),
      editor_(editor),
      defaults_(defaults),
      status_(std::move(status)),
      findWallpaper_([](QSize screen) { return DesktopWallpaper().find(screen); }) {
    recent_ = BackgroundImageHistory::load(defaults_);
}

void BackgroundImageChoices::reload() {
    const QList<QUrl> loaded = BackgroundImageHistory::load(defaults_);
    // Comparing first spares listeners a rebuild when the stored list is the same.
    if (loaded != recent_) {
        recent_ = loaded;
        emit recentChanged();
    }
}

void BackgroundImageChoices::chooseImage(FilePanel& files, QWidget* parent) {
    const std::optional<QString> path = files.openFile(parent, QString(), imageKinds());
    // No path means no choice was made: the project, the history and the status line stay as they
    // are.
    if (!path) {
        return;
    }
    apply(QUrl::fromLocalFile(*path), QStringLiteral("Background image selected."));
}

void BackgroundImageChoices::useDesktop() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        status_(QStringLiteral("No desktop wallpaper image was found."));
        return;
    }
    // Converts the logical size to device pixels: 1440 x 900 at a ratio of 2 becomes 2880 x 1800.
    const QSize size = screen->size() * screen->devicePixelRatio();
    runInBackground(
        this,
        [find = findWallpaper_, size]() -> std::optional<QString> {
            try {
                return find(size);
            } catch (...) {
                return std::nullopt;
            }
        },
        [this](const std::optional<QString>& path) {
            if (!path) {
                status_(QStringLiteral("No desktop wallpaper image was found."));
                return;
            }
            apply(QUrl::fromLocalFile(*path),
                  QStringLiteral("Using desktop wallpaper as background."));
        });
}

void BackgroundImageChoices::apply(const QUrl& url, const QString& success) {
    // A refused picture returns before the project is touched, yet the list is still reloaded in
    // case the attempt changed what is stored.
    if (!BackgroundImageHistory::add(url, defaults_)) {
        reload();
        status_(QStringLiteral("Background image could not be loaded."));
        return;
    }
    editor_.changeProject([&](RecordingProject& p) {
        p.style.backgroundType = BackgroundType::image;
        p.style.backgroundImageURL = url;
    });
    reload();
    status_(success);
}

void BackgroundImageChoices::clearHistory() {
    defaults_.remove(BackgroundImageHistory::defaultsKey());
    // The signal is sent only if there was something to clear, while the status is reported either
    // way.
    if (!recent_.isEmpty()) {
        recent_.clear();
        emit recentChanged();
    }
    status_(QStringLiteral("Background history cleared."));
}

}  // namespace quillorbit
