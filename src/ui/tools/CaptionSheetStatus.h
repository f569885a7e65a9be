#pragma once

#include <QString>

#include <optional>

namespace quillorbit {

// The caption sheet's status line: the most recent of the sheet's own status and the editor's
// caption status, so a row edit's "Captions updated." shows after an earlier "Imported ...".
class CaptionSheetStatus {
  public:
    void setOwn(const QString& text) { shown_ = text; }
    // The editor's caption status changed (an emptied status shows nothing).
    void editorChanged(const std::optional<QString>& text) {
        shown_ = text && !text->isEmpty() ? text : std::nullopt;
    }
    const std::optional<QString>& shown() const { return shown_; }

  private:
    std::optional<QString> shown_;
};

}  // namespace quillorbit
