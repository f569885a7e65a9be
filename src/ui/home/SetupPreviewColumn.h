#pragma once

#include <QWidget>

class QLabel;
class QPushButton;
class QStackedWidget;

namespace quillorbit {

class CameraPreviewView;
class DisplaySnapshotView;
class SetupPlaceholder;
class SourcePickerModel;

// The middle column of the recording setup sheet: the still of the chosen display, the live
// camera picture (or why there is none) and the Ready Check.
class SetupPreviewColumn : public QWidget {
  public:
    SetupPreviewColumn(SourcePickerModel& model, QWidget* parent = nullptr);
    void refresh();

    DisplaySnapshotView* snapshot() const { return snapshot_; }
    QLabel* cameraStatus() const { return cameraStatus_; }
    SetupPlaceholder* cameraPlaceholder() const { return cameraPlaceholder_; }
    QPushButton* cameraButton() const { return cameraButton_; }
    // The five value texts of the Ready Check, top to bottom.
    QStringList readyCheckValues() const;

  private:
    QWidget* screenSection();
    QWidget* cameraSection();
    QWidget* readyCheckPanel();

    SourcePickerModel& model_;
    QStackedWidget* screenArea_ = nullptr;
    DisplaySnapshotView* snapshot_ = nullptr;
    SetupPlaceholder* screenPlaceholder_ = nullptr;
    QWidget* screenCaption_ = nullptr;
    QLabel* screenCaptionTitle_ = nullptr;
    QLabel* screenCaptionSize_ = nullptr;
    QLabel* cameraStatus_ = nullptr;
    QStackedWidget* cameraArea_ = nullptr;
    CameraPreviewView* cameraView_ = nullptr;
    SetupPlaceholder* cameraPlaceholder_ = nullptr;
    QPushButton* cameraButton_ = nullptr;
    QList<QLabel*> readyValues_;
};

}  // namespace quillorbit
