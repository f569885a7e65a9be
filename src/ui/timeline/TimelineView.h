#pragma once

#include "ui/timeline/TimelineModifierTracker.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;
class QScrollArea;
class QSlider;
class QToolButton;

namespace quillorbit {

class AudioTimelineTrackView;
class BusyBar;
class EditRegionsTrackView;
class EditorVM;
class ItemTrackView;
class PaintOverlay;
class SettingsStore;
class ShortcutTimelineTrackView;
class TimelineResizeDivider;
class TimelineRuler;
class ZoomTrackView;

// The timeline panel: the ruler and every row of the project over a horizontally zoomable
// scroll area, the range band over all rows, up to three audio rows; above it a divider whose
// drag sets the panel's height, below it the zoom controls, a busy indicator and the modifier
// hint. The compact form (while a tool is open) is lower and has neither divider nor controls.
// The zoom scale and the height are the settings "QuillOrbit.Timeline.ZoomScale" and
// "QuillOrbit.Timeline.Height": every panel on the same store follows a change at once.
class TimelineView : public QWidget {
    Q_OBJECT

  public:
    TimelineView(EditorVM& editor, SettingsStore& settings, bool compact,
                 QWidget* parent = nullptr);
    // Stops the modifier tracker first: a view that is a window of its own is deactivated
    // while QWidget's destructor closes it, and the tracker would report that to this view.
    ~TimelineView() override;

    void setCompact(bool compact);
    bool isCompact() const { return compact_; }

    // The content height, the visible part of it and the whole panel, in points.
    double timelineHeight() const;
    double scrollHeight() const;
    double viewportHeight() const;
    // The width the rows span (the visible width times the zoom scale).
    int contentWidth() const;
    TimelineModifierModes modes() const { return modes_; }
    QString modeText() const;

    // The rows, for the editor window and tests: the three audio rows in order (main,
    // microphone, music) and whether each row is shown.
    QList<AudioTimelineTrackView*> audioRows() const;
    QList<QWidget*> rows() const { return rows_; }
    QScrollArea* scrollArea() const { return scroll_; }
    TimelineResizeDivider* divider() const { return divider_; }
    QWidget* controls() const { return controls_; }
    QToolButton* zoomInButton() const { return zoomIn_; }
    QToolButton* zoomOutButton() const { return zoomOut_; }
    QSlider* zoomSlider() const { return slider_; }
    QLabel* zoomLabel() const { return scaleLabel_; }
    BusyBar* busyIndicator() const { return busy_; }

    // The modifier modes handed to every item row (from the tracker).
    void setModes(TimelineModifierModes modes);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void buildControls();
    void refresh();
    void refreshSettings();
    void layoutContent();
    void centerOnPlayhead();
    double storedZoom() const;
    double storedHeight() const;
    void storeZoom(double scale);

    QPointer<EditorVM> editor_;
    SettingsStore& settings_;
    bool compact_;
    TimelineModifierModes modes_;
    std::optional<double> resizeStartHeight_;
    TimelineModifierTracker* tracker_ = nullptr;

    TimelineResizeDivider* divider_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* content_ = nullptr;
    PaintOverlay* band_ = nullptr;
    QWidget* controls_ = nullptr;
    QToolButton* zoomOut_ = nullptr;
    QToolButton* zoomIn_ = nullptr;
    QSlider* slider_ = nullptr;
    QLabel* scaleLabel_ = nullptr;
    BusyBar* busy_ = nullptr;
    QLabel* modeLabel_ = nullptr;

    TimelineRuler* ruler_ = nullptr;
    ItemTrackView* cards_ = nullptr;
    ZoomTrackView* zooms_ = nullptr;
    EditRegionsTrackView* regions_ = nullptr;
    ItemTrackView* segments_ = nullptr;
    ItemTrackView* overlays_ = nullptr;
    ShortcutTimelineTrackView* keys_ = nullptr;
    ItemTrackView* layouts_ = nullptr;
    AudioTimelineTrackView* mainAudio_ = nullptr;
    AudioTimelineTrackView* micAudio_ = nullptr;
    AudioTimelineTrackView* musicAudio_ = nullptr;
    QList<QWidget*> rows_;  // top to bottom
};

}  // namespace quillorbit
