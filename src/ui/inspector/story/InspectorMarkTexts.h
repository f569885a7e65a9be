#pragma once

#include "model/OverlayElement.h"
#include "model/StyleEnums.h"
#include "model/TitleCardSegment.h"

#include <QLocale>
#include <QString>

#include <optional>
#include <span>

namespace quillorbit {

// One choice of a picker over an enumeration: the case and its fixed English label.
template <class E>
struct OptionLabel {
    E value;
    const char* label;
};

// The status sentences, option labels and time texts of the cards that edit overlays, chapters,
// title cards, the watermark, audio, share page and output. Pure; any thread.
class InspectorMarkTexts {
  public:
    InspectorMarkTexts() = delete;

    // `prefix` + n in decimal + " " + `noun` + "s" unless n is exactly 1, then ".":
    // ("Prepared", "story card", 1) → "Prepared 1 story card.".
    static QString counted(const QString& prefix, int n, const QString& noun);

    static QString storyCardsPrepared(int n) {
        return counted(QStringLiteral("Prepared"), n, QStringLiteral("story card"));
    }
    static QString sectionCardAdded() { return QStringLiteral("Added section card."); }
    static QString chaptersGenerated(int n) {
        return counted(QStringLiteral("Generated"), n, QStringLiteral("chapter"));
    }
    static QString chaptersExported() { return QStringLiteral("Chapters exported."); }
    static QString chapterExportFailed(const QString& reason) {
        return QStringLiteral("Chapter export failed: ") + reason;
    }
    // "No filler words found." below 1, else "Removed n filler word(s).".
    static QString fillerWordsRemoved(int n);
    // "No typing segments found." below 1, else "Sped up n typing segment(s).".
    static QString typingSpedUp(int n);
    static QString micCleanupApplied() { return QStringLiteral("Applied stronger mic cleanup."); }
    static QString frameSaved() { return QStringLiteral("Frame saved."); }
    static QString frameSaveFailed(const QString& reason) {
        return QStringLiteral("Frame save failed: ") + reason;
    }
    static QString rawExportFailed(const QString& reason) {
        return QStringLiteral("Raw export failed: ") + reason;
    }
    static QString saveFailed(const QString& reason) {
        return QStringLiteral("Save failed: ") + reason;
    }

    // The threshold "Reduce Mic Noise" sets, in decibels.
    static constexpr float kStrongNoiseGate = -38.0f;

    // Seconds as the locale writes a decimal number: up to three decimals, trailing zeros
    // dropped (1.5 → "1.5", 2 → "2", German 1.25 → "1,25"). A value that is not finite shows
    // as "0".
    static QString timeText(double seconds, const QLocale& locale = QLocale());
    // The number a time field holds, read in the locale (group separators allowed, spaces at
    // either end ignored); none for text that is not a finite number.
    static std::optional<double> parseTime(const QString& text, const QLocale& locale = QLocale());

    // The labels of the pickers, in case order.
    static std::span<const OptionLabel<OverlayType>> overlayTypes();
    static std::span<const OptionLabel<TitleCardKind>> titleCardKinds();
    static std::span<const OptionLabel<TitleCardStyle>> titleCardStyles();
    static std::span<const OptionLabel<WatermarkPosition>> watermarkPositions();
};

}  // namespace quillorbit
