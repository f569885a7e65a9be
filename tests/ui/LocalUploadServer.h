#pragma once

// A one-endpoint HTTP server on 127.0.0.1 for upload tests: it reads each POST and answers
// with a JSON share link, or holds its answer back so a test can stop the upload mid-way.
// Runs on the test's main thread; the event loop must turn for it to work.

#include <QByteArray>
#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

namespace quillorbit::testing {

class LocalUploadServer : public QObject {
  public:
    explicit LocalUploadServer(QByteArray link = "https://share.example.test/v/abc")
        : link_(std::move(link)) {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                ++connections;
                socket_ = socket;
                request.clear();
                bodyBytes = 0;
                answered = false;
                sentContinue_ = false;
                QObject::connect(socket, &QTcpSocket::readyRead, this,
                                 [this, socket] { read(socket); });
                QObject::connect(socket, &QTcpSocket::disconnected, this,
                                 [this] { ++disconnections; });
            }
        });
    }

    QUrl endpoint() const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1/upload").arg(server_.serverPort()));
    }

    bool holdReply = false;  // read the request but never answer
    int connections = 0;
    int disconnections = 0;
    QByteArray request;    // everything received on the last connection
    qint64 bodyBytes = 0;  // of the last request's body received so far
    bool answered = false;

  private:
    void read(QTcpSocket* socket) {
        request += socket->readAll();
        const qsizetype end = request.indexOf("\r\n\r\n");
        if (end < 0) {
            return;
        }
        const QByteArray head = request.left(end).toLower();
        if (head.contains("expect: 100-continue") && !sentContinue_) {
            sentContinue_ = true;
            socket->write("HTTP/1.1 100 Continue\r\n\r\n");
        }
        qint64 length = 0;
        for (const QByteArray& line : head.split('\n')) {
            if (line.startsWith("content-length:")) {
                length = line.mid(15).trimmed().toLongLong();
            }
        }
        bodyBytes = request.size() - (end + 4);
        if (holdReply || answered || bodyBytes < length) {
            return;
        }
        answered = true;
        const QByteArray body = "{\"url\":\"" + link_ + "\"}";
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                      QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        socket->disconnectFromHost();
    }

    QTcpServer server_;
    QPointer<QTcpSocket> socket_;
    QByteArray link_;
    bool sentContinue_ = false;
};

}  // namespace quillorbit::testing
