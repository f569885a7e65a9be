/*
 * Strips filler phrases from a caption with one regular expression per phrase, each working on the
 * text the one before it left, and then tidies spaces and marks. For a caption left with no text
 * it can build a cut of the caption's time span, and it merges such cuts into a list of edit
 * actions. The text and the cut steps share no state; the caller links them.
 */
#include "editor/FillerWordCleaner.h"

#include "editor/EditActionRules.h"

#include <QDateTime>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace quillorbit {

namespace {

// The order matters: "you um know" keeps its "you know", because that phrase has been looked for
// before "um" goes.
const char* const kFillerPhrases[] = {"you know", "i mean", "sort of", "kind of",
                                      "um",       "uh",     "er",      "ah"};

// \s follows Unicode's white space, as the caption texts may hold any.
constexpr auto kOptions = QRegularExpression::UseUnicodePropertiesOption;

// The same six marks stand in the patterns below, and the sets must stay alike.
bool isMark(QChar c) {
    return QStringLiteral(",.;:!?").contains(c);
}

}  // namespace

FillerWordCleaner::Result FillerWordCleaner::cleanedCaptionText(const QString& text) {
    Result result{text, 0};
    for (const char* phrase : kFillerPhrases) {
        const QRegularExpression pattern(
            QStringLiteral("(?i)(^|[\\s,.;:!?])") +
                QRegularExpression::escape(QString::fromLatin1(phrase)) +
                QStringLiteral("(?=$|[\\s,.;:!?])[,.;:!?\\s]*"),
            kOptions);
        int matches = 0;
        for (auto it = pattern.globalMatch(result.text); it.hasNext(); it.next()) {
            ++matches;
        }
        if (matches == 0) {
            continue;
        }
        result.removedCount += matches;
        result.text.replace(pattern, QStringLiteral("\\1"));
    }
    // Runs with a count of 0 too, so the text can change although nothing was removed.
    result.text = normalizeCaptionText(result.text);
    return result;
}

QString FillerWordCleaner::normalizeCaptionText(QString text) {
    static const QRegularExpression spaces(QStringLiteral("\\s+"), kOptions);
    static const QRegularExpression spaceBeforeMark(QStringLiteral("\\s+([,.!?;:])"), kOptions);
    static const QRegularExpression markRun(QStringLiteral("([,.!?;:])\\s*([,.!?;:])+"), kOptions);
    // Spaces before marks go first, so that separated marks become one run: "right , ." turns into
    // "right,." and then "right,".
    text.replace(spaces, QStringLiteral(" "));
    text.replace(spaceBeforeMark, QStringLiteral("\\1"));
    text.replace(markRun, QStringLiteral("\\1"));
    text = text.trimmed();
    while (!text.isEmpty() && isMark(text.front())) {
        text = text.mid(1).trimmed();
    }
    return text;
}

EditAction FillerWordCleaner::pauseCut(const CaptionSegment& caption, double duration) {
    EditAction cut;
    cut.id = QUuid::createUuid();
    cut.type = EditAction::EditType::cut;
    cut.startTime = std::max(caption.start, 0.0);
    // A caption from 5.0 to 5.05 gives a cut from 5.0 to 5.2. The limit by `duration` comes last,
    // so a caption starting at the very end gives an empty cut, which mergePauseCuts() skips.
    cut.endTime = std::min(std::max(caption.end, caption.start + 0.2), duration);
    cut.description = QStringLiteral("Cut filler pause");
    cut.createdAt = QDateTime::currentDateTimeUtc();
    return cut;
}

void FillerWordCleaner::mergePauseCuts(QList<EditAction>& actions, const QList<EditAction>& cuts) {
    for (const EditAction& cut : cuts) {
        if (!(cut.startTime < cut.endTime)) {
            continue;
        }
        // Cuts appended earlier in this call are compared too. A new cut 5.03–5.22 replaces an old
        // 5.00–5.20; actions of other types stay.
        actions.removeIf([&](const EditAction& a) {
            return a.type == EditAction::EditType::cut &&
                   std::abs(a.startTime - cut.startTime) < 0.05 &&
                   std::abs(a.endTime - cut.endTime) < 0.05;
        });
        actions.append(cut);
    }
    EditActionRules::sortByStart(actions);
}

}  // namespace quillorbit
