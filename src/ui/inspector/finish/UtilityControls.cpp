/*
 * Builds two buttons that each trigger one editor action by its id, and mirrors the action
 * registry's state back into them. A click goes out through trigger(), tagged with the inspector
 * surface. On the way back, stateChanged runs refresh(), and statusReported is filtered by surface
 * and id before it reaches the context's status line.
 */
#include "ui/inspector/finish/UtilityControls.h"

#include "ui/commands/EditorActionRegistry.h"
#include "ui/inspector/InspectorCardContext.h"
#include "ui/inspector/rows/InspectorRowParts.h"
#include "ui/inspector/rows/InspectorSectionCard.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace quillorbit {

namespace {
const QString kSaveFrame = QStringLiteral("frame.save");
const QString kRawAssets = QStringLiteral("assets.extract");
}  // namespace

UtilityControls::UtilityControls(InspectorSectionCard& card, InspectorCardContext& context)
    : context_(context) {
    saveFrame_ = InspectorRowParts::button(QStringLiteral("Save Current Frame"),
                                           QStringLiteral("photo"), &card);
    rawAssets_ = InspectorRowParts::button(QStringLiteral("Extract Raw Assets"),
                                           QStringLiteral("shippingbox"), &card);
    card.content()->addWidget(saveFrame_, 0, Qt::AlignLeft);
    card.content()->addWidget(rawAssets_, 0, Qt::AlignLeft);
    if (EditorActionRegistry* actions = context.actions) {
        for (const auto& [button, id] :
             {std::pair{saveFrame_, kSaveFrame}, {rawAssets_, kRawAssets}}) {
            // The id is copied into the lambda, because the list that the loop variable refers to
            // is gone by the time a click arrives.
            QObject::connect(button, &QPushButton::clicked, &card, [actions, id = id] {
                actions->trigger(id, ActionSurface::inspector);
            });
        }
        // The card is the context object, so the connection ends with the card; the lambda holds a
        // bare this, so the controls must still exist whenever the registry signals.
        QObject::connect(actions, &EditorActionRegistry::stateChanged, &card,
                         [this] { refresh(); });
        QObject::connect(
            actions, &EditorActionRegistry::statusReported, &card,
            [this](const QString& id, const QString& status, ActionSurface from) {
                // Both tests are needed: the same action triggered from another surface, or
                // another action triggered from the inspector, must not write to this status line.
                if (from == ActionSurface::inspector && (id == kSaveFrame || id == kRawAssets)) {
                    context_.status(status);
                }
            });
    }
    refresh();
}

std::unique_ptr<InspectorCardControls> UtilityControls::make(InspectorSectionCard& card,
                                                             InspectorCardContext& context) {
    return std::make_unique<UtilityControls>(card, context);
}

void UtilityControls::refresh() {
    EditorActionRegistry* actions = context_.actions;
    // Without a registry the && stops at the null pointer, so both buttons are simply disabled.
    saveFrame_->setEnabled(actions && actions->isEnabled(kSaveFrame));
    rawAssets_->setEnabled(actions && actions->isEnabled(kRawAssets));
}

}  // namespace quillorbit
