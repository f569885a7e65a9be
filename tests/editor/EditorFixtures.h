#pragma once

// A project folder on disk for the editor tests: the document's media URLs point at a cursor
// track with presses, key presses and captions written by the model's own writers.

#include "editor/EditorVM.h"
#include "model/JsonFile.h"
#include "model/RecordingProject.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>

namespace quillorbit::editor_fixtures {

constexpr double kDuration = 10;

inline CursorFrame sample(double t, double x, double y, bool clicking = false,
                          std::optional<CursorFrame::ClickType> click = std::nullopt) {
    CursorFrame f;
    f.timestamp = t;
    f.position = {x, y};
    f.isClicking = clicking;
    f.clickType = click;
    return f;
}

// 60 samples a second over the whole duration with a press (down and up) at each time of
// `pressTimes`, the pointer at (400, 300) in a 1920 × 1080 screen.
inline CursorRecording cursorTrack(const QList<double>& pressTimes, double duration = kDuration) {
    CursorRecording r;
    r.screenSize = {1920, 1080};
    const int n = static_cast<int>(duration * 60);
    for (int i = 0; i <= n; ++i) {
        const double t = i / 60.0;
        bool down = false;
        bool up = false;
        for (double p : pressTimes) {
            down = down || std::abs(t - p) < 1e-9;
            up = up || std::abs(t - (p + 5.0 / 60)) < 1e-9;
        }
        if (down) {
            r.frames.append(sample(t, 400, 300, true, CursorFrame::ClickType::leftDown));
        } else if (up) {
            r.frames.append(sample(t, 400, 300, false, CursorFrame::ClickType::leftUp));
        } else {
            r.frames.append(sample(t, 400 + i % 7, 300, false));
        }
    }
    return r;
}

inline KeyPressEvent key(double t, std::optional<QString> characters = QStringLiteral("a")) {
    KeyPressEvent e;
    e.id = QUuid::createUuid();
    e.timestamp = t;
    e.keyCode = static_cast<quint16>(4 + static_cast<int>(t * 10));
    e.characters = characters;
    e.displayString = characters.value_or(QStringLiteral("⌘"));
    return e;
}

inline CaptionSegment caption(double start, double end, const QString& text) {
    return {QUuid::createUuid(), start, end, text};
}

inline void writeCaptions(const QString& path, const QList<CaptionSegment>& captions) {
    QJsonArray array;
    for (const auto& c : captions) {
        array.append(c.toJson());
    }
    JsonFile::write(path, QJsonDocument(array).toJson(QJsonDocument::Compact));
}

// Where a fixture project's files lie.
enum class FolderLayout {
    // Every file directly in the temporary directory.
    flat,
    // As in the recordings folder: the media files in "<ID>/", the document at "<ID>.json".
    recordings,
};

// A project folder in a temporary directory.
struct ProjectFolder {
    QTemporaryDir dir;
    RecordingProject project;
    QString media;  // folder of the media files inside `dir`; empty for the flat layout

    QString path(const QString& name) const {
        return dir.filePath(media.isEmpty() ? name : media + QLatin1Char('/') + name);
    }
    // The document's place; the media folder of the recordings layout lies beside it.
    QString documentPath() const {
        return dir.filePath(project.id.toString(QUuid::WithoutBraces).toUpper() +
                            QStringLiteral(".json"));
    }
    // Services that save the document at documentPath().
    EditorServices services() const {
        EditorServices services;
        services.documentPath = [path = documentPath()](const QUuid&) { return path; };
        return services;
    }

    // The document with its side files: a cursor track with presses at 2 s and 6 s, three
    // typed keys and two captions.
    static std::unique_ptr<ProjectFolder> make(FolderLayout layout = FolderLayout::flat) {
        auto folder = std::make_unique<ProjectFolder>();
        RecordingProject& p = folder->project;
        p.id = QUuid::createUuid();
        if (layout == FolderLayout::recordings) {
            folder->media = p.id.toString(QUuid::WithoutBraces).toUpper();
            QDir(folder->dir.path()).mkdir(folder->media);
        }
        p.createdAt = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC);
        p.modifiedAt = p.createdAt;
        p.title = QStringLiteral("Fixture");
        p.duration = MediaTime::fromSeconds(kDuration);
        p.sourceRect = Rect(0, 0, 1920, 1080);
        p.videoFileURL = QUrl::fromLocalFile(folder->path(QStringLiteral("raw_video.mov")));
        p.cursorDataFileURL = QUrl::fromLocalFile(folder->path(QStringLiteral("cursor_data.json")));
        p.keyEventsFileURL = QUrl::fromLocalFile(folder->path(QStringLiteral("key_events.json")));
        p.captionsFileURL = QUrl::fromLocalFile(folder->path(QStringLiteral("captions.json")));
        cursorTrack({2.0, 6.0}).writeFile(p.cursorDataFileURL.toLocalFile());
        KeyPressEvent::writeFile(p.keyEventsFileURL->toLocalFile(), {key(1.0), key(1.2), key(1.4)});
        writeCaptions(p.captionsFileURL->toLocalFile(), {caption(0.5, 1.5, QStringLiteral("Hello")),
                                                         caption(2, 3, QStringLiteral("World"))});
        return folder;
    }
};

// An editor over `project` whose side files are loaded before the constructor returns.
inline std::unique_ptr<EditorVM> openSynchronously(const RecordingProject& project,
                                                   EditorServices services = {}) {
    return std::make_unique<EditorVM>(project, std::move(services),
                                      EditorMediaLoading::synchronous);
}

// Runs the event loop until `done` holds or five seconds pass; returns `done()`.
inline bool waitFor(const std::function<bool()>& done, int milliseconds = 5000) {
    QDeadlineTimer deadline(milliseconds);
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return done();
}

// Runs the event loop for a while, so that work which should not land has had its chance.
inline void spin(int milliseconds) {
    QDeadlineTimer deadline(milliseconds);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

}  // namespace quillorbit::editor_fixtures
