/*
 * Runs ffprobe and ffmpeg as child processes on a recorded movie and turns their output into plain
 * values a test can compare. Container, stream and packet facts all come through one helper that
 * returns ffprobe's JSON root, while the peak level is read from ffmpeg's log and silence is
 * measured on decoded samples. A failed ffprobe or peak query shows up as an empty or sentinel
 * value, not an exception, so callers check for that first.
 */
#pragma once

// Test helper: reads what ffprobe says about a recorded file.

#include "platform/MediaTestSupport.h"
#include "support/AudioAnalysis.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <cmath>
#include <vector>

namespace quillorbit::testing {

struct ProbedStream {
    QString codecType;  // "video" / "audio"
    QString codecName;
    QString profile;
    int width = 0;
    int height = 0;
    int sampleRate = 0;
    int channels = 0;
};

struct Probe {
    bool ok = false;
    double duration = 0;
    std::vector<ProbedStream> streams;

    // Returns the first match, or null if there is none. The pointer refers into streams, so it is
    // valid only while this Probe lives and the vector is unchanged.
    const ProbedStream* stream(const QString& type) const {
        for (const ProbedStream& s : streams) {
            if (s.codecType == type) {
                return &s;
            }
        }
        return nullptr;
    }
};

inline QJsonObject ffprobeJson(const QStringList& args) {
    QProcess process;
    process.start(QStringLiteral("ffprobe"),
                  QStringList{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-of"),
                              QStringLiteral("json")} +
                      args);
    // Blocks for up to 60 s. If ffprobe cannot start or its output is cut short, parsing fails and
    // the caller gets an empty object.
    process.waitForFinished(60000);
    return QJsonDocument::fromJson(process.readAllStandardOutput()).object();
}

inline Probe probe(const QString& path) {
    const QJsonObject root =
        ffprobeJson({QStringLiteral("-show_format"), QStringLiteral("-show_streams"), path});
    Probe result;
    result.ok = root.contains(QStringLiteral("format"));
    result.duration = root.value(QStringLiteral("format"))
                          .toObject()
                          .value(QStringLiteral("duration"))
                          .toString()
                          .toDouble();
    for (const QJsonValue& v : root.value(QStringLiteral("streams")).toArray()) {
        const QJsonObject s = v.toObject();
        ProbedStream stream;
        stream.codecType = s.value(QStringLiteral("codec_type")).toString();
        stream.codecName = s.value(QStringLiteral("codec_name")).toString();
        stream.profile = s.value(QStringLiteral("profile")).toString();
        stream.width = s.value(QStringLiteral("width")).toInt();
        stream.height = s.value(QStringLiteral("height")).toInt();
        // Also a string in ffprobe's JSON, unlike width, height and channels; a video stream has
        // none and stays at 0.
        stream.sampleRate = s.value(QStringLiteral("sample_rate")).toString().toInt();
        stream.channels = s.value(QStringLiteral("channels")).toInt();
        result.streams.push_back(stream);
    }
    return result;
}

// Presentation times in seconds of the packets of the first stream of `type` ("v" or "a").
inline std::vector<double> packetTimes(const QString& path, const QString& type) {
    const QJsonObject root =
        ffprobeJson({QStringLiteral("-select_streams"), type + QStringLiteral(":0"),
                     QStringLiteral("-show_entries"), QStringLiteral("packet=pts_time"), path});
    std::vector<double> times;
    for (const QJsonValue& v : root.value(QStringLiteral("packets")).toArray()) {
        // Times keep the order of ffprobe's packets and are not sorted, so tests can check that
        // they rise.
        times.push_back(v.toObject().value(QStringLiteral("pts_time")).toString().toDouble());
    }
    return times;
}

// Largest absolute sample value of the first audio stream, decoded by ffmpeg (volumedetect).
inline double audioPeakDb(const QString& path) {
    QProcess process;
    process.start(QStringLiteral("ffmpeg"),
                  {QStringLiteral("-hide_banner"), QStringLiteral("-nostats"), QStringLiteral("-i"),
                   path, QStringLiteral("-map"), QStringLiteral("0:a:0"), QStringLiteral("-af"),
                   QStringLiteral("volumedetect"), QStringLiteral("-f"), QStringLiteral("null"),
                   QStringLiteral("-")});
    process.waitForFinished(60000);
    // ffmpeg logs the filter's result to stderr; the null output discards the decoded sound.
    const QString log = QString::fromUtf8(process.readAllStandardError());
    const qsizetype at = log.indexOf(QStringLiteral("max_volume: "));
    if (at < 0) {
        return -1000;
    }
    // Skips the 12 characters of the label and cuts at the next space: "max_volume: -7.9 dB" gives
    // -7.9.
    return log.mid(at + 12).section(QLatin1Char(' '), 0, 0).toDouble();
}

// Milliseconds of silence within the sound of the first audio stream (mixed to mono at 48 kHz),
// as silentMsWithin counts them. A file ffmpeg cannot decode fails the current test.
inline double silentMsWithinSound(const QString& path) {
    constexpr int kRate = 48000;
    return silentMsWithin(decodeMonoAudio(path, kRate), kRate);
}

}  // namespace quillorbit::testing
