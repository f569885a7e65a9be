#pragma once

#include "editor/ProductionReadiness.h"

#include <QList>
#include <QString>

namespace quillorbit {

// One chip of the Smart Finish panel: its label and whether its check is met.
struct ReadinessChipSpec {
    QString label;
    bool ready = false;
    bool operator==(const ReadinessChipSpec&) const = default;
};

// The texts of the Smart Finish panel and of its button's status sentence. Pure.
class SmartFinishTexts {
  public:
    // Two rows of four chips: Look, Focus, Cards, Brand; Captions, Keys, Camera, Share.
    static QList<QList<ReadinessChipSpec>> chipRows(const ProductionReadiness& readiness);
    // "3/8 finishing checks are already active."
    static QString countLine(int completed);
    // The panel's sentence after a run; the counts always take the plural.
    static QString detailText(const ProductionFinishSummary& summary);
    // The status line after a run; a count of exactly 1 takes the singular.
    static QString appliedStatus(const ProductionFinishSummary& summary);
    // `n` and `noun`, with an "s" unless `n` is exactly 1: "1 chapter", "0 chapters".
    static QString counted(int n, const QString& noun);
};

}  // namespace quillorbit
