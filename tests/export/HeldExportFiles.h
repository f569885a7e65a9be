#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <csignal>

namespace quillorbit::testing {

// Intermediate files of an export held by a process of its own, as a running export in another
// instance holds them; killed when the test ends.
class HeldExportFiles {
  public:
    HeldExportFiles(const QString& destinationFolder, const QString& temporaryFolder) {
        holder_.setProgram(QStringLiteral(QO_EXPORT_FILE_HOLDER));
        holder_.setArguments({destinationFolder, temporaryFolder});
        holder_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        holder_.start();
        QByteArray out;
        while (!out.endsWith("holding\n") && holder_.waitForReadyRead(60'000)) {
            out += holder_.readAllStandardOutput();
        }
        if (out.endsWith("holding\n")) {
            paths_ = QString::fromLocal8Bit(out).split('\n', Qt::SkipEmptyParts);
            paths_.removeLast();
        }
    }
    ~HeldExportFiles() { killNow(); }
    HeldExportFiles(const HeldExportFiles&) = delete;
    HeldExportFiles& operator=(const HeldExportFiles&) = delete;

    // The held files; empty when the holder did not get to hold them.
    const QStringList& paths() const { return paths_; }
    // Ends the holder as kill -9 does, leaving its files behind.
    void killNow() {
        if (holder_.state() != QProcess::NotRunning) {
            ::kill(static_cast<pid_t>(holder_.processId()), SIGKILL);
            holder_.waitForFinished(30'000);
        }
    }

  private:
    QProcess holder_;
    QStringList paths_;
};

}  // namespace quillorbit::testing
