/*
 * Runs work without root's power over permission bits and passes its text back. As root, it forks
 * a child that drops its privileges, runs the work and writes the answer to a pipe as UTF-8, while
 * the parent reads and then reaps it. Files made by root have to be handed over before the run if
 * the work needs to own them.
 */
#include "support/UnprivilegedRun.h"

#include <QByteArray>
#include <QFile>

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <filesystem>

QString UnprivilegedRun::run(const std::function<QString()>& work) {
    if (::geteuid() != 0) {
        return work();
    }
    int answer[2];
    if (::pipe(answer) != 0) {
        return QStringLiteral("not run: no pipe");
    }
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(answer[0]);
        ::close(answer[1]);
        return QStringLiteral("not run: no child process");
    }
    if (child == 0) {
        ::close(answer[0]);
        // Groups go before the user: once the user ID is no longer 0, the process may not change
        // them.
        if (::setgroups(0, nullptr) != 0 || ::setresgid(kUser, kUser, kUser) != 0 ||
            ::setresuid(kUser, kUser, kUser) != 0) {
            ::_exit(3);
        }
        const QByteArray said = work().toUtf8();
        qsizetype written = 0;
        while (written < said.size()) {
            const ssize_t n = ::write(answer[1], said.constData() + written,
                                      static_cast<size_t>(said.size() - written));
            if (n <= 0) {
                ::_exit(4);
            }
            written += n;
        }
        ::_exit(0);
    }
    ::close(answer[1]);
    // Reading to the end comes before waitpid: an answer larger than the pipe's buffer would
    // otherwise block the child while the parent waits for it.
    QByteArray said;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(answer[0], buffer, sizeof buffer);
        if (n > 0) {
            said.append(buffer, n);
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    ::close(answer[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        // This is the raw wait status, not the exit code: a child that could not drop root exits
        // with 3 and shows as 768.
        return QStringLiteral("not run: the child process ended with status %1").arg(status);
    }
    return QString::fromUtf8(said);
}

void UnprivilegedRun::handOver(const QString& path) {
    if (::geteuid() != 0) {
        return;
    }
    namespace fs = std::filesystem;
    // lchown changes a symbolic link itself, so a link's target outside the tree keeps its owner.
    const auto give = [](const fs::path& p) { (void)::lchown(p.c_str(), kUser, kUser); };
    const fs::path top(QFile::encodeName(path).toStdString());
    give(top);
    std::error_code ec;
    for (fs::recursive_directory_iterator it(top, ec), end; !ec && it != end; it.increment(ec)) {
        give(it->path());
    }
}
