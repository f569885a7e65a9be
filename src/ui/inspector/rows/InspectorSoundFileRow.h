#pragma once

#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QToolButton;

namespace quillorbit {

// The custom-sound row: a bordered choose button, and while a file is set its name (one line,
// elided) and a remove button ("Remove custom sound"). The row changes nothing itself: choose
// and clear belong to the caller.
class InspectorSoundFileRow : public QWidget {
  public:
    InspectorSoundFileRow(const QString& title, std::function<void()> choose,
                          std::function<void()> clear, QWidget* parent = nullptr);

    void setFile(const std::optional<QUrl>& file);

    QPushButton* chooseButton() const { return choose_; }
    QLabel* fileLabel() const { return name_; }
    QToolButton* removeButton() const { return remove_; }

  private:
    QPushButton* choose_ = nullptr;
    QLabel* name_ = nullptr;
    QToolButton* remove_ = nullptr;
};

}  // namespace quillorbit
