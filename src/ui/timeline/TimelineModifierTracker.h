#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

namespace quillorbit {

// The timeline's two modifier modes: delete (Alt held; Ctrl as well, since window managers
// often take Alt-drag and Alt-click) shows the blocks' delete buttons, extend (Shift held)
// makes a block drag move one side only.
struct TimelineModifierModes {
    bool deleteMode = false;
    bool extendMode = false;

    static TimelineModifierModes from(Qt::KeyboardModifiers modifiers);
    // The hint shown while neither mode is on.
    static QString hintText();
    bool operator==(const TimelineModifierModes&) const = default;
};

// Follows the modifier keys over one widget tree from this application's own input events
// (key presses and releases, pointer events) and re-queries them when the window activates or
// the pointer enters the window or the widget; it installs no monitor of other applications'
// keys.
class TimelineModifierTracker : public QObject {
    Q_OBJECT

  public:
    // Watches `watched` and its window.
    explicit TimelineModifierTracker(QWidget* watched);

    TimelineModifierModes modes() const { return modes_; }
    // Sets the modes from the keys held now.
    void requery();
    // The same, on the event loop's next turn.
    void requerySoon();

  signals:
    void modesChanged(TimelineModifierModes modes);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void set(TimelineModifierModes modes);

    QPointer<QWidget> watched_;
    TimelineModifierModes modes_;
};

}  // namespace quillorbit
