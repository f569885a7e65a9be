/*
 * Makes the panel's wording from readiness flags and run summaries, without keeping any state.
 * chipRows() fixes which check stands where, and the panel calls it both to create its chips and
 * to update them. The two sentences about a run differ in grammar: detailText() joins the counts
 * to fixed plurals, while appliedStatus() passes them through counted().
 */
#include "ui/inspector/finish/SmartFinishTexts.h"

#include <QStringList>

namespace quillorbit {

// The order is a contract with the panel, which matches chips by position and not by label.
QList<QList<ReadinessChipSpec>> SmartFinishTexts::chipRows(const ProductionReadiness& r) {
    return {{{QStringLiteral("Look"), r.lookReady},
             {QStringLiteral("Focus"), r.focusReady},
             {QStringLiteral("Cards"), r.cardsReady},
             {QStringLiteral("Brand"), r.brandReady}},
            {{QStringLiteral("Captions"), r.captionsReady},
             {QStringLiteral("Keys"), r.keysReady},
             {QStringLiteral("Camera"), r.cameraReady},
             {QStringLiteral("Share"), r.shareReady}}};
}

QString SmartFinishTexts::countLine(int completed) {
    // The 8 is written out and must equal the number of chips in chipRows().
    return QString::number(completed) + QStringLiteral("/8 finishing checks are already active.");
}

QString SmartFinishTexts::detailText(const ProductionFinishSummary& s) {
    QStringList words;
    if (s.captionsEnabled) {
        words << QStringLiteral("captions");
    }
    if (s.keyboardEnabled) {
        words << QStringLiteral("keyboard");
    }
    if (s.webcamEnabled) {
        words << QStringLiteral("camera");
    }
    if (s.watermarkEnabled) {
        words << QStringLiteral("watermark");
    }
    // With captions and camera enabled the tail is "Enabled captions, camera."; with no flag set
    // the fixed sentence replaces it, so "Enabled" never stands alone.
    const QString tail = words.isEmpty() ? QStringLiteral("No optional overlays were available.")
                                         : QStringLiteral("Enabled ") +
                                               words.join(QStringLiteral(", ")) + QLatin1Char('.');
    return QString::number(s.titleCardCount) + QStringLiteral(" story cards and ") +
           QString::number(s.chapterCount) + QStringLiteral(" chapters prepared. ") + tail;
}

QString SmartFinishTexts::appliedStatus(const ProductionFinishSummary& s) {
    // One card and no chapters give "Smart Finish applied: 1 story card, 0 chapters."
    return QStringLiteral("Smart Finish applied: ") +
           counted(s.titleCardCount, QStringLiteral("story card")) + QStringLiteral(", ") +
           counted(s.chapterCount, QStringLiteral("chapter")) + QLatin1Char('.');
}

// Pass the noun in the singular, and only one whose plural just adds an "s".
QString SmartFinishTexts::counted(int n, const QString& noun) {
    return QString::number(n) + QLatin1Char(' ') + noun +
           (n == 1 ? QString() : QStringLiteral("s"));
}

}  // namespace quillorbit
