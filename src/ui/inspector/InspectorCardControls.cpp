/*
 * Builds the controls of an inspector card from nothing but the card's title. A constant table
 * pairs titles with factory functions; make() collects the entries for the title, puts them in
 * rank order and runs them one after another on the same card and context. What comes back is a
 * single object for the caller to own and refresh, either the one group made or a wrapper that
 * passes refresh() on to several. The table is read-only and no state is kept between calls.
 */
#include "ui/inspector/InspectorCardControls.h"

#include "ui/inspector/InspectorCardContext.h"
#include "ui/inspector/finish/AudioControls.h"
#include "ui/inspector/finish/CleanupControls.h"
#include "ui/inspector/finish/EssentialsControls.h"
#include "ui/inspector/finish/FeatureStatusControls.h"
#include "ui/inspector/finish/OutputControls.h"
#include "ui/inspector/finish/SharePageControls.h"
#include "ui/inspector/finish/UtilityControls.h"
#include "ui/inspector/look/BackgroundControls.h"
#include "ui/inspector/look/CameraPolishControls.h"
#include "ui/inspector/look/CanvasFrameControls.h"
#include "ui/inspector/look/CursorControls.h"
#include "ui/inspector/look/DepthControls.h"
#include "ui/inspector/look/FocusControls.h"
#include "ui/inspector/look/LayoutsControls.h"
#include "ui/inspector/look/PreviewControls.h"
#include "ui/inspector/look/QuickLookControls.h"
#include "ui/inspector/look/WatermarkControls.h"
#include "ui/inspector/look/WebcamControls.h"
#include "ui/inspector/rows/InspectorSectionCard.h"
#include "ui/inspector/story/CaptionBadgeControls.h"
#include "ui/inspector/story/ChapterNotesControls.h"
#include "ui/inspector/story/StoryCardControls.h"
#include "ui/inspector/story/TitleCardControls.h"
#include "ui/inspector/story/VisualMarkControls.h"

#include <algorithm>
#include <vector>

namespace quillorbit {

namespace {

using Factory = std::unique_ptr<InspectorCardControls> (*)(InspectorSectionCard&,
                                                           InspectorCardContext&);

// One group of controls of a card. A card may be made of several groups (rows that belong to
// different features); they are built in the order of `rank`.
struct Group {
    // Compared with card.title() character for character, so renaming a card means changing this
    // text as well, or the card gets no controls.
    const char* title;
    // Only compared between entries that share a title; the lower rank is built first.
    int rank;
    // May return null, in which case make() leaves the group out.
    Factory make;
};

// Every group of controls, by card title. A card shown in both modes is built once per mode;
// a group that differs by mode reads `context.mode`.
constexpr Group kGroups[] = {
    {"Preview", 10, &PreviewControls::make},
    {"Look", 10, &BackgroundControls::make},
    {"Look", 50, &CanvasFrameControls::make},
    {"Depth", 10, &DepthControls::make},
    {"Quick Looks", 10, &QuickLookControls::make},
    {"Background", 10, &BackgroundControls::make},
    {"Feature Status", 10, &FeatureStatusControls::make},
    {"Essentials", 10, &EssentialsControls::make},
    {"Overlays", 10, &CaptionBadgeControls::make},
    {"Overlays", 50, &WebcamControls::make},
    {"Cursor", 10, &CursorControls::make},
    {"Focus", 10, &FocusControls::make},
    {"Layouts", 10, &LayoutsControls::make},
    {"Camera Polish", 10, &CameraPolishControls::make},
    {"Story & Brand", 10, &StoryCardControls::make},
    {"Story & Brand", 90, &WatermarkControls::make},
    {"Title Cards & Brand", 10, &TitleCardControls::make},
    {"Title Cards & Brand", 90, &WatermarkControls::make},
    {"Visual Marks", 10, &VisualMarkControls::make},
    {"Chapters & Notes", 10, &ChapterNotesControls::make},
    {"Audio", 10, &AudioControls::make},
    {"Cleanup", 10, &CleanupControls::make},
    {"Utilities", 10, &UtilityControls::make},
    {"Share Page", 10, &SharePageControls::make},
    {"Output", 10, &OutputControls::make},
};

// Several groups refreshed as one.
class GroupedControls : public InspectorCardControls {
  public:
    // Takes over the groups; they are destroyed together with this wrapper.
    explicit GroupedControls(std::vector<std::unique_ptr<InspectorCardControls>> groups)
        : groups_(std::move(groups)) {}
    void refresh() override {
        // Refreshes in build order, since the vector was filled in rank order.
        for (const auto& group : groups_) {
            group->refresh();
        }
    }

  private:
    std::vector<std::unique_ptr<InspectorCardControls>> groups_;
};

}  // namespace

std::unique_ptr<InspectorCardControls> InspectorCardControls::make(InspectorSectionCard& card,
                                                                   InspectorCardContext& context) {
    std::vector<const Group*> matching;
    for (const Group& group : kGroups) {
        // Several entries can match: "Look" collects the background controls (rank 10) and the
        // canvas frame controls (rank 50).
        if (card.title() == QLatin1String(group.title)) {
            matching.push_back(&group);
        }
    }
    // Groups of equal rank keep their table order because the sort is stable, so the layout of a
    // card does not vary between runs.
    std::stable_sort(matching.begin(), matching.end(),
                     [](const Group* a, const Group* b) { return a->rank < b->rank; });
    std::vector<std::unique_ptr<InspectorCardControls>> made;
    for (const Group* group : matching) {
        // The factory runs here, so calling them in sorted order is what gives the groups their
        // order in the card.
        if (auto controls = group->make(card, context)) {
            made.push_back(std::move(controls));
        }
    }
    if (made.empty()) {
        return nullptr;
    }
    // A lone group needs no wrapper. The explicit move is required because front() is a reference
    // into the vector and a unique_ptr cannot be copied.
    if (made.size() == 1) {
        return std::move(made.front());
    }
    return std::make_unique<GroupedControls>(std::move(made));
}

}  // namespace quillorbit
