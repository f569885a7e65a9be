#pragma once

// The home screen on fakes: the real recording controller with fake recorders (SetupHarness),
// a private user data folder for the recordings, a fake editor that records what it is told,
// and a listing that can be held to order concurrent loads.

#include "SetupHarness.h"
#include "model/ProjectLibrary.h"
#include "platform/MediaTestSupport.h"
#include "platform/desktop/SettingsUserDefaults.h"
#include "recording/RecordingsLoader.h"
#include "ui/commands/KeyboardShortcutManager.h"
#include "ui/common/CommandBus.h"
#include "ui/common/SettingsStore.h"
#include "ui/home/HomeServices.h"
#include "ui/home/HomeView.h"

#include <QLabel>
#include <QTemporaryDir>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <semaphore>
#include <utility>

namespace quillorbit::testing {

// What the fake editors were told, in order: "build <title>", "update <title>",
// "status <message>", "save <title>".
struct EditorLog {
    QStringList events;
};

class FakeEditor : public HostedEditor {
  public:
    FakeEditor(const RecordingProject& project, QWidget* parent, EditorLog& log)
        : project_(project), widget_(new QLabel(project.title, parent)), log_(log) {
        log_.events << QStringLiteral("build ") + project.title;
    }
    ~FakeEditor() override { delete widget_; }
    QWidget* widget() override { return widget_; }
    void projectUpdated(const RecordingProject& project) override {
        project_ = project;
        log_.events << QStringLiteral("update ") + project.title;
    }
    void showStatusMessage(const QString& message) override {
        log_.events << QStringLiteral("status ") + message;
    }
    std::optional<QString> saveOnClose() override {
        log_.events << QStringLiteral("save ") + project_.title;
        if (project_.title == QLatin1String("Unwritable")) {
            return QStringLiteral("Save failed: The disk is full.");
        }
        return std::nullopt;
    }

  private:
    RecordingProject project_;
    QWidget* widget_;
    EditorLog& log_;
};

// The windows leaving the screen as a test says: a watch notes the windows it is given (once
// the test lets the noting go, when it holds it); they leave at once, or, once the test holds
// them, when it answers whether they left (or the watch's timeout passes). Any thread.
class ScreenClearing {
  public:
    class Watch : public WindowExitWatch {
      public:
        explicit Watch(ScreenClearing& clearing) : clearing_(clearing) {}
        bool waitUntilGone(std::chrono::milliseconds timeout) override {
            std::unique_lock lock(clearing_.mutex_);
            if (!clearing_.held_) {
                return true;
            }
            clearing_.waiting_ = true;
            clearing_.answered_.wait_for(lock, timeout,
                                         [this] { return clearing_.answer_.has_value(); });
            clearing_.waiting_ = false;
            return std::exchange(clearing_.answer_, std::nullopt).value_or(false);
        }

      private:
        ScreenClearing& clearing_;
    };

    std::unique_ptr<WindowExitWatch> watch(const QList<quint32>& windows) {
        std::unique_lock lock(mutex_);
        noting_ = true;
        notingLetGo_.wait(lock, [this] { return !notingHeld_; });
        noting_ = false;
        noted_ = windows;
        return std::make_unique<Watch>(*this);
    }
    void holdNoting() {
        std::lock_guard lock(mutex_);
        notingHeld_ = true;
    }
    bool isNoting() {
        std::lock_guard lock(mutex_);
        return noting_;
    }
    void letNotingGo() {
        {
            std::lock_guard lock(mutex_);
            notingHeld_ = false;
        }
        notingLetGo_.notify_all();
    }
    QList<quint32> noted() {
        std::lock_guard lock(mutex_);
        return noted_;
    }
    void hold() {
        std::lock_guard lock(mutex_);
        held_ = true;
    }
    bool isWaiting() {
        std::lock_guard lock(mutex_);
        return waiting_;
    }
    void answer(bool gone) {
        {
            std::lock_guard lock(mutex_);
            answer_ = gone;
        }
        answered_.notify_all();
    }

  private:
    std::mutex mutex_;
    std::condition_variable answered_;
    std::condition_variable notingLetGo_;
    QList<quint32> noted_;        // guarded by mutex_
    bool notingHeld_ = false;     // guarded by mutex_
    bool noting_ = false;         // guarded by mutex_
    bool held_ = false;           // guarded by mutex_
    bool waiting_ = false;        // guarded by mutex_
    std::optional<bool> answer_;  // guarded by mutex_
};

// A recording in the private recordings folder: its document and, unless `movieBytes` is
// negative, a movie of that many bytes (0: a generated one-second movie).
struct StoredRecording {
    RecordingProject project;
    QString moviePath;
};

class HomeHarness {
  public:
    HomeHarness() {
        qputenv("XDG_DATA_HOME", data.path().toUtf8());
        folder = ProjectLibrary::recordingsFolder();
    }
    ~HomeHarness() {
        home.reset();
        qunsetenv("XDG_DATA_HOME");
    }

    StoredRecording store(const QString& title, QDateTime createdAt, qint64 movieBytes = 0,
                          double seconds = 1.0) {
        StoredRecording r;
        const QUuid id = QUuid::createUuid();
        const QString media = ProjectLibrary::createMediaFolder(id);
        r.moviePath = media + QStringLiteral("/raw_video.mov");
        if (movieBytes == 0) {
            ffmpeg({"-f", "lavfi", "-i", QStringLiteral("testsrc2=s=160x90:r=30:d=%1").arg(seconds),
                    "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", r.moviePath});
        } else if (movieBytes > 0) {
            QFile f(r.moviePath);
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(movieBytes, 'q'));
        }
        r.project.id = id;
        r.project.videoFileURL = QUrl::fromLocalFile(r.moviePath);
        r.project.cursorDataFileURL = QUrl::fromLocalFile(media + QStringLiteral("/cursor.json"));
        r.project.duration = MediaTime::fromSeconds(seconds);
        r.project.sourceRect = Rect(0, 0, 160, 90);
        r.project.title = title;
        r.project.createdAt = createdAt;
        r.project.modifiedAt = createdAt;
        r.project.writeFile(ProjectLibrary::documentPath(id));
        return r;
    }

    HomeServices services() {
        HomeServices s = HomeServices::system({});
        // The private recordings folder's own recovery, without the Desktop's items.
        s.recoverInterrupted = [] {
            return RecordingRecovery::recoverInterrupted(&RecordingsLoader::probeMovie);
        };
        s.listProjects = [this] {
            ++listings;
            if (holdNextListing.exchange(false)) {
                heldListing.acquire();
            }
            if (listingFails) {
                throw Error(QStringLiteral("listFailed"), QStringLiteral("The folder is gone."));
            }
            return ProjectLibrary::listRecordings(false);
        };
        s.reveal = [this](const QUrl& url, std::function<void(bool)> done) {
            revealed << url;
            done(revealShows);
        };
        s.makeEditor = [this](const RecordingProject& project, QWidget* parent) {
            return std::make_unique<FakeEditor>(project, parent, editors);
        };
        s.setupServices = [this] { return setup.services(); };
        s.watchWindowsLeaving = [this](const QList<quint32>& windows) {
            return screenClearing.watch(windows);
        };
        s.editorDelayMs = 10;
        return s;
    }

    HomeView& make() {
        home = std::make_unique<HomeView>(*setup.vm, bus, shortcuts, services());
        QObject::connect(home.get(), &HomeView::libraryLoaded, [this] { ++loads; });
        home->resize(1000, 700);
        home->show();
        return *home;
    }

    // Waits until the next library load has published.
    bool waitForLoad() {
        const int before = loads;
        return spinUntil([&] { return loads > before; }, 20000);
    }

    QStringList cardTitles() const {
        QStringList titles;
        for (const RecordingProject& p : home->recentProjects()) {
            titles << p.title;
        }
        return titles;
    }

    // The services of a recording controller of its own whose display capture `screen` makes:
    // the setup's fakes, with cursor and key tracks that write no file and no microphone file
    // unless the controller records it.
    RecordingServices recordingServices(
        std::function<std::unique_ptr<ScreenCaptureService>(const QString& path)> screen) {
        RecordingServices rs;
        rs.makeScreenRecording = std::move(screen);
        rs.cursorTracker = std::make_shared<FakeInputTrack>(false);
        rs.keyboardMonitor = std::make_shared<FakeInputTrack>(false);
        rs.microphone = std::make_shared<FakeMediaTrack>(QStringLiteral("mic"), setup.log);
        rs.webcam = std::make_shared<FakeMediaTrack>(QStringLiteral("webcam"), setup.log);
        rs.desktopIcons = std::make_shared<FakeIconService>();
        rs.transcription = std::make_shared<FakeCaptions>(setup.log);
        rs.environment = setup.environment;
        return rs;
    }

    // Starts a recording through the controller and waits until it runs.
    void startRecording() {
        setup.vm->setSelectedDisplay(testDisplay(11, QStringLiteral("HDMI-1"), 1920, 1080));
        const QFuture<void> started = setup.vm->startRecording();
        ASSERT_TRUE(spinUntil([&] { return started.isFinished(); }));
        ASSERT_TRUE(setup.vm->isRecording());
    }

    SetupHarness setup;
    QTemporaryDir data;
    QString folder;
    SettingsUserDefaults defaults{data.filePath(QStringLiteral("settings.ini"))};
    SettingsStore settings{defaults};
    CommandBus bus;
    KeyboardShortcutManager shortcuts{settings, bus};
    EditorLog editors;
    ScreenClearing screenClearing;
    QList<QUrl> revealed;
    bool revealShows = true;  // what the file manager answers
    std::atomic<int> listings = 0;
    std::atomic<bool> listingFails = false;
    std::atomic<bool> holdNextListing = false;
    std::binary_semaphore heldListing{0};
    int loads = 0;
    std::unique_ptr<HomeView> home;
};

}  // namespace quillorbit::testing
