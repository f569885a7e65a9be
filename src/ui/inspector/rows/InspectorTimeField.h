#pragma once

#include <QLineEdit>

#include <functional>

class QHBoxLayout;

namespace quillorbit {

// A small number field over seconds in the user's locale. The typed text is read when editing
// finishes (Return or leaving the field): a number is handed to `write`, and the field then
// shows the stored value again, so text that does not parse, or a value the editor repaired,
// re-shows what the project holds. Nothing blocks the typing.
class InspectorTimeField : public QLineEdit {
  public:
    InspectorTimeField(std::function<double()> read, std::function<void(double)> write,
                       QWidget* parent = nullptr);

    // The "Start" and "End" line of a list row: each label before its field, 8 apart.
    static QHBoxLayout* startEndLine(InspectorTimeField* start, InspectorTimeField* end,
                                     QWidget* parent);

    // Shows the stored value unless the user is typing in the field.
    void refresh();
    // Commits what was typed since the last commit, as leaving the field does; without typing
    // it does nothing.
    void commitTyped();

  private:
    void commit();
    void show(double seconds);

    std::function<double()> read_;
    std::function<void(double)> write_;
};

}  // namespace quillorbit
