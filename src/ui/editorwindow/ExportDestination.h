#pragma once

#include "export/ExportDestination.h"

#include <QList>
#include <QString>

namespace quillorbit {

struct ExportDestinationCard {
    ExportDestination destination;
    QString symbol;
    QString title;
    QString description;
};

// The four destination cards in their order.
const QList<ExportDestinationCard>& exportDestinationCards();

}  // namespace quillorbit
