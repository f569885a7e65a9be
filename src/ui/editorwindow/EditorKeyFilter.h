#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

class QKeyEvent;

namespace quillorbit {

// The editor window's own keys: an application event filter, installed while the window is
// shown. Installed after the shortcut manager's monitor, it sees each press first; a press it
// handles goes no further, the rest pass on.
//
// It acts only while its window is the active window, no modal dialog is open, no shortcut is
// being recorded and no text field has the focus. Arrow keys go to a focused slider, spin box,
// combo box, list or tab bar and to an open popup; they reach the handler only when one of the
// `arrowTargets` (the timeline, the preview) holds the focus, or nothing does.
class EditorKeyFilter : public QObject {
    Q_OBJECT

  public:
    // Handles one press; whether it was used.
    using Handler = std::function<bool(int key, Qt::KeyboardModifiers modifiers)>;
    // Whether a shortcut is being recorded now.
    using Capturing = std::function<bool()>;

    EditorKeyFilter(QWidget* window, Handler handler, Capturing capturing,
                    QObject* parent = nullptr);
    ~EditorKeyFilter() override;

    void setArrowTargets(const QList<QWidget*>& targets);

    // Installs the filter once; a second call changes nothing.
    void install();
    void remove();
    bool isInstalled() const { return installed_; }

    // Whether the window would pass `event` to the handler now (the gate, without handling).
    bool accepts(const QKeyEvent& event) const;

    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    bool arrowsBelongToFocus() const;

    QPointer<QWidget> window_;
    Handler handler_;
    Capturing capturing_;
    QList<QPointer<QWidget>> arrowTargets_;
    bool installed_ = false;
};

}  // namespace quillorbit
