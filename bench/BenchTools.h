#pragma once

// Shared pieces of the benchmark programs.
#include "model/CaptionSegment.h"
#include "model/CursorRecording.h"
#include "platform/desktop/UserDefaults.h"

#include <QHash>
#include "model/JsonFile.h"
#include "model/KeyPressEvent.h"
#include "model/RecordingProject.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <QString>
#include <QStringList>

#include <cmath>

namespace quillorbit::bench {

// User defaults held in memory, for the benchmarks of views bound to settings.
class MemoryDefaults : public UserDefaults {
  public:
    QVariant value(const QString& key) const override { return values_.value(key); }
    void setValue(const QString& key, const QVariant& value) override { values_[key] = value; }
    void remove(const QString& key) override { values_.remove(key); }

  private:
    QHash<QString, QVariant> values_;
};

// The ffmpeg tool's output options for the H.264 settings an export uses: libx264 preset
// "fast", profile High, no B-frames, a key frame every `fps` frames without scene-cut key
// frames, an average bit rate held by a rate buffer of two seconds drained at that rate and
// starting half full, 4:2:0 and BT.709 tags.
inline QStringList x264ExportOptions(int fps, qint64 bitRate) {
    return {"-pix_fmt",
            "yuv420p",
            "-c:v",
            "libx264",
            "-preset",
            "fast",
            "-profile:v",
            "high",
            "-bf",
            "0",
            "-g",
            QString::number(fps),
            "-keyint_min",
            QString::number(fps),
            "-x264-params",
            "scenecut=0",
            "-b:v",
            QString::number(bitRate),
            "-maxrate",
            QString::number(bitRate),
            "-bufsize",
            QString::number(2 * bitRate),
            "-rc_init_occupancy",
            QString::number(bitRate),
            "-colorspace",
            "bt709",
            "-color_primaries",
            "bt709",
            "-color_trc",
            "bt709"};
}

// A pointer wandering over a 1920 x 1080 screen at 60 Hz for `seconds`, pressed every
// `pressEvery` samples and released 0.1 s later.
inline CursorRecording wanderingCursor(double seconds, int pressEvery) {
    CursorRecording r;
    r.screenSize = {1920, 1080};
    r.sampleRate = 60;
    const int count = static_cast<int>(seconds * 60);
    r.frames.reserve(count);
    for (int i = 0; i < count; ++i) {
        const double t = i / 60.0;
        CursorFrame f;
        f.timestamp = t;
        f.position = {960 + 900 * std::sin(t * 0.37) * std::cos(t * 0.05),
                      540 + 500 * std::sin(t * 0.23 + 1)};
        const int phase = i % pressEvery;
        if (phase == 0) {
            f.clickType = CursorFrame::ClickType::leftDown;
            f.isClicking = true;
        } else if (phase < 6) {
            f.isClicking = true;
        } else if (phase == 6) {
            f.clickType = CursorFrame::ClickType::leftUp;
        }
        r.frames.append(f);
    }
    return r;
}

// Writes the project's key-events and captions files for `seconds`: a typed word (four keys)
// and a caption every 5 s.
inline void writeTypingAndCaptions(const RecordingProject& p, double seconds) {
    QList<KeyPressEvent> keys;
    QJsonArray captions;
    for (int i = 0; i < static_cast<int>(seconds / 5); ++i) {
        for (int k = 0; k < 4; ++k) {
            KeyPressEvent e;
            e.id = QUuid::createUuid();
            e.timestamp = i * 5.0 + k * 0.15;
            e.keyCode = static_cast<quint16>(k);
            e.characters = QString(QChar('a' + k));
            e.displayString = *e.characters;
            keys.append(e);
        }
        captions.append(
            CaptionSegment{QUuid::createUuid(), i * 5.0, i * 5.0 + 4, QStringLiteral("Words")}
                .toJson());
    }
    KeyPressEvent::writeFile(p.keyEventsFileURL->toLocalFile(), keys);
    JsonFile::write(p.captionsFileURL->toLocalFile(), QJsonDocument(captions).toJson());
}

}  // namespace quillorbit::bench
