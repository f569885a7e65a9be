/*
 * Fills in the finishing touches of a recording in one pass: look, captions, key display, webcam,
 * title cards, chapters and watermark. finish() changes the project in place and reports what it
 * found or set in its summary, taking the cards from smartTitleCards() and the watermark from
 * preferredWatermarkText(). The switches it sets itself are turned on where there is material for
 * them and otherwise left as they were. readiness() changes nothing and judges the project as it
 * stands.
 */
#include "editor/SmartFinishPlanner.h"

#include "editor/ChapterRules.h"
#include "editor/EditorProjectMetrics.h"
#include "editor/RangedItemRules.h"
#include "model/EditorLookPreset.h"
#include "model/TextLength.h"

#include <algorithm>
#include <cmath>

namespace quillorbit {

namespace {

// A watermark text this long or longer gives way to the product name.
constexpr qsizetype kLongWatermarkText = 29;

// Each card made here gets a fresh id, so a new run yields new ids for intro and outro while kept
// sections keep theirs.
TitleCardSegment card(TitleCardKind kind, TitleCardStyle style, double start, double end,
                      QString title, QString subtitle, CodableColor accent, float opacity) {
    return {QUuid::createUuid(), start,  end,    kind, style, std::move(title),
            std::move(subtitle), accent, opacity};
}

}  // namespace

QList<TitleCardSegment> SmartFinishPlanner::smartTitleCards(const RecordingProject& project) {
    const double stored = project.duration.seconds();
    const double d = EditorProjectMetrics::duration(project);
    const auto& share = project.sharePageSettings;

    QString title =
        (share && share->resolvedTitleFallback() ? *share->resolvedTitleFallback() : project.title)
            .trimmed();
    if (title.isEmpty()) {
        title = QStringLiteral("New Recording");
    }
    const QString creator = share ? share->creatorName.trimmed() : QString();
    const QString description = share ? share->description.trimmed() : QString();
    const QString callToAction = share ? share->callToActionLabel.trimmed() : QString();
    const CodableColor accent = share ? share->accentColor : RangedItemRules::defaultAccent();

    QList<TitleCardSegment> cards;
    for (const TitleCardSegment& existing :
         project.titleCardSegments.value_or(QList<TitleCardSegment>())) {
        // Old intros and outros are left out, so repeated runs do not pile them up.
        if (existing.kind == TitleCardKind::section) {
            cards.append(existing);
        }
    }
    // 18% of D within 1.2 to 2.4 s: D = 10 gives 1.8, while D = 5 gives 0.9 and so 1.2. The min()
    // below cuts the card to a recording shorter than that.
    const double introLength = std::clamp(d * 0.18, 1.2, 2.4);
    cards.append(card(TitleCardKind::intro, TitleCardStyle::gradient, 0, std::min(introLength, d),
                      title, creator.isEmpty() ? description : QStringLiteral("By ") + creator,
                      accent, 0.86f));
    if (std::isfinite(stored) && stored > 4) {
        // D = 10 gives 1.6, so the outro runs from 8.4 to 10; from D = 15 on its length stays at
        // 2.4.
        const double length = std::clamp(d * 0.16, 1.4, 2.4);
        const auto link = share ? share->validCallToActionURL() : std::nullopt;
        cards.append(
            card(TitleCardKind::outro, TitleCardStyle::cinematic, std::max(d - length, 0.0), d,
                 callToAction.isEmpty() ? QStringLiteral("Thanks for watching") : callToAction,
                 link ? link->toString() : QString(), accent, 0.82f));
    }
    // The sections were added before the intro, so the list needs sorting; as the sort is stable,
    // a section that starts at 0 stays ahead of the intro.
    RangedItemRules::sortByStart(cards);
    return cards;
}

// A creator's name is used at any length. A title of 28 characters is kept and one of 29 gives way
// to the product name; an empty title comes back empty, which finish() takes as no watermark.
QString SmartFinishPlanner::preferredWatermarkText(const RecordingProject& project) {
    const auto& share = project.sharePageSettings;
    if (share && !share->creatorName.trimmed().isEmpty()) {
        return share->creatorName.trimmed();
    }
    const QString text = share && share->resolvedTitleFallback() ? *share->resolvedTitleFallback()
                                                                 : project.title.trimmed();
    return TextLength::characterCount(text) >= kLongWatermarkText ? QStringLiteral("QuillOrbit")
                                                                  : text;
}

ProductionReadiness SmartFinishPlanner::readiness(const RecordingProject& project,
                                                  const QList<ZoomSegment>& zoomSegments,
                                                  bool hasKeyEvents) {
    const StylePreset& style = project.style;
    const auto& share = project.sharePageSettings;
    ProductionReadiness r;
    r.lookReady =
        style.backgroundType != BackgroundType::solid || style.padding > 0 || style.shadowEnabled;
    r.focusReady = !zoomSegments.isEmpty();
    r.captionsReady = project.subtitlesEnabled.value_or(false) && project.captionsFileURL;
    // Either switch is enough, the project's or the style's, but without recorded key presses
    // there is nothing to show.
    r.keysReady = (project.showKeyboardShortcuts || style.showKeyboardShortcuts) && hasKeyEvents;
    r.cameraReady = project.webcamEnabled && project.webcamFileURL;
    r.cardsReady = project.titleCardSegments && !project.titleCardSegments->isEmpty();
    r.brandReady = style.watermarkEnabled && !style.watermarkText.trimmed().isEmpty();
    r.shareReady =
        share && (share->resolvedTitleFallback() || !share->creatorName.trimmed().isEmpty());
    return r;
}

ProductionFinishSummary SmartFinishPlanner::finish(RecordingProject& project,
                                                   const QList<CaptionSegment>& captions,
                                                   bool hasKeyEvents) {
    ProductionFinishSummary summary;
    // Applied first, so that the key display and watermark values written to the style below have
    // the last word.
    applyLook(EditorLookPreset::studio, project);

    summary.captionsEnabled = project.captionsFileURL || !captions.isEmpty();
    if (summary.captionsEnabled) {
        project.subtitlesEnabled = true;
    }
    summary.keyboardEnabled = hasKeyEvents;
    if (hasKeyEvents) {
        project.showKeyboardShortcuts = true;
        project.style.showKeyboardShortcuts = true;
    }
    summary.webcamEnabled = project.webcamFileURL.has_value();
    if (summary.webcamEnabled) {
        project.webcamEnabled = true;
    }

    // smartTitleCards() reads the sections from the old list before this assignment replaces it.
    project.titleCardSegments = smartTitleCards(project);
    summary.titleCardCount = static_cast<int>(project.titleCardSegments->size());

    const auto& chapters = project.chapterMarkers;
    // Existing chapters are kept and counted; new ones are generated from the captions when the
    // list is absent or empty.
    if (chapters && !chapters->isEmpty()) {
        summary.chapterCount = static_cast<int>(chapters->size());
    } else {
        project.chapterMarkers =
            ChapterRules::generated(captions, EditorProjectMetrics::duration(project));
        summary.chapterCount = static_cast<int>(project.chapterMarkers->size());
    }

    const QString watermark = preferredWatermarkText(project);
    summary.watermarkEnabled = !watermark.isEmpty();
    if (summary.watermarkEnabled) {
        StylePreset& style = project.style;
        style.watermarkEnabled = true;
        style.watermarkText = watermark;
        style.watermarkPosition = WatermarkPosition::topRight;
        style.watermarkOpacity = 0.42f;
        style.watermarkScale = 0.95;
    }
    return summary;
}

}  // namespace quillorbit
