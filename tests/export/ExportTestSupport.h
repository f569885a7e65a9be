#pragma once

// Fixtures of the export tests: generated recordings, a project around them, compositor and
// audio-source doubles, and waiting for an export's future on the main thread.
#include "export/ExportAudioSource.h"
#include "export/ExportCancellation.h"
#include "export/ExportFrameCompositor.h"
#include "model/RecordingProject.h"
#include "platform/MediaTestSupport.h"
#include "support/EnvironmentOverride.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QFutureWatcher>
#include <QTimer>
#include <QUrl>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <semaphore>
#include <vector>

namespace quillorbit::testing {

// Points TMPDIR, and so the system's temporary folder (QDir::tempPath()), at `folder` for the
// life of the object.
class TemporaryFolderOverride : public EnvironmentOverride {
  public:
    explicit TemporaryFolderOverride(const QString& folder)
        : EnvironmentOverride("TMPDIR", QFile::encodeName(folder)) {}
};

// The user's folders as the environment names them: the cache (XDG_CACHE_HOME), home (HOME)
// and runtime (XDG_RUNTIME_DIR) folders; none: the variable is unset.
struct UserFolders {
    std::optional<QByteArray> cache;
    std::optional<QByteArray> home;
    std::optional<QByteArray> runtime;
};

// The environment names `folders` as the user's for the life of the object.
class UserFoldersOverride {
  public:
    explicit UserFoldersOverride(const UserFolders& folders)
        : cache_("XDG_CACHE_HOME", folders.cache),
          home_("HOME", folders.home),
          runtime_("XDG_RUNTIME_DIR", folders.runtime) {}

  private:
    EnvironmentOverride cache_;
    EnvironmentOverride home_;
    EnvironmentOverride runtime_;
};

// The current folder, where relative names are taken, set to `folder` for the life of the
// object, then set back.
class CurrentFolderOverride {
  public:
    explicit CurrentFolderOverride(const QString& folder) : was_(QDir::currentPath()) {
        EXPECT_TRUE(QDir::setCurrent(folder)) << folder.toStdString();
    }
    ~CurrentFolderOverride() { QDir::setCurrent(was_); }
    CurrentFolderOverride(const CurrentFolderOverride&) = delete;
    CurrentFolderOverride& operator=(const CurrentFolderOverride&) = delete;

  private:
    QString was_;
};

// An edit of a time range made at `createdAt` (default: 10:00 on 1 January 2026, UTC).
inline EditAction editAction(EditAction::EditType type, double start, double end,
                             std::optional<double> value = {},
                             QDateTime createdAt = QDateTime(QDate(2026, 1, 1), QTime(10, 0),
                                                             Qt::UTC)) {
    EditAction a;
    a.id = QUuid::createUuid();
    a.type = type;
    a.startTime = start;
    a.endTime = end;
    a.value = value;
    a.createdAt = std::move(createdAt);
    return a;
}

// A `seconds` long recording of `size` at 30 fps with a 440 Hz tone, made by the ffmpeg CLI.
inline void makeRecording(const QString& path, double seconds, const QString& size = "160x90",
                          bool withSound = true) {
    const QString d = QString::number(seconds);
    QStringList args{"-f", "lavfi", "-i", "testsrc2=s=" + size + ":r=30:d=" + d};
    if (withSound) {
        args += {"-f", "lavfi", "-i", "sine=f=440:sample_rate=48000:d=" + d};
    }
    args += {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"};
    if (withSound) {
        args += {"-c:a", "aac", "-ac", "2"};
    }
    args += {path};
    ffmpeg(args);
}

inline RecordingProject projectFor(const QString& moviePath, double seconds, double w = 160,
                                   double h = 90) {
    RecordingProject p;
    p.id = QUuid::createUuid();
    p.videoFileURL = QUrl::fromLocalFile(moviePath);
    p.cursorDataFileURL = QUrl::fromLocalFile(moviePath + ".cursor.json");  // absent
    p.duration = MediaTime::fromSeconds(seconds);
    p.sourceRect = Rect(0, 0, w, h);
    return p;
}

// Waits, handling events, until the future has finished (at most two minutes).
template <class T>
void waitFor(const QFuture<T>& future) {
    if (!future.isFinished()) {
        QEventLoop loop;
        QFutureWatcher<T> watcher;
        QObject::connect(&watcher, &QFutureWatcher<T>::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(120000, &loop, &QEventLoop::quit);
        watcher.setFuture(future);
        loop.exec();
    }
    ASSERT_TRUE(future.isFinished()) << "the export did not finish";
    QCoreApplication::processEvents();
}

// The case name of the error the future failed with, or "success".
template <class T>
QString outcome(QFuture<T> future) {
    try {
        future.waitForFinished();
        if (future.resultCount() > 0) {
            return QStringLiteral("success");
        }
        return QStringLiteral("no result");
    } catch (const Error& e) {
        return e.caseName();
    }
}

// What the compositors of one controller saw, by frame number; optionally stops one frame
// until released, so a test can act while the export is mid-way.
class FrameLog {
  public:
    void record(const ExportFrameAssembler::Frame& frame) {
        {
            std::scoped_lock lock(mutex_);
            sourceTimes_[frame.index] = frame.sourceTime;
            sourceFrameSizes_[frame.index] = frame.inputs.sourceFrame.size();
        }
        if (frame.index == pauseAt_) {
            reached_.release();
            resume_.acquire();
        }
    }
    void pauseAt(qint64 frame) { pauseAt_ = frame; }
    bool waitUntilPaused() { return reached_.try_acquire_for(std::chrono::minutes(2)); }
    // Lets the paused frame go on; no frame pauses after it.
    void resume() {
        pauseAt_ = -1;
        resume_.release();
    }

    size_t count() const {
        std::scoped_lock lock(mutex_);
        return sourceTimes_.size();
    }
    // Source times in frame order; the frame numbers must run from 0 without a gap.
    std::vector<double> sourceTimes() const {
        std::scoped_lock lock(mutex_);
        std::vector<double> out;
        for (const auto& [index, t] : sourceTimes_) {
            EXPECT_EQ(index, static_cast<qint64>(out.size()));
            out.push_back(t);
        }
        return out;
    }
    std::vector<QSize> sourceFrameSizes() const {
        std::scoped_lock lock(mutex_);
        std::vector<QSize> out;
        for (const auto& entry : sourceFrameSizes_) {
            out.push_back(entry.second);
        }
        return out;
    }

  private:
    mutable std::mutex mutex_;
    std::map<qint64, double> sourceTimes_;      // guarded by mutex_
    std::map<qint64, QSize> sourceFrameSizes_;  // guarded by mutex_
    std::atomic<qint64> pauseAt_{-1};
    std::binary_semaphore reached_{0};
    std::binary_semaphore resume_{0};
};

// Records every frame in a shared log and paints it a plain colour (fast).
class RecordingCompositor : public ExportFrameCompositor {
  public:
    explicit RecordingCompositor(std::shared_ptr<FrameLog> log) : log_(std::move(log)) {}
    void compose(const ExportFrameAssembler::Frame& frame, QImage& target) override {
        log_->record(frame);
        target.fill(QColor(40, 90, static_cast<int>(frame.index % 256)));
    }

  private:
    std::shared_ptr<FrameLog> log_;
};

// Hands the mux a copy of a fixed sound file (or nothing), as the audio assembly would.
class FixedAudioSource : public ExportAudioSource {
  public:
    explicit FixedAudioSource(QString path = {}) : path_(std::move(path)) {}
    std::optional<PreparedAudioFile> prepareFinalAudioFile(const RecordingProject&,
                                                           const RenderTimeline&,
                                                           const ExportCancellation& cancellation,
                                                           const QString& folder) override {
        cancellation.check();
        ++calls;
        if (path_.isEmpty()) {
            return std::nullopt;
        }
        const QString copy = folder + "/prepared-" + QUuid::createUuid().toString(QUuid::Id128) +
                             "." + QFileInfo(path_).suffix();
        QFile::copy(path_, copy);
        return PreparedAudioFile{copy};
    }
    std::atomic<int> calls{0};

  private:
    QString path_;
};

// Whether the file's index ("moov") comes before its media data ("mdat"): it plays while it
// downloads.
// Done with a prepared sound, as the mux is: the file and its in-use lock go.
inline void letGo(std::optional<PreparedAudioFile>& prepared) {
    if (prepared) {
        TemporaryExportFile::adopt(prepared->path, std::move(prepared->inUse));
        prepared.reset();
    }
}

inline bool indexAtFront(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QByteArray head = f.read(1 << 20);
    const qsizetype moov = head.indexOf("moov");
    const qsizetype mdat = head.indexOf("mdat");
    return moov >= 0 && (mdat < 0 || moov < mdat);
}

inline double number(const QJsonObject& o, const char* key) {
    return o.value(QLatin1String(key)).toString().toDouble();
}

}  // namespace quillorbit::testing
