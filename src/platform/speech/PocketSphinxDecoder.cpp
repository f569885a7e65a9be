/*
 * Turns a stream of 16-bit samples into timed words. create() loads the model and opens the first
 * utterance; feed() passes audio in small blocks and closes an utterance once speech gives way to
 * silence; finish() closes the last one and hands the words over. The handles, flags and word list
 * live in State, and both feed() and finish() refuse to run once it is finished or moved away.
 */
#include "platform/speech/PocketSphinxDecoder.h"

#include "platform/base/Error.h"

#include <QDir>
#include <QFileInfo>

#include <err.h>
#include <pocketsphinx.h>

#include <algorithm>
#include <mutex>

namespace quillorbit {

namespace {

constexpr auto kModelDirectory = "/usr/share/pocketsphinx/model/en-us";
// Samples handed to the decoder between two looks at its speech detector: 0.1 s.
constexpr std::size_t kBlockSamples = 1600;

struct ConfigDeleter {
    void operator()(cmd_ln_t* config) const { cmd_ln_free_r(config); }
};
struct DecoderDeleter {
    void operator()(ps_decoder_t* decoder) const { ps_free(decoder); }
};
using ConfigHandle = std::unique_ptr<cmd_ln_t, ConfigDeleter>;
using DecoderHandle = std::unique_ptr<ps_decoder_t, DecoderDeleter>;

// The existence check and the loading in create() share these three path helpers, so a change of
// folder layout reaches both.
QString acousticModelPath(const QString& dir) {
    return dir + QStringLiteral("/en-us");
}
QString languageModelPath(const QString& dir) {
    return dir + QStringLiteral("/en-us.lm.bin");
}
QString dictionaryPath(const QString& dir) {
    return dir + QStringLiteral("/cmudict-en-us.dict");
}

// pocketsphinx logs to standard error by default; its chatter is not our diagnostics. The log
// target is process-wide, so it is set once before the first decoder exists.
void silenceLibraryLog() {
    static std::once_flag once;
    std::call_once(once, [] { err_set_logfp(nullptr); });
}

// Silence markers ("<s>", "<sil>") and noise fillers ("[NOISE]", "+NSN+") are not words.
bool isFiller(const QString& word) {
    if (word.isEmpty()) {
        return true;
    }
    const QChar first = word.front();
    return first == QLatin1Char('<') || first == QLatin1Char('[') || first == QLatin1Char('+');
}

// "the(2)" is the dictionary's second pronunciation of "the".
QString baseWord(QString word) {
    // For "the(2)" the bracket is at index 3, so the word is cut to "the". A bracket at index 0 is
    // left alone, because cutting there would leave an empty word.
    if (word.endsWith(QLatin1Char(')'))) {
        const qsizetype open = word.lastIndexOf(QLatin1Char('('));
        if (open > 0) {
            word.truncate(open);
        }
    }
    return word;
}

}  // namespace

// The flags follow one cycle: startUtterance() sets inUtterance, feed() sets heardSpeech, and
// endUtterance() clears both. The word list carries on across utterances.
struct PocketSphinxDecoder::State {
    DecoderHandle decoder;
    double frameRate = 100;
    bool inUtterance = false;  // an utterance has been started and not yet ended
    bool heardSpeech = false;  // the current utterance has reached speech
    bool finished = false;
    QList<SpeechWordSegment> words;

    // Runs after ps_end_utt, when the segmentation of the utterance is final. ps_seg_next frees
    // the iterator when it reaches the end, so a loop that is left early would have to free it
    // with ps_seg_free.
    void collectWords() {
        for (ps_seg_t* seg = ps_seg_iter(decoder.get()); seg != nullptr; seg = ps_seg_next(seg)) {
            const QString word = QString::fromUtf8(ps_seg_word(seg));
            if (isFiller(word)) {
                continue;
            }
            int startFrame = 0;
            int endFrame = 0;
            ps_seg_frames(seg, &startFrame, &endFrame);
            // Frames count from the start of the stream and both ends are inclusive.
            const int frames = std::max(endFrame - startFrame + 1, 0);
            // At 100 frames a second, a word in frames 50 to 79 starts at 0.5 s and spans 30
            // frames, which is 0.3 s.
            words.append({baseWord(word), startFrame / frameRate, frames / frameRate});
        }
    }

    // An utterance that never reached speech is closed without reading its segments, so silence
    // adds no words. When ps_end_utt fails, the flags stay as they were.
    void endUtterance() {
        if (ps_end_utt(decoder.get()) < 0) {
            throw Error(QStringLiteral("recognitionFailed"),
                        QStringLiteral("The speech decoder could not finish an utterance."));
        }
        inUtterance = false;
        if (heardSpeech) {
            collectWords();
        }
        heardSpeech = false;
    }

    void startUtterance() {
        if (ps_start_utt(decoder.get()) < 0) {
            throw Error(QStringLiteral("recognitionFailed"),
                        QStringLiteral("The speech decoder could not start an utterance."));
        }
        inUtterance = true;
    }
};

QString PocketSphinxDecoder::defaultModelDirectory() {
    return QString::fromLatin1(kModelDirectory);
}

bool PocketSphinxDecoder::modelFilesExist(const QString& modelDirectory) {
    const QString acoustic = acousticModelPath(modelDirectory);
    // Two files stand for the whole acoustic model folder, so a true result does not promise that
    // ps_init will accept the model; create() checks that separately.
    return QFileInfo(acoustic + QStringLiteral("/mdef")).isFile() &&
           QFileInfo(acoustic + QStringLiteral("/means")).isFile() &&
           QFileInfo(languageModelPath(modelDirectory)).isFile() &&
           QFileInfo(dictionaryPath(modelDirectory)).isFile();
}

PocketSphinxDecoder PocketSphinxDecoder::create(const QString& modelDirectory) {
    if (!modelFilesExist(modelDirectory)) {
        throw Error(QStringLiteral("modelUnavailable"),
                    QStringLiteral("The speech model is not installed in %1.").arg(modelDirectory));
    }
    silenceLibraryLog();
    // The encoded paths are named variables because cmd_ln_init receives bare pointers into them,
    // which must stay valid throughout the call.
    const QByteArray hmm = QFile::encodeName(acousticModelPath(modelDirectory));
    const QByteArray lm = QFile::encodeName(languageModelPath(modelDirectory));
    const QByteArray dict = QFile::encodeName(dictionaryPath(modelDirectory));
    // TRUE asks for strict parsing, so an unknown option makes this fail rather than being
    // ignored. The closing nullptr ends the variable argument list and must stay last.
    ConfigHandle config(cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", hmm.constData(), "-lm",
                                    lm.constData(), "-dict", dict.constData(), nullptr));
    if (!config) {
        throw Error(QStringLiteral("decoderCreationFailed"),
                    QStringLiteral("The speech decoder configuration was refused."));
    }
    auto state = std::make_unique<State>();
    // The decoder keeps its own reference to the configuration.
    state->decoder.reset(ps_init(config.get()));
    if (!state->decoder) {
        throw Error(
            QStringLiteral("decoderCreationFailed"),
            QStringLiteral("The speech model in %1 could not be loaded.").arg(modelDirectory));
    }
    // This rate turns frame numbers into seconds in collectWords(), so it is read from the
    // decoder's own configuration. A value of zero or less keeps the default of 100 and avoids a
    // division by zero.
    const int frameRate = cmd_ln_int32_r(ps_get_config(state->decoder.get()), "-frate");
    if (frameRate > 0) {
        state->frameRate = frameRate;
    }
    // The stream must start before the first utterance, since word times are counted from it
    // across all utterances.
    if (ps_start_stream(state->decoder.get()) < 0) {
        throw Error(QStringLiteral("decoderCreationFailed"),
                    QStringLiteral("The speech decoder could not start its stream."));
    }
    state->startUtterance();
    return PocketSphinxDecoder(std::move(state));
}

PocketSphinxDecoder::PocketSphinxDecoder(std::unique_ptr<State> state) : state_(std::move(state)) {}
// The move operations and the destructor are defined here because the header only declares State,
// and unique_ptr needs the complete type to delete it. A moved-from decoder holds a null state_.
PocketSphinxDecoder::PocketSphinxDecoder(PocketSphinxDecoder&&) noexcept = default;
PocketSphinxDecoder& PocketSphinxDecoder::operator=(PocketSphinxDecoder&&) noexcept = default;
PocketSphinxDecoder::~PocketSphinxDecoder() = default;

void PocketSphinxDecoder::feed(std::span<const qint16> samples) {
    if (!state_ || state_->finished) {
        throw Error(QStringLiteral("recognitionFailed"),
                    QStringLiteral("The speech decoder has already finished."));
    }
    State& s = *state_;
    while (!samples.empty()) {
        // Small blocks let the speech detector be asked often, whatever the caller passes: 4000
        // samples become 1600, 1600 and 800.
        const std::size_t n = std::min(samples.size(), kBlockSamples);
        // The previous block may have closed its utterance, so a new one opens only when more
        // audio arrives.
        if (!s.inUtterance) {
            s.startUtterance();
        }
        // The two FALSE flags mean that the search runs right away and that this block is not the
        // whole utterance.
        if (ps_process_raw(s.decoder.get(), samples.data(), n, FALSE, FALSE) < 0) {
            throw Error(QStringLiteral("recognitionFailed"),
                        QStringLiteral("The speech decoder failed to process audio."));
        }
        samples = samples.subspan(n);
        const bool inSpeech = ps_get_in_speech(s.decoder.get()) != 0;
        if (inSpeech) {
            // Silence before the first speech leaves the utterance open; only silence after speech
            // ends it.
            s.heardSpeech = true;
        } else if (s.heardSpeech) {
            s.endUtterance();
        }
    }
}

QList<SpeechWordSegment> PocketSphinxDecoder::finish() {
    if (!state_ || state_->finished) {
        throw Error(QStringLiteral("recognitionFailed"),
                    QStringLiteral("The speech decoder has already finished."));
    }
    if (state_->inUtterance) {
        // Without this, endUtterance() would skip collectWords() whenever the detector had not
        // reported speech yet. Fillers are still dropped there.
        state_->heardSpeech = true;  // whatever is left may end inside speech
        state_->endUtterance();
    }
    state_->finished = true;
    return std::move(state_->words);
}

}  // namespace quillorbit
