#include "ui/inspector/finish/UtilityControls.h"

#include "editor/EditorVM.h"
#include "editor/RawAssetExporter.h"
#include "platform/base/ExceptionBoundary.h"
#include "ui/common/FilePanel.h"
#include "ui/common/FutureCallbacks.h"
#include "ui/inspector/InspectorCardContext.h"
#include "ui/inspector/rows/InspectorRowParts.h"
#include "ui/inspector/rows/InspectorSectionCard.h"
#include "ui/inspector/story/InspectorMarkTexts.h"

#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace quillorbit {

UtilityControls::UtilityControls(InspectorSectionCard& card, InspectorCardContext& context)
    : card_(card), context_(context) {
    saveFrame_ = InspectorRowParts::button(QStringLiteral("Save Current Frame"),
                                           QStringLiteral("photo"), &card);
    QObject::connect(saveFrame_, &QPushButton::clicked, &card, [this] { saveFrame(); });
    rawAssets_ = InspectorRowParts::button(QStringLiteral("Extract Raw Assets"),
                                           QStringLiteral("shippingbox"), &card);
    QObject::connect(rawAssets_, &QPushButton::clicked, &card, [this] { exportRawAssets(); });
    card.content()->addWidget(saveFrame_, 0, Qt::AlignLeft);
    card.content()->addWidget(rawAssets_, 0, Qt::AlignLeft);
}

std::unique_ptr<InspectorCardControls> UtilityControls::make(InspectorSectionCard& card,
                                                             InspectorCardContext& context) {
    return std::make_unique<UtilityControls>(card, context);
}

void UtilityControls::saveFrame() {
    const std::optional<QString> path = context_.files.saveFile(&card_, QString(), FileKind::png(),
                                                                QStringLiteral("thumbnail.png"));
    if (!path) {
        return;
    }
    try {
        context_.editor.saveCurrentFrame(QUrl::fromLocalFile(*path));
        context_.status(InspectorMarkTexts::frameSaved());
    } catch (...) {
        context_.status(
            InspectorMarkTexts::frameSaveFailed(errorMessage(std::current_exception())));
    }
}

void UtilityControls::exportRawAssets() {
    const std::optional<QString> folder = context_.files.chooseFolder(&card_, QString());
    if (!folder) {
        return;
    }
    context_.status(InspectorMarkTexts::rawAssetsCopying());
    rawAssets_->setEnabled(false);
    // The copy works on the document as it is now; later edits are not part of it.
    whenFinished(&card_, runInBackground([project = context_.editor.project(), path = *folder] {
        RawAssetExporter::exportRawAssets(project, path);
    }),
                 [this](QFuture<void> done) {
                     rawAssets_->setEnabled(true);
                     const QString failure = failureMessage(done);
                     context_.status(failure.isEmpty()
                                         ? InspectorMarkTexts::rawAssetsExported()
                                         : InspectorMarkTexts::rawExportFailed(failure));
                 });
}

}  // namespace quillorbit
