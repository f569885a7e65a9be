#pragma once

#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <optional>

// A headless browser driven through its DevTools protocol over a pair of pipes
// (--remote-debugging-pipe: commands on descriptor 3, replies on 4, each message a JSON text
// ended by a NUL byte). No port is opened. For tests only.
class DevToolsPipe {
  public:
    // Starts `browser` with `arguments` (the pipe switch is added). Check isRunning().
    DevToolsPipe(const QString& browser, const QStringList& arguments);
    ~DevToolsPipe();
    DevToolsPipe(const DevToolsPipe&) = delete;
    DevToolsPipe& operator=(const DevToolsPipe&) = delete;

    bool isRunning() const { return process_.state() == QProcess::Running; }

    // Sends one command (to the page session `sessionId` when given) and waits up to
    // `timeoutMs` for its reply; returns the reply's "result", or nothing with the protocol's
    // error (or "timeout") in lastError().
    std::optional<QJsonObject> call(const QString& method, const QJsonObject& params = {},
                                    const QString& sessionId = {}, int timeoutMs = 20'000);
    const QString& lastError() const { return lastError_; }

    // Evaluates a JavaScript expression in the page (awaiting a promise) and returns its value
    // as JSON text, or nothing (see lastError()).
    std::optional<QString> evaluate(const QString& sessionId, const QString& expression,
                                    int timeoutMs = 20'000);

  private:
    QProcess process_;
    int commandFd_ = -1;  // we write commands here
    int replyFd_ = -1;    // we read replies here
    QByteArray pending_;
    int nextId_ = 1;
    QString lastError_;
};
