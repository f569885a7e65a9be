#pragma once

// Independent checks of media files: the ffmpeg and ffprobe command-line tools make fixtures
// and read what our code wrote.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <cstring>
#include <vector>

namespace quillorbit::testing {

// Runs a tool and returns its standard output; a failure to start or a non-zero exit fails the
// current test and returns an empty array.
inline QByteArray runTool(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " " << args.join(' ').toStdString()
                      << " failed: " << p.readAllStandardError().toStdString();
        return {};
    }
    return p.readAllStandardOutput();
}

// ffmpeg with the given arguments, quiet and overwriting.
inline void runFfmpeg(const QStringList& args) {
    runTool(QStringLiteral("ffmpeg"),
            QStringList{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
                        QStringLiteral("error"), QStringLiteral("-y")} +
                args);
}

// Whether ffmpeg's arguments make one file (the last argument) from generated sources alone:
// every input is a lavfi graph that reads no file, and no other format is forced.
inline bool makesFileFromGeneratedSources(const QStringList& args) {
    bool anyInput = false;
    for (qsizetype i = 0; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("-f") && args[i + 1] != QLatin1String("lavfi")) {
            return false;
        }
        if (args[i] == QLatin1String("-i")) {
            if (i < 2 || args[i - 2] != QLatin1String("-f") ||
                args[i - 1] != QLatin1String("lavfi") ||
                args[i + 1].contains(QLatin1String("movie"))) {
                return false;
            }
            anyInput = true;
        }
    }
    return anyInput && !args.last().startsWith(QLatin1Char('-'));
}

// ffmpeg with the given arguments, quiet and overwriting; the last argument is the output file.
// A file made from generated sources alone comes out the same every time, so it is encoded once
// per build folder (in <build>/test-media, keyed by the arguments) and copied to the output: the
// many test processes of a run share one encode, and each still gets a file of its own.
inline void ffmpeg(const QStringList& args) {
    if (!makesFileFromGeneratedSources(args)) {
        runFfmpeg(args);
        return;
    }
    const QString output = args.last();
    const QString suffix = QFileInfo(output).suffix();
    const QString key = QString::fromLatin1(
        QCryptographicHash::hash(
            args.sliced(0, args.size() - 1).join(QChar(0)).toUtf8() + '.' + suffix.toUtf8(),
            QCryptographicHash::Sha1)
            .toHex());
    const QDir cache(QStringLiteral(QO_BINARY_DIR "/test-media"));
    if (!cache.mkpath(QStringLiteral("."))) {
        ADD_FAILURE() << "cannot make " << cache.path().toStdString();
        return;
    }
    const QString cached = cache.filePath(key + QLatin1Char('.') + suffix);
    {
        // One process encodes while the others wait for its file; a lock left by a process that
        // died is taken over, and its unfinished file was never renamed into place.
        QLockFile lock(cache.filePath(key + QStringLiteral(".lock")));
        lock.setStaleLockTime(0);
        if (!lock.lock()) {
            ADD_FAILURE() << "cannot lock the media cache entry " << key.toStdString();
            return;
        }
        if (!QFileInfo::exists(cached)) {
            const QString partial = cache.filePath(
                key + QStringLiteral("-%1.").arg(QCoreApplication::applicationPid()) + suffix);
            runFfmpeg(args.sliced(0, args.size() - 1) + QStringList{partial});
            if (!QFile::rename(partial, cached)) {
                QFile::remove(partial);
                ADD_FAILURE() << "ffmpeg made no " << output.toStdString();
                return;
            }
        }
    }
    QFile::remove(output);
    if (!QFile::copy(cached, output)) {
        ADD_FAILURE() << "cannot copy " << cached.toStdString() << " to " << output.toStdString();
    }
}

// ffprobe's JSON for a file; `extra` selects what to show (default: streams and format).
inline QJsonObject ffprobe(const QString& path,
                           const QStringList& extra = {QStringLiteral("-show_streams"),
                                                       QStringLiteral("-show_format")}) {
    const QByteArray out = runTool(QStringLiteral("ffprobe"),
                                   QStringList{QStringLiteral("-v"), QStringLiteral("error"),
                                               QStringLiteral("-of"), QStringLiteral("json")} +
                                       extra + QStringList{path});
    return QJsonDocument::fromJson(out).object();
}

// The first stream of a type ("video" or "audio") in ffprobe's JSON, or an empty object.
inline QJsonObject streamOfType(const QJsonObject& probe, const QString& type) {
    for (const auto& s : probe.value(QStringLiteral("streams")).toArray()) {
        if (s.toObject().value(QStringLiteral("codec_type")).toString() == type) {
            return s.toObject();
        }
    }
    return {};
}

// The packets of one stream ("v:0", "a:0"), in file order.
inline QJsonArray packetsOf(const QString& path, const QString& stream) {
    return ffprobe(path,
                   {QStringLiteral("-select_streams"), stream, QStringLiteral("-show_entries"),
                    QStringLiteral("packet=pts,dts,pts_time,duration_time,flags")})
        .value(QStringLiteral("packets"))
        .toArray();
}

// Decodes the first audio stream to interleaved 32-bit float, converted as `outputOptions` say
// (ffmpeg's output options, e.g. "-ac 1"); a failed decode fails the current test.
inline std::vector<float> decodeAudioWith(const QString& path, const QStringList& outputOptions) {
    const QByteArray raw = runTool(
        QStringLiteral("ffmpeg"),
        QStringList{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
                    QStringLiteral("error"), QStringLiteral("-i"), path, QStringLiteral("-map"),
                    QStringLiteral("0:a:0")} +
            outputOptions +
            QStringList{QStringLiteral("-f"), QStringLiteral("f32le"), QStringLiteral("-")});
    std::vector<float> samples(static_cast<size_t>(raw.size()) / sizeof(float));
    if (!samples.empty()) {
        std::memcpy(samples.data(), raw.constData(), samples.size() * sizeof(float));
    }
    return samples;
}

// Decodes the first audio stream to interleaved 32-bit float at the file's own rate and
// channel count.
inline std::vector<float> decodeAudio(const QString& path) {
    return decodeAudioWith(path, {});
}

// Decodes the first audio stream mixed down to one channel at `rate`.
inline std::vector<float> decodeMonoAudio(const QString& path, int rate) {
    return decodeAudioWith(path, {QStringLiteral("-ac"), QStringLiteral("1"), QStringLiteral("-ar"),
                                  QString::number(rate)});
}

// Decodes the first video stream to packed RGB24 frames of the stream's size.
inline QByteArray decodeVideoRgb(const QString& path) {
    return runTool(QStringLiteral("ffmpeg"),
                   {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
                    QStringLiteral("error"), QStringLiteral("-i"), path, QStringLiteral("-map"),
                    QStringLiteral("0:v:0"), QStringLiteral("-fps_mode"),
                    QStringLiteral("passthrough"), QStringLiteral("-f"), QStringLiteral("rawvideo"),
                    QStringLiteral("-pix_fmt"), QStringLiteral("rgb24"), QStringLiteral("-")});
}

}  // namespace quillorbit::testing
