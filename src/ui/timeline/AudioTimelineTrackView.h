#pragma once

#include "model/EditAction.h"

#include <QUrl>
#include <QWidget>

#include <optional>

class QLabel;

namespace quillorbit {

class AudioWaveformView;

// One audio row of the timeline: a header with the source's title, symbol and an optional
// trailing text, above a waveform strip of the edited timeline. The row only reads.
class AudioTimelineTrackView : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kHeight = 56;
    static constexpr int kStripHeight = 32;

    struct Content {
        QString title;
        QString systemImage;
        std::optional<QUrl> audioURL;
        double currentTime = 0;
        double duration = 0;
        QList<EditAction> editActions;
        bool loops = false;
        std::optional<QString> trailingText;
    };

    explicit AudioTimelineTrackView(QWidget* parent = nullptr);

    // Takes the row's values; a new file starts a new analysis, other changes only remap.
    void setContent(const Content& content);
    void setCurrentTime(double seconds);

    QString title() const;
    QString trailingText() const;
    AudioWaveformView& waveform() const { return *waveform_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QLabel* icon_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* trailing_ = nullptr;
    QWidget* clip_ = nullptr;
    AudioWaveformView* waveform_ = nullptr;
    QString systemImage_;
};

}  // namespace quillorbit
