#include "ui/inspector/InspectorCardControls.h"

#include "ui/inspector/InspectorCardContext.h"
#include "ui/inspector/InspectorSectionCard.h"

#include <QHash>

#include <functional>

namespace quillorbit {

namespace {

using Factory = std::function<std::unique_ptr<InspectorCardControls>(InspectorSectionCard&,
                                                                     InspectorCardContext&)>;

// Every card with controls, by title. A card shown in both modes is built once per mode.
const QHash<QString, Factory>& factories() {
    static const QHash<QString, Factory> table = {
        // One line per card: {QStringLiteral("Title"), &SomeCard::make},
    };
    return table;
}

}  // namespace

std::unique_ptr<InspectorCardControls> InspectorCardControls::make(InspectorSectionCard& card,
                                                                   InspectorCardContext& context) {
    const auto it = factories().constFind(card.title());
    if (it == factories().cend()) {
        return nullptr;
    }
    return it.value()(card, context);
}

}  // namespace quillorbit
