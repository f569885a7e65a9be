#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QUrl>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

// A small HTTP/1.1 server on 127.0.0.1 (a free port) for upload tests. It answers each
// connection with the next queued reply (200 with an empty body when none is queued) and
// records every request it read. One connection at a time, on its own thread.
class LoopbackHttpServer {
  public:
    struct Reply {
        int status = 200;
        QByteArray body;
        QList<QByteArray> headers;  // extra header lines, e.g. "Location: ..."
        bool stall = false;         // read the request, then never answer

        static Reply answer(int status, QByteArray body, QList<QByteArray> headers = {}) {
            Reply r;
            r.status = status;
            r.body = std::move(body);
            r.headers = std::move(headers);
            return r;
        }
        static Reply silence() {
            Reply r;
            r.stall = true;
            return r;
        }
    };
    struct Request {
        QByteArray method;
        QByteArray target;
        QMap<QByteArray, QByteArray> headers;  // names in lower case
        QByteArray body;
    };

    LoopbackHttpServer();
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    QUrl url(const QString& pathAndQuery = QStringLiteral("/upload")) const;
    void enqueue(Reply reply);
    // The requests read so far.
    QList<Request> requests() const;

    // Whether something listens on 127.0.0.1 at `port` (a connection is made and closed).
    static bool accepts(int port);

  private:
    void serve(std::stop_token stop);
    bool readRequest(int fd, Request& request, std::stop_token stop);

    int listenFd_ = -1;
    quint16 port_ = 0;
    mutable std::mutex mutex_;
    std::deque<Reply> replies_;  // guarded by mutex_
    QList<Request> requests_;    // guarded by mutex_
    std::jthread thread_;
};
