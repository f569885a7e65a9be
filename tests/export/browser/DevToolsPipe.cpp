/*
 * Starts a browser as a child process and exchanges messages with it over two pipes. The
 * constructor hands the child its ends, `call` writes a command and reads until the matching reply
 * arrives, and `evaluate` builds on `call` to run JavaScript. Calls run one after another and
 * share `pending_`, the bytes read but not yet split into messages.
 */
#include "DevToolsPipe.h"

#include <QElapsedTimer>
#include <QJsonDocument>

#include <csignal>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

DevToolsPipe::DevToolsPipe(const QString& browser, const QStringList& arguments) {
    // A browser that dies must fail the call that writes to it, not end the test process.
    std::signal(SIGPIPE, SIG_IGN);
    int commands[2];
    int replies[2];
    // Close-on-exec keeps our own ends out of the browser. dup2 does not pass the flag on, so 3
    // and 4 stay open there. On failure nothing is started and isRunning() stays false.
    if (::pipe2(commands, O_CLOEXEC) != 0 || ::pipe2(replies, O_CLOEXEC) != 0) {
        return;
    }
    const int childReads = commands[0];
    const int childWrites = replies[1];
    // In the child, after fork: the two ends become descriptors 3 and 4, kept across exec.
    // They are first moved above 4 so neither can be overwritten by the other's dup2.
    process_.setChildProcessModifier([childReads, childWrites] {
        const int in = ::fcntl(childReads, F_DUPFD, 10);
        const int out = ::fcntl(childWrites, F_DUPFD, 10);
        ::dup2(in, 3);
        ::dup2(out, 4);
    });
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.setStandardOutputFile(QProcess::nullDevice());
    process_.start(browser, QStringList(arguments) << QStringLiteral("--remote-debugging-pipe"));
    // The child has its copies by now, so ours are closed below. If we kept the writing end of the
    // replies, a read after the browser's exit would not report the end.
    process_.waitForStarted(20'000);
    ::close(childReads);
    ::close(childWrites);
    commandFd_ = commands[1];
    replyFd_ = replies[0];
}

DevToolsPipe::~DevToolsPipe() {
    // The pipes are closed last, because the polite request to quit still needs them.
    if (isRunning()) {
        call(QStringLiteral("Browser.close"), {}, {}, 5'000);
        if (!process_.waitForFinished(10'000)) {
            process_.kill();
            process_.waitForFinished();
        }
    }
    if (commandFd_ >= 0) {
        ::close(commandFd_);
    }
    if (replyFd_ >= 0) {
        ::close(replyFd_);
    }
}

std::optional<QJsonObject> DevToolsPipe::call(const QString& method, const QJsonObject& params,
                                              const QString& sessionId, int timeoutMs) {
    const int id = nextId_++;
    QJsonObject message{{"id", id}, {"method", method}, {"params", params}};
    if (!sessionId.isEmpty()) {
        message.insert("sessionId", sessionId);
    }
    QByteArray bytes = QJsonDocument(message).toJson(QJsonDocument::Compact);
    bytes.append('\0');
    // A pipe may take a long message in parts, so the loop goes on from the bytes already sent.
    for (qsizetype sent = 0; sent < bytes.size();) {
        const ssize_t n = ::write(commandFd_, bytes.constData() + sent, bytes.size() - sent);
        if (n <= 0) {
            lastError_ = QStringLiteral("the browser's pipe is closed");
            return std::nullopt;
        }
        sent += n;
    }

    QElapsedTimer clock;
    clock.start();
    while (true) {
        qsizetype end;
        // One read can bring several messages, so stored ones are searched before waiting for
        // more.
        while ((end = pending_.indexOf('\0')) >= 0) {
            const QJsonObject reply = QJsonDocument::fromJson(pending_.left(end)).object();
            pending_.remove(0, end + 1);
            // Events carry no id and read as -1, which matches no command, as ids start at 1.
            if (reply.value("id").toInt(-1) != id) {
                continue;  // an event or a reply to an earlier call
            }
            if (reply.contains("error")) {
                lastError_ = reply.value("error").toObject().value("message").toString();
                return std::nullopt;
            }
            return reply.value("result").toObject();
        }
        // The limit covers the whole call: with 5000 ms allowed and 1200 gone, poll waits 3800 at
        // most.
        const qint64 left = timeoutMs - clock.elapsed();
        pollfd p{replyFd_, POLLIN, 0};
        if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) <= 0) {
            lastError_ = QStringLiteral("timeout");
            return std::nullopt;
        }
        char buffer[65536];
        const ssize_t n = ::read(replyFd_, buffer, sizeof buffer);
        if (n <= 0) {
            lastError_ = QStringLiteral("the browser's pipe is closed");
            return std::nullopt;
        }
        pending_.append(buffer, n);
    }
}

std::optional<QString> DevToolsPipe::evaluate(const QString& sessionId, const QString& expression,
                                              int timeoutMs) {
    const std::optional<QJsonObject> result =
        call(QStringLiteral("Runtime.evaluate"),
             {{"expression", QStringLiteral("Promise.resolve(") + expression +
                                 QStringLiteral(").then(v => JSON.stringify(v))")},
              {"awaitPromise", true},
              {"returnByValue", true}},
             sessionId, timeoutMs);
    if (!result) {
        return std::nullopt;
    }
    // An exception in the script still arrives as a successful reply, so it is looked for
    // separately.
    if (result->contains("exceptionDetails")) {
        lastError_ = QJsonDocument(result->value("exceptionDetails").toObject())
                         .toJson(QJsonDocument::Compact);
        return std::nullopt;
    }
    // An expression that yields undefined has no value and gives an empty text, not nothing.
    return result->value("result").toObject().value("value").toString();
}
