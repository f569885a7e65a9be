#pragma once

#include <QList>
#include <QString>

namespace quillorbit {

// Where the export sheet delivers a finished export.
enum class ExportDestination { file, localSharePage, clipboardFile, cloudLink };

struct ExportDestinationCard {
    ExportDestination destination;
    QString symbol;
    QString title;
    QString description;
};

// The four destination cards in their order.
const QList<ExportDestinationCard>& exportDestinationCards();

}  // namespace quillorbit
