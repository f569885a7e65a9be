#pragma once

#include "platform/net/HttpUploader.h"

#include <QByteArray>
#include <QFuture>
#include <QString>
#include <QThreadPool>
#include <QUrl>

#include <memory>
#include <optional>

namespace quillorbit {

// Uploads an exported file in one multipart POST to the endpoint named in the environment and
// returns the share link the endpoint replies with. The body is one part named "file" holding
// the whole file, built on disk in the export's private temporary folder (ExportTemporaryFolder),
// held there by its in-use lock (so the leftovers clean-up of another run leaves it alone) and
// removed after the request. The token goes only over https (plain http only to this computer),
// never to a redirect target elsewhere, and is never printed; neither is the endpoint's query.
// Holds only its settings, fixed when made, and a shared uploader: copies are cheap and every
// upload is independent.
class CloudShareService {
  public:
    struct Config {
        std::optional<QUrl> uploadEndpoint;
        std::optional<QString> authToken;  // an empty token is kept, and sends nothing

        // "QUILLORBIT_UPLOAD_ENDPOINT" parsed as a URL (absent when missing, empty or not a
        // URL) and "QUILLORBIT_UPLOAD_TOKEN" unchanged (absent when missing). Read afresh on
        // every call.
        static Config environment();
    };

    // The uploader defaults to the libcurl one; the folder for the body to the export's private
    // temporary folder (ExportTemporaryFolder::defaultPath), made ready at each upload.
    explicit CloudShareService(Config config, std::shared_ptr<HttpUploader> uploader = nullptr,
                               QString temporaryFolder = {});

    const Config& config() const { return config_; }

    // Uploads the local file at `fileURL` and returns the share link. Blocks until the reply
    // arrives (60 s without progress fail the transfer): call it off the user-interface thread,
    // or use uploadAsync. `progress` is as for HttpUploader. Throws CloudShareError
    // (missingEndpoint before any work; uploadFailed for a status outside 200 to 299;
    // invalidResponse when the reply holds no http or https link or is longer than 1 MiB),
    // Error "notLocalFile", the policy's and transport's errors of HttpUploader,
    // ExportTemporaryFolder's errors for an unsafe temporary folder, or Error
    // "writeFailed"/"readFailed" while the body is built.
    QUrl upload(const QUrl& fileURL, const HttpUploadProgress& progress = {}) const;

    // upload() on a worker thread. The future reports progress from 0 to 1000 and fails with
    // the error upload() throws; cancelling it aborts the transfer.
    QFuture<QUrl> uploadAsync(const QUrl& fileURL) const;

    // The threads uploads run on. A transfer blocks its thread for as long as the network takes,
    // so it never holds one of the global pool's threads: Qt's own painting and image scaling
    // wait on those, and on a two-core machine two waiting transfers would stall the window.
    static QThreadPool& transferPool();

    // The share link in a reply body: the first of the JSON keys "url", "shareURL" and "link"
    // that holds an http or https URL with a host, else the whole body, trimmed, when it is
    // such a URL. Throws CloudShareError invalidResponse.
    static QUrl shareURL(const QByteArray& body);

    // The part's file name: quotation marks, backslashes, carriage returns and line feeds
    // become "_", white space is trimmed from both ends, at most 180 characters are kept, and
    // an empty result becomes "upload.mp4".
    static QString sanitizedMultipartFilename(const QString& name);

    // "image/gif", "video/quicktime" or "video/mp4", from the file name's extension.
    static QString contentType(const QString& fileName);

    // "Boundary-" and a new random UUID in upper case.
    static QString newBoundary();

  private:
    Config config_;
    std::shared_ptr<HttpUploader> uploader_;
    QString temporaryFolder_;
};

}  // namespace quillorbit
