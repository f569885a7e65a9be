// Assembles and mixes the sound of a 10-minute project through the export's audio assembly
// (recording sound, microphone with clean-up, a 60 s music bed looped with fades and ducking
// under 58 captions, 300 clicks, a cut and two speed ranges, 2× and 0.5×) and, in the same
// run, has the ffmpeg tool do the equivalent work in one filter graph: decode, trim and atempo
// per piece, the microphone's high-pass, gate and gain, the music looped with fades and a
// ducking volume, the click track, amix and one AAC encode at 192 kbit/s. Prints the median
// wall times of three rounds and their ratio.
#include "export/EffectSoundTrack.h"
#include "export/ExportAudioAssembler.h"
#include "export/ExportCancellation.h"
#include "export/RenderTimeline.h"
#include "model/CaptionSegment.h"
#include "model/CursorRecording.h"
#include "model/RecordingProject.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

using namespace quillorbit;

namespace {

// Length of the recording and microphone tones, and also the project's duration, so edits, clicks
// and captions below must stay inside 0 to 600 s.
constexpr double kSeconds = 600;
constexpr double kMusicSeconds = 60;

// Starts the program directly from an argument list, with no shell in between, so the quotes,
// pipes and parentheses of the filter expressions reach ffmpeg unchanged. The wait has no time
// limit, and a program that cannot be started also counts as a failure.
bool run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(-1) || p.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program),
                     p.readAllStandardError().constData());
        return false;
    }
    return true;
}

// In aevalsrc a "|" separates the channel expressions: a tone with one bar comes out stereo, and
// the microphone's, which has none, mono.
bool makeTone(const QString& path, const QString& expr, double seconds) {
    return run("ffmpeg", {"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                          QStringLiteral("aevalsrc=%1:s=48000:d=%2").arg(expr).arg(seconds), "-c:a",
                          "aac", "-b:a", "192k", path});
}

// The value carries the speed factor of a speed range, while a cut passes an empty one.
EditAction edit(EditAction::EditType type, double start, double end, std::optional<double> v) {
    EditAction a;
    a.id = QUuid::createUuid();
    a.type = type;
    a.startTime = start;
    a.endTime = end;
    a.value = v;
    a.createdAt = QDateTime::currentDateTimeUtc();
    return a;
}

void writeJson(const QString& path, const QJsonDocument& doc) {
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) {
        f.write(doc.toJson(QJsonDocument::Compact));
    }
}

// Takes its own copy, so sorting leaves the caller's rounds in order. It needs at least one value;
// with three, index 3 / 2 = 1 picks the middle one.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QDir d(dir.path());
    std::printf("making a 10-minute project...\n");
    const QString rec = d.filePath("system.m4a");
    const QString mic = d.filePath("mic.m4a");
    const QString music = d.filePath("music.m4a");
    // The microphone's 220 Hz tone swells between 0 and 0.4 about every 3.3 s. At its quietest
    // only the 7 kHz part at 0.003 remains, below the reference gate's threshold of 0.0056, so the
    // gate has both loud and quiet passages to work on. The first tone that fails ends the run
    // before anything is timed.
    if (!makeTone(rec, "0.3*sin(2*PI*440*t)+0.05*sin(2*PI*3000*t)|0.3*sin(2*PI*550*t)", kSeconds) ||
        !makeTone(mic, "0.4*sin(2*PI*220*t)*(0.5+0.5*sin(2*PI*0.3*t))+0.003*sin(2*PI*7000*t)",
                  kSeconds) ||
        !makeTone(music, "0.5*sin(2*PI*330*t)|0.5*sin(2*PI*392*t)", kMusicSeconds)) {
        return 1;
    }

    RecordingProject p;
    p.id = QUuid::createUuid();
    p.duration = MediaTime::fromSeconds(kSeconds, 600);
    p.videoFileURL = QUrl::fromLocalFile(d.filePath("raw_video.mov"));
    p.systemAudioFileURL = QUrl::fromLocalFile(rec);
    p.micAudioFileURL = QUrl::fromLocalFile(mic);
    p.cursorDataFileURL = QUrl::fromLocalFile(d.filePath("cursor_data.json"));
    p.sourceRect = Rect{0, 0, 1920, 1080};
    // Taken at face value, the cut removes 10 s, the 60 s at double speed shrink to 30 s and the
    // 20 s at half speed grow to 40 s, so 600 s become 580 s.
    p.editActions = {edit(EditAction::EditType::cut, 100, 110, {}),
                     edit(EditAction::EditType::speedChange, 200, 260, 2.0),
                     edit(EditAction::EditType::speedChange, 400, 420, 0.5)};
    // A reference, so the settings land in the project itself. The volumes, fade lengths and
    // ducking level are repeated as literals in the ffmpeg graph below; change both together or
    // the two sides no longer do equivalent work.
    StylePreset& s = p.style;
    s.sourceAudioVolume = 0.9f;
    s.micAudioVolume = 1.0f;
    s.micNoiseReductionEnabled = true;
    s.backgroundMusicURL = QUrl::fromLocalFile(music);
    s.backgroundMusicVolume = 0.25f;
    s.backgroundMusicLoop = true;
    s.backgroundMusicFadeIn = 0.6;
    s.backgroundMusicFadeOut = 0.8;
    s.backgroundMusicDuckingEnabled = true;
    s.backgroundMusicDuckingVolume = 0.05f;
    s.clickSoundEnabled = true;
    s.clickSoundStyle = ClickSoundStyle::mouse;
    s.keyboardSoundEnabled = false;

    CursorRecording cursor;
    cursor.screenSize = Size{1920, 1080};
    // Presses fall at 1, 3, 5 and so on up to 599 s, each released 0.05 s later. The list stores a
    // copy of the frame, so the same variable can be altered and appended again as the release.
    for (int i = 0; i < 300; ++i) {
        CursorFrame f;
        f.timestamp = 1.0 + 2.0 * i;
        f.position = Point{500, 500};
        f.isClicking = true;
        f.clickType = CursorFrame::ClickType::leftDown;
        cursor.frames.append(f);
        f.timestamp += 0.05;
        f.isClicking = false;
        f.clickType = CursorFrame::ClickType::leftUp;
        cursor.frames.append(f);
    }
    // The sound code is handed only the project, whose URLs name these files, so both JSON files
    // have to be written before the click track is rendered and before the timed rounds.
    writeJson(p.cursorDataFileURL.toLocalFile(), QJsonDocument(cursor.toJson()));
    QJsonArray captions;
    // Captions start at 5, 15, 25 and so on up to 575 s and last 4 s, which leaves 6 s between
    // them for the music to come back up. The one from 105 to 109 s lies wholly inside the cut.
    for (int i = 0; i < 58; ++i) {
        CaptionSegment c;
        c.id = QUuid::createUuid();
        c.start = 5.0 + 10.0 * i;
        c.end = c.start + 4.0;
        c.text = "words";
        captions.append(c.toJson());
    }
    p.captionsFileURL = QUrl::fromLocalFile(d.filePath("captions.json"));
    writeJson(p.captionsFileURL->toLocalFile(), QJsonDocument(captions));

    const RenderTimeline timeline = RenderTimeline::make(p, kSeconds);
    const double outSeconds = *timeline.outputDuration();

    // The reference's inputs: the same click track (made once, outside the timing) and the
    // ducking as a volume expression over the captions' output times.
    const QString clicks =
        EffectSoundTrack::renderClickSoundTrack(p, timeline, dir.path(), {})->path;
    // Collects one term per caption, each with a leading "+", to be appended to the literal 0 in
    // the volume expression. The text therefore stays valid even with no captions.
    QString duck;
    for (const QJsonValue& v : captions) {
        const CaptionSegment c = CaptionSegment::fromJson(v);
        const auto a = timeline.outputTime(c.start);
        const auto b = timeline.outputTime(c.end);
        // A caption is left out when either of its ends has no place in the output.
        if (a && b) {
            // Ducking opens 0.12 s before the caption and closes 0.18 s after it: the first
            // caption, from 5 to 9 s and ahead of every edit, gives between(t,4.88,9.18).
            duck += QStringLiteral("+between(t,%1,%2)").arg(*a - 0.12).arg(*b + 0.18);
        }
    }
    QString pieces;
    QString micPieces;
    QString labels;
    QString micLabels;
    const auto& segs = timeline.segments();
    for (qsizetype i = 0; i < segs.size(); ++i) {
        const auto& g = segs[i];
        // Pieces at normal speed skip atempo, so they are not put through a needless time stretch.
        const QString tempo =
            std::abs(g.speed - 1) > 0.001 ? QStringLiteral(",atempo=%1").arg(g.speed) : QString();
        // The trim comes before the tempo change because its limits are source seconds. Resetting
        // the timestamps makes each piece start at zero, as concat expects of its inputs.
        pieces += QStringLiteral("[r%1]atrim=%2:%3,asetpts=PTS-STARTPTS%4[p%1];")
                      .arg(i)
                      .arg(g.sourceStart)
                      .arg(g.sourceEnd)
                      .arg(tempo);
        micPieces += QStringLiteral("[m%1]atrim=%2:%3,asetpts=PTS-STARTPTS%4[q%1];")
                         .arg(i)
                         .arg(g.sourceStart)
                         .arg(g.sourceEnd)
                         .arg(tempo);
        // A filter output can be consumed only once, so asplit makes one labelled copy of the
        // input per piece.
        labels += QStringLiteral("[r%1]").arg(i);
        micLabels += QStringLiteral("[m%1]").arg(i);
    }
    // concat joins its inputs in the order they are listed, so these labels must follow the
    // segment order.
    QString concatIn;
    QString micConcatIn;
    for (qsizetype i = 0; i < segs.size(); ++i) {
        concatIn += QStringLiteral("[p%1]").arg(i);
        micConcatIn += QStringLiteral("[q%1]").arg(i);
    }
    // Inputs 0 to 3 are the recording, microphone, music and clicks, in the order of the "-i"
    // arguments below. The loop covers 60 * 48000 = 2,880,000 samples, the whole bed, and repeats
    // endlessly until atrim stops it. Evaluating the volume per frame lets it follow the captions:
    // 0.25 outside them, 0.25 - 0.2 = 0.05 inside, with min keeping overlapping windows from
    // ducking twice. normalize=0 stops amix from scaling the inputs down.
    const QString graph =
        QStringLiteral("[0:a]asplit=%1%2;").arg(segs.size()).arg(labels) + pieces + concatIn +
        QStringLiteral("concat=n=%1:v=0:a=1,volume=0.9[rec];").arg(segs.size()) +
        QStringLiteral("[1:a]asplit=%1%2;").arg(segs.size()).arg(micLabels) + micPieces +
        micConcatIn +
        QStringLiteral(
            "concat=n=%1:v=0:a=1,highpass=f=85,agate=threshold=0.0056,volume=2,"
            "alimiter=limit=0.68[mic];")
            .arg(segs.size()) +
        QStringLiteral(
            "[2:a]aloop=loop=-1:size=%1,atrim=0:%2,afade=t=in:d=0.6,"
            "afade=t=out:st=%3:d=0.8,volume=eval=frame:volume='0.25-0.2*min(1,0%4)'"
            "[music];")
            .arg(static_cast<int>(kMusicSeconds * 48000))
            .arg(outSeconds)
            .arg(outSeconds - 0.8)
            .arg(duck) +
        QStringLiteral("[rec][mic][music][3:a]amix=inputs=4:normalize=0:duration=longest[out]");

    // "--ours-only": one round of the assembly alone (for profiling).
    const bool oursOnly = app.arguments().contains(QStringLiteral("--ours-only"));
    std::vector<double> ours;
    std::vector<double> theirs;
    // Both sides run in every round, so a slow spell of the machine is less likely to fall on one
    // of them alone.
    for (int round = 0; round < (oursOnly ? 1 : 3); ++round) {
        ExportAudioAssembler assembler;
        ExportCancellation cancellation;
        auto t0 = std::chrono::steady_clock::now();
        const auto result = assembler.prepareFinalAudioFile(p, timeline, cancellation, dir.path());
        auto t1 = std::chrono::steady_clock::now();
        if (!result) {
            std::fprintf(stderr, "no sound assembled\n");
            return 1;
        }
        // Deleted after the clock has stopped, so the removal is not timed and the next round
        // starts without the old result.
        QFile::remove(result->path);
        ours.push_back(std::chrono::duration<double>(t1 - t0).count());
        if (oursOnly) {
            std::printf("assembly %.2f s\n", ours.back());
            return 0;
        }

        const QString out = d.filePath("reference.m4a");
        t0 = std::chrono::steady_clock::now();
        // The measured time includes starting the ffmpeg process. "-y" lets later rounds overwrite
        // the output of the first.
        if (!run("ffmpeg", {"-hide_banner",
                            "-loglevel",
                            "error",
                            "-y",
                            "-i",
                            rec,
                            "-i",
                            mic,
                            "-i",
                            music,
                            "-i",
                            clicks,
                            "-filter_complex",
                            graph,
                            "-map",
                            "[out]",
                            "-c:a",
                            "aac",
                            "-b:a",
                            "192k",
                            "-ar",
                            "48000",
                            "-ac",
                            "2",
                            out})) {
            return 1;
        }
        t1 = std::chrono::steady_clock::now();
        theirs.push_back(std::chrono::duration<double>(t1 - t0).count());
        std::printf("round %d: assembly %.2f s, ffmpeg %.2f s\n", round + 1, ours.back(),
                    theirs.back());
    }
    const double a = median(ours);
    const double b = median(theirs);
    // A ratio below 1 means the assembly was faster than ffmpeg.
    std::printf("output %.1f s of sound; median assembly %.2f s, ffmpeg %.2f s, ratio %.2f\n",
                outSeconds, a, b, a / b);
    return 0;
}
