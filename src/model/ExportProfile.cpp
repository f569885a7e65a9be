/*
 * Builds the fixed set of export profiles and converts profiles to and from JSON. A macro turns
 * each row of settings into an accessor that creates its profile on first use and returns the same
 * object from then on; the preset list copies those objects, so ids agree between the two.
 * Equality and hashing include the id, which makes that sharing matter to code that looks a
 * profile up.
 */
#include "model/ExportProfile.h"

#include <QHash>

#include <limits>

namespace quillorbit {

namespace {

// The largest double below 2^63: integral JSON numbers up to it convert to qint64 exactly.
constexpr qint64 kLargestReadableInteger = std::numeric_limits<qint64>::max() - 1023;

// The upper limit is not the qint64 maximum because 2^63 - 1, turned into a double, rounds up to
// 2^63, which no longer fits in a qint64.
qint64 toInt64(const QJsonValue& v, const QString& path) {
    return json::toInteger(v, path, std::numeric_limits<qint64>::min(), kLargestReadableInteger);
}

// The id comes from the field's default initialiser, so each call yields a new random one. The
// codec is h264 for every built-in profile, including the GIF one.
ExportProfile builtIn(const char* name, qint64 width, qint64 height, qint64 fps, float quality,
                      std::optional<double> bitrate, Orientation orientation, ExportFormat format) {
    ExportProfile p;
    p.name = QString::fromUtf8(name);
    p.width = width;
    p.height = height;
    p.fps = fps;
    p.codec = VideoCodec::h264;
    p.quality = quality;
    p.averageBitrateMbps = bitrate;
    p.orientation = orientation;
    p.format = format;
    return p;
}

constexpr auto L = Orientation::landscape;
constexpr auto P = Orientation::portrait;
constexpr auto Mp4 = ExportFormat::mp4;

}  // namespace

// The function-local static is what keeps the id stable: builtIn runs once per accessor, even when
// several threads make the first call together, and later calls return the same profile.
#define QUILLORBIT_BUILT_IN_PROFILE(fn, ...)                 \
    const ExportProfile& ExportProfile::fn() {               \
        static const ExportProfile p = builtIn(__VA_ARGS__); \
        return p;                                            \
    }

// After the name, a row gives width, height, frames per second, quality, megabits per second,
// orientation and container. The square profile counts as landscape, and the GIF row has no target
// bit rate.
QUILLORBIT_BUILT_IN_PROFILE(web1080p, "Web 1080p", 1920, 1080, 60, 0.8f, 20, L, Mp4)
QUILLORBIT_BUILT_IN_PROFILE(web720p, "Web 720p", 1280, 720, 60, 0.8f, 10, L, Mp4)
QUILLORBIT_BUILT_IN_PROFILE(youtube1080p, "YouTube 1080p", 1920, 1080, 60, 0.85f, 28, L, Mp4)
QUILLORBIT_BUILT_IN_PROFILE(youtube4K, "YouTube 4K", 3840, 2160, 60, 0.98f, 120, L, Mp4)
QUILLORBIT_BUILT_IN_PROFILE(maxClarity4K, "Max Clarity 4K", 3840, 2160, 60, 1.0f, 180, L, Mp4)
QUILLORBIT_BUILT_IN_PROFILE(twitter, "Twitter", 1280, 720, 60, 0.7f, 14, L, Mp4)
QUILLORBIT_BUILT_IN_PROFILE(linkedin, "LinkedIn", 1920, 1080, 60, 0.8f, 20, L, Mp4)
QUILLORBIT_BUILT_IN_PROFILE(square, "Square 1:1", 1080, 1080, 60, 0.8f, 16, L, Mp4)
QUILLORBIT_BUILT_IN_PROFILE(tiktok, "TikTok", 1080, 1920, 60, 0.8f, 18, P, Mp4)
QUILLORBIT_BUILT_IN_PROFILE(instagram, "Instagram", 1080, 1920, 60, 0.8f, 18, P, Mp4)
QUILLORBIT_BUILT_IN_PROFILE(gifExport, "GIF", 800, 600, 15, 0.6f, std::nullopt, L,
                            ExportFormat::gif)
QUILLORBIT_BUILT_IN_PROFILE(custom4K, "4K Custom", 3840, 2160, 60, 0.98f, 160, L, Mp4)

#undef QUILLORBIT_BUILT_IN_PROFILE

const QList<ExportProfile>& ExportProfile::allPresets() {
    // Filled by hand, so a new row above also needs an entry here to appear among the presets.
    static const QList<ExportProfile> presets = {
        web1080p(), web720p(), youtube1080p(), youtube4K(), maxClarity4K(), twitter(),
        linkedin(), square(),  tiktok(),       instagram(), gifExport(),    custom4K(),
    };
    return presets;
}

ExportProfile ExportProfile::fromJson(const QJsonValue& value, const QString& path) {
    const JsonReader r(json::toObject(value, path), path);
    // Construction makes a random id, which the stored one then replaces, so a profile read back
    // equals the one that was written.
    ExportProfile p;
    p.id = r.uuid(u"id");
    p.name = r.string(u"name");
    p.width = r.get(u"width", toInt64);
    p.height = r.get(u"height", toInt64);
    p.fps = r.get(u"fps", toInt64);
    p.codec = r.enumeration<VideoCodec>(u"codec", kVideoCodecNames);
    p.quality = r.floatNumber(u"quality");
    p.averageBitrateMbps = r.optNumber(u"averageBitrateMbps");
    p.orientation = r.enumeration<Orientation>(u"orientation", kOrientationNames);
    p.format = r.enumeration<ExportFormat>(u"format", kExportFormatNames);
    return p;
}

QJsonObject ExportProfile::toJson() const {
    JsonWriter w;
    w.set(QStringLiteral("id"), json::fromUuid(id));
    w.set(QStringLiteral("name"), name);
    w.set(QStringLiteral("width"), width);
    w.set(QStringLiteral("height"), height);
    w.set(QStringLiteral("fps"), fps);
    w.set(QStringLiteral("codec"), enumName<VideoCodec>(kVideoCodecNames, codec));
    w.set(QStringLiteral("quality"), json::fromFloat(quality));
    w.setOptional(QStringLiteral("averageBitrateMbps"), averageBitrateMbps);
    w.set(QStringLiteral("orientation"), enumName<Orientation>(kOrientationNames, orientation));
    w.set(QStringLiteral("format"), enumName<ExportFormat>(kExportFormatNames, format));
    return w.object();
}

size_t qHash(const ExportProfile& p, size_t seed) {
    // Covers the same fields as operator==, so equal profiles hash alike. Passing has_value
    // separately gives an absent bit rate different input from a stored 0.
    return qHashMulti(seed, p.id, p.name, p.width, p.height, p.fps, static_cast<int>(p.codec),
                      p.quality, p.averageBitrateMbps.has_value(), p.averageBitrateMbps.value_or(0),
                      static_cast<int>(p.orientation), static_cast<int>(p.format));
}

}  // namespace quillorbit
