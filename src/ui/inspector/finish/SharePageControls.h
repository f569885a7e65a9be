#pragma once

#include "model/SharePageSettings.h"
#include "ui/inspector/InspectorCardControls.h"
#include "ui/inspector/rows/InspectorTypingStep.h"

#include <array>
#include <memory>

class QLineEdit;

namespace quillorbit {

class InspectorColorWell;
class InspectorGrowingText;

// The "Share Page" card of both modes: the page's texts and its accent colour. Texts are
// stored exactly as typed on every keystroke (one undo step per text commit) and the first
// edit of a project without share settings stores a record made from the defaults. In the
// smart mode "CTA label" and "CTA URL" share one line.
class SharePageControls : public InspectorCardControls {
  public:
    SharePageControls(InspectorSectionCard& card, InspectorCardContext& context);
    static std::unique_ptr<InspectorCardControls> make(InspectorSectionCard& card,
                                                       InspectorCardContext& context);
    void refresh() override;

    QLineEdit* titleField() const { return title_; }
    QLineEdit* creatorField() const { return creator_; }
    InspectorGrowingText* descriptionField() const { return description_; }
    QLineEdit* ctaLabelField() const { return ctaLabel_; }
    QLineEdit* ctaUrlField() const { return ctaUrl_; }
    InspectorColorWell* accentWell() const { return accent_; }

  private:
    using Text = QString SharePageSettings::*;
    SharePageSettings current() const;
    void write(InspectorTypingStep& step, const std::function<void(SharePageSettings&)>& change);
    QLineEdit* lineField(const QString& placeholder, Text field, InspectorTypingStep& step,
                         QWidget* parent);

    InspectorCardContext& context_;
    std::array<std::unique_ptr<InspectorTypingStep>, 5> steps_;
    QLineEdit* title_ = nullptr;
    QLineEdit* creator_ = nullptr;
    InspectorGrowingText* description_ = nullptr;
    QLineEdit* ctaLabel_ = nullptr;
    QLineEdit* ctaUrl_ = nullptr;
    InspectorColorWell* accent_ = nullptr;
};

}  // namespace quillorbit
