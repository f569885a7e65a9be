#pragma once

#include "ui/inspector/InspectorCardControls.h"
#include "ui/inspector/finish/SmartFeatureTable.h"

#include <QList>

class QLabel;

namespace quillorbit {

class CapsuleChip;
class EditorVM;

// The six rows of the smart "Feature Status" card: what the recording and the environment
// offer for captions, key badges, the webcam, music, the local share page and the cloud link,
// each a framed row of a coloured symbol, the title with a state chip and one sentence. Reads
// only; the upload endpoint is read from the environment on every refresh.
class FeatureStatusControls : public InspectorCardControls {
  public:
    struct Row {
        QLabel* icon = nullptr;
        QLabel* title = nullptr;
        CapsuleChip* chip = nullptr;
        QLabel* detail = nullptr;
        FeatureStatusState state = FeatureStatusState::missing;
    };

    FeatureStatusControls(InspectorSectionCard& card, InspectorCardContext& context);
    static std::unique_ptr<InspectorCardControls> make(InspectorSectionCard& card,
                                                       InspectorCardContext& context);

    void refresh() override;
    const QList<Row>& rows() const { return rows_; }

    // What the rows are decided from, read now from the editor and the environment.
    static SmartFeatureInputs inputsOf(const EditorVM& editor);
    // The colour of a state's symbol and chip text, and the chip's fill.
    static QColor foreground(FeatureStatusState state);
    static QColor chipFill(FeatureStatusState state);

  private:
    InspectorCardContext& context_;
    QList<Row> rows_;
};

}  // namespace quillorbit
