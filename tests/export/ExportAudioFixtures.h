/*
 * Builds projects in memory and writes the JSON side files they point to, using the model types'
 * own toJson so the files follow the real format. audioProject comes first: it sets the cursor
 * file path that writeClicks writes to. The key and caption writers set the project's URL
 * themselves and therefore change the project they are given. Times are in seconds of the source
 * recording.
 */
#pragma once

// Projects and side files for the export's audio tests.
#include "export/ExportTestSupport.h"
#include "model/CaptionSegment.h"
#include "model/CursorRecording.h"
#include "model/EditAction.h"
#include "model/EffectSegment.h"
#include "model/KeyPressEvent.h"
#include "model/RecordingProject.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>
#include <QUuid>

namespace quillorbit::testing {

// Replaces an existing file. If the path cannot be opened nothing is written and no error is
// raised, so the test would see a missing file.
inline void writeJson(const QString& path, const QJsonDocument& doc) {
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) {
        f.write(doc.toJson());
    }
}

// `minute` changes only the creation time, so segments can be given a known order of creation.
inline EffectSegment effectSegment(double start, double end, int minute = 0) {
    EffectSegment s;
    s.id = QUuid::createUuid();
    s.startTime = start;
    s.endTime = end;
    s.name = "Segment";
    s.createdAt = QDateTime(QDate(2026, 1, 1), QTime(10, minute), Qt::UTC);
    return s;
}

// A project of `seconds` whose media files live in `dir` (none is written here).
inline RecordingProject audioProject(const QDir& dir, double seconds) {
    RecordingProject p;
    p.id = QUuid::createUuid();
    p.duration = MediaTime::fromSeconds(seconds, 600);
    p.videoFileURL = QUrl::fromLocalFile(dir.filePath("raw_video.mov"));
    p.cursorDataFileURL = QUrl::fromLocalFile(dir.filePath("cursor_data.json"));
    p.sourceRect = Rect{0, 0, 1920, 1080};
    return p;
}

// A cursor file with a left press (and release 0.05 s later) at each of `times`.
inline void writeClicks(const RecordingProject& p, const QList<double>& times) {
    CursorRecording r;
    r.screenSize = Size{1920, 1080};
    for (double t : times) {
        CursorFrame down;
        down.timestamp = t;
        down.position = Point{100, 100};
        down.isClicking = true;
        down.clickType = CursorFrame::ClickType::leftDown;
        // The release copies the press, so position and the other fields match.
        CursorFrame up = down;
        up.timestamp = t + 0.05;
        up.isClicking = false;
        up.clickType = CursorFrame::ClickType::leftUp;
        // Frames keep the order of `times`, which should therefore ascend. Presses closer than
        // 0.05 s would put a release after the next press in time.
        r.frames << down << up;
    }
    writeJson(p.cursorDataFileURL.toLocalFile(), QJsonDocument(r.toJson()));
}

inline void writeKeys(RecordingProject& p, const QDir& dir, const QList<double>& times) {
    QJsonArray events;
    quint16 code = 0;
    for (double t : times) {
        KeyPressEvent e;
        e.id = QUuid::createUuid();
        e.timestamp = t;
        e.keyCode = code++;  // different keys: the sanitiser keeps quick repeats of them
        e.characters = "a";
        e.displayString = "A";
        events.append(e.toJson());
    }
    p.keyEventsFileURL = QUrl::fromLocalFile(dir.filePath("key_events.json"));
    writeJson(p.keyEventsFileURL->toLocalFile(), QJsonDocument(events));
}

// Each span becomes one caption, such as {3.0, 4.0} for one lasting a second. The file name is
// fixed, so a second call for the same folder replaces the first captions.
inline void writeCaptions(RecordingProject& p, const QDir& dir,
                          const QList<std::pair<double, double>>& spans) {
    QJsonArray list;
    for (auto [start, end] : spans) {
        CaptionSegment c;
        c.id = QUuid::createUuid();
        c.start = start;
        c.end = end;
        c.text = "words";
        list.append(c.toJson());
    }
    p.captionsFileURL = QUrl::fromLocalFile(dir.filePath("captions.json"));
    writeJson(p.captionsFileURL->toLocalFile(), QJsonDocument(list));
}

}  // namespace quillorbit::testing
