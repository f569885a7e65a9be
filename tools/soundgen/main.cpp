// Renders the shipped sounds "mouseclick.mp3" (a click) and "key.mp3" (a key press) from the
// click synthesiser into a folder: each is written as a WAV file and encoded to MP3 with the
// ffmpeg command-line tool.
#include "platform/media/AudioFile.h"
#include "processing/audio/ClickSoundSynthesizer.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

using namespace quillorbit;

namespace {

// Returns false when the encoding fails, after printing why; exceptions pass through to main.
bool render(const QDir& out, const QTemporaryDir& scratch, const QString& name,
            ClickSoundStyle style, float volume) {
    PcmBuffer pcm;
    // The buffer must carry the synthesiser's own rate, or the click would play at the wrong speed
    // and pitch. Its single channel makes the file mono.
    pcm.sampleRate = ClickSoundSynthesizer::kSampleRate;
    pcm.channels.push_back(ClickSoundSynthesizer::makeClickBuffer(volume, style));
    const QString wav = scratch.filePath(name + QStringLiteral(".wav"));
    AudioFile::writeWav(wav, pcm);
    const QString mp3 = out.filePath(name + QStringLiteral(".mp3"));
    QProcess ffmpeg;
    // -y replaces an existing file without asking. -map_metadata -1 and +bitexact keep tags and
    // version strings out, so the output depends less on the ffmpeg build.
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
                  QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-i"), wav,
                  QStringLiteral("-c:a"), QStringLiteral("libmp3lame"), QStringLiteral("-b:a"),
                  QStringLiteral("128k"), QStringLiteral("-map_metadata"), QStringLiteral("-1"),
                  QStringLiteral("-fflags"), QStringLiteral("+bitexact"), mp3});
    // waitForFinished is also false when ffmpeg can't be started, so a missing tool ends here too.
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0) {
        std::printf("Encoding %s failed: %s\n", qPrintable(mp3),
                    ffmpeg.readAllStandardError().constData());
        return false;
    }
    std::printf("Wrote %s\n", qPrintable(mp3));
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The first argument is the program's own name, so two means exactly one folder. Wrong usage
    // exits with 2, any failure handled below with 1.
    if (args.size() != 2) {
        std::printf("usage: quillorbit_soundgen <output folder>\n");
        return 2;
    }
    QDir out(args[1]);
    QTemporaryDir scratch;
    // mkpath(".") creates the folder with its parents and also succeeds when it already exists.
    if (!out.mkpath(QStringLiteral(".")) || !scratch.isValid()) {
        std::printf("Cannot write to %s\n", qPrintable(args[1]));
        return 1;
    }
    try {
        // && stops at the first failure: if "mouseclick" fails, "key" is not rendered; if only
        // "key" fails, the finished mouseclick.mp3 stays in the folder.
        const bool ok =
            render(out, scratch, QStringLiteral("mouseclick"), ClickSoundStyle::mouse, 1.0f) &&
            render(out, scratch, QStringLiteral("key"), ClickSoundStyle::typewriter, 0.8f);
        return ok ? 0 : 1;
    } catch (const std::exception& e) {
        std::printf("%s\n", e.what());
        return 1;
    }
}
