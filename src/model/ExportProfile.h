#pragma once

#include "model/JsonReader.h"
#include "platform/base/VideoCodec.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace quillorbit {

inline constexpr EnumName<VideoCodec> kVideoCodecNames[] = {
    {VideoCodec::h264, "h264"},
    {VideoCodec::hevc, "hevc"},
};

enum class Orientation { landscape, portrait };
inline constexpr EnumName<Orientation> kOrientationNames[] = {
    {Orientation::landscape, "landscape"},
    {Orientation::portrait, "portrait"},
};

enum class ExportFormat { mp4, gif, mov };
inline constexpr EnumName<ExportFormat> kExportFormatNames[] = {
    {ExportFormat::mp4, "mp4"},
    {ExportFormat::gif, "gif"},
    {ExportFormat::mov, "mov"},
};

// One kind of output file: name, frame size, frame rate, codec, quality, optional target bit
// rate, orientation and container. Profiles live in memory only; the JSON form is not
// validated or repaired on reading.
struct ExportProfile {
    QUuid id = QUuid::createUuid();
    QString name;
    qint64 width = 0;
    qint64 height = 0;
    qint64 fps = 0;
    VideoCodec codec = VideoCodec::h264;
    float quality = 0;
    // Megabits per second; absent = no target.
    std::optional<double> averageBitrateMbps;
    Orientation orientation = Orientation::landscape;
    ExportFormat format = ExportFormat::mp4;

    // The built-in profiles. Each is made once per run, on first use, with a fresh random id.
    static const ExportProfile& web1080p();
    static const ExportProfile& web720p();
    static const ExportProfile& youtube1080p();
    static const ExportProfile& youtube4K();
    static const ExportProfile& maxClarity4K();
    static const ExportProfile& twitter();
    static const ExportProfile& linkedin();
    static const ExportProfile& square();
    static const ExportProfile& tiktok();
    static const ExportProfile& instagram();
    static const ExportProfile& gifExport();
    static const ExportProfile& custom4K();
    // The twelve built-in profiles in the order above (copies with the same ids).
    static const QList<ExportProfile>& allPresets();

    // Every key is required except "averageBitrateMbps"; throws JsonDecodeError.
    static ExportProfile fromJson(const QJsonValue& value, const QString& path = {});
    QJsonObject toJson() const;

    // All ten fields, the id included: equal settings under different ids are different.
    bool operator==(const ExportProfile&) const = default;
};

size_t qHash(const ExportProfile& profile, size_t seed = 0);

}  // namespace quillorbit
