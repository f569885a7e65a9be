#pragma once

#include "ui/common/FilePanel.h"

#include <QFuture>
#include <QWidget>

class QPushButton;

namespace quillorbit {

struct InspectorCardContext;
class DeferredFloatSliderRow;
class InspectorPickerRow;
class InspectorSoundFileRow;

// The rows under a "Click sound" or "Keypress sound" switch: the source picker, the custom
// file row (only for the custom source), the volume and the preview button. The whole group is
// hidden while its sound is off; hidden rows keep their values.
//
// Choosing a file stores it and switches the source to custom in one commit; removing it keeps
// the custom source, so the file row stays, empty. The preview plays through the editor's
// preview players and does nothing without a sound server.
class InspectorSoundRows : public QWidget {
  public:
    enum class Kind { click, keyboard };

    // Made inside its parent: shown while its sound is on, it would otherwise open as a window of
    // its own.
    InspectorSoundRows(Kind kind, InspectorCardContext& context, QWidget* parent);

    void refresh();

    InspectorPickerRow* sourcePicker() const { return source_; }
    InspectorSoundFileRow* fileRow() const { return file_; }
    DeferredFloatSliderRow* volumeRow() const { return volume_; }
    QPushButton* previewButton() const { return preview_; }

    // The kinds a sound file may be: every audio and video type the MIME database knows.
    static QList<FileKind> soundFileKinds();
    // The same, read once per process on the thread pool: the first query loads the whole
    // database, too slow for the main thread.
    static QFuture<QList<FileKind>> soundFileKindsLater();

  private:
    // Opens the panel once the kinds are known; until then the choose button is disabled and
    // the status line says the types are being read.
    void chooseFile();
    void openPanel(const QList<FileKind>& kinds);
    void clearFile();

    Kind kind_;
    InspectorCardContext& context_;
    InspectorPickerRow* source_ = nullptr;
    InspectorSoundFileRow* file_ = nullptr;
    DeferredFloatSliderRow* volume_ = nullptr;
    QPushButton* preview_ = nullptr;
};

}  // namespace quillorbit
