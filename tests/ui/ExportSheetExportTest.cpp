// Exports through the sheet with the real export controller on a generated 2 s recording: the
// files ffprobe reads, several exports in a row and across formats without one replacing
// another, a share page, a file reference, cancellation, and uploads to a local server (one
// answered, one stopped while it runs, one ended by closing the sheet).
#include "export/ExportVM.h"
#include "ui/editorwindow/DestinationCardButton.h"

#include "../export/ExportTestSupport.h"
#include "ExportSheetTestSupport.h"
#include "LocalUploadServer.h"
#include "UiTestSupport.h"
#include "support/ShownPart.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTest>

#include <functional>

using namespace quillorbit;
using namespace quillorbit::testing;

namespace {

class ExportSheetExportTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        fixtures_ = new QTemporaryDir;
        makeRecording(movie(), 2, QStringLiteral("320x180"));
    }
    static void TearDownTestSuite() {
        delete fixtures_;
        fixtures_ = nullptr;
    }
    static QString movie() { return fixtures_->filePath(QStringLiteral("raw_video.mov")); }

    ExportSheetExportTest() { vm.setProject(projectFor(movie(), 2, 320, 180)); }

    // A small custom profile keeps the rendering quick. The sheet exports through `delivery`
    // when given, else through its own.
    std::unique_ptr<ExportSheet> sheet(const QString& format, int width = 320, int height = 180,
                                       const QString& fps = QStringLiteral("15"),
                                       ExportDelivery* delivery = nullptr) {
        auto s = std::make_unique<ExportSheet>(vm, env.services(), nullptr, delivery);
        pick(s->profilePicker(), QStringLiteral("4K Custom"));
        s->widthField()->setValue(width);
        s->heightField()->setValue(height);
        pick(s->fpsPicker(), fps);
        pick(s->formatPicker(), format);
        s->show();
        return s;
    }
    static QString output(const ExportSheet& s) {
        EXPECT_TRUE(s.lastOutputURL()) << s.statusMessage().toStdString();
        return s.lastOutputURL() ? s.lastOutputURL()->toLocalFile() : QString();
    }
    static QByteArray contents(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static bool isMp4(const QString& path) { return contents(path).mid(4, 4) == "ftyp"; }
    static bool isGif(const QString& path) { return contents(path).startsWith("GIF8"); }
    static void run(ExportSheet& s) {
        ASSERT_TRUE(s.canStartExport());
        s.exportButton()->click();
        ASSERT_TRUE(spinUntil([&] { return !s.isBusy(); }, 240000)) << "export did not end";
    }

    static inline QTemporaryDir* fixtures_ = nullptr;
    SheetEnvironment env;
    ExportVM vm;
};

// The same fixture for suites of their own, each run in a process of its own: the names of
// exports in a row, the controls in every state of an export, and exports that run on (stopped,
// left running behind a closed sheet, shared, uploaded). The controls' states need no length:
// their recording is 1 s long.
class ExportSheetNamesTest : public ExportSheetExportTest {};
class ExportSheetWholeControlsTest : public ExportSheetExportTest {
  protected:
    static void SetUpTestSuite() {
        fixtures_ = new QTemporaryDir;
        makeRecording(movie(), 1, QStringLiteral("320x180"));
    }
    ExportSheetWholeControlsTest() { vm.setProject(projectFor(movie(), 1, 320, 180)); }
};
class ExportSheetDeliveryTest : public ExportSheetExportTest {};

}  // namespace

TEST_F(ExportSheetExportTest, Mp4MovAndGifFilesAreWhatFfprobeReads) {
    struct Case {
        QString format;
        QString codec;
        QString container;
    };
    const QList<Case> cases = {
        {"MP4", "h264", "mov,mp4,m4a,3gp,3g2,mj2"},
        {"MOV", "h264", "mov,mp4,m4a,3gp,3g2,mj2"},
        {"GIF", "gif", "gif"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format.toStdString());
        auto s = sheet(c.format);
        run(*s);
        ASSERT_TRUE(s->lastOutputURL()) << s->statusMessage().toStdString();
        const QString path = s->lastOutputURL()->toLocalFile();
        EXPECT_TRUE(path.endsWith(QLatin1Char('.') + c.format.toLower()));
        EXPECT_EQ(s->statusMessage(),
                  QStringLiteral("Export completed: ") + QFileInfo(path).fileName());
        EXPECT_TRUE(s->revealButton()->isVisible());
        const QJsonObject probe = ffprobe(path);
        const QJsonObject video = streamOfType(probe, QStringLiteral("video"));
        EXPECT_EQ(video.value(QStringLiteral("codec_name")).toString(), c.codec);
        EXPECT_EQ(video.value(QStringLiteral("width")).toInt(), 320);
        EXPECT_EQ(video.value(QStringLiteral("height")).toInt(), 180);
        EXPECT_EQ(probe.value(QStringLiteral("format"))
                      .toObject()
                      .value(QStringLiteral("format_name"))
                      .toString(),
                  c.container);
        EXPECT_NEAR(number(probe.value(QStringLiteral("format")).toObject(), "duration"), 2.0, 0.2);
        s->revealButton()->click();
        EXPECT_EQ(env.revealed.last(), *s->lastOutputURL());
    }
}

// Several exports from one sheet, as a user makes them: none replaces an earlier file.
TEST_F(ExportSheetExportTest, ExportsInARowEachGetAFileOfTheirOwn) {
    auto s = sheet(QStringLiteral("MP4"));
    env.panel->answer = env.folder("talk.mp4");
    s->chooseLocationButton()->click();
    run(*s);
    const QString first = output(*s);
    EXPECT_EQ(first, env.folder("talk.mp4"));
    const QByteArray firstBytes = contents(first);
    ASSERT_FALSE(firstBytes.isEmpty());

    // Again, then a share page: new default names beside the chosen one.
    run(*s);
    const QString second = output(*s);
    EXPECT_EQ(second, env.folder("quillorbit_recording_1700000000.mp4"));
    s->card(ExportDestination::localSharePage)->click();
    run(*s);
    ASSERT_TRUE(s->lastSharePageURL()) << s->statusMessage().toStdString();
    const QString third = output(*s);
    EXPECT_EQ(third, env.folder("quillorbit_recording_1700000000 2.mp4"));

    // The sheet closed and opened again on the same controller.
    s.reset();
    ExportSheet reopened(vm, env.services());
    reopened.show();
    run(reopened);
    const QString fourth = output(reopened);
    EXPECT_EQ(fourth, env.folder("quillorbit_recording_1700000000 3.mp4"));

    EXPECT_EQ(QStringList({first, second, third, fourth}).removeDuplicates(), 0);
    for (const QString& path : {second, third, fourth}) {
        EXPECT_TRUE(isMp4(path)) << path.toStdString();
    }
    EXPECT_EQ(contents(first), firstBytes);
}

TEST_F(ExportSheetNamesTest, EachFormatGetsItsOwnExtension) {
    auto s = sheet(QStringLiteral("MP4"));
    run(*s);
    const QString mp4 = output(*s);
    const QByteArray mp4Bytes = contents(mp4);
    pick(s->formatPicker(), QStringLiteral("GIF"));
    EXPECT_TRUE(s->locationLabel()->text().endsWith(QStringLiteral(".gif")));
    run(*s);
    const QString gif = output(*s);
    pick(s->formatPicker(), QStringLiteral("MP4"));
    EXPECT_TRUE(s->locationLabel()->text().endsWith(QStringLiteral(".mp4")));
    run(*s);
    const QString again = output(*s);
    EXPECT_TRUE(mp4.endsWith(QStringLiteral(".mp4")) && isMp4(mp4)) << mp4.toStdString();
    EXPECT_TRUE(gif.endsWith(QStringLiteral(".gif")) && isGif(gif)) << gif.toStdString();
    EXPECT_TRUE(again.endsWith(QStringLiteral(".mp4")) && isMp4(again)) << again.toStdString();
    EXPECT_NE(again, mp4);
    EXPECT_EQ(contents(mp4), mp4Bytes);

    // GIF picked, the sheet closed without exporting and opened again: it shows the format of
    // the last export, and the name follows that format.
    pick(s->formatPicker(), QStringLiteral("GIF"));
    s.reset();
    ExportSheet reopened(vm, env.services());
    reopened.show();
    EXPECT_EQ(reopened.formatPicker()->currentText(), QStringLiteral("MP4"));
    EXPECT_TRUE(reopened.locationLabel()->text().endsWith(QStringLiteral(".mp4")))
        << reopened.locationLabel()->text().toStdString();
    pick(reopened.formatPicker(), QStringLiteral("GIF"));
    run(reopened);
    const QString last = output(reopened);
    EXPECT_TRUE(last.endsWith(QStringLiteral(".gif")) && isGif(last)) << last.toStdString();
    EXPECT_TRUE(isGif(gif));
}

TEST_F(ExportSheetNamesTest, AChosenNameThatIsTakenIsReplacedOnlyOnceConfirmed) {
    auto s = sheet(QStringLiteral("MP4"));
    const QString taken = env.folder("talk.gif");
    {
        QFile f(taken);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("an earlier GIF");
    }
    env.panel->answer = env.folder("talk.mp4");  // free when chosen
    s->chooseLocationButton()->click();
    pick(s->formatPicker(), QStringLiteral("GIF"));  // now talk.gif: taken, never confirmed
    EXPECT_EQ(s->locationLabel()->text(), QStringLiteral("talk.gif"));

    // Export shows the save panel on that name; cancelled, nothing is exported.
    env.panel->request = {};
    env.panel->answer = std::nullopt;
    s->exportButton()->click();
    EXPECT_EQ(env.panel->request.proposedName, QStringLiteral("talk.gif"));
    EXPECT_EQ(env.panel->request.directory, QFileInfo(taken).absolutePath());
    EXPECT_FALSE(s->isBusy());
    EXPECT_FALSE(vm.isExporting());
    EXPECT_EQ(contents(taken), QByteArray("an earlier GIF"));

    // Confirmed in the panel: replaced.
    env.panel->answer = taken;
    s->exportButton()->click();
    ASSERT_TRUE(spinUntil([&] { return !s->isBusy(); }, 240000)) << "export did not end";
    EXPECT_EQ(output(*s), taken);
    EXPECT_TRUE(isGif(taken));
}

TEST_F(ExportSheetDeliveryTest, SharePageAndFileReference) {
    auto s = sheet(QStringLiteral("MP4"));
    s->card(ExportDestination::localSharePage)->click();
    run(*s);
    ASSERT_TRUE(s->lastSharePageURL()) << s->statusMessage().toStdString();
    const QString page = s->lastSharePageURL()->toLocalFile();
    EXPECT_EQ(QFileInfo(page).fileName(), QStringLiteral("index.html"));
    EXPECT_TRUE(QFileInfo::exists(page));
    EXPECT_TRUE(QFileInfo::exists(QFileInfo(page).dir().filePath(QStringLiteral("metadata.json"))));
    EXPECT_EQ(s->statusMessage(),
              QStringLiteral("Created local share page and copied its file link: index.html"));
    EXPECT_EQ(env.pasteboard->content.text, s->lastSharePageURL()->toString());
    EXPECT_TRUE(s->openSharePageButton()->isVisible());
    renderToPng(*s, QStringLiteral("export-sheet-share-page-done"));

    // A refused pasteboard write keeps Reveal Export for the video, shows no share page.
    env.pasteboard->refuse = true;
    run(*s);
    EXPECT_TRUE(s->statusMessage().startsWith(QStringLiteral("Export failed: ")));
    EXPECT_TRUE(s->lastOutputURL());
    EXPECT_FALSE(s->lastSharePageURL());
    EXPECT_FALSE(s->openSharePageButton()->isVisible());
    env.pasteboard->refuse = false;

    // File reference: rendered into the clipboard folder, where a day-old file is cleared away.
    QDir().mkpath(env.folder("Clipboard"));
    const QString stale = env.folder("Clipboard/screen-recording-OLD.mp4");
    QFile f(stale);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.setFileTime(env.now.addDays(-2), QFileDevice::FileModificationTime);
    f.close();
    s->card(ExportDestination::clipboardFile)->click();
    run(*s);
    EXPECT_EQ(s->statusMessage(), QStringLiteral("Copied exported file reference to clipboard."));
    ASSERT_EQ(env.pasteboard->content.fileURLs.size(), 1);
    const QString copied = env.pasteboard->content.fileURLs.first().toLocalFile();
    EXPECT_EQ(QFileInfo(copied).absolutePath(), env.folder("Clipboard"));
    EXPECT_TRUE(QFileInfo(copied).fileName().startsWith(QStringLiteral("screen-recording-")));
    EXPECT_TRUE(QFileInfo::exists(copied));
    EXPECT_FALSE(QFileInfo::exists(stale));
}

// The sheet is 540 by 660 in every state. What it shows under its form (progress, the outcome
// and its buttons) fits in it and shows whole, the form keeps most of the sheet and scrolls
// when it must, and every control in it shows whole once scrolled to: a long chosen name, a
// failure whose message is longer than the lines under the form hold, and the longest form
// (the custom settings) under it included.
TEST_F(ExportSheetWholeControlsTest, EveryControlStaysWholeInEveryState) {
    LocalUploadServer server;
    env.endpoint = server.endpoint();
    ExportSheetServices services = env.services();
    // The upload's render goes to a folder of a long path; made a plain file, it fails the
    // upload with a message that names it.
    const QString longName =
        QStringLiteral("renders-of-the-quarterly-review-recordings-kept-on-the-shared-volume");
    services.temporaryFolder = env.folder(QStringList(4, longName).join(QLatin1Char('/')));
    ASSERT_TRUE(QDir().mkpath(services.temporaryFolder));
    ExportSheet s(vm, services);
    pick(s.profilePicker(), QStringLiteral("GIF"));
    s.show();
    // Lays the sheet out anew: a layout request can post one for the widget around it, and a
    // scroll area sets its scroll bars from the events that follow.
    const auto settle = [] {
        for (int i = 0; i < 4; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();
        }
    };

    struct State {
        const char* name;
        std::function<void()> reach;
    };
    const State states[] = {
        {"before-an-export", [] {}},
        {"a-long-chosen-name",
         [&] {
             env.panel->answer = env.folder(QStringLiteral(
                 "Quarterly review of the recording pipeline, with questions afterwards.gif"));
             s.chooseLocationButton()->click();
             settle();
             const QString shown = s.locationLabel()->shownText();
             EXPECT_TRUE(shown.startsWith(QStringLiteral("Quarterly")) &&
                         shown.contains(QChar(0x2026)) && shown.endsWith(QStringLiteral(".gif")))
                 << shown.toStdString();
         }},
        {"export-completed", [&] { run(s); }},
        {"share-page-created",
         [&] {
             s.card(ExportDestination::localSharePage)->click();
             run(s);
             EXPECT_TRUE(s.openSharePageButton()->isVisible());
         }},
        {"uploading",
         [&] {
             server.holdReply = true;
             s.card(ExportDestination::cloudLink)->click();
             s.exportButton()->click();
             ASSERT_TRUE(
                 spinUntil([&] { return s.isUploading() && server.bodyBytes > 0; }, 120000));
             EXPECT_TRUE(s.progressBar()->isVisible());
         }},
        {"upload-stopped",
         [&] {
             s.cancelButton()->click();
             ASSERT_TRUE(spinUntil([&] { return !s.isBusy(); }, 30000));
             EXPECT_EQ(s.statusMessage(), QStringLiteral("Export cancelled."));
         }},
        {"failed-with-a-long-message",
         [&] {
             ASSERT_TRUE(QDir(services.temporaryFolder).removeRecursively());
             QFile plain(services.temporaryFolder);
             ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
             plain.close();
             run(s);
             EXPECT_TRUE(s.statusMessage().startsWith(
                 QStringLiteral("Export failed: The temporary folder")))
                 << s.statusMessage().toStdString();
         }},
        {"custom-settings-under-a-long-message",
         [&] {
             pick(s.profilePicker(), QStringLiteral("4K Custom"));
             EXPECT_TRUE(s.customSection()->isVisible());
         }},
    };
    // The scroll area of the form.
    const QScrollArea* form = nullptr;
    for (QWidget* up = s.profilePicker(); up && !form; up = up->parentWidget()) {
        form = qobject_cast<const QScrollArea*>(up);
    }
    ASSERT_NE(form, nullptr);
    for (const State& state : states) {
        SCOPED_TRACE(state.name);
        state.reach();
        ASSERT_FALSE(HasFatalFailure());
        settle();
        renderToPng(s, QStringLiteral("export-sheet-whole-") + state.name);
        EXPECT_EQ(s.size(), QSize(540, 660)) << s.width() << " x " << s.height();
        EXPECT_EQ(s.minimumSize(), s.maximumSize());
        EXPECT_GE(form->viewport()->height(), s.height() / 2);
        const QStringList cut = controlsCutEvenWhenScrolledTo(s);
        EXPECT_TRUE(cut.isEmpty()) << cut.join(QLatin1Char('\n')).toStdString();
    }
}

TEST_F(ExportSheetDeliveryTest, StopCancelsARunningExport) {
    auto s = sheet(QStringLiteral("MP4"), 1280, 720, QStringLiteral("60"));
    s->exportButton()->click();
    ASSERT_TRUE(spinUntil([&] { return vm.isExporting() && vm.progress() > 0; }, 120000));
    EXPECT_EQ(s->cancelButton()->text(), QStringLiteral("Stop"));
    EXPECT_TRUE(s->progressBar()->isVisible());
    EXPECT_TRUE(s->progressLabel()->text().endsWith(QLatin1Char('%')));
    EXPECT_FALSE(s->card(ExportDestination::localSharePage)->isEnabled());
    EXPECT_FALSE(s->exportButton()->isEnabled());
    renderToPng(*s, QStringLiteral("export-sheet-exporting"));
    s->cancelButton()->click();
    ASSERT_TRUE(spinUntil([&] { return !s->isBusy(); }, 120000));
    EXPECT_EQ(s->statusMessage(), QStringLiteral("Export cancelled."));
    EXPECT_TRUE(s->isVisible());
    EXPECT_EQ(s->cancelButton()->text(), QStringLiteral("Cancel"));
}

// Closing the sheet does not stop a file export: the movie is written whole and the delivery
// tells how it ended. A sheet opened meanwhile shows the running export as its own and stops
// it; the stopped export leaves no file.
TEST_F(ExportSheetDeliveryTest, ClosingTheSheetLeavesAFileExportRunning) {
    ExportDelivery delivery(vm, env.services());
    QStringList outcomes;
    QObject::connect(&delivery, &ExportDelivery::ended,
                     [&](ExportDestination d, const QFuture<ExportDelivery::Result>& f) {
                         outcomes << ExportSheetLogic::outcomeText(
                             d, ExportSheetLogic::deliveryOutcome(f));
                     });
    const auto startThenEscape = [&] {
        auto s = sheet(QStringLiteral("MP4"), 1280, 720, QStringLiteral("60"), &delivery);
        s->exportButton()->click();
        const QString path = vm.outputURL()->toLocalFile();
        EXPECT_TRUE(spinUntil([&] { return vm.progress() > 0; }, 120000));
        QTest::keyClick(s.get(), Qt::Key_Escape);
        EXPECT_FALSE(s->isVisible());
        EXPECT_TRUE(vm.isExporting() && delivery.isRunning());
        return path;
    };

    const QString whole = startThenEscape();
    ASSERT_TRUE(spinUntil([&] { return !delivery.isRunning(); }, 240000));
    EXPECT_EQ(outcomes, QStringList{"Export completed: " + QFileInfo(whole).fileName()});
    const QJsonObject probe = ffprobe(whole);
    EXPECT_NEAR(number(probe.value(QStringLiteral("format")).toObject(), "duration"), 2.0, 0.2);
    EXPECT_EQ(streamOfType(probe, QStringLiteral("video")).value("nb_frames").toString(), "120");

    const QString stopped = startThenEscape();
    ExportSheet reopened(vm, env.services(), nullptr, &delivery);
    reopened.show();
    EXPECT_TRUE(reopened.isBusy());
    EXPECT_EQ(reopened.cancelButton()->text(), QStringLiteral("Stop"));
    EXPECT_TRUE(reopened.progressBar()->isVisible());
    EXPECT_FALSE(reopened.exportButton()->isEnabled());
    reopened.cancelButton()->click();
    ASSERT_TRUE(spinUntil([&] { return !reopened.isBusy(); }, 120000));
    EXPECT_EQ(reopened.statusMessage(), QStringLiteral("Export cancelled."));
    EXPECT_EQ(outcomes.size(), 2);
    EXPECT_FALSE(QFileInfo::exists(stopped));
}

TEST_F(ExportSheetDeliveryTest, UploadCopiesTheLinkAndRemovesItsFile) {
    LocalUploadServer server;
    env.endpoint = server.endpoint();
    auto s = sheet(QStringLiteral("MP4"));
    s->card(ExportDestination::cloudLink)->click();
    run(*s);
    EXPECT_EQ(s->statusMessage(),
              QStringLiteral("Uploaded and copied share link: https://share.example.test/v/abc"));
    EXPECT_EQ(env.pasteboard->content.text, QStringLiteral("https://share.example.test/v/abc"));
    EXPECT_TRUE(server.request.contains("name=\"file\""));
    EXPECT_GT(server.bodyBytes, 1000);
    EXPECT_TRUE(spinUntil([&] { return QDir(env.folder("Uploads")).isEmpty(); }));
    EXPECT_FALSE(s->lastOutputURL());  // nothing left to reveal
}

TEST_F(ExportSheetDeliveryTest, StoppingOrClosingEndsARunningUpload) {
    LocalUploadServer server;
    server.holdReply = true;
    env.endpoint = server.endpoint();
    auto s = sheet(QStringLiteral("MP4"));
    s->card(ExportDestination::cloudLink)->click();
    s->exportButton()->click();
    ASSERT_TRUE(spinUntil([&] { return s->isUploading() && server.bodyBytes > 0; }, 120000));
    EXPECT_EQ(s->cancelButton()->text(), QStringLiteral("Stop"));
    EXPECT_TRUE(s->progressBar()->isVisible());
    EXPECT_FALSE(s->exportButton()->isEnabled());
    EXPECT_FALSE(s->revealButton()->isVisible());  // the upload's file is not kept
    renderToPng(*s, QStringLiteral("export-sheet-uploading"));
    s->cancelButton()->click();
    ASSERT_TRUE(spinUntil([&] { return !s->isBusy(); }, 30000));
    EXPECT_EQ(s->statusMessage(), QStringLiteral("Export cancelled."));
    EXPECT_TRUE(spinUntil([&] { return server.disconnections == 1; }));
    EXPECT_TRUE(spinUntil([&] { return QDir(env.folder("Uploads")).isEmpty(); }));
    EXPECT_EQ(env.pasteboard->writes, 0);

    // Closing the sheet stops the upload; nothing is copied afterwards.
    s->exportButton()->click();
    ASSERT_TRUE(spinUntil([&] { return s->isUploading() && server.connections == 2; }, 120000));
    s->close();
    EXPECT_TRUE(spinUntil([&] { return server.disconnections == 2; }, 30000));
    EXPECT_TRUE(spinUntil([&] { return !s->isBusy(); }, 30000));
    EXPECT_TRUE(spinUntil([&] { return QDir(env.folder("Uploads")).isEmpty(); }));
    EXPECT_EQ(env.pasteboard->writes, 0);
}
