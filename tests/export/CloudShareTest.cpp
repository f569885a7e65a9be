/*
 * Exercises uploading an exported file and getting a share link back, from building the multipart
 * body to reading the reply. CloudShareService takes a configuration and an HttpUploader: some
 * tests pass an uploader that inspects the request, while others run the real transport against a
 * loopback server or openssl. The fixture points the temporary and cache folders into its own
 * directory before a service is built, which lets a test assert that no body file is left behind.
 * Endpoint rules, file naming, reply parsing and the environment settings are also checked
 * directly, without an upload.
 */
#include "LoopbackHttpServer.h"

#include "export/CloudShareError.h"
#include "export/CloudShareService.h"
#include "export/ExportLeftovers.h"
#include "export/ExportTemporaryFolder.h"
#include "platform/net/CurlHttpUploader.h"
#include "platform/net/HttpEndpointPolicy.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <unistd.h>
#include <optional>

using namespace quillorbit;

namespace {

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The multipart body the service must send for a file, whatever the boundary.
QByteArray expectedBody(const QByteArray& boundary, const QByteArray& filename,
                        const QByteArray& type, const QByteArray& content) {
    // The last boundary line has two extra dashes, which end the multipart body. The filename is
    // inserted as given, so callers pass the already sanitised name.
    return "--" + boundary + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" +
           filename + "\"\r\nContent-Type: " + type + "\r\n\r\n" + content + "\r\n--" + boundary +
           "--\r\n";
}

// Each test gets its own temporary folder, so body files left behind would show.
class CloudShareTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(temp_.isValid());
        // The TMPDIR folder has to exist before use; the cache folder is left for the code under
        // test to create.
        ASSERT_TRUE(QDir().mkpath(temp_.filePath("tmp")));
        qputenv("TMPDIR", QFile::encodeName(temp_.filePath("tmp")));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(temp_.filePath("cache")));
    }
    void TearDown() override {
        // Cleared so that later tests do not point at a directory that is deleted with the
        // fixture.
        qunsetenv("TMPDIR");
        qunsetenv("XDG_CACHE_HOME");
    }

    // Input files sit beside the tmp and cache folders, not inside them, so leftovers() does not
    // count them.
    QUrl file(const QString& name, const QByteArray& content) {
        const QString path = temp_.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return QUrl::fromLocalFile(path);
    }
    // The export's private folder in this test's cache folder, where bodies are built.
    QString privateFolder() const { return ExportTemporaryFolder::defaultPath(); }
    // Looks in both places where a body could be left; hidden files count in the private folder. A
    // folder that does not exist lists as empty.
    QStringList leftovers() const {
        return QDir(temp_.filePath("tmp")).entryList(QDir::Files) +
               QDir(privateFolder()).entryList(QDir::Files | QDir::Hidden);
    }

    static CloudShareService service(const QUrl& endpoint,
                                     std::optional<QString> token = std::nullopt) {
        return CloudShareService({endpoint, std::move(token)});
    }

    // The error message an upload fails with; empty when it succeeds.
    static QString failure(const CloudShareService& s, const QUrl& fileURL) {
        try {
            (void)s.upload(fileURL);
        } catch (const Error& e) {
            // Anything not derived from Error escapes and fails the test, so an empty result does
            // mean success.
            return e.userMessage();
        }
        return {};
    }

    QTemporaryDir temp_;
};

// Keeps what an upload sent: the body file's path, content and permissions, and the boundary.
class BodyReadingUploader : public HttpUploader {
  public:
    // Everything is copied during the call, because the body file is removed by the time the
    // upload returns.
    HttpUploadReply post(const HttpUploadRequest& request, const HttpUploadProgress&) override {
        bodyPath = request.bodyFilePath;
        body = readFile(bodyPath);
        permissions = QFileInfo(bodyPath).permissions();
        for (const auto& [name, value] : request.headers) {
            if (name == "Content-Type") {
                // Skips the nine characters of "boundary=" and takes the rest:
                // "boundary=Boundary-1A" gives "Boundary-1A".
                boundary = value.mid(value.indexOf("boundary=") + 9);
            }
        }
        return {200, "https://share.example/x", true};
    }
    QString bodyPath;
    QByteArray body;
    QFile::Permissions permissions;
    QByteArray boundary;
};

TEST_F(CloudShareTest, BodyFileHoldsExactlyOnePartWithTheWholeFile) {
    auto uploader = std::make_shared<BodyReadingUploader>();
    const CloudShareService s({QUrl("https://upload.example/in"), std::nullopt}, uploader);
    ASSERT_EQ(failure(s, file("clip.mp4", "abc")), QString());
    ASSERT_FALSE(uploader->boundary.isEmpty());
    // Spelt out in full rather than built with expectedBody, so the exact bytes are fixed here
    // independently of that helper.
    EXPECT_EQ(uploader->body,
              "--" + uploader->boundary +
                  "\r\n"
                  "Content-Disposition: form-data; name=\"file\"; filename=\"clip.mp4\"\r\n"
                  "Content-Type: video/mp4\r\n"
                  "\r\n"
                  "abc\r\n"
                  "--" +
                  uploader->boundary + "--\r\n");
    // The file is gone by now; the path alone is examined here, and the permissions come from the
    // copy taken in post().
    const QFileInfo info(uploader->bodyPath);
    EXPECT_EQ(info.absolutePath(), privateFolder());
    EXPECT_TRUE(QRegularExpression("^quillorbit-upload-[0-9A-F-]{36}\\.multipart$")
                    .match(info.fileName())
                    .hasMatch())
        << info.fileName().toStdString();
    EXPECT_EQ(uploader->permissions & (QFile::ReadGroup | QFile::ReadOther), 0);

    // A file larger than one read is copied whole.
    QByteArray big(3 * 1'048'576 + 17, 'x');
    // A zero byte at the start and a different last byte reveal a copy that treats the content as
    // text or drops the tail after 3 MiB.
    big[0] = '\0';
    big[big.size() - 1] = 'z';
    ASSERT_EQ(failure(s, file("big.mov", big)), QString());
    EXPECT_EQ(uploader->body, expectedBody(uploader->boundary, "big.mov", "video/quicktime", big));

    // Cleared so that a path still empty afterwards proves the uploader was not called for the
    // missing file.
    uploader->bodyPath.clear();
    EXPECT_FALSE(failure(s, QUrl::fromLocalFile(temp_.filePath("absent.mp4"))).isEmpty());
    EXPECT_TRUE(uploader->bodyPath.isEmpty());
}

TEST(CloudShareNamesTest, FilenamesAndContentTypes) {
    struct Case {
        QString name;
        QString filename;
        QString type;
    };
    // Names are cut at 180 characters with no regard for the extension: 200 letters plus .mp4
    // leave 180 letters.
    const QString longName = QString(200, QLatin1Char('a')) + QStringLiteral(".mp4");
    // Five UTF-16 units that display as one, so the limit counts visible characters: 181 repeats
    // (905 units) are cut to 180 (900 units).
    const QString emoji = QStringLiteral("\U0001F469\u200D\U0001F4BB");  // one character
    const Case cases[] = {
        {"say \"hi\" \\ bye.mov", "say _hi_ _ bye.mov", "video/quicktime"},
        {"line\nbreak\r.GIF", "line_break_.GIF", "image/gif"},
        {"  padded.mp4  ", "padded.mp4", "video/mp4"},
        {"noext", "noext", "video/mp4"},
        {"   ", "upload.mp4", "video/mp4"},
        {"clip.webm", "clip.webm", "video/mp4"},
        {longName, QString(180, QLatin1Char('a')), "video/mp4"},
        {emoji.repeated(181) + ".gif", emoji.repeated(180), "image/gif"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CloudShareService::sanitizedMultipartFilename(c.name), c.filename)
            << c.name.toStdString();
        // Takes the original name, so the GIF whose extension is cut from the filename keeps its
        // type.
        EXPECT_EQ(CloudShareService::contentType(c.name), c.type) << c.name.toStdString();
    }
    EXPECT_TRUE(QRegularExpression("^Boundary-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-"
                                   "[0-9A-F]{12}$")
                    .match(CloudShareService::newBoundary())
                    .hasMatch());
}

TEST(CloudShareReplyTest, ShareLinkIsTheFirstRemoteAddress) {
    // shareURL goes before link even when link comes first in the JSON. A relative or null value
    // moves on to the next key, but a number fails the whole reply even when link is good. A reply
    // that is not JSON is trimmed and read as an address itself, with its scheme put in lower
    // case.
    struct Case {
        QByteArray body;
        QString link;  // empty: invalidResponse
    };
    const Case cases[] = {
        {R"({"url":"/relative/path","link":"https://share.example/v/1"})",
         "https://share.example/v/1"},
        {R"({"link":"https://c.example/3","shareURL":"http://b.example/2"})", "http://b.example/2"},
        {R"({"url":null,"shareURL":"https://b.example/2"})", "https://b.example/2"},
        {"\n\n  HTTPS://share.example/abc  \n\n", "https://share.example/abc"},
        {R"({"url":"ftp://files.example/x"})", ""},
        {"ftp://files.example/x", ""},
        {"https:///no-host", ""},
        {R"({"message":"stored"})", ""},
        {R"({"url":42,"link":"https://a.example/1"})", ""},  // a key of the wrong type
        {"", ""},
    };
    for (const Case& c : cases) {
        // A row passes in one of two ways: the link matches, or the call throws and the row
        // expected no link.
        try {
            EXPECT_EQ(CloudShareService::shareURL(c.body).toString(), c.link) << c.body.data();
        } catch (const CloudShareError& e) {
            EXPECT_TRUE(c.link.isEmpty()) << c.body.data();
            EXPECT_EQ(e.errorCase(), CloudShareError::Case::invalidResponse);
        }
    }
}

TEST(CloudShareConfigTest, SettingsComeFromTheEnvironmentAtEachCall) {
    qunsetenv("QUILLORBIT_UPLOAD_ENDPOINT");
    qunsetenv("QUILLORBIT_UPLOAD_TOKEN");
    EXPECT_FALSE(CloudShareService::Config::environment().uploadEndpoint);
    EXPECT_FALSE(CloudShareService::Config::environment().authToken);
    // Empty variables are treated differently: an empty endpoint counts as not set, while an empty
    // token is present but empty.
    qputenv("QUILLORBIT_UPLOAD_ENDPOINT", "");
    qputenv("QUILLORBIT_UPLOAD_TOKEN", "");
    EXPECT_FALSE(CloudShareService::Config::environment().uploadEndpoint);
    // The comparison needs a value to be there, since an unset optional does not equal QString().
    EXPECT_EQ(CloudShareService::Config::environment().authToken, QString());
    qputenv("QUILLORBIT_UPLOAD_ENDPOINT", "https://up.example/v1?team=7");
    qputenv("QUILLORBIT_UPLOAD_TOKEN", "abc");
    const CloudShareService::Config config = CloudShareService::Config::environment();
    EXPECT_EQ(config.uploadEndpoint, QUrl("https://up.example/v1?team=7"));
    EXPECT_EQ(config.authToken, QString("abc"));
    qunsetenv("QUILLORBIT_UPLOAD_ENDPOINT");
    qunsetenv("QUILLORBIT_UPLOAD_TOKEN");
}

// Answers every upload with a link, after the leftovers clean-up of another run has looked at
// the body's folder.
class CleaningUploader : public HttpUploader {
  public:
    HttpUploadReply post(const HttpUploadRequest& request, const HttpUploadProgress&) override {
        bodyPath = request.bodyFilePath;
        // Runs the clean-up while the upload is still in progress, so the body survives only if
        // the service holds on to it.
        ExportLeftovers::removeEarlierRuns({}, QFileInfo(bodyPath).absolutePath());
        bodyKept = QFileInfo::exists(bodyPath);
        return {200, "https://share.example/x", true};
    }
    QString bodyPath;
    bool bodyKept = false;
};

TEST_F(CloudShareTest, TheBodyIsBuiltInThePrivateFolderAndHeldWhileItIsSent) {
    auto uploader = std::make_shared<CleaningUploader>();
    const CloudShareService::Config config{QUrl("https://upload.example/in"), std::nullopt};
    EXPECT_EQ(CloudShareService(config, uploader).upload(file("clip.mp4", "abc")),
              QUrl("https://share.example/x"));
    EXPECT_EQ(QFileInfo(uploader->bodyPath).absolutePath(), privateFolder());
    EXPECT_TRUE(uploader->bodyKept);
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(',').toStdString();

    // A folder for the body that is a link is refused before anything is sent.
    const QString link = temp_.filePath("link");
    // The link leads to a folder that exists, so the refusal is about the link itself and not
    // about a missing folder.
    ASSERT_TRUE(QFile::link(temp_.filePath("tmp"), link));
    uploader->bodyPath.clear();
    EXPECT_EQ(failure(CloudShareService(config, uploader, link), file("clip.mp4", "abc")),
              "The temporary folder “" + link + "” is a link, so exports can’t use it.");
    EXPECT_TRUE(uploader->bodyPath.isEmpty());
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(',').toStdString();
}

TEST_F(CloudShareTest, MissingEndpointFailsBeforeAnyWork) {
    const CloudShareService s({std::nullopt, QStringLiteral("token")});
    EXPECT_EQ(failure(s, file("clip.mp4", "abc")),
              "Set QUILLORBIT_UPLOAD_ENDPOINT to enable cloud links.");
    EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(CloudShareTest, UploadSendsTheMultipartBodyAndReadsTheLink) {
    struct Case {
        std::optional<QString> token;
        QByteArray authorization;  // empty: no header
    };
    // No token and an empty one both mean that no Authorization header is sent.
    const Case cases[] = {
        {std::nullopt, ""},
        {QStringLiteral(""), ""},
        {QStringLiteral("s3cr3t-token"), "Bearer s3cr3t-token"},
    };
    // Quotes in the name must become underscores, and the upper-case extension must still give
    // video/quicktime.
    const QUrl clip = file("Demo \"final\".MOV", "\x01\x02\x03");
    for (const Case& c : cases) {
        LoopbackHttpServer server;
        server.enqueue(
            LoopbackHttpServer::Reply::answer(201, R"({"url":"https://share.example/v/9"})"));
        const QUrl link = service(server.url("/upload?team=7"), c.token).upload(clip);
        EXPECT_EQ(link, QUrl("https://share.example/v/9"));

        ASSERT_EQ(server.requests().size(), 1);
        const LoopbackHttpServer::Request r = server.requests().first();
        EXPECT_EQ(r.method, "POST");
        EXPECT_EQ(r.target, "/upload?team=7");
        EXPECT_EQ(r.headers.value("authorization"), c.authorization);
        // The value lookup gives an empty array for a missing header too, so this line tells an
        // absent header from an empty one.
        EXPECT_EQ(r.headers.contains("authorization"), !c.authorization.isEmpty());
        // Without an Expect header the client sends the body straight away instead of waiting for
        // 100 Continue.
        EXPECT_FALSE(r.headers.contains("expect"));
        const QByteArray type = r.headers.value("content-type");
        ASSERT_TRUE(type.startsWith("multipart/form-data; boundary=Boundary-")) << type.data();
        const QByteArray boundary = type.mid(type.indexOf('=') + 1);
        EXPECT_EQ(r.body,
                  expectedBody(boundary, "Demo _final_.MOV", "video/quicktime", "\x01\x02\x03"));
        EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(',').toStdString();
    }
}

TEST_F(CloudShareTest, RepliesWithoutALinkOrWithAnErrorStatusFail) {
    struct Case {
        LoopbackHttpServer::Reply reply;
        QString message;
    };
    // The 404 carries a good link to show that the status is judged first. The last reply starts
    // like a valid address but runs past 2 MiB, and it is reported as having no link.
    const Case cases[] = {
        {LoopbackHttpServer::Reply::answer(404, R"({"url":"https://share.example/v/1"})"),
         "Upload failed."},
        {LoopbackHttpServer::Reply::answer(500, ""), "Upload failed."},
        {LoopbackHttpServer::Reply::answer(200, R"({"status":"stored"})"),
         "Upload response did not include a share URL."},
        {LoopbackHttpServer::Reply::answer(
             200, "https://share.example/" + QByteArray(2 * 1'048'576, 'a')),
         "Upload response did not include a share URL."},
    };
    const QUrl clip = file("clip.gif", "GIF89a");
    for (const Case& c : cases) {
        LoopbackHttpServer server;
        server.enqueue(c.reply);
        EXPECT_EQ(failure(service(server.url()), clip), c.message) << c.reply.status;
        // One request per upload: an error reply is not retried.
        EXPECT_EQ(server.requests().size(), 1);
        EXPECT_TRUE(leftovers().isEmpty());
    }
}

TEST_F(CloudShareTest, TokenGoesOnlyOverHttpsOrToThisComputer) {
    const QUrl clip = file("clip.mp4", "abc");
    // Refused before anything is built or sent: no connection is ever made to these hosts.
    EXPECT_EQ(failure(service(QUrl("http://uploads.example.com/v1"), "token"), clip),
              "The upload token is only sent over https. Use an https endpoint; plain http is "
              "allowed only to this computer.");
    // No token here, but the user name and password in the address count as credentials, so plain
    // http is refused too.
    EXPECT_EQ(failure(service(QUrl("http://user:pw@192.0.2.1/v1")), clip),
              "The upload token is only sent over https. Use an https endpoint; plain http is "
              "allowed only to this computer.");
    // The scheme is checked even for this computer: a loopback host does not make ftp acceptable.
    EXPECT_EQ(failure(service(QUrl("ftp://127.0.0.1/in"), "token"), clip),
              "The upload endpoint must be an http or https address.");
    EXPECT_EQ(failure(service(QUrl("file:///tmp/in")), clip),
              "The upload endpoint must be an http or https address.");
    EXPECT_TRUE(leftovers().isEmpty());

    // The flag says whether a token goes along. With one, https or a loopback host is required;
    // without one, plain http to another host passes.
    EXPECT_NO_THROW(HttpEndpointPolicy::checkUploadTarget(QUrl("https://up.example/"), true));
    EXPECT_NO_THROW(HttpEndpointPolicy::checkUploadTarget(QUrl("http://up.example/"), false));
    EXPECT_NO_THROW(HttpEndpointPolicy::checkUploadTarget(QUrl("http://[::1]:8080/"), true));

    struct Host {
        const char* name;
        bool loopback;
    };
    // The whole 127.x.x.x block counts, as do case variants and a trailing dot on localhost. Names
    // that merely contain a loopback address, a hexadecimal spelling and the out-of-range 256 do
    // not.
    const Host hosts[] = {
        {"127.0.0.1", true},
        {"127.8.9.10", true},
        {"localhost", true},
        {"LocalHost.", true},
        {"::1", true},
        {"128.0.0.1", false},
        {"127.0.0.1.nip.io", false},
        {"localhost.example", false},
        {"0x7f.0.0.1", false},
        {"127.0.0.256", false},
        {"", false},
        {"::ffff:8.8.8.8", false},
    };
    for (const Host& h : hosts) {
        EXPECT_EQ(HttpEndpointPolicy::isLoopbackHost(h.name), h.loopback) << h.name;
    }
    // User info, query and fragment are dropped, while the port and path stay.
    EXPECT_EQ(HttpEndpointPolicy::displayForm(QUrl("https://u:p@up.example:8443/v1?key=k#f")),
              "https://up.example:8443/v1");
}

TEST_F(CloudShareTest, RedirectElsewhereNeverCarriesTheToken) {
    LoopbackHttpServer target;
    target.enqueue(
        LoopbackHttpServer::Reply::answer(200, R"({"link":"https://share.example/moved"})"));
    LoopbackHttpServer first;
    first.enqueue(LoopbackHttpServer::Reply::answer(
        307, {}, {"Location: " + target.url("/final").toEncoded()}));
    const QUrl link = service(first.url(), "t0ken").upload(file("clip.mp4", "abc"));
    EXPECT_EQ(link, QUrl("https://share.example/moved"));

    ASSERT_EQ(first.requests().size(), 1);
    ASSERT_EQ(target.requests().size(), 1);
    EXPECT_EQ(first.requests().first().headers.value("authorization"), "Bearer t0ken");
    EXPECT_FALSE(target.requests().first().headers.contains("authorization"));
    // A 307 sends the whole body again.
    EXPECT_EQ(target.requests().first().body, first.requests().first().body);
}

TEST_F(CloudShareTest, TokenAndQueryAreNeverPrinted) {
    LoopbackHttpServer server;
    server.enqueue(LoopbackHttpServer::Reply::answer(200, "https://share.example/x"));
    ::testing::internal::CaptureStdout();
    (void)service(server.url("/in?key=Q5ecret"), "T0kenValue").upload(file("clip.mp4", "abc"));
    const std::string printed = ::testing::internal::GetCapturedStdout();
    // The address must appear in the output; otherwise the two checks after it would pass on empty
    // output.
    EXPECT_NE(printed.find("http://127.0.0.1"), std::string::npos) << printed;
    EXPECT_EQ(printed.find("Q5ecret"), std::string::npos) << printed;
    EXPECT_EQ(printed.find("T0kenValue"), std::string::npos) << printed;
}

TEST_F(CloudShareTest, SilentServerTimesOutAndTransportErrorsPassThrough) {
    LoopbackHttpServer server;
    server.enqueue(LoopbackHttpServer::Reply::silence());
    const QString body = file("body.multipart", "--B\r\n\r\nabc\r\n--B--\r\n").toLocalFile();
    const std::unique_ptr<HttpUploader> uploader = CurlHttpUploader::create();
    HttpUploadRequest request;
    request.url = server.url();
    request.bodyFilePath = body;
    request.idleTimeout = std::chrono::seconds(1);
    try {
        (void)uploader->post(request, {});
        FAIL() << "a silent server answered";
    } catch (const Error& e) {
        EXPECT_EQ(e.caseName(), "timedOut");
    }

    // A port nobody listens on: the transport's own message.
    int closedPort = 0;
    {
        // Leaving the scope shuts this server down, which frees a port that had just been in use.
        LoopbackHttpServer gone;
        closedPort = gone.url().port();
    }
    request.url = QUrl(QStringLiteral("http://127.0.0.1:%1/in?key=Q5ecret").arg(closedPort));
    try {
        (void)uploader->post(request, {});
        FAIL() << "a closed port answered";
    } catch (const Error& e) {
        EXPECT_EQ(e.caseName(), "transferFailed");
        EXPECT_FALSE(e.userMessage().isEmpty());
        // The failed address has a query, which must not reach the message shown to the user.
        EXPECT_FALSE(e.userMessage().contains("Q5ecret"));
    }
}

// A TLS server on 127.0.0.1 with a self-signed certificate (openssl s_server): the upload must
// refuse it, so certificate verification is on.
TEST_F(CloudShareTest, UntrustedCertificateIsRefused) {
    ASSERT_FALSE(QStandardPaths::findExecutable("openssl").isEmpty()) << "openssl is missing";
    const QString key = temp_.filePath("key.pem");
    const QString cert = temp_.filePath("cert.pem");
    QProcess req;
    req.start("openssl",
              {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert,
               "-days", "1", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"});
    ASSERT_TRUE(req.waitForFinished(60'000) && req.exitCode() == 0)
        << req.readAllStandardError().toStdString();

    int port = 0;
    {
        LoopbackHttpServer probe;  // a free port, released again
        port = probe.url().port();
    }
    QProcess server;
    server.setProcessChannelMode(QProcess::MergedChannels);
    server.start("openssl", {"s_server", "-quiet", "-www", "-accept",
                             QStringLiteral("127.0.0.1:%1").arg(port), "-cert", cert, "-key", key});
    ASSERT_TRUE(server.waitForStarted());
    QElapsedTimer clock;
    clock.start();
    bool listening = false;
    // A started process is not yet listening, so the port is polled for up to 20 s before the
    // upload is tried.
    while (!listening && clock.elapsed() < 20'000) {
        listening = LoopbackHttpServer::accepts(port);
        QThread::msleep(listening ? 0 : 50);
    }
    ASSERT_TRUE(listening);

    const QString body = file("body.multipart", "--B\r\n\r\nabc\r\n--B--\r\n").toLocalFile();
    HttpUploadRequest request;
    request.url = QUrl(QStringLiteral("https://127.0.0.1:%1/in").arg(port));
    request.bearerToken = "t0ken";
    request.bodyFilePath = body;
    request.idleTimeout = std::chrono::seconds(10);  // s_server does not answer a POST
    try {
        (void)CurlHttpUploader::create()->post(request, {});
        // Unlike FAIL(), this does not return, so the openssl server is still stopped below.
        ADD_FAILURE() << "an untrusted certificate was accepted";
    } catch (const Error& e) {
        EXPECT_EQ(e.caseName(), "transferFailed");
        // Separates a refused certificate from other failures, such as a closed port, that share
        // the same case name.
        EXPECT_TRUE(e.userMessage().contains("certificate", Qt::CaseInsensitive))
            << e.userMessage().toStdString();
    }
    server.kill();
    server.waitForFinished();
}

TEST_F(CloudShareTest, AsyncUploadReportsProgressAndCanBeCancelled) {
    const QUrl clip = file("clip.mp4", QByteArray(300'000, 'v'));
    {
        LoopbackHttpServer server;
        server.enqueue(
            LoopbackHttpServer::Reply::answer(200, R"({"url":"https://share.example/a"})"));
        // The service is a temporary that is gone after this statement, so the upload has to run
        // on without it.
        QFuture<QUrl> future = service(server.url()).uploadAsync(clip);
        future.waitForFinished();
        EXPECT_EQ(future.result(), QUrl("https://share.example/a"));
        // Progress is counted in thousandths, so 1000 of 1000 is a finished upload.
        EXPECT_EQ(future.progressMaximum(), 1000);
        EXPECT_EQ(future.progressValue(), 1000);
    }
    LoopbackHttpServer server;
    server.enqueue(LoopbackHttpServer::Reply::silence());
    QFuture<QUrl> future = service(server.url()).uploadAsync(clip);
    QElapsedTimer clock;
    clock.start();
    // Waits until the request has reached the server, so the cancel meets an upload already under
    // way.
    while (server.requests().isEmpty() && clock.elapsed() < 20'000) {
        QThread::msleep(10);
    }
    ASSERT_EQ(server.requests().size(), 1);
    future.cancel();
    // A cancelled future is not finished until its worker stops, so this waits for that within the
    // same 20 s.
    while (!future.isFinished() && clock.elapsed() < 20'000) {
        QThread::msleep(10);
    }
    // Aborted by the cancel well before the 60 s idle timeout.
    EXPECT_TRUE(future.isFinished());
    EXPECT_TRUE(future.isCanceled());
    EXPECT_LT(clock.elapsed(), 20'000);
    EXPECT_TRUE(leftovers().isEmpty());
}

}  // namespace

TEST(UploadEndpointTest, UploadIsOfferedForHttpsOrLoopbackOnly) {
    EXPECT_TRUE(HttpEndpointPolicy::isUploadAvailable(QUrl("https://up.example.com/x")));
    EXPECT_TRUE(HttpEndpointPolicy::isUploadAvailable(QUrl("http://127.0.0.1:8080/x")));
    EXPECT_TRUE(HttpEndpointPolicy::isUploadAvailable(QUrl("http://localhost/x")));
    // Stricter than checkUploadTarget without a token: no token is considered here, and plain http
    // to another host is not offered at all.
    EXPECT_FALSE(HttpEndpointPolicy::isUploadAvailable(QUrl("http://up.example.com/x")));
    EXPECT_FALSE(HttpEndpointPolicy::isUploadAvailable(QUrl("ftp://127.0.0.1/x")));
    EXPECT_FALSE(HttpEndpointPolicy::isUploadAvailable(std::nullopt));
}
