/*
 * Asks the desktop to show a file, first over D-Bus and then by starting an opener program. Both
 * steps wait for signals instead of blocking: reveal() falls back to openFolder() when there is no
 * session bus or the reply is an error, and openFolder() judges the opener by its exit, a failed
 * start or a grace period. The watcher and the process object delete themselves when they are
 * done.
 */
#include "ui/common/FileReveal.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

#include <memory>

namespace quillorbit {

namespace {
// How long an opener that keeps running (it waits for the file manager it started) is given to
// fail before the folder counts as shown.
constexpr int kOpenerGraceMs = 3000;
}  // namespace

void FileReveal::reveal(const QUrl& file, Done done) {
    const QString folder = QFileInfo(file.toLocalFile()).absolutePath();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        openFolder(folder, std::move(done));
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // ShowItems takes a list of URIs and then a startup id, so the file is passed as an encoded
    // URL and not as a path.
    call << QStringList{file.toString(QUrl::FullyEncoded)} << QString();
    // A call left unanswered for 5000 ms finishes as an error and so takes the same fallback.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [folder, done = std::move(done)](QDBusPendingCallWatcher* w) {
                         w->deleteLater();
                         if (w->isError()) {
                             openFolder(folder, done);
                         } else if (done) {
                             done(true);
                         }
                     });
}

void FileReveal::openFolder(const QString& folder, Done done, const QString& opener) {
    // The process object stays until the opener ends, which may be long after the answer
    // (some openers wait for the file manager they started); it is never killed.
    auto* process = new QProcess;
    // Exit, failed start and timer share this flag, so the first of them decides. An opener that
    // exits with 0 after one second gives true, one that exits with 3 gives false; one still
    // running at 3000 ms gives true, and its later exit code is ignored.
    auto answered = std::make_shared<bool>(false);
    const auto answer = [answered, done](bool shown) {
        if (!*answered) {
            *answered = true;
            if (done) {
                done(shown);
            }
        }
    };
    auto* grace = new QTimer(process);
    grace->setSingleShot(true);
    QObject::connect(grace, &QTimer::timeout, process, [answer] { answer(true); });
    QObject::connect(process, &QProcess::finished, process,
                     [process, answer](int exitCode, QProcess::ExitStatus status) {
                         answer(status == QProcess::NormalExit && exitCode == 0);
                         process->deleteLater();
                     });
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [process, answer](QProcess::ProcessError error) {
                         // A failed start is not followed by the finished signal, so the process
                         // is deleted here; a crash is answered with false by the handler above.
                         if (error == QProcess::FailedToStart) {
                             answer(false);
                             process->deleteLater();
                         }
                     });
    process->setProgram(opener);
    process->setArguments({folder});
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    grace->start(kOpenerGraceMs);
    process->start();
}

}  // namespace quillorbit
