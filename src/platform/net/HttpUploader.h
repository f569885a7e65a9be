#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>

namespace quillorbit {

// One HTTP POST whose body is read from a file.
struct HttpUploadRequest {
    QUrl url;  // http or https
    // Headers sent as given, besides those the transport adds itself (host, length, accept).
    QList<QPair<QByteArray, QByteArray>> headers;
    // Sent as "Authorization: Bearer <token>" when present and not empty, and only to the
    // endpoint's own scheme, host and port: a redirect elsewhere goes without it.
    std::optional<QByteArray> bearerToken;
    QString bodyFilePath;  // streamed from disk, never held in memory whole
    // The transfer fails when no byte moves either way for this long (connecting included).
    std::chrono::seconds idleTimeout{60};
    // The reply body is kept up to this many bytes; a longer one is cut off there.
    qint64 maxReplyBytes = 1'048'576;
};

struct HttpUploadReply {
    int statusCode = 0;        // of the final response, after redirects
    QByteArray body;           // at most maxReplyBytes
    bool bodyComplete = true;  // false when the reply was longer than maxReplyBytes
};

// Called on the uploading thread with the body bytes sent so far and the body's size; returning
// false aborts the transfer (the upload then throws Error "cancelled"). Also called while the
// transfer waits, at least once a second, so an abort is noticed promptly.
using HttpUploadProgress = std::function<bool(qint64 sent, qint64 total)>;

// Sends HTTP uploads. Implementations hold no state between calls and may be used from several
// threads at once.
class HttpUploader {
  public:
    virtual ~HttpUploader() = default;

    // Sends `request` and returns the final response, whatever its status. Blocks the calling
    // thread until the reply is read, the transfer fails or `progress` aborts it: never call it
    // on the user-interface thread. Throws Error: "unsupportedEndpoint" or "insecureEndpoint"
    // before sending anything when HttpEndpointPolicy refuses the request, "bodyReadFailed"
    // when the body file cannot be read, "timedOut", "cancelled", or "transferFailed" with the
    // transport's message (which never holds the token or the endpoint's query).
    [[nodiscard]] virtual HttpUploadReply post(const HttpUploadRequest& request,
                                               const HttpUploadProgress& progress) = 0;
};

}  // namespace quillorbit
