/*
 * Copies a local file into a multipart body on disk, posts it to the configured endpoint and picks
 * a web link out of the reply. upload() checks the settings, the file and the target first, then
 * puts one boundary in both the request header and the body, and keeps the body file until the
 * reply is in. uploadAsync() makes the same call on a copy of the service in a separate thread
 * pool and feeds the future's progress. The reply is tried as JSON first and as a bare link
 * second; failures are thrown, so no empty link is returned.
 */
#include "export/CloudShareService.h"

#include "export/CloudShareError.h"
#include "export/ExportTemporaryFolder.h"
#include "export/FileNameParts.h"
#include "export/TemporaryExportFile.h"
#include "model/TextLength.h"
#include "platform/base/Console.h"
#include "platform/net/CurlHttpUploader.h"
#include "platform/net/HttpEndpointPolicy.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPromise>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace quillorbit {

namespace {

// Bounds the memory used to build a body: a video of any length passes through one buffer of this
// size.
constexpr qint64 kCopyChunkBytes = 1'048'576;
constexpr qint64 kMaxReplyBytes = 1'048'576;
constexpr qsizetype kMaxFilenameCharacters = 180;

Error writeError(const QFile& file) {
    return Error(QStringLiteral("writeFailed"),
                 QStringLiteral("The upload file couldn’t be written: %1").arg(file.errorString()));
}

Error readError(const QFile& file) {
    return Error(QStringLiteral("readFailed"),
                 QStringLiteral("The file “%1” couldn’t be read: %2")
                     .arg(QFileInfo(file.fileName()).fileName(), file.errorString()));
}

void writeAll(QFile& file, const QByteArray& bytes) {
    // A failed write returns -1 and a short one a smaller count, so one comparison catches both.
    // Bytes still in QFile's buffer can fail later, which is why writeBody() also checks flush().
    if (file.write(bytes) != bytes.size()) {
        throw writeError(file);
    }
}

// Parsing alone is not enough for a share link: a relative text such as "clips/7" is a valid URL,
// but it has no scheme or host and is turned down here.
bool isRemoteShareURL(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return (scheme == u"http" || scheme == u"https") && !url.host().isEmpty();
}

// A text that parses as a URL the way a link in the reply must: not empty, and well formed.
std::optional<QUrl> parsedURL(const QString& text) {
    const QUrl url(text, QUrl::StrictMode);
    if (text.isEmpty() || !url.isValid()) {
        return std::nullopt;
    }
    return url;
}

// The links under the reply's three keys, in order; nothing when the body is not a JSON object
// or one of the keys holds anything but null or a string that parses as a URL.
std::optional<QList<QUrl>> jsonLinks(const QByteArray& body) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        return std::nullopt;
    }
    QList<QUrl> links;
    for (const char* key : {"url", "shareURL", "link"}) {
        const QJsonValue value = doc.object().value(QLatin1String(key));
        // A missing key and an explicit null are treated alike, so a reply may use just one of the
        // three names.
        if (value.isUndefined() || value.isNull()) {
            continue;
        }
        const std::optional<QUrl> url =
            value.isString() ? parsedURL(value.toString()) : std::nullopt;
        // One unusable value discards the links already gathered: a number under "link" also drops
        // a good "url". shareURL() then tries the body as plain text.
        if (!url) {
            return std::nullopt;
        }
        links.append(*url);
    }
    return links;
}

// The multipart body for `filePath` with `boundary` as a new file in `folder`, holding its
// in-use lock; removed again when building it fails.
TemporaryExportFile writeBody(const QString& filePath, const QString& boundary,
                              const QString& folder) {
    QFile source(filePath);
    // Opened before the temporary file is made, so an unreadable source leaves nothing to clean
    // up.
    if (!source.open(QIODevice::ReadOnly)) {
        throw readError(source);
    }
    TemporaryExportFile bodyFile(folder, QStringLiteral("quillorbit-upload-"),
                                 QStringLiteral("multipart"));
    QFile body(bodyFile.path());
    // A new file only: nothing already at the path (a planted link included) is followed.
    if (!body.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                   QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        bodyFile.release();  // not ours: left alone
        throw writeError(body);
    }
    // The name and the content type come from the exported file, not from the temporary body,
    // whose own name the endpoint is not told.
    const QString name =
        CloudShareService::sanitizedMultipartFilename(QFileInfo(filePath).fileName());
    writeAll(body, "--" + boundary.toUtf8() + "\r\n");
    writeAll(body, "Content-Disposition: form-data; name=\"file\"; filename=\"" + name.toUtf8() +
                       "\"\r\n");
    writeAll(body,
             "Content-Type: " + CloudShareService::contentType(filePath).toUtf8() + "\r\n\r\n");
    while (true) {
        const QByteArray chunk = source.read(kCopyChunkBytes);
        // read() returns an empty array both at the end and on failure. The error has to be
        // checked first, or a failed read would pass for the end and a cut-off file would be
        // uploaded.
        if (source.error() != QFileDevice::NoError) {
            throw readError(source);
        }
        if (chunk.isEmpty()) {
            break;
        }
        writeAll(body, chunk);
    }
    // The line break before the closing boundary belongs to the delimiter, not to the file's
    // bytes; the two dashes after it mark the end of the whole body.
    writeAll(body, "\r\n--" + boundary.toUtf8() + "--\r\n");
    // The uploader is given only a path, so buffered bytes must reach the file before this
    // returns. The destructor would write them too, but could not report a failure.
    if (!body.flush()) {
        throw writeError(body);
    }
    return bodyFile;
}

}  // namespace

CloudShareService::Config CloudShareService::Config::environment() {
    Config config;
    if (qEnvironmentVariableIsSet("QUILLORBIT_UPLOAD_ENDPOINT")) {
        // A text that does not parse leaves the endpoint absent, so upload() reports it as
        // missingEndpoint, just as when the variable is not set.
        config.uploadEndpoint = parsedURL(qEnvironmentVariable("QUILLORBIT_UPLOAD_ENDPOINT"));
    }
    if (qEnvironmentVariableIsSet("QUILLORBIT_UPLOAD_TOKEN")) {
        config.authToken = qEnvironmentVariable("QUILLORBIT_UPLOAD_TOKEN");
    }
    return config;
}

CloudShareService::CloudShareService(Config config, std::shared_ptr<HttpUploader> uploader,
                                     QString temporaryFolder)
    : config_(std::move(config)),
      uploader_(uploader ? std::move(uploader)
                         : std::shared_ptr<HttpUploader>(CurlHttpUploader::create())),
      temporaryFolder_(temporaryFolder.isEmpty() ? ExportTemporaryFolder::defaultPath()
                                                 : std::move(temporaryFolder)) {}

QUrl CloudShareService::upload(const QUrl& fileURL, const HttpUploadProgress& progress) const {
    if (!config_.uploadEndpoint) {
        throw CloudShareError(CloudShareError::Case::missingEndpoint);
    }
    if (!fileURL.isLocalFile()) {
        throw Error(QStringLiteral("notLocalFile"),
                    QStringLiteral("Only a file on this computer can be uploaded."));
    }
    // One flag drives both the target check and the header below, so a token cannot be attached to
    // a request that was checked as carrying none.
    const bool sendsToken = config_.authToken && !config_.authToken->isEmpty();
    HttpEndpointPolicy::checkUploadTarget(*config_.uploadEndpoint, sendsToken);

    // The header and the body must carry the same boundary, or the endpoint cannot find the part;
    // hence it is made once and passed to both.
    const QString boundary = newBoundary();
    HttpUploadRequest request;
    request.url = *config_.uploadEndpoint;
    request.headers = {{"Content-Type", "multipart/form-data; boundary=" + boundary.toUtf8()}};
    if (sendsToken) {
        request.bearerToken = config_.authToken->toUtf8();
    }
    request.idleTimeout = std::chrono::seconds(60);
    request.maxReplyBytes = kMaxReplyBytes;
    // Removed however the upload ends; a failure to remove it is ignored.
    const TemporaryExportFile body = writeBody(fileURL.toLocalFile(), boundary,
                                               ExportTemporaryFolder::prepare(temporaryFolder_));
    // Only the path goes into the request, so `body` must stay in scope until post() returns: its
    // destructor deletes the file.
    request.bodyFilePath = body.path();

    printLine(QStringLiteral("Uploading %1 to %2")
                  .arg(fileURL.fileName(), HttpEndpointPolicy::displayForm(request.url)));
    const HttpUploadReply reply = uploader_->post(request, progress);
    printLine(QStringLiteral("Upload answered with HTTP status %1").arg(reply.statusCode));
    if (reply.statusCode < 200 || reply.statusCode > 299) {
        throw CloudShareError(CloudShareError::Case::uploadFailed);
    }
    // A cut-off reply is refused even after a success status, because a link read from part of a
    // body could itself be cut short.
    if (!reply.bodyComplete) {
        throw CloudShareError(CloudShareError::Case::invalidResponse);
    }
    return shareURL(reply.body);
}

QThreadPool& CloudShareService::transferPool() {
    // Made on first use and shared by all copies of the service.
    static QThreadPool pool;
    return pool;
}

QFuture<QUrl> CloudShareService::uploadAsync(const QUrl& fileURL) const {
    // The task captures a copy of the service, so the caller's object may be destroyed while the
    // transfer runs. The copy shares the uploader.
    return QtConcurrent::run(&transferPool(), [service = *this, fileURL](QPromise<QUrl>& promise) {
        promise.setProgressRange(0, 1000);
        // The error travels with its own type (the pool would wrap it in QUnhandledException).
        try {
            const QUrl link = service.upload(fileURL, [&promise](qint64 sent, qint64 total) {
                // With a total of zero there is no fraction to report, so the last value stays.
                // Otherwise it is in thousandths: 300 of 1,200 bytes gives 250. The clamp covers
                // counts outside the total.
                if (total > 0) {
                    promise.setProgressValue(
                        static_cast<int>(std::clamp<qint64>(sent * 1000 / total, 0, 1000)));
                }
                // Cancellation is noticed only when the uploader calls back; false tells it to
                // abort.
                return !promise.isCanceled();
            });
            promise.addResult(link);
        } catch (...) {
            promise.setException(std::current_exception());
        }
    });
}

QUrl CloudShareService::shareURL(const QByteArray& body) {
    // A body that is not usable JSON and an object without a web link both fall through to the
    // plain-text attempt below.
    if (const std::optional<QList<QUrl>> links = jsonLinks(body)) {
        for (const QUrl& link : *links) {
            if (isRemoteShareURL(link)) {
                return link;
            }
        }
    }
    const std::optional<QUrl> whole = parsedURL(QString::fromUtf8(body).trimmed());
    if (whole && isRemoteShareURL(*whole)) {
        return *whole;
    }
    throw CloudShareError(CloudShareError::Case::invalidResponse);
}

QString CloudShareService::sanitizedMultipartFilename(const QString& name) {
    QString cleaned = name;
    // A quotation mark or line break would end the quoted value or the header line early. For
    // example, a"b\c.mov becomes a_b_c.mov. This runs before trimming, so a line break at the end
    // is kept as "_" rather than trimmed away.
    for (const QChar c : {QChar(u'"'), QChar(u'\r'), QChar(u'\n'), QChar(u'\\')}) {
        cleaned.replace(c, QLatin1Char('_'));
    }
    cleaned = cleaned.trimmed();
    if (cleaned.isEmpty()) {
        return QStringLiteral("upload.mp4");
    }
    return TextLength::truncated(cleaned, kMaxFilenameCharacters);
}

QString CloudShareService::contentType(const QString& fileName) {
    // Only the last path component is examined, so a dot in a folder name cannot pass for an
    // extension. Lower case makes "Clip.MOV" count as mov; an unknown or missing extension falls
    // to mp4.
    const QString extension = FileNameParts::of(QFileInfo(fileName).fileName()).extension.toLower();
    if (extension == u"gif") {
        return QStringLiteral("image/gif");
    }
    if (extension == u"mov") {
        return QStringLiteral("video/quicktime");
    }
    return QStringLiteral("video/mp4");
}

QString CloudShareService::newBoundary() {
    // The body is not searched for the boundary; a random UUID makes a match inside the file's
    // bytes practically impossible.
    return QStringLiteral("Boundary-") +
           QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

}  // namespace quillorbit
