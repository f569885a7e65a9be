/*
 * Opens generated share pages in a headless Chromium and checks what the viewer would get:
 * playback, view count, comments, chapters, cards and captions. The tests share one path: make a
 * movie with ffmpeg, build a project over it, create the package, start a browser, open index.html
 * and poll the page with JavaScript that returns its state as JSON. Without an installed browser
 * they are skipped. The temporary folder is declared before the browser in each test, so the
 * browser has quit before its profile in that folder is deleted.
 */
#include "DevToolsPipe.h"

#include "export/LocalSharePackageService.h"

#include "export/ExportTestSupport.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <memory>

using namespace quillorbit;

namespace {

// Searches the PATH and prefers the smaller headless shell. An empty result makes the tests skip
// instead of fail.
QString browserBinary() {
    for (const char* name : {"chromium-headless-shell", "chromium"}) {
        const QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!path.isEmpty()) {
            return path;
        }
    }
    return {};
}

// A 2 s H.264 movie with AAC sound, as the video export writes.
bool makeMovie(const QString& path) {
    // The picture and the tone come from ffmpeg's own generators, so no sample file is needed. The
    // width of 640 and the length of 2 s are what the playback test reads back from the page.
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), {"-v",
                                            "error",
                                            "-y",
                                            "-f",
                                            "lavfi",
                                            "-i",
                                            "testsrc2=size=640x360:rate=30:d=2",
                                            "-f",
                                            "lavfi",
                                            "-i",
                                            "sine=frequency=440:d=2",
                                            "-c:v",
                                            "libx264",
                                            "-pix_fmt",
                                            "yuv420p",
                                            "-c:a",
                                            "aac",
                                            "-movflags",
                                            "+faststart",
                                            "-shortest",
                                            path});
    // The wait also fails when ffmpeg could not be started, so a missing ffmpeg shows up as a
    // failed ASSERT in the test and not as a broken page later on.
    return ffmpeg.waitForFinished(60'000) && ffmpeg.exitCode() == 0;
}

// A 2 s 640 × 360 project over `movie` titled `title` with one caption per text of
// `captionTexts`, in turn, sharing the time from 0.2 to 1.8 s evenly, written to `dir`; the video
// does not show the captions, the page does.
RecordingProject pageProject(const QTemporaryDir& dir, const QString& movie, const QString& title,
                             const QStringList& captionTexts) {
    QJsonArray list;
    // The captions share the 1.6 s between 0.2 and 1.8. Four texts get 0.4 s each, so the second
    // runs from 0.6 to 1.0 and starts where the first ends.
    const double length = 1.6 / captionTexts.size();
    for (qsizetype i = 0; i < captionTexts.size(); ++i) {
        list.append(
            QJsonObject{{"id", QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()},
                        {"start", 0.2 + i * length},
                        {"end", 0.2 + (i + 1) * length},
                        {"text", captionTexts[i]}});
    }
    QFile captions(dir.filePath("captions.json"));
    EXPECT_TRUE(captions.open(QIODevice::WriteOnly));
    // The file is closed when this function returns, which is before the package is created from
    // it. Its name is fixed, so a second project in the same folder would replace the captions of
    // the first.
    captions.write(QJsonDocument(list).toJson());
    RecordingProject project = quillorbit::testing::projectFor(movie, 2, 640, 360);
    project.title = title;
    project.style = StylePreset::defaults();
    project.captionsFileURL = QUrl::fromLocalFile(captions.fileName());
    project.subtitlesEnabled = false;
    return project;
}

RecordingProject pageProject(const QTemporaryDir& dir, const QString& movie, const QString& title,
                             const QString& captionText) {
    // A single caption fills the whole time from 0.2 to 1.8 s, so a seek to 1.0 s lands inside it.
    return pageProject(dir, movie, title, QStringList{captionText});
}

// No answer becomes an empty object, whose missing keys read as 0 or an empty text. The conditions
// given to `waitFor` then simply do not hold yet, and the polling goes on.
QJsonObject object(const std::optional<QString>& json) {
    return json ? QJsonDocument::fromJson(json->toUtf8()).object() : QJsonObject();
}

// Takes a picture of the page, saves it as test-output/<name>.png and returns it.
QImage saveScreenshot(DevToolsPipe& browser, const QString& session, const QString& name) {
    const std::optional<QJsonObject> shot =
        browser.call("Page.captureScreenshot", {{"format", "png"}}, session);
    EXPECT_TRUE(shot) << browser.lastError().toStdString();
    // EXPECT records the failure but does not leave the function, so the missing picture needs a
    // return of its own.
    if (!shot) {
        return {};
    }
    // The protocol's messages are JSON, so the PNG bytes travel as Base64 text.
    const QByteArray png = QByteArray::fromBase64(shot->value("data").toString().toLatin1());
    // The picture goes to the build folder and not to the test's temporary one, so it can still be
    // looked at after the run.
    const QString out = QStringLiteral(QO_BINARY_DIR "/test-output/") + name + ".png";
    QDir().mkpath(QFileInfo(out).path());
    QFile file(out);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(png);
    std::printf("screenshot: %s\n", qPrintable(out));
    // The returned image is decoded from the received bytes, so the checks on it do not depend on
    // the file having been written.
    const QImage picture = QImage::fromData(png, "PNG");
    EXPECT_FALSE(picture.isNull());
    return picture;
}

// Holds no state of its own: each test owns its folder and its browser and hands them to these
// helpers.
class SharePageBrowserTest : public ::testing::Test {
  protected:
    // A headless browser with a fresh profile in `dir`, local files only: every host name fails
    // to resolve.
    static std::unique_ptr<DevToolsPipe> startBrowser(const QString& binary,
                                                      const QTemporaryDir& dir) {
        // A fresh profile holds no views or comments from earlier runs, which is why the tests can
        // expect a first view. The autoplay switch lets play() start a movie with sound although
        // nobody has clicked, and the sandbox is off because Chromium's often cannot start in
        // containers or as root.
        return std::make_unique<DevToolsPipe>(
            binary, QStringList{"--headless", "--no-sandbox", "--disable-gpu",
                                "--user-data-dir=" + dir.filePath("profile"), "--no-first-run",
                                "--disable-background-networking", "--disable-extensions",
                                "--disable-sync", "--disable-component-update", "--mute-audio",
                                "--autoplay-policy=no-user-gesture-required",
                                "--host-resolver-rules=MAP * ~NOTFOUND", "--window-size=1280,1400",
                                "about:blank"});
    }

    // Opens `url` in a new 1280 × 1400 page; its session, or an empty text after a failure.
    static QString openPage(DevToolsPipe& browser, const QUrl& url) {
        // Creating the page does not wait for it to load, so the tests poll document.readyState
        // afterwards.
        const std::optional<QJsonObject> target =
            browser.call("Target.createTarget", {{"url", url.toString()}});
        EXPECT_TRUE(target) << browser.lastError().toStdString();
        if (!target) {
            return {};
        }
        // With `flatten`, commands for the page use the same pipe as those for the browser and are
        // told apart by the session id, which is how DevToolsPipe::call addresses them.
        const std::optional<QJsonObject> attached = browser.call(
            "Target.attachToTarget", {{"targetId", target->value("targetId")}, {"flatten", true}});
        EXPECT_TRUE(attached) << browser.lastError().toStdString();
        if (!attached) {
            return {};
        }
        const QString session = attached->value("sessionId").toString();
        // One device pixel per CSS pixel makes a screenshot exactly 1280 × 1400 whatever the
        // machine's screen, and the picture's size is compared with that.
        const bool sized = browser
                               .call("Emulation.setDeviceMetricsOverride",
                                     {{"width", 1280},
                                      {"height", 1400},
                                      {"deviceScaleFactor", 1},
                                      {"mobile", false}},
                                     session)
                               .has_value();
        EXPECT_TRUE(sized) << browser.lastError().toStdString();
        return sized ? session : QString();
    }

    // Polls `expression` (JSON of an object) until `done` holds or 20 s pass; a page being
    // reloaded answers with errors meanwhile.
    template <class Done>
    QJsonObject waitFor(DevToolsPipe& browser, const QString& session, const QString& expression,
                        Done done) {
        QElapsedTimer clock;
        clock.start();
        QJsonObject last;
        while (clock.elapsed() < 20'000) {
            // A single evaluation may take up to 5 s, so the wait as a whole can run past its 20 s
            // by about that much.
            last = object(browser.evaluate(session, expression, 5'000));
            if (done(last)) {
                return last;
            }
            QThread::msleep(50);
        }
        // The failure is recorded but the last state is still returned, so the test runs on and
        // its own checks show which values were wrong.
        ADD_FAILURE() << "gave up waiting; last state "
                      << QJsonDocument(last).toJson(QJsonDocument::Compact).toStdString() << " "
                      << browser.lastError().toStdString();
        return last;
    }
};

// What the page shows, read through its own DOM.
const QString kPageState = QStringLiteral(R"((() => {
  const v = document.getElementById("video");
  const text = (id) => { const e = document.getElementById(id); return e ? e.textContent : ""; };
  const showing = v ? Array.from(v.textTracks).filter((t) => t.mode === "showing") : [];
  const track = showing.length ? showing[0] : null;
  return {
    ready: document.readyState,
    readyState: v ? v.readyState : -1,
    videoWidth: v ? v.videoWidth : 0,
    duration: v ? v.duration : 0,
    error: v && v.error ? v.error.code : 0,
    currentTime: v ? v.currentTime : 0,
    ended: v ? v.ended : false,
    src: v ? v.currentSrc : "",
    views: text("views"),
    heading: document.querySelector("h1") ? document.querySelector("h1").textContent : "",
    chapters: document.querySelectorAll("#chapters .chapter").length,
    comments: document.querySelectorAll("#comments .comment").length,
    commentsHtml: document.getElementById("comments") ? document.getElementById("comments").innerHTML : "",
    reactions: text("reactions"),
    showingTracks: showing.length,
    trackCues: track && track.cues ? track.cues.length : -1,
    activeCue: track && track.activeCues && track.activeCues.length ? track.activeCues[0].text : ""
  };
})())");

// Follows one page through load, playback, a comment, a reload and a seek, then opens a second
// package of the same project. The steps build on each other: the view count, the kept comment and
// the second folder's name depend on what came before, so they cannot be reordered freely.
TEST_F(SharePageBrowserTest, PagePlaysItsVideoAndKeepsViewsAndComments) {
    const QString binary = browserBinary();
    if (binary.isEmpty()) {
        GTEST_SKIP() << "no headless Chromium installed (chromium-headless-shell)";
    }
    QTemporaryDir dir;
    // The blank in the name is deliberate: the page's address must carry it as %20, which the
    // check of the video's source looks for.
    const QString movie = dir.filePath("Team update.mp4");
    ASSERT_TRUE(makeMovie(movie));
    RecordingProject project = pageProject(dir, movie, "Team update", "Hello from the share page");
    // The second title holds a closing script tag. If it ended the page's script early, the count
    // of two chapters below would not be reached.
    project.chapterMarkers = QList<ChapterMarker>{{QUuid::createUuid(), 0, "Intro"},
                                                  {QUuid::createUuid(), 1, "Numbers </script>"}};
    project.speakerNotes = QStringLiteral("Two lines\nof notes");
    SharePageSettings settings;
    settings.creatorName = QStringLiteral("Dana");
    settings.description = QStringLiteral("What changed this week & what is next.");
    settings.callToActionLabel = QStringLiteral("Open the tracker");
    settings.callToActionURL = QStringLiteral("https://tracker.example/board?x=1&y=2");
    project.sharePageSettings = settings;
    const QUrl index = LocalSharePackageService::createPackage(QUrl::fromLocalFile(movie), project);

    const std::unique_ptr<DevToolsPipe> launched = startBrowser(binary, dir);
    DevToolsPipe& browser = *launched;
    ASSERT_TRUE(browser.isRunning());
    const QString session = openPage(browser, index);
    ASSERT_FALSE(session.isEmpty());

    // The video has loaded its source: its metadata (size, length) is known, without error.
    QJsonObject state = waitFor(browser, session, kPageState, [](const QJsonObject& s) {
        // A media error ends the wait as well, so the check below reports its code at once instead
        // of the wait running out after 20 s.
        return s["ready"] == "complete" && (s["readyState"].toInt() >= 1 || s["error"].toInt());
    });
    EXPECT_EQ(state["error"].toInt(), 0);
    EXPECT_GE(state["readyState"].toInt(), 1);
    EXPECT_EQ(state["videoWidth"].toInt(), 640);
    // An encoded movie seldom lasts exactly as long as asked for, hence the tolerance.
    EXPECT_NEAR(state["duration"].toDouble(), 2.0, 0.1);
    EXPECT_TRUE(state["src"].toString().endsWith("/Team%20update-share/assets/video.mp4"))
        << state["src"].toString().toStdString();
    EXPECT_EQ(state["heading"].toString(), "Team update");

    // It plays: the first picture decoded (readyState 2 or more) and the time running on.
    const std::optional<QString> played =
        browser.evaluate(session, QStringLiteral(R"(document.getElementById("video").play().then(
          () => "playing", (e) => "refused: " + e.message))"));
    ASSERT_TRUE(played) << browser.lastError().toStdString();
    // Both outcomes of play() resolve to a text, so a refusal shows its reason here. `evaluate`
    // returns JSON text, which is why the expected value contains quotes.
    EXPECT_EQ(*played, "\"playing\"");
    state = waitFor(browser, session, kPageState, [](const QJsonObject& s) {
        return s["readyState"].toInt() >= 2 && s["currentTime"].toDouble() > 0;
    });
    // The first time above zero is the starting point, and the clock must then move on by another
    // 0.2 s, so a position that jumps once and stands still does not count as playing. The end of
    // the short movie stops the wait too, and the comparison below then decides.
    const double started = state["currentTime"].toDouble();
    state = waitFor(browser, session, kPageState, [&](const QJsonObject& s) {
        return s["currentTime"].toDouble() >= started + 0.2 || s["ended"].toBool();
    });
    EXPECT_GE(state["readyState"].toInt(), 2);
    EXPECT_GE(state["currentTime"].toDouble(), started + 0.2);
    saveScreenshot(browser, session, QStringLiteral("share-page-playing"));
    // pause() returns undefined, which `evaluate` passes on as an empty text. The ASSERT asks only
    // whether there was an answer.
    ASSERT_TRUE(
        browser.evaluate(session, QStringLiteral(R"(document.getElementById("video").pause())")));
    // `state` still dates from before the pause. The count comes from opening the page, and a
    // single view is worded in the singular.
    EXPECT_EQ(state["views"].toString(), "1 local view");
    EXPECT_EQ(state["chapters"].toInt(), 2);
    // Chromium refuses the caption file of a page opened from disk; the page shows its own copy.
    state = waitFor(browser, session, kPageState,
                    [](const QJsonObject& s) { return s["trackCues"].toInt() > 0; });
    // Exactly one track is showing, so the page's own copy does not appear beside a second one and
    // no line is doubled.
    EXPECT_EQ(state["showingTracks"].toInt(), 1);
    EXPECT_EQ(state["trackCues"].toInt(), 1);

    // A comment and a reaction, through the page's own controls.
    const std::optional<QString> acted = browser.evaluate(session, QStringLiteral(R"((() => {
      document.getElementById("commentText").value = "  Looks <b>good</b> & clear  ";
      document.getElementById("saveComment").click();
      document.querySelector('.reaction[data-reaction="helpful"]').click();
      return document.getElementById("commentText").value;
    })())"));
    ASSERT_TRUE(acted) << browser.lastError().toStdString();
    // The field is read in the same run of script as the clicks, so being empty shows that the
    // page had already handled the comment and cleared its input.
    EXPECT_EQ(*acted, "\"\"");
    state = object(browser.evaluate(session, kPageState));
    EXPECT_EQ(state["comments"].toInt(), 1);
    // innerHTML writes the angle brackets of plain text as entities. Had the page inserted the
    // comment as markup, a real b element would stand here and the match would fail.
    EXPECT_TRUE(
        state["commentsHtml"].toString().contains("Looks &lt;b&gt;good&lt;/b&gt; &amp; clear"))
        << state["commentsHtml"].toString().toStdString();
    EXPECT_TRUE(state["reactions"].toString().contains("helpful"));

    // Opening the page again from the same path: two views, the comment and reaction kept.
    ASSERT_TRUE(browser.call("Page.reload", {}, session)) << browser.lastError().toStdString();
    // Just after the reload command the old document may still answer as complete. Asking for the
    // new count as well makes sure that the state comes from the reopened page.
    state = waitFor(browser, session, kPageState, [](const QJsonObject& s) {
        return s["ready"] == "complete" && s["views"] == "2 local views";
    });
    EXPECT_EQ(state["views"].toString(), "2 local views");
    EXPECT_EQ(state["comments"].toInt(), 1);
    EXPECT_TRUE(state["reactions"].toString().contains("helpful"));

    // A frame on screen for the picture: seek into the movie and wait for it.
    ASSERT_TRUE(browser.evaluate(session, QStringLiteral(R"(new Promise((done) => {
      const v = document.getElementById("video");
      const shown = () => done(v.readyState);
      if (v.readyState >= 1) { v.addEventListener("seeked", shown, { once: true }); v.currentTime = 1.0; }
      else { v.addEventListener("loadedmetadata", () => { v.addEventListener("seeked", shown, { once: true }); v.currentTime = 1.0; }, { once: true }); }
    }))")));
    // At 1.0 s the one caption, from 0.2 to 1.8 s, must be active. The script above adds its
    // listener before it sets the time, so the seek cannot finish unnoticed.
    state = object(browser.evaluate(session, kPageState));
    EXPECT_EQ(state["activeCue"].toString(), "Hello from the share page");
    const QImage picture = saveScreenshot(browser, session, QStringLiteral("share-page"));
    // Holds because `openPage` fixed the size and the pixel ratio of the page.
    EXPECT_EQ(picture.size(), QSize(1280, 1400));
    // The page's dark background at the top-left corner.
    EXPECT_EQ(picture.pixelColor(2, 2), QColor("#08080a"));

    // Captions drawn into the video: the page's track starts off, and the viewer can switch it
    // on.
    project.subtitlesEnabled.reset();  // on by default for a project with captions
    // The first package holds the name "Team update-share", so this one goes to "Team
    // update-share-2". The wait below uses that ending to tell the new page from the old one,
    // which is complete and has its video loaded too.
    const QUrl burned =
        LocalSharePackageService::createPackage(QUrl::fromLocalFile(movie), project);
    ASSERT_TRUE(browser.call("Page.navigate", {{"url", burned.toString()}}, session))
        << browser.lastError().toStdString();
    state = waitFor(browser, session, kPageState, [](const QJsonObject& s) {
        return s["ready"] == "complete" && s["readyState"].toInt() >= 1 &&
               s["src"].toString().contains("-share-2/");
    });
    // Zero here means that the page's script, with its own copy of the cues, has not switched a
    // track on either.
    EXPECT_EQ(state["showingTracks"].toInt(), 0);
    // Setting the mode by script stands for the viewer's choice in the player's caption menu. The
    // returned number of tracks is not compared; an exception, for example with no track present,
    // would make the answer empty and fail the ASSERT.
    ASSERT_TRUE(browser.evaluate(session, QStringLiteral(R"((() => {
      const v = document.getElementById("video");
      v.textTracks[0].mode = "showing";
      v.currentTime = 1.0;
      return v.textTracks.length;
    })())")));
    // The cue becomes active some time after the seek is asked for, so its text is polled for and
    // not read at once.
    state = waitFor(browser, session, kPageState,
                    [](const QJsonObject& s) { return !s["activeCue"].toString().isEmpty(); });
    EXPECT_EQ(state["activeCue"].toString(), "Hello from the share page");
}

// Texts that hold markup, a comment opening or a closing tag among them, enter the page's script
// as data only: the script still runs, and every text shows as typed.
TEST_F(SharePageBrowserTest, MarkupInTextsLeavesThePageScriptRunning) {
    const QString binary = browserBinary();
    if (binary.isEmpty()) {
        GTEST_SKIP() << "no headless Chromium installed (chromium-headless-shell)";
    }
    // The two texts act in opposite ways. After the first, the HTML parser no longer takes the
    // next closing tag as the end of the script; the second would end the script too early. Either
    // one, written raw, would stop the page's script from running.
    const QString opening = QStringLiteral("<!--<script>");
    const QString closing = QStringLiteral("</script> & <b>bold</b>");
    QTemporaryDir dir;
    const QString movie = dir.filePath("clip.mp4");
    ASSERT_TRUE(makeMovie(movie));
    // The caption joins both texts, while the chapters take one each and the card takes the first,
    // so the markup reaches all three script constants.
    RecordingProject project = pageProject(dir, movie, "Markup", opening + " " + closing);
    project.chapterMarkers =
        QList<ChapterMarker>{{QUuid::createUuid(), 0, opening}, {QUuid::createUuid(), 1, closing}};
    TitleCardSegment card;
    card.id = QUuid::createUuid();
    card.startTime = 0.5;
    card.endTime = 1.5;
    card.kind = TitleCardKind::section;
    card.title = opening;
    project.titleCardSegments = QList<TitleCardSegment>{card};
    const QUrl index = LocalSharePackageService::createPackage(QUrl::fromLocalFile(movie), project);

    const std::unique_ptr<DevToolsPipe> browser = startBrowser(binary, dir);
    ASSERT_TRUE(browser->isRunning());
    const QString session = openPage(*browser, index);
    ASSERT_FALSE(session.isEmpty());

    // Chapters and cards are read through their first child node alone, so whatever the page puts
    // after the label stays out of the comparison. getCueAsHTML parses the cue as the browser does
    // for display, so its text is what a viewer sees, with the entities resolved.
    const QString labels = QStringLiteral(R"((() => {
      const first = (selector) => Array.from(document.querySelectorAll(selector))
          .map((b) => b.firstChild ? b.firstChild.textContent : "");
      const v = document.getElementById("video");
      const showing = Array.from(v.textTracks).filter((t) => t.mode === "showing");
      return {
        ready: document.readyState,
        views: document.getElementById("views").textContent,
        chapters: first("#chapters .chapter"),
        cards: first("#cards .chapter"),
        cues: showing.length && showing[0].cues ? Array.from(showing[0].cues).map((c) => c.getCueAsHTML().textContent) : [],
        comments: Array.from(document.querySelectorAll("#comments .comment")).map((r) => r.textContent)
      };
    })())");
    // A missing key gives an empty list, which then differs from the expected texts instead of
    // stopping the test.
    const auto list = [](const QJsonValue& value) { return value.toVariant().toStringList(); };
    QJsonObject state = waitFor(*browser, session, labels, [](const QJsonObject& s) {
        // The view count and the cues can be filled in after the document is complete, so both
        // must hold something before the texts are compared.
        return s["ready"] == "complete" && !s["views"].toString().isEmpty() &&
               !s["cues"].toArray().isEmpty();
    });
    EXPECT_EQ(state["views"].toString(), "1 local view");
    // The extra parentheses keep the comma between the two texts from splitting the macro's
    // arguments.
    EXPECT_EQ(list(state["chapters"]), (QStringList{opening, closing}));
    // The page puts the card's kind before its title.
    EXPECT_EQ(list(state["cards"]), QStringList{"Section: " + opening});
    EXPECT_EQ(list(state["cues"]), QStringList{opening + " " + closing});

    // A comment holding the same text shows as typed.
    ASSERT_TRUE(browser->evaluate(session, QStringLiteral(R"((() => {
      document.getElementById("commentText").value = "<!--<script>";
      document.getElementById("saveComment").click();
    })())")))
        << browser->lastError().toStdString();
    // The same script as before is run again, without a wait, because the comment was saved and
    // shown while the click was handled.
    state = object(browser->evaluate(session, labels));
    // The page puts the playback time before a comment, and the video was not started in this
    // test, so it reads 0:00.
    EXPECT_EQ(list(state["comments"]), QStringList{"0:00 " + opening});
}

// Caption texts that are markup to a browser show as typed: in the cues the page shows and in
// the cues a browser reads from the package's caption file (given to a track of its own, since
// Chromium refuses the file itself to a page opened from disk).
TEST_F(SharePageBrowserTest, CaptionTextsShowAsTyped) {
    const QString binary = browserBinary();
    if (binary.isEmpty()) {
        GTEST_SKIP() << "no headless Chromium installed (chromium-headless-shell)";
    }
    // A closing tag, a comment opening, brackets around an ampersand, and an entity typed out in
    // full. The last must show as its five characters: escaping it once too few or once too many
    // would change what the viewer reads.
    const QStringList texts = {"</script>", "<!--", "a<b & c>d", "&amp;"};
    QTemporaryDir dir;
    const QString movie = dir.filePath("clip.mp4");
    ASSERT_TRUE(makeMovie(movie));
    const QUrl index = LocalSharePackageService::createPackage(
        QUrl::fromLocalFile(movie), pageProject(dir, movie, "Captions", texts));
    QFile file(QFileInfo(index.toLocalFile()).dir().filePath("assets/captions.vtt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Base64 carries the file's bytes unchanged and contains no quote, line break or percent sign,
    // so the text can be placed in the script below as it is.
    const QString vtt = QString::fromLatin1(file.readAll().toBase64());

    const std::unique_ptr<DevToolsPipe> browser = startBrowser(binary, dir);
    ASSERT_TRUE(browser->isRunning());
    const QString session = openPage(*browser, index);
    ASSERT_FALSE(session.isEmpty());
    const QString shown = QStringLiteral(R"((() => {
      const v = document.getElementById("video");
      const showing = v ? Array.from(v.textTracks).filter((t) => t.mode === "showing") : [];
      const cues = showing.length && showing[0].cues ? Array.from(showing[0].cues) : [];
      return { ready: document.readyState, cues: cues.map((c) => c.getCueAsHTML().textContent) };
    })())");
    const QJsonObject state = waitFor(*browser, session, shown, [](const QJsonObject& s) {
        // The page may be complete before its cues are in place, so the wait asks for both.
        return s["ready"] == "complete" && !s["cues"].toArray().isEmpty();
    });
    // The order counts as well: the captions follow each other in steps of 0.4 s, so the cues must
    // match the list one for one.
    EXPECT_EQ(state["cues"].toVariant().toStringList(), texts);

    // Browsers load a track's file only when its mode is not "disabled", so setting it to "hidden"
    // at the end starts the loading, after both listeners are in place. `evaluate` waits for the
    // promise, which is resolved on an error too, so an unreadable file does not leave the call
    // hanging until its timeout.
    const std::optional<QString> fromFile = browser->evaluate(session, QStringLiteral(R"(
      new Promise((done) => {
        const video = document.createElement("video");
        const track = document.createElement("track");
        track.kind = "subtitles";
        track.src = "data:text/vtt;base64,%1";
        track.addEventListener("load", () => done(
            Array.from(track.track.cues).map((c) => c.getCueAsHTML().textContent)));
        track.addEventListener("error", () => done("the caption file was not read"));
        video.appendChild(track);
        document.body.appendChild(video);
        track.track.mode = "hidden";
      }))")
                                                                           .arg(vtt));
    ASSERT_TRUE(fromFile) << browser->lastError().toStdString();
    // If the track reported an error, the answer is a single text and not a list. It parses to an
    // empty list here, the comparison fails, and the message is printed with it.
    EXPECT_EQ(QJsonDocument::fromJson(fromFile->toUtf8()).toVariant().toStringList(), texts)
        << fromFile->toStdString();
}

}  // namespace
