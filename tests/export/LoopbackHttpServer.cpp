/*
 * Plays a scripted HTTP peer on a background thread: a test queues replies, points its client at
 * url() and then looks at what arrived. The constructor listens before it starts the thread, so
 * clients can connect as soon as it returns. serve() handles each connection with readRequest(), a
 * reply and a close. The reply queue and the request list are touched by both threads, so they are
 * used only under mutex_. Waits for incoming data go through waitReadable(), which lets the
 * destructor end the thread.
 */
#include "LoopbackHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace {

// Waits until `fd` is readable; false when the server stops first.
bool waitReadable(int fd, const std::stop_token& stop) {
    // The 50 ms timeout leads back to the stop check, so a stop is noticed even when no data
    // comes. A connection closed by its peer also counts as readable; the recv that follows then
    // returns 0.
    while (!stop.stop_requested()) {
        pollfd p{fd, POLLIN, 0};
        const int n = ::poll(&p, 1, 50);
        if (n > 0) {
            return true;
        }
    }
    return false;
}

// Loops because send may take only part of the bytes. MSG_NOSIGNAL turns a client that has already
// hung up into an error return, where SIGPIPE would end the whole test process.
void sendAll(int fd, const QByteArray& bytes) {
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.constData() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            return;
        }
        sent += n;
    }
}

}  // namespace

LoopbackHttpServer::LoopbackHttpServer() {
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port; getsockname below reads back which one it was.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (listenFd_ < 0 || ::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(listenFd_, 8) != 0 ||
        ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        throw std::runtime_error("the loopback test server could not listen");
    }
    port_ = ntohs(address.sin_port);
    // Started last, because serve() uses listenFd_ at once.
    thread_ = std::jthread([this](std::stop_token stop) { serve(stop); });
}

LoopbackHttpServer::~LoopbackHttpServer() {
    // The thread must have ended before the socket it polls is closed.
    thread_.request_stop();
    thread_.join();
    ::close(listenFd_);
}

QUrl LoopbackHttpServer::url(const QString& pathAndQuery) const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(pathAndQuery));
}

void LoopbackHttpServer::enqueue(Reply reply) {
    const std::lock_guard lock(mutex_);
    replies_.push_back(std::move(reply));
}

QList<LoopbackHttpServer::Request> LoopbackHttpServer::requests() const {
    const std::lock_guard lock(mutex_);
    return requests_;
}

// A LoopbackHttpServer probed this way sees the connection close without data and records no
// request.
bool LoopbackHttpServer::accepts(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    const bool connected =
        fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    if (fd >= 0) {
        ::close(fd);
    }
    return connected;
}

bool LoopbackHttpServer::readRequest(int fd, Request& request, std::stop_token stop) {
    QByteArray data;
    qsizetype headerEnd = -1;
    qint64 contentLength = 0;
    char buffer[65536];
    while (true) {
        if (headerEnd < 0) {
            headerEnd = data.indexOf("\r\n\r\n");
            if (headerEnd >= 0) {
                const QList<QByteArray> lines = data.left(headerEnd).split('\n');
                const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
                request.method = first.value(0);
                request.target = first.value(1);
                for (qsizetype i = 1; i < lines.size(); ++i) {
                    const qsizetype colon = lines[i].indexOf(':');
                    if (colon > 0) {
                        // Splitting at the line feed leaves a carriage return on each line, which
                        // trimmed() removes. A repeated header keeps its last value.
                        request.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                               lines[i].mid(colon + 1).trimmed());
                    }
                }
                // A missing or unreadable length gives 0, so the request then counts as complete
                // with an empty body.
                contentLength = request.headers.value("content-length", "0").toLongLong();
            }
        }
        // The 4 skips the blank-line separator: with headerEnd 40 and a length of 5, the body is
        // bytes 44 to 48 and 49 bytes are needed.
        if (headerEnd >= 0 && data.size() - (headerEnd + 4) >= contentLength) {
            request.body = data.mid(headerEnd + 4, contentLength);
            return true;
        }
        if (!waitReadable(fd, stop)) {
            return false;
        }
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) {
            return false;
        }
        data.append(buffer, n);
    }
}

void LoopbackHttpServer::serve(std::stop_token stop) {
    while (waitReadable(listenFd_, stop)) {
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        Request request;
        if (readRequest(fd, request, stop)) {
            Reply reply;
            {
                // The request is recorded before the reply goes out, so a client that has its
                // answer finds the request in requests(). The lock ends before any sending or
                // stalling, which could otherwise block enqueue().
                const std::lock_guard lock(mutex_);
                requests_.append(request);
                if (!replies_.empty()) {
                    reply = std::move(replies_.front());
                    replies_.pop_front();
                }
            }
            if (reply.stall) {
                // Hold the connection until the client gives up or the server stops.
                char byte;
                while (waitReadable(fd, stop) && ::recv(fd, &byte, 1, 0) > 0) {
                }
            } else {
                QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + " Test\r\n";
                head += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
                // Matches the close below: a connection carries one request.
                head += "Connection: close\r\n";
                for (const QByteArray& line : reply.headers) {
                    head += line + "\r\n";
                }
                sendAll(fd, head + "\r\n" + reply.body);
            }
        }
        ::close(fd);
    }
}
