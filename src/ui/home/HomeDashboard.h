#pragma once

#include "model/ProjectLibrary.h"
#include "model/RecordingProject.h"
#include "ui/home/RecordingCard.h"

#include <QHash>
#include <QList>
#include <QUuid>
#include <QWidget>

#include <optional>

class QGridLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;

namespace quillorbit {

class BusyBar;
class EmptyRecordingsView;

// The home screen's dashboard: the header with "New Recording" and the shortcuts button, the
// "Recent" row with the spinner, the status message and Refresh, and the library as a grid of
// cards (as many columns of at least 240 points as fit), or the empty placeholder while there
// is no recording. It shows what it is given and reports the user's choices.
class HomeDashboard : public QWidget {
    Q_OBJECT

  public:
    explicit HomeDashboard(RecordingCard::ThumbnailMaker thumbnails, QWidget* parent = nullptr);

    // The cards of the documents that cannot be read, then those of the projects, in these
    // orders; a card whose project is unchanged is kept with its picture.
    void setProjects(const QList<RecordingProject>& projects,
                     const QList<ProjectLibrary::UnreadableDocument>& unreadable = {});
    void setRefreshing(bool refreshing);
    void setStatusMessage(const std::optional<QString>& message);

    QList<RecordingCard*> cards() const { return cards_; }
    int columnCount() const { return columns_; }
    bool showsEmptyState() const;
    bool showsSpinner() const;
    QString statusText() const;
    QPushButton* newRecordingButton() const { return newRecording_; }
    QPushButton* shortcutsButton() const { return shortcuts_; }
    QToolButton* refreshButton() const { return refresh_; }
    EmptyRecordingsView* emptyView() const { return empty_; }
    // The line of the last stop's report; the home screen fills it.

    static constexpr int kMinimumColumnWidth = 240;
    static constexpr int kSpacing = 16;
    static constexpr int kPadding = 24;
    // The columns that fit in `width`.
    static int columnsFor(int width);

  signals:
    void newRecordingRequested();
    void shortcutsRequested();
    void refreshRequested();
    void openRequested(const RecordingProject& project);
    void revealRequested(const RecordingProject& project);
    void deleteRequested(const RecordingProject& project);

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget* makeHeader();
    QWidget* makeStatusRow();
    // Makes `card` one of the grid's: off screen until laid out, its requests passed on.
    RecordingCard* adopt(RecordingCard* card);
    void layOutCards();
    // Tells each card whether it is in the scroll area's view.
    void updateOnScreen();

    RecordingCard::ThumbnailMaker thumbnails_;
    QPushButton* newRecording_ = nullptr;
    QPushButton* shortcuts_ = nullptr;
    QToolButton* refresh_ = nullptr;
    BusyBar* spinner_ = nullptr;
    QLabel* status_ = nullptr;
    QString statusFull_;
    QStackedWidget* content_ = nullptr;
    EmptyRecordingsView* empty_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* grid_ = nullptr;
    QGridLayout* gridLayout_ = nullptr;
    QList<RecordingCard*> cards_;
    int columns_ = 0;
};

}  // namespace quillorbit
