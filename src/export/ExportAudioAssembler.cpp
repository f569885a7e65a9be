/*
 * Builds the one audio file that goes under the exported video. Each possible sound becomes a
 * Track of clips placed in output time; the recording, the microphone and the music may fail and
 * be skipped, while click and key tracks may not. The collected tracks then take one of three ways
 * out: none gives no file, a single one at full volume is handed on or encoded by itself, and
 * anything else is mixed into one M4A. Generated files that a track reads belong to guards that
 * live until the function returns, because the mix still needs them.
 */
#include "export/ExportAudioAssembler.h"

#include "export/EffectSoundTrack.h"
#include "export/ExportCancellation.h"
#include "export/ExportError.h"
#include "export/RenderTimeline.h"
#include "model/RecordingProject.h"
#include "platform/media/AudioFile.h"
#include "platform/media/MediaInfo.h"
#include "processing/audio/AudioProcessor.h"

#include <QFileInfo>

#include <cmath>
#include <exception>

namespace quillorbit {

namespace {

std::optional<QString> localFile(const std::optional<QUrl>& url) {
    if (!url || !url->isLocalFile()) {
        return std::nullopt;
    }
    return url->toLocalFile();
}

// Runs one optional step: its failure leaves the track out, but a cancellation ends the export.
template <typename F>
bool degradable(const ExportCancellation& cancellation, F&& step) {
    try {
        step();
        cancellation.check();
        return true;
    } catch (const Error& e) {
        if (ExportError::isCancellation(e)) {
            throw;
        }
    } catch (const std::bad_alloc&) {
        // Running out of memory is not taken for one track's failure. This handler has to stand
        // before the one for std::exception, its base class, which would swallow it.
        throw;
    } catch (const std::exception&) {
    }
    // A cancel may have come while the step was failing; without this check the assembly would go
    // on to the next track.
    cancellation.check();
    return false;
}

// The seconds of sound a file holds; throws MediaError when it cannot be opened or decoded.
double soundSeconds(const QString& path) {
    const MediaInfo info = MediaInfo::probe(path);
    if (!info.hasAudio) {
        // No audio stream is not a failure: zero seconds give no clips, and the track is quietly
        // left out.
        return 0;
    }
    const auto decoder = AudioFile::open(path);  // an unreadable sound fails here
    return info.duration;
}

void addTrack(AudioComposition& composition, const ExportAudioAssembler::Track& track) {
    const int index = composition.addTrack();
    for (const AudioComposition::Clip& clip : track.clips) {
        composition.insertClip(index, clip);
    }
    // The music's envelope replaces the steps; its automation is then read only by
    // isUnityFromStart().
    if (track.gain) {
        composition.gain(index) = *track.gain;
    } else {
        AudioVolumeAutomation::applyVolumeAutomation(track.automation, composition.gain(index), 1);
    }
}

// True for one range that starts no later than 0.001 s and has a volume within 0.001 of 1. Two
// ranges at full volume fail the test and go through the mix.
bool isUnityFromStart(const QList<AudioVolumeRange>& automation) {
    return automation.size() == 1 && automation[0].start <= 0.001 &&
           std::abs(automation[0].volume - 1.0f) < 0.001f;
}

}  // namespace

std::vector<AudioComposition::Clip> ExportAudioAssembler::editedClips(
    const QString& path, double sourceSeconds, const RenderTimeline& timeline) {
    std::vector<AudioComposition::Clip> clips;
    for (const RenderTimelineSegment& piece : timeline.segments()) {
        // Both ends are cut at the file's length. With 8 s of sound, a piece from 6 to 10 at speed
        // 2 gives 2 s of source from 6; a piece from 9 to 12 becomes 8 to 8 and is dropped below.
        const double a = std::min(sourceSeconds, piece.sourceStart);
        const double b = std::min(sourceSeconds, piece.sourceEnd);
        if (!(a < b)) {
            continue;
        }
        const double speed = piece.retimed() ? piece.speed : 1.0;
        // The length is in source seconds, before the speed is applied; outputStart is already
        // output time.
        clips.push_back({path, a, b - a, piece.outputStart, speed});
    }
    return clips;
}

std::vector<AudioComposition::Clip> ExportAudioAssembler::musicClips(const QString& path,
                                                                     double musicSeconds,
                                                                     double duration, bool loop) {
    std::vector<AudioComposition::Clip> clips;
    // On the 1/600 s grid of media times, so copies join without drift.
    const auto target = static_cast<qint64>(std::llround(duration * 600));
    const auto length = static_cast<qint64>(std::llround(musicSeconds * 600));
    // Music that rounds to zero units would never move the cursor, and the loop below would not
    // end.
    if (length <= 0) {
        return clips;
    }
    // With 10 s of music and 25 s of output, length is 6000 and target 15000: the copies start at
    // 0, 10 and 20 s and the last one lasts 5 s. Without loop only the first is laid.
    for (qint64 cursor = 0; cursor < target;) {
        const qint64 piece = std::min(length, target - cursor);
        clips.push_back({path, 0, piece / 600.0, cursor / 600.0, 1});
        cursor += piece;
        if (!loop) {
            break;
        }
    }
    return clips;
}

std::optional<PreparedAudioFile> ExportAudioAssembler::prepareFinalAudioFile(
    const RecordingProject& project, const RenderTimeline& timeline,
    const ExportCancellation& cancellation, const QString& temporaryFolder) {
    missedRecordingSound_ = false;
    const StylePreset& style = project.style;
    const double expected = AudioVolumeAutomation::expectedOutputLength(project, timeline);
    const AudioComposition::CancelCheck check = [&cancellation] { cancellation.check(); };
    std::vector<Track> tracks;
    std::vector<TemporaryExportFile> intermediates;  // removed on every exit

    // The recording's own sound: the system-audio file, else the movie's sound.
    const std::optional<QString> recording =
        localFile(project.systemAudioFileURL.value_or(project.videoFileURL));
    const bool recordingOk = degradable(cancellation, [&] {
        if (!recording) {
            // Thrown so that a missing local source counts as missed recording sound; a readable
            // file without sound returns normally and does not.
            throw Error(QStringLiteral("noSource"));
        }
        Track t;
        t.clips = editedClips(*recording, soundSeconds(*recording), timeline);
        if (t.clips.empty()) {
            return;
        }
        t.automation = AudioVolumeAutomation::volumeAutomation(
            project, timeline, style.sourceAudioVolume,
            [](const StylePreset& s) { return s.sourceAudioVolume; });
        t.singlePrefix = QStringLiteral("edited-audio-");
        tracks.push_back(std::move(t));
    });
    missedRecordingSound_ = !recordingOk;

    // The microphone, cleaned when the style asks.
    if (const std::optional<QString> mic = localFile(project.micAudioFileURL)) {
        degradable(cancellation, [&] {
            Track t;
            t.clips = editedClips(*mic, soundSeconds(*mic), timeline);
            if (t.clips.empty()) {
                return;
            }
            t.automation = AudioVolumeAutomation::volumeAutomation(
                project, timeline, style.micAudioVolume,
                [](const StylePreset& s) { return s.micAudioVolume; });
            t.singlePrefix = QStringLiteral("edited-audio-");
            if (style.micNoiseReductionEnabled) {
                // A nested step: when the clean-up fails, t still holds the edited clips and is
                // added uncleaned. That is why t is changed only after the processing has
                // succeeded.
                degradable(cancellation, [&] {
                    AudioComposition edited;
                    edited.addTrack();
                    for (const auto& clip : t.clips) {
                        edited.insertClip(0, clip);
                    }
                    TemporaryExportFile wav(temporaryFolder, QStringLiteral("edited-audio-"),
                                            QStringLiteral("wav"));
                    edited.writeWav(wav.path(), -1, check);
                    // Lossless: the mixdown is the only AAC encode.
                    TemporaryExportFile cleaned(temporaryFolder, QStringLiteral("mic-denoised-"),
                                                QStringLiteral("wav"));
                    AudioProcessor::Config config;
                    config.noiseGateThreshold = style.micNoiseGateThreshold;
                    config.compressionRatio = 3;
                    config.makeupGain = 2;
                    AudioProcessor::processPcm(wav.path(), cleaned.path(), config);
                    // The cleaned file is already cut and re-timed, so one clip from 0 at speed 1
                    // replaces the edited clips; keeping their speeds would apply them twice.
                    t.clips = {{cleaned.path(), 0, std::max(edited.duration(), 1e-3), 0, 1}};
                    t.readyFile = cleaned.path();
                    // The mix reads this file later, so its guard moves out of the step; otherwise
                    // the file would be gone when the step ends.
                    intermediates.push_back(std::move(cleaned));
                });
            }
            tracks.push_back(std::move(t));
        });
    }

    // The music bed over the whole output.
    if (const std::optional<QString> music = localFile(style.backgroundMusicURL);
        music && QFileInfo(*music).isFile() && expected > 0) {
        degradable(cancellation, [&] {
            Track t;
            t.clips = musicClips(*music, soundSeconds(*music), expected, style.backgroundMusicLoop);
            if (t.clips.empty()) {
                return;
            }
            t.gain.emplace();
            AudioVolumeAutomation::configureBackgroundMusicMix(*t.gain, project, timeline,
                                                               expected);
            // Nominal full volume, which lets music on its own take the single-track way; the real
            // level is in gain.
            t.automation = {{0, expected, 1.0f}};
            t.singlePrefix = QStringLiteral("music-");
            tracks.push_back(std::move(t));
        });
    }

    // Click and key sounds: a failure here fails the export.
    auto effectTrack = [&](const std::optional<PreparedAudioFile>& file) {
        if (!file) {
            return;
        }
        // Taken over first, so the file is removed if something below throws.
        intermediates.push_back(TemporaryExportFile::adopt(file->path, file->inUse));
        Track t;
        t.clips = {{file->path, 0, std::max(expected, 1e-3), 0, 1}};
        t.automation = {{0, expected, 1.0f}};
        t.readyFile = file->path;
        tracks.push_back(std::move(t));
    };
    if (style.clickSoundEnabled) {
        effectTrack(
            EffectSoundTrack::renderClickSoundTrack(project, timeline, temporaryFolder, check));
    }
    if (style.keyboardSoundEnabled) {
        effectTrack(
            EffectSoundTrack::renderKeyboardSoundTrack(project, timeline, temporaryFolder, check));
    }
    cancellation.check();

    if (tracks.empty()) {
        return std::nullopt;
    }
    if (tracks.size() == 1 && isUnityFromStart(tracks[0].automation)) {
        Track& only = tracks[0];
        // A finished file needs no encoding. Its guard is released by handOn(); otherwise it would
        // delete the file as this function returns.
        if (only.readyFile) {
            for (TemporaryExportFile& f : intermediates) {
                if (f.path() == *only.readyFile) {
                    return PreparedAudioFile::handOn(f);
                }
            }
            return PreparedAudioFile{*only.readyFile};
        }
        AudioComposition single;
        addTrack(single, only);
        TemporaryExportFile result(temporaryFolder, only.singlePrefix, QStringLiteral("m4a"));
        single.writeM4a(result.path(), -1, check);
        cancellation.check();
        return PreparedAudioFile::handOn(result);
    }
    AudioComposition mix;
    for (const Track& t : tracks) {
        addTrack(mix, t);
    }
    TemporaryExportFile result(temporaryFolder, QStringLiteral("mixed-audio-"),
                               QStringLiteral("m4a"));
    mix.writeM4a(result.path(), expected > 0 ? expected : -1, check);
    cancellation.check();
    return PreparedAudioFile::handOn(result);
}

}  // namespace quillorbit
