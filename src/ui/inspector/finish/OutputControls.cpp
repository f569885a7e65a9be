/*
 * Builds the export button and, in the smart mode, a caption below it. The mode is read once
 * during construction and refresh() does nothing, so the caption's presence is fixed for the life
 * of the card.
 */
#include "ui/inspector/finish/OutputControls.h"

#include "editor/EditorVM.h"
#include "platform/base/ExceptionBoundary.h"
#include "ui/inspector/InspectorCardContext.h"
#include "ui/inspector/rows/InspectorRowParts.h"
#include "ui/inspector/rows/InspectorSectionCard.h"
#include "ui/inspector/story/InspectorMarkTexts.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quillorbit {

OutputControls::OutputControls(InspectorSectionCard& card, InspectorCardContext& context) {
    export_ = InspectorRowParts::button(QStringLiteral("Export"),
                                        QStringLiteral("square.and.arrow.up"), &card);
    export_->setDefault(true);
    export_->setMinimumHeight(34);
    export_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The catch covers every exception, because none may leave a Qt signal handler, and it is
    // closed before the export request so that the request is made whether or not the save worked.
    // The handler keeps a reference to the context, which must outlive the card.
    QObject::connect(export_, &QPushButton::clicked, &card, [&context] {
        try {
            context.editor.saveProject();
        } catch (...) {
            context.status(InspectorMarkTexts::saveFailed(errorMessage(std::current_exception())));
        }
        context.requestExport();
    });
    card.content()->addWidget(export_);
    if (context.mode == InspectorMode::smart) {
        caption_ = InspectorRowParts::caption(
            QStringLiteral(
                "Smart Finish prepares the project settings. Export renders the finished video "
                "file."),
            &card);
        card.content()->addWidget(caption_);
    }
}

std::unique_ptr<InspectorCardControls> OutputControls::make(InspectorSectionCard& card,
                                                            InspectorCardContext& context) {
    return std::make_unique<OutputControls>(card, context);
}

}  // namespace quillorbit
