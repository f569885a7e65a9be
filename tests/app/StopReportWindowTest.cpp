// What a recording's stop has to say reaches the user through the application's window: the
// status line of the editor that opens on the recording, then the library's line once the
// editor closes, or at once when the stop published no project; whole, however long.

#include "app/EditorWindowEditor.h"
#include "app/MainWindow.h"
#include "platform/MediaTestSupport.h"
#include "recording/RecordingVM.h"
#include "ui/HomeHarness.h"
#include "ui/editorwindow/EditorToolbar.h"
#include "ui/editorwindow/EditorWindow.h"
#include "ui/home/DeferredEditorHost.h"
#include "ui/home/HomeDashboard.h"
#include "ui/home/RecordingOverlay.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <functional>
#include <memory>

using namespace quillorbit;
using namespace quillorbit::testing;

namespace {

// A display capture whose movie is a real one (the editor plays it) and whose stop reports the
// problems it is given, or fails with `failure`.
class ReportingScreen : public ScreenCaptureService {
  public:
    ReportingScreen(QString path, QString movie, QStringList problems, std::optional<Error> failure)
        : path_(std::move(path)),
          movie_(std::move(movie)),
          problems_(std::move(problems)),
          failure_(std::move(failure)) {}
    QFuture<void> start(const CaptureEngine::Config&) override {
        QFile::copy(movie_, path_);
        return readyFuture();
    }
    void pause(qint64) override {}
    void resume(qint64) override {}
    QFuture<RecordedFile> stop(qint64) override {
        if (failure_) {
            return failedFuture<RecordedFile>(std::make_exception_ptr(*failure_));
        }
        return readyFuture(RecordedFile{path_, problems_});
    }

  private:
    QString path_;
    QString movie_;
    QStringList problems_;
    std::optional<Error> failure_;
};

// The application's window with the real editor, over a recording controller of its own whose
// recordings' movie is a real one (the editor plays it) and whose stops say what `stop` makes
// their display capture report; a 1920 × 1080 display is chosen.
struct ReportingWindow {
    using Stop =
        std::function<std::unique_ptr<ReportingScreen>(const QString& path, const QString& movie)>;

    explicit ReportingWindow(const Stop& stop)
        : vm(h.recordingServices([this, stop](const QString& path) { return stop(path, movie); }),
             false) {
        ffmpeg({"-f", "lavfi", "-i", "testsrc2=s=320x180:r=30:d=2", "-c:v", "libx264", "-preset",
                "ultrafast", "-pix_fmt", "yuv420p", movie});
        vm.setGeneratesSubtitles(false);
        HomeServices services = h.services();
        services.makeEditor = EditorWindowEditor::factory(h.settings, h.bus, h.shortcuts);
        home = new HomeView(vm, h.bus, h.shortcuts, services);
        window = std::make_unique<MainWindow>(home, h.settings);
        window->resize(1180, 760);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        vm.setSelectedDisplay(testDisplay(11, "HDMI-1", 1920, 1080));
    }

    HomeHarness h;
    const QString movie = h.data.filePath("movie.mp4");
    RecordingVM vm;
    HomeView* home = nullptr;  // the window's
    std::unique_ptr<MainWindow> window;
};

TEST(StopReportWindow, TheStopsReportIsShownWholeInTheEditorThenInTheLibrary) {
    enum class Fault { problems, folderAtDocument, movieNotFinished };
    struct Case {
        const char* what;
        Fault fault;
        // What is said, one sentence a line; <folder>: the recording's folder, <id>: its
        // identifier.
        QStringList said;
    };
    const QString leftOut =
        "14.2 s of system audio were left out because the sound server delivered them too late "
        "to be placed in the movie; the movie is silent there";
    const Case cases[] = {
        {"sound left out and a track that ended early",
         Fault::problems,
         {leftOut, "The microphone recording stream ended early: the device was unplugged"}},
        {"a folder in the document's place",
         Fault::folderAtDocument,
         {"Recording finished, but saving project metadata failed: The file “<id>.json” "
          "couldn’t be saved: Filename refers to a directory",
          "The recording’s media are kept in “<folder>”, its speaker notes in "
          "“.recording_settings.json” there."}},
        {"a movie that could not be finished",
         Fault::movieNotFinished,
         {"Recording could not be saved: No space left on device",
          "The recording’s media are kept in “<folder>”, its speaker notes in "
          "“.recording_settings.json” there."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReportingWindow w([&](const QString& path, const QString& movie) {
            return std::make_unique<ReportingScreen>(
                path, movie, c.fault == Fault::problems ? c.said : QStringList(),
                c.fault == Fault::movieNotFinished
                    ? std::optional(Error("writeFailed", "No space left on device"))
                    : std::nullopt);
        });
        HomeHarness& h = w.h;
        RecordingVM& vm = w.vm;
        HomeView* home = w.home;
        vm.setSpeakerNotes("Open with the chart.");
        const QFuture<void> started = vm.startRecording();
        ASSERT_TRUE(spinUntil([&] { return started.isFinished() && vm.isRecording(); }));
        const QStringList folders =
            QDir(h.setup.dir.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        ASSERT_EQ(folders.size(), 1);
        const QString id = folders.first();
        const QString folder = h.setup.environment->mediaFolder(QUuid(id));
        if (c.fault == Fault::folderAtDocument) {
            ASSERT_TRUE(QDir().mkdir(h.setup.environment->documentPath(QUuid(id))));
        }
        QStringList said;
        for (const QString& sentence : c.said) {
            said << QString(sentence).replace("<folder>", folder).replace("<id>", id);
        }
        const RecordingStopReport expected{std::nullopt, said};

        // The user stops the recording with the controls.
        QTest::mouseClick(home->recordingControls()->stopButton(), Qt::LeftButton);
        ASSERT_TRUE(spinUntil([&] { return vm.stopReport().has_value(); }));
        EXPECT_EQ(vm.stopReport()->text(), said.join('\n'));
        if (c.fault != Fault::movieNotFinished) {
            // The editor opens on the recording; its status line says it, cut to the line's
            // width with the whole of it in the tooltip.
            ASSERT_TRUE(spinUntil([&] { return home->editorHost()->isReady(); }, 20000));
            auto* editor = qobject_cast<EditorWindow*>(home->editorHost()->editor()->widget());
            ASSERT_TRUE(editor);
            QLabel* status = editor->toolbar()->statusLabel();
            const QString whole = expected.oneLine();
            const auto shownWhole = [&] {
                return status->text() == whole ||
                       (status->text().endsWith(QChar(0x2026)) &&
                        whole.startsWith(status->text().chopped(1)) &&
                        status->toolTip().contains(whole.toHtmlEscaped()));
            };
            EXPECT_TRUE(spinUntil([&] { return status->isVisible() && shownWhole(); }))
                << status->text().toStdString() << " / " << status->toolTip().toStdString();
            EXPECT_LE(status->fontMetrics().horizontalAdvance(status->text()), status->width());
            // Closing the editor brings the library, which says it too.
            QTest::mouseClick(home->editorHost()->closeButton(), Qt::LeftButton);
        }
        ASSERT_TRUE(spinUntil([&] { return home->content() == HomeView::Content::dashboard; }));
        // The home screen's message line says it, whole or cut with the whole in its tooltip.
        EXPECT_EQ(home->statusMessage(), expected.oneLine());
        EXPECT_EQ(home->dashboard()->statusText(), expected.oneLine());
    }
}

// A recording's start is where the last stop's report stops being true: a clean recording after
// one whose stop had something to say leaves no earlier report on the home screen's line, from
// its start on; a message that replaced the report there stays until the next one.
TEST(StopReportWindow, ACleanRecordingLeavesNoEarlierReportOnTheLibrarysLine) {
    const QStringList leftOut{
        "14.2 s of system audio were left out because the sound server delivered them too late "
        "to be placed in the movie; the movie is silent there"};
    for (const bool replaced : {false, true}) {
        SCOPED_TRACE(replaced ? "a message replaced the report" : "the report is on the line");
        QStringList problems = leftOut;
        ReportingWindow w([&](const QString& path, const QString& movie) {
            return std::make_unique<ReportingScreen>(path, movie, problems, std::nullopt);
        });
        RecordingVM& vm = w.vm;
        HomeView* home = w.home;

        // A recording, stopped with the controls, opens in the editor; closed, the library's
        // line says what its stop had to say.
        const auto record = [&] {
            const QFuture<void> started = vm.startRecording();
            ASSERT_TRUE(spinUntil([&] { return started.isFinished() && vm.isRecording(); }));
            EXPECT_EQ(home->content(), HomeView::Content::recordingControls);
            QTest::mouseClick(home->recordingControls()->stopButton(), Qt::LeftButton);
            ASSERT_TRUE(spinUntil([&] { return home->editorHost()->isReady(); }, 20000));
            QTest::mouseClick(home->editorHost()->closeButton(), Qt::LeftButton);
            ASSERT_TRUE(spinUntil([&] {
                return home->content() == HomeView::Content::dashboard && !home->isRefreshing();
            }));
        };
        record();
        const QString report = RecordingStopReport{std::nullopt, leftOut}.oneLine();
        ASSERT_EQ(home->dashboard()->statusText(), report);
        std::optional<QString> stays;
        if (replaced) {
            ASSERT_FALSE(home->recentProjects().isEmpty());
            home->revealProjectFiles(home->recentProjects().first());
            ASSERT_TRUE(spinUntil([&] { return home->statusMessage() != report; }));
            stays = home->statusMessage();
        }

        // The next recording is clean.
        problems.clear();
        const QFuture<void> started = vm.startRecording();
        ASSERT_TRUE(spinUntil([&] { return started.isFinished() && vm.isRecording(); }));
        EXPECT_EQ(home->statusMessage(), stays);
        QTest::mouseClick(home->recordingControls()->stopButton(), Qt::LeftButton);
        ASSERT_TRUE(spinUntil([&] { return home->editorHost()->isReady(); }, 20000));
        EXPECT_EQ(vm.stopReport(), std::nullopt);
        QTest::mouseClick(home->editorHost()->closeButton(), Qt::LeftButton);
        ASSERT_TRUE(spinUntil([&] {
            return home->content() == HomeView::Content::dashboard && !home->isRefreshing();
        }));
        EXPECT_EQ(home->recentProjects().size(), 2);
        EXPECT_EQ(home->statusMessage(), stays);
        EXPECT_EQ(home->dashboard()->statusText(), stays.value_or(QString()));
    }
}

}  // namespace
