#pragma once

// Independent checks of media files: the ffmpeg and ffprobe command-line tools make fixtures
// and read what our code wrote.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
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
inline void ffmpeg(const QStringList& args) {
    runTool(QStringLiteral("ffmpeg"),
            QStringList{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
                        QStringLiteral("error"), QStringLiteral("-y")} +
                args);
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

// Decodes the first audio stream to interleaved 32-bit float at the file's own rate and
// channel count.
inline std::vector<float> decodeAudio(const QString& path) {
    const QByteArray raw = runTool(
        QStringLiteral("ffmpeg"),
        {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
         QStringLiteral("-i"), path, QStringLiteral("-map"), QStringLiteral("0:a:0"),
         QStringLiteral("-f"), QStringLiteral("f32le"), QStringLiteral("-")});
    std::vector<float> samples(static_cast<size_t>(raw.size()) / sizeof(float));
    if (!samples.empty()) {
        std::memcpy(samples.data(), raw.constData(), samples.size() * sizeof(float));
    }
    return samples;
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
