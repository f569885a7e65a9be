// The delivery of an export to each destination, with a fast stand-in compositor on a small
// generated recording: the main path of each, cancelling the render and the upload, and
// failures reaching the caller with their message.
#include "export/ExportDelivery.h"

#include "export/ExportError.h"
#include "export/ExportTestSupport.h"
#include "export/ExportVM.h"
#include "export/FakePasteboard.h"
#include "export/LoopbackHttpServer.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace quillorbit {
namespace {

using namespace quillorbit::testing;
using Result = ExportDelivery::Result;

const QByteArray kLinkReply = R"({"url":"https://share.example/v/7"})";

class ExportDeliveryTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        fixtures_ = new QTemporaryDir;
        makeRecording(movie(), 2, QStringLiteral("160x90"), false);
    }
    static void TearDownTestSuite() {
        delete fixtures_;
        fixtures_ = nullptr;
    }
    static QString movie() { return fixtures_->filePath(QStringLiteral("raw.mov")); }

    ExportDeliveryTest() {
        for (const char* name : {"out", "clipboard", "uploads", "work"}) {
            QDir().mkpath(folder(name));
        }
        vm_ = controller(std::make_shared<FixedAudioSource>());
    }

    // A controller with the stand-in compositor and `audio` for the sound.
    std::unique_ptr<ExportVM> controller(std::shared_ptr<ExportAudioSource> audio) const {
        ExportServices s;
        s.makeCompositor = [log = log_] { return std::make_unique<RecordingCompositor>(log); };
        s.compositorCount = 1;
        s.audio = std::move(audio);
        s.temporaryFolder = folder("work");
        return std::make_unique<ExportVM>(std::move(s));
    }

    QString folder(const char* name) const { return dir_.filePath(QString::fromUtf8(name)); }
    QStringList filesIn(const char* name) const {
        return QDir(folder(name)).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    std::unique_ptr<ExportDelivery> delivery(std::optional<QUrl> endpoint = std::nullopt) {
        ExportDeliveryServices s;
        s.pasteboard = pasteboard_;
        s.uploadConfig = [endpoint] { return CloudShareService::Config{endpoint, std::nullopt}; };
        s.clipboardFolder = folder("clipboard");
        s.temporaryFolder = folder("uploads");
        s.now = [] { return QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC); };
        return std::make_unique<ExportDelivery>(*vm_, std::move(s));
    }

    static ExportProfile profile(ExportFormat format = ExportFormat::mp4) {
        ExportProfile p;
        p.name = QStringLiteral("small");
        p.width = 160;
        p.height = 90;
        p.fps = 15;
        p.quality = 0.5f;
        p.format = format;
        return p;
    }
    static RecordingProject project() { return projectFor(movie(), 2, 160, 90); }

    // The user message the finished future failed with; "cancelled" for a cancelled future
    // without a failure; "" for a success.
    static QString failure(QFuture<Result> f) {
        try {
            f.waitForFinished();
            return f.isCanceled() ? QStringLiteral("cancelled") : QString();
        } catch (const Error& e) {
            return e.userMessage();
        }
    }
    static QByteArray head(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.read(8) : QByteArray();
    }

    static inline QTemporaryDir* fixtures_ = nullptr;
    QTemporaryDir dir_;
    std::shared_ptr<FrameLog> log_ = std::make_shared<FrameLog>();
    std::shared_ptr<FakePasteboard> pasteboard_ = std::make_shared<FakePasteboard>();
    std::unique_ptr<ExportVM> vm_;
};

TEST_F(ExportDeliveryTest, FileAndSharePageAreWrittenWhereAsked) {
    auto d = delivery();
    QList<QUrl> written;
    QObject::connect(d.get(), &ExportDelivery::fileWritten,
                     [&](const QUrl& url) { written << url; });

    const QUrl movieFile = QUrl::fromLocalFile(folder("out") + "/talk.mp4");
    QFuture<Result> f = d->start(project(), profile(), ExportDestination::file, movieFile);
    EXPECT_TRUE(d->isRunning());
    waitFor(f);
    ASSERT_EQ(failure(f), QString());
    EXPECT_EQ(f.result().file, movieFile);
    EXPECT_FALSE(f.result().sharePage);
    EXPECT_EQ(head(movieFile.toLocalFile()).mid(4, 4), "ftyp");
    EXPECT_EQ(f.progressValue(), 1000);
    EXPECT_FALSE(d->isRunning());
    EXPECT_EQ(pasteboard_->writes, 0);

    // A GIF with its share page beside it; the page's link goes on the pasteboard.
    const QUrl gifFile = QUrl::fromLocalFile(folder("out") + "/talk.gif");
    f = d->start(project(), profile(ExportFormat::gif), ExportDestination::localSharePage, gifFile);
    waitFor(f);
    ASSERT_EQ(failure(f), QString());
    const Result r = f.result();
    EXPECT_EQ(r.file, gifFile);
    EXPECT_EQ(head(gifFile.toLocalFile()).left(4), "GIF8");
    ASSERT_TRUE(r.sharePage);
    EXPECT_EQ(r.sharePage->toLocalFile(), folder("out") + "/talk-share/index.html");
    EXPECT_TRUE(QFileInfo::exists(folder("out") + "/talk-share/assets/video.gif"));
    EXPECT_EQ(pasteboard_->content.text, r.sharePage->toString());
    EXPECT_EQ(written, QList<QUrl>({movieFile, gifFile}));
}

TEST_F(ExportDeliveryTest, ClipboardExportClearsOldFilesFirstAndOffersTheNewOne) {
    const QString stale = folder("clipboard") + "/screen-recording-OLD.mp4";
    const QString recent = folder("clipboard") + "/screen-recording-NEW.mp4";
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    for (const auto& [path, age] : {std::pair{stale, 2}, std::pair{recent, 0}}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.setFileTime(now.addSecs(-age * 86400 + 60), QFileDevice::FileModificationTime);
    }
    auto d = delivery();
    QFuture<Result> f = d->start(project(), profile(), ExportDestination::clipboardFile);
    waitFor(f);
    ASSERT_EQ(failure(f), QString());
    ASSERT_TRUE(f.result().file);
    const QString copied = f.result().file->toLocalFile();
    EXPECT_EQ(QFileInfo(copied).absolutePath(), QDir(folder("clipboard")).absolutePath());
    EXPECT_TRUE(QFileInfo(copied).fileName().startsWith("screen-recording-"));
    EXPECT_EQ(head(copied).mid(4, 4), "ftyp");
    EXPECT_EQ(pasteboard_->content.fileURLs, QList<QUrl>{*f.result().file});
    EXPECT_FALSE(QFileInfo::exists(stale));
    EXPECT_TRUE(QFileInfo::exists(recent));
}

// By default clipboard exports stay in "Clipboard Exports" in the application's own cache
// folder, found as the export's temporary folder is: a relative XDG_CACHE_HOME counts as none,
// and without a home folder a private runtime folder, else a private folder made in the
// system's temporary folder, takes the cache folder's place.
TEST_F(ExportDeliveryTest, ClipboardExportsStayInTheUsersOwnCacheFolder) {
    const QString home = folder("home");
    const QString runtime = folder("run");
    const QString shared = folder("shared");
    for (const QString& made : {home, runtime, shared}) {
        ASSERT_TRUE(QDir().mkpath(made));
    }
    ASSERT_TRUE(QFile::setPermissions(
        runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    const TemporaryFolderOverride tmpdir(shared);
    // A relative name would be taken in the test's folder.
    const CurrentFolderOverride current(dir_.path());
    struct Case {
        const char* what;
        UserFolders folders;
        QString cacheFolder;  // empty: a new private folder in the temporary folder
    };
    const Case cases[] = {
        {"a relative cache folder", {"rel/cache", QFile::encodeName(home), {}}, home + "/.cache"},
        {"no home, a private runtime folder", {{}, {}, QFile::encodeName(runtime)}, runtime},
        {"no home, no runtime folder", {{}, {}, {}}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const UserFoldersOverride userFolders(c.folders);
        ExportDeliveryServices s;
        s.pasteboard = pasteboard_;
        ExportDelivery d(*vm_, std::move(s));
        QFuture<Result> f = d.start(project(), profile(), ExportDestination::clipboardFile);
        waitFor(f);
        ASSERT_EQ(failure(f), QString());
        ASSERT_TRUE(f.result().file);
        const QString copied = f.result().file->toLocalFile();
        const QString where = QFileInfo(copied).absolutePath();
        ASSERT_TRUE(where.endsWith("/QuillOrbit/Clipboard Exports")) << where.toStdString();
        const QString cacheFolder =
            where.chopped(QStringLiteral("/QuillOrbit/Clipboard Exports").size());
        if (c.cacheFolder.isEmpty()) {
            EXPECT_EQ(QFileInfo(cacheFolder).path(), shared);
            EXPECT_TRUE(QFileInfo(cacheFolder).fileName().startsWith("quillorbit-"))
                << cacheFolder.toStdString();
        } else {
            EXPECT_EQ(cacheFolder, c.cacheFolder);
        }
        EXPECT_EQ(head(copied).mid(4, 4), "ftyp");
        EXPECT_EQ(pasteboard_->content.fileURLs, QList<QUrl>{*f.result().file});
    }
    EXPECT_FALSE(QFileInfo::exists(dir_.filePath("rel")));

    // No folder of the user's can be found or made: the export fails and says so.
    const QString notAFolder = folder("file");
    ASSERT_TRUE(QFile(notAFolder).open(QIODevice::WriteOnly));
    const TemporaryFolderOverride unusable(notAFolder + "/tmp");
    const UserFoldersOverride none({});
    ExportDeliveryServices s;
    s.pasteboard = pasteboard_;
    pasteboard_->content = {};
    ExportDelivery d(*vm_, std::move(s));
    QFuture<Result> f = d.start(project(), profile(), ExportDestination::clipboardFile);
    waitFor(f);
    EXPECT_EQ(failure(f),
              "No private folder for temporary files could be found or made: no home folder is "
              "known and the system’s temporary folder “" +
                  notAFolder + "/tmp” takes no new folder.");
    EXPECT_TRUE(pasteboard_->content.fileURLs.isEmpty());
}

// The render fills the first half of the progress, the upload the rest; the rendered file is
// gone afterwards and the link is on the pasteboard.
TEST_F(ExportDeliveryTest, UploadSendsTheRenderAndCopiesTheLink) {
    LoopbackHttpServer server;
    server.enqueue(LoopbackHttpServer::Reply::answer(200, kLinkReply));
    auto d = delivery(server.url());
    EXPECT_TRUE(d->isUploadAvailable());
    log_->pauseAt(10);
    QFuture<Result> f = d->start(project(), profile(), ExportDestination::cloudLink);
    ASSERT_TRUE(log_->waitUntilPaused());
    EXPECT_TRUE(spinUntil([&] { return f.progressValue() > 0; }));
    EXPECT_LE(f.progressValue(), 500);
    log_->resume();
    waitFor(f);
    ASSERT_EQ(failure(f), QString());
    EXPECT_EQ(f.result().link, QUrl("https://share.example/v/7"));
    EXPECT_FALSE(f.result().file);
    EXPECT_EQ(f.progressValue(), 1000);
    EXPECT_EQ(pasteboard_->content.text, "https://share.example/v/7");
    ASSERT_EQ(server.requests().size(), 1);
    const QByteArray body = server.requests().first().body;
    EXPECT_TRUE(body.contains("name=\"file\"; filename=\"screen-recording-"));
    EXPECT_TRUE(body.contains("ftyp"));
    EXPECT_TRUE(spinUntil([&] { return filesIn("uploads").isEmpty(); }))
        << filesIn("uploads").join(' ').toStdString();
}

// A movie whose recording sound could not be read is still delivered, and its result says so;
// followers hear of the start and of every rise of the progress, up to the end.
TEST_F(ExportDeliveryTest, AMovieWithoutTheRecordingsSoundSaysSoAndProgressIsTold) {
    struct UnreadableSound : FixedAudioSource {
        bool lastMissedRecordingSound() const override { return true; }
    };
    vm_ = controller(std::make_shared<UnreadableSound>());
    auto d = delivery();
    QList<ExportDestination> started;
    QList<int> progress;
    QObject::connect(d.get(), &ExportDelivery::started,
                     [&](ExportDestination destination) { started << destination; });
    QObject::connect(d.get(), &ExportDelivery::progressChanged,
                     [&](int value) { progress << value; });

    const QUrl movieFile = QUrl::fromLocalFile(folder("out") + "/quiet.mp4");
    QFuture<Result> f = d->start(project(), profile(), ExportDestination::file, movieFile);
    waitFor(f);
    ASSERT_EQ(failure(f), QString());
    EXPECT_TRUE(f.result().missedRecordingSound);
    EXPECT_EQ(f.result().file, movieFile);
    EXPECT_EQ(started, QList<ExportDestination>{ExportDestination::file});
    ASSERT_GE(progress.size(), 2);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(std::adjacent_find(progress.begin(), progress.end()), progress.end());
    EXPECT_EQ(progress.last(), 1000);

    // A GIF has no sound to miss.
    f = d->start(project(), profile(ExportFormat::gif), ExportDestination::file,
                 QUrl::fromLocalFile(folder("out") + "/quiet.gif"));
    waitFor(f);
    ASSERT_EQ(failure(f), QString());
    EXPECT_FALSE(f.result().missedRecordingSound);
}

TEST_F(ExportDeliveryTest, CancellingStopsTheRenderOrTheUpload) {
    // During the render: nothing at the destination, nothing on the pasteboard.
    auto d = delivery();
    const QString out = folder("out") + "/stopped.mp4";
    log_->pauseAt(10);
    QFuture<Result> f =
        d->start(project(), profile(), ExportDestination::localSharePage, QUrl::fromLocalFile(out));
    ASSERT_TRUE(log_->waitUntilPaused());
    f.cancel();
    EXPECT_TRUE(spinUntil([&] { return vm_->progress() == 0.0; }));  // the export was told
    log_->resume();
    waitFor(f);
    EXPECT_EQ(failure(f), "cancelled");
    EXPECT_FALSE(vm_->isExporting());
    EXPECT_FALSE(d->isRunning());
    EXPECT_TRUE(filesIn("out").isEmpty()) << filesIn("out").join(' ').toStdString();
    EXPECT_EQ(pasteboard_->writes, 0);

    // During the upload: the transfer ends, its file goes, nothing is copied.
    LoopbackHttpServer server;
    server.enqueue(LoopbackHttpServer::Reply::silence());
    d = delivery(server.url());
    f = d->start(project(), profile(), ExportDestination::cloudLink);
    ASSERT_TRUE(
        spinUntil([&] { return d->isUploading() && server.requests().size() == 1; }, 60000));
    EXPECT_GE(f.progressValue(), 500);
    f.cancel();
    waitFor(f);
    EXPECT_EQ(failure(f), "cancelled");
    EXPECT_FALSE(d->isUploading());
    EXPECT_TRUE(spinUntil([&] { return filesIn("uploads").isEmpty(); }))
        << filesIn("uploads").join(' ').toStdString();
    EXPECT_EQ(pasteboard_->writes, 0);
}

TEST_F(ExportDeliveryTest, FailuresReachTheCallerWithTheirMessage) {
    // No endpoint, or one a token may not go to: refused before anything is rendered.
    struct Case {
        std::optional<QUrl> endpoint;
        QString message;
    };
    const QList<Case> refused = {
        {std::nullopt, "Set QUILLORBIT_UPLOAD_ENDPOINT to enable cloud links."},
        {QUrl("http://upload.example/in"),
         "The upload token is only sent over https. Use an https endpoint; plain http is "
         "allowed only to this computer."},
    };
    for (const Case& c : refused) {
        auto d = delivery(c.endpoint);
        QFuture<Result> f = d->start(project(), profile(), ExportDestination::cloudLink);
        waitFor(f);
        EXPECT_EQ(failure(f), c.message);
        EXPECT_FALSE(d->isRunning());
    }
    EXPECT_EQ(log_->count(), 0u);

    // No file named for a file export.
    auto d = delivery();
    QFuture<Result> f = d->start(project(), profile(), ExportDestination::file);
    waitFor(f);
    EXPECT_EQ(failure(f), ExportError::noOutputLocation().userMessage());

    // The endpoint refuses the upload: its error, and the rendered file still goes.
    LoopbackHttpServer server;
    server.enqueue(LoopbackHttpServer::Reply::answer(500, ""));
    d = delivery(server.url());
    f = d->start(project(), profile(), ExportDestination::cloudLink);
    waitFor(f);
    EXPECT_EQ(failure(f), "Upload failed.");
    EXPECT_TRUE(spinUntil([&] { return filesIn("uploads").isEmpty(); }));

    // The pasteboard refuses the share page's link: a failure, though the movie is written.
    pasteboard_->refuse = true;
    d = delivery();
    QList<QUrl> written;
    QObject::connect(d.get(), &ExportDelivery::fileWritten,
                     [&](const QUrl& url) { written << url; });
    const QUrl out = QUrl::fromLocalFile(folder("out") + "/kept.mp4");
    f = d->start(project(), profile(), ExportDestination::localSharePage, out);
    // One delivery at a time.
    QFuture<Result> second = d->start(project(), profile(), ExportDestination::file, out);
    EXPECT_EQ(failure(second), ExportError::alreadyExporting().userMessage());
    waitFor(f);
    EXPECT_EQ(failure(f), "copyFailed");  // no message of its own: the sheet words it
    EXPECT_EQ(written, QList<QUrl>{out});
    EXPECT_TRUE(QFileInfo::exists(out.toLocalFile()));
}

}  // namespace
}  // namespace quillorbit
