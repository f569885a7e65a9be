/*
 * Sends a file as the body of an HTTP POST with libcurl and returns the status and the reply.
 * post() checks the target, opens the file, sets up a handle and blocks in curl_easy_perform(),
 * which calls back into readBody(), seekBody(), writeReply() and reportProgress(). These share a
 * Transfer on post()'s stack, where a callback that ends the transfer on purpose or on a failed
 * read leaves a flag, because libcurl's result code does not tell those reasons apart. post() then
 * turns the result and the flags into a reply or an Error.
 */
#include "platform/net/CurlHttpUploader.h"

#include "platform/base/Error.h"
#include "platform/net/HttpEndpointPolicy.h"

#include <QFile>

#include <curl/curl.h>

#include <chrono>
#include <cstring>
#include <mutex>

namespace quillorbit {

namespace {

struct EasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;

struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using HeaderList = std::unique_ptr<curl_slist, ListDeleter>;

void initialiseCurlOnce() {
    // libcurl's global setup has to be done before the first handle is made. Threads that call
    // create() together wait here until the first one has finished it.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// What the callbacks share with the call that runs the transfer (one thread).
struct Transfer {
    QFile* body = nullptr;
    bool bodyReadFailed = false;
    QByteArray reply;
    qint64 maxReplyBytes = 0;
    // Tells a stop at the reply limit from other write errors, which share the same result code.
    bool replyCut = false;
    const HttpUploadProgress* progress = nullptr;
    bool aborted = false;
    // The idle timeout: the last time a byte moved either way.
    std::chrono::steady_clock::duration idleTimeout{};
    // Starts when post() builds the Transfer, so the first idle stretch is counted from there.
    std::chrono::steady_clock::time_point lastActivity = std::chrono::steady_clock::now();
    curl_off_t lastSent = 0;
    curl_off_t lastReceived = 0;
    bool idleTooLong = false;
};

size_t readBody(char* buffer, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const qint64 got = t->body->read(buffer, static_cast<qint64>(size * count));
    // Zero is the end of the file and is passed on as such; a negative count cast to size_t would
    // look like a huge read.
    if (got < 0) {
        t->bodyReadFailed = true;
        return CURL_READFUNC_ABORT;
    }
    return static_cast<size_t>(got);
}

// A redirect that keeps the method (307, 308) sends the body again from the start.
int seekBody(void* user, curl_off_t offset, int origin) {
    auto* t = static_cast<Transfer*>(user);
    // CANTSEEK, unlike a plain failure, leaves libcurl free to get round the missing seek if it
    // can.
    if (origin != SEEK_SET || !t->body->seek(static_cast<qint64>(offset))) {
        return CURL_SEEKFUNC_CANTSEEK;
    }
    return CURL_SEEKFUNC_OK;
}

size_t writeReply(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    // With a limit of 1000 and 900 bytes kept, a block of 300 has room for 100: those are appended
    // and the transfer stops. A reply that exactly fills the limit is not cut.
    const qint64 room = t->maxReplyBytes - t->reply.size();
    if (static_cast<qint64>(bytes) > room) {
        t->reply.append(data, room);
        t->replyCut = true;
        return 0;  // stops the transfer; the reply read so far is kept
    }
    t->reply.append(data, static_cast<qsizetype>(bytes));
    return bytes;
}

// libcurl also calls this while no byte moves, about once a second, which is what lets the idle
// check fire. A nonzero return ends the transfer.
int reportProgress(void* user, curl_off_t, curl_off_t received, curl_off_t uploadTotal,
                   curl_off_t uploaded) {
    auto* t = static_cast<Transfer*>(user);
    const auto now = std::chrono::steady_clock::now();
    // Compares for any difference, so a counter that starts again from zero counts as activity
    // too.
    if (uploaded != t->lastSent || received != t->lastReceived) {
        t->lastSent = uploaded;
        t->lastReceived = received;
        t->lastActivity = now;
    } else if (now - t->lastActivity > t->idleTimeout) {
        t->idleTooLong = true;
        return 1;
    }
    // Without a callback the transfer just goes on; one that returns false cancels it.
    if (t->progress && *t->progress &&
        !(*t->progress)(static_cast<qint64>(uploaded), static_cast<qint64>(uploadTotal))) {
        t->aborted = true;
        return 1;
    }
    return 0;
}

// The transport's message with every secret part of the request blanked out.
QString scrubbed(QString message, const HttpUploadRequest& request) {
    // The query and user info are looked for in both forms, since a message may quote either:
    // "a%20b" as well as "a b".
    const QStringList secrets = {
        request.bearerToken ? QString::fromUtf8(*request.bearerToken) : QString(),
        request.url.query(QUrl::FullyEncoded), request.url.query(QUrl::FullyDecoded),
        request.url.userInfo(QUrl::FullyEncoded), request.url.userInfo(QUrl::FullyDecoded)};
    for (const QString& secret : secrets) {
        // Replacing an empty string would put the mark between all the characters of the message.
        if (!secret.isEmpty()) {
            message.replace(secret, QStringLiteral("…"));
        }
    }
    return message;
}

// curl_easy_setopt() is variadic and converts nothing, so T must be exactly the type the option
// reads: hence 1L rather than 1, and the casts to curl_off_t and long. A refused option ends the
// upload before anything is sent.
template <class T>
void set(CURL* handle, CURLoption option, T value) {
    const CURLcode code = curl_easy_setopt(handle, option, value);
    if (code != CURLE_OK) {
        throw Error(QStringLiteral("transferFailed"),
                    QStringLiteral("The upload could not be prepared (%1).")
                        .arg(QString::fromUtf8(curl_easy_strerror(code))));
    }
}

}  // namespace

std::unique_ptr<HttpUploader> CurlHttpUploader::create() {
    initialiseCurlOnce();
    return std::unique_ptr<HttpUploader>(new CurlHttpUploader());
}

HttpUploadReply CurlHttpUploader::post(const HttpUploadRequest& request,
                                       const HttpUploadProgress& progress) {
    // An empty token counts as none, both for the policy check and for the credentials set below.
    const bool sendsToken = request.bearerToken && !request.bearerToken->isEmpty();
    HttpEndpointPolicy::checkUploadTarget(request.url, sendsToken);

    QFile body(request.bodyFilePath);
    if (!body.open(QIODevice::ReadOnly)) {
        throw Error(QStringLiteral("bodyReadFailed"),
                    QStringLiteral("The upload could not be read: %1").arg(body.errorString()));
    }

    EasyHandle easy(curl_easy_init());
    if (!easy) {
        throw Error(QStringLiteral("transferFailed"),
                    QStringLiteral("The upload could not be prepared."));
    }
    CURL* h = easy.get();
    Transfer t;
    t.body = &body;
    t.maxReplyBytes = request.maxReplyBytes;
    t.progress = &progress;
    t.idleTimeout = request.idleTimeout;

    HeaderList headers;
    const auto addHeader = [&headers](const QByteArray& line) {
        curl_slist* grown = curl_slist_append(headers.get(), line.constData());
        if (!grown) {
            throw Error(QStringLiteral("transferFailed"),
                        QStringLiteral("The upload could not be prepared."));
        }
        // curl_slist_append() returns the head of the list, the same pointer once there is one.
        // Resetting to it again would free the list still in use. When it fails, the old list
        // stays with `headers` and is freed as the Error leaves.
        if (!headers) {
            headers.reset(grown);  // the first line; later ones join the same list
        }
    };
    for (const auto& [name, value] : request.headers) {
        addHeader(name + ": " + value);
    }
    // No "Expect: 100-continue" round trip: the body follows the headers at once.
    addHeader("Expect:");

    // Starts out empty, so the length check after the transfer can tell whether libcurl wrote a
    // message. Like the header list, it is not copied by libcurl and has to last through the
    // transfer.
    char errorText[CURL_ERROR_SIZE] = {};
    const QByteArray url = request.url.toEncoded();
    // libcurl reads this bare count as whole seconds and takes 0 as its own default limit, whereas
    // an idle time of 0 makes reportProgress() stop at the first call that sees no movement.
    const long idle = static_cast<long>(request.idleTimeout.count());
    set(h, CURLOPT_ERRORBUFFER, errorText);
    set(h, CURLOPT_URL, url.constData());
    set(h, CURLOPT_PROTOCOLS_STR, "http,https");
    set(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    set(h, CURLOPT_FOLLOWLOCATION, 1L);
    set(h, CURLOPT_MAXREDIRS, 10L);
    // Credentials go to the first scheme, host and port only, never to a redirect target.
    set(h, CURLOPT_UNRESTRICTED_AUTH, 0L);
    set(h, CURLOPT_SSL_VERIFYPEER, 1L);
    set(h, CURLOPT_SSL_VERIFYHOST, 2L);
    set(h, CURLOPT_NOSIGNAL, 1L);
    // Connecting has its own limit; after that the progress callback ends a transfer in which
    // no byte has moved for the idle time (libcurl's low-speed check averages over a window
    // and would wait several seconds longer).
    set(h, CURLOPT_CONNECTTIMEOUT, idle);
    set(h, CURLOPT_POST, 1L);
    set(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    set(h, CURLOPT_READFUNCTION, readBody);
    set(h, CURLOPT_READDATA, &t);
    set(h, CURLOPT_SEEKFUNCTION, seekBody);
    set(h, CURLOPT_SEEKDATA, &t);
    set(h, CURLOPT_WRITEFUNCTION, writeReply);
    set(h, CURLOPT_WRITEDATA, &t);
    set(h, CURLOPT_NOPROGRESS, 0L);
    set(h, CURLOPT_XFERINFOFUNCTION, reportProgress);
    set(h, CURLOPT_XFERINFODATA, &t);
    set(h, CURLOPT_HTTPHEADER, headers.get());
    QByteArray token;
    if (sendsToken) {
        // Handed over as a credential, not as a header line, so the redirect rule set above
        // applies to it.
        token = *request.bearerToken;
        set(h, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BEARER));
        set(h, CURLOPT_XOAUTH2_BEARER, token.constData());
    }

    const CURLcode result = curl_easy_perform(h);
    // Stays 0 when no response arrived.
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);

    // Reaching the reply limit is a result, not an error: the status is already known, and the
    // false marks the reply as incomplete.
    if (result == CURLE_WRITE_ERROR && t.replyCut) {
        return {static_cast<int>(status), t.reply, false};
    }
    // HTTP errors such as 404 come back here as replies too; only transport failures throw.
    if (result == CURLE_OK) {
        return {static_cast<int>(status), t.reply, true};
    }
    // A cancel, a failed read and an idle stop all surface as the same libcurl code, so the flags
    // decide.
    if (t.aborted) {
        throw Error(QStringLiteral("cancelled"), QStringLiteral("The upload was cancelled."));
    }
    if (t.bodyReadFailed) {
        throw Error(QStringLiteral("bodyReadFailed"),
                    QStringLiteral("The upload could not be read: %1").arg(body.errorString()));
    }
    // The code comes from the connection limit, the flag from reportProgress().
    if (result == CURLE_OPERATION_TIMEDOUT || t.idleTooLong) {
        throw Error(QStringLiteral("timedOut"), QStringLiteral("The upload timed out."));
    }
    // The buffer holds the more precise text, but libcurl does not fill it for every failure.
    const QString detail = std::strlen(errorText) > 0
                               ? QString::fromUtf8(errorText)
                               : QString::fromUtf8(curl_easy_strerror(result));
    throw Error(QStringLiteral("transferFailed"), scrubbed(detail, request));
}

}  // namespace quillorbit
