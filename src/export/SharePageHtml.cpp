/*
 * Assembles the watch page as one string: make() escapes the metadata texts, writes head, style
 * sheet and body line by line, then adds chapters, cards and captions as JavaScript constants
 * followed by the fixed script. That script runs in the viewer's browser and fills the boxes the
 * body leaves empty. A project text takes one of two paths, HTML escaping for markup or JSON
 * escaping for the constants, and the script escapes the second kind again before using it as
 * markup. Element ids, constant names and JSON keys tie the two halves together, so they must
 * change together.
 */
#include "export/SharePageHtml.h"

#include "export/ShareCaptionTrack.h"
#include "model/JsonReader.h"
#include "model/SharePageSettings.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace quillorbit {

namespace {

// Fixed parts of the page. The accent is the only value inside the style sheet; it is made of
// seven characters "#RRGGBB" by the package service.
constexpr char16_t kStyleRest[] =
    uR"(    * { box-sizing: border-box; }
    body { margin: 0; background: #08080a; color: #f4f4f5; font-family: -apple-system, BlinkMacSystemFont, "Inter", "Segoe UI", sans-serif; line-height: 1.45; }
    main { width: min(1120px, calc(100vw - 32px)); margin: 32px auto; display: grid; gap: 18px; }
    .meta { display: flex; flex-wrap: wrap; justify-content: space-between; align-items: flex-end; gap: 12px; }
    .meta > div { display: flex; flex-direction: column; gap: 6px; }
    .meta > div:last-child { flex-direction: row; align-items: center; gap: 12px; }
    h1 { margin: 0; font-size: clamp(24px, 4vw, 42px); line-height: 1.1; }
    p { margin: 0 0 10px; }
    .player { background: linear-gradient(135deg, color-mix(in srgb, var(--accent) 22%, #17171c), #0e0f13); border: 1px solid #292a31; border-radius: 18px; padding: clamp(12px, 2vw, 22px); box-shadow: 0 30px 80px rgba(0, 0, 0, 0.45); }
    video { display: block; width: 100%; border-radius: 14px; background: #000; }
    .grid { display: grid; grid-template-columns: minmax(0, 1fr) 360px; gap: 18px; }
    section { background: #141418; border: 1px solid #292a31; border-radius: 14px; padding: 16px; }
    h2 { margin: 0 0 10px; font-size: 14px; text-transform: uppercase; letter-spacing: 0.06em; color: #b8bbc7; }
    button, .cta { display: inline-block; background: var(--accent); color: #fff; border: 0; border-radius: 10px; padding: 8px 12px; font: inherit; text-decoration: none; cursor: pointer; }
    .chapter { display: flex; justify-content: space-between; gap: 12px; width: 100%; margin: 0 0 8px; background: #202127; text-align: left; }
    .reaction { background: #23242a; margin: 0 6px 6px 0; }
    .muted { color: #9ca3af; font-size: 13px; }
    textarea { display: block; width: 100%; min-height: 74px; resize: vertical; background: #0e0f13; color: #f4f4f5; border: 1px solid #292a31; border-radius: 10px; padding: 10px; font: inherit; }
    .comment { border-top: 1px solid #2b2d35; padding: 8px 0; }
    @media (max-width: 860px) { .grid { grid-template-columns: 1fr; } main { margin-top: 18px; } }
)";

// Expects `chapters`, `cards` and `captionCues` to be declared ahead of it. Reading a string from
// them undoes the JSON escapes, so texts pass esc() before they go into innerHTML. State is kept
// per page path; if it cannot be read it starts afresh, and a failed save is ignored. fmt() has no
// hours: 3725.9 gives "62:05". The embedded cues are added at most once, after the track failed;
// readyState 3 covers a failure that came before the listener. The reaction listeners must be
// attached before the first draw, because drawn rows use the class "reaction" for their jump
// buttons too.
constexpr char16_t kScript[] =
    uR"(    (function () {
      const key = "quillorbit-share:" + location.pathname;
      const video = document.getElementById("video");
      let state = null;
      try { state = JSON.parse(localStorage.getItem(key)); } catch (e) { state = null; }
      if (!state || typeof state !== "object") { state = { views: 0, comments: [], reactions: [] }; }
      if (!Array.isArray(state.comments)) { state.comments = []; }
      if (!Array.isArray(state.reactions)) { state.reactions = []; }
      state.views = (Number(state.views) || 0) + 1;
      const save = function () { try { localStorage.setItem(key, JSON.stringify(state)); } catch (e) {} };
      save();
      document.getElementById("views").textContent = state.views + " local view" + (state.views === 1 ? "" : "s");
      const esc = function (s) {
        return String(s).replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;").replace(/"/g, "&quot;").replace(/'/g, "&#39;");
      };
      const fmt = function (t) {
        const s = Math.max(0, Math.floor(Number(t) || 0));
        return Math.floor(s / 60) + ":" + String(s % 60).padStart(2, "0");
      };
      const now = function () { return video.currentTime || 0; };
      const jump = function (t) {
        video.currentTime = Number(t) || 0;
        const playing = video.play();
        if (playing && playing.catch) { playing.catch(function () {}); }
      };
      const jumpList = function (id, items, label, time, empty) {
        const box = document.getElementById(id);
        if (!items.length) { box.innerHTML = '<p class="muted">' + empty + "</p>"; return; }
        items.forEach(function (item) {
          const b = document.createElement("button");
          b.className = "chapter";
          b.innerHTML = "<span>" + esc(label(item)) + "</span><span>" + fmt(time(item)) + "</span>";
          b.addEventListener("click", function () { jump(time(item)); });
          box.appendChild(b);
        });
      };
      jumpList("chapters", chapters, function (c) { return c.title; }, function (c) { return c.time; }, "No chapters saved.");
      jumpList("cards", cards, function (c) { return c.kind + ": " + c.title; }, function (c) { return c.startTime; }, "No story cards saved.");
      const draw = function (id, items, field) {
        const box = document.getElementById(id);
        box.innerHTML = "";
        items.forEach(function (item) {
          const entry = typeof item === "string" ? { time: 0, [field]: item } : (item || {});
          const row = document.createElement("div");
          row.className = "comment";
          const b = document.createElement("button");
          b.className = "reaction";
          b.textContent = fmt(entry.time);
          b.addEventListener("click", function () { jump(entry.time); });
          row.appendChild(b);
          row.insertAdjacentHTML("beforeend", " " + esc(entry[field] === undefined ? "" : entry[field]));
          box.appendChild(row);
        });
      };
      const trackElement = video.querySelector("track");
      let captionsEmbedded = false;
      const showEmbeddedCaptions = function () {
        if (captionsEmbedded || !captionCues.length || typeof VTTCue === "undefined") { return; }
        captionsEmbedded = true;
        trackElement.track.mode = "disabled";
        const track = video.addTextTrack("subtitles", "Captions", "en");
        captionCues.forEach(function (c) { track.addCue(new VTTCue(c.start, c.end, c.text)); });
        track.mode = "showing";
      };
      if (trackElement) {
        if (trackElement.readyState === 3) { showEmbeddedCaptions(); }
        trackElement.addEventListener("error", showEmbeddedCaptions);
      }
      const drawComments = function () { draw("comments", state.comments, "text"); };
      const drawReactions = function () { draw("reactions", state.reactions, "type"); };
      document.getElementById("saveComment").addEventListener("click", function () {
        const area = document.getElementById("commentText");
        const text = area.value.trim();
        if (!text) { return; }
        state.comments.push({ time: now(), text: text });
        area.value = "";
        save();
        drawComments();
      });
      Array.from(document.getElementsByClassName("reaction")).forEach(function (b) {
        b.addEventListener("click", function () {
          state.reactions.push({ time: now(), type: b.getAttribute("data-reaction") });
          save();
          drawReactions();
        });
      });
      drawComments();
      drawReactions();
    })();
)";

// Gives a JavaScript array literal for one of the page's constants. The check comes first because
// QJsonDocument writes a NaN or infinity as null without complaint.
QString jsonList(const QJsonArray& list) {
    try {
        json::requireFinite(list);
    } catch (const Error&) {
        // One such number empties the whole list, but the constant stays valid, so the rest of the
        // script still runs.
        return QStringLiteral("[]");
    }
    return SharePageHtml::scriptSafeJson(QJsonDocument(list).toJson(QJsonDocument::Compact));
}

// The keys are the ones the script's jumpList() callbacks read, and the list order becomes the
// order of the buttons. An empty list gives "[]", for which the script shows its "No chapters
// saved." text.
QString chaptersJson(const QList<ChapterMarker>& chapters) {
    QJsonArray list;
    for (const ChapterMarker& chapter : chapters) {
        list.append(QJsonObject{{QStringLiteral("time"), chapter.time},
                                {QStringLiteral("title"), chapter.title}});
    }
    return jsonList(list);
}

// The kind goes out as its label, not as a number, because the script puts it straight in front of
// the title: an intro card titled "Welcome" is listed as "Intro: Welcome".
QString cardsJson(const QList<TitleCardSegment>& cards) {
    QJsonArray list;
    for (const TitleCardSegment& card : cards) {
        list.append(QJsonObject{{QStringLiteral("startTime"), card.startTime},
                                {QStringLiteral("endTime"), card.endTime},
                                {QStringLiteral("title"), card.title},
                                {QStringLiteral("subtitle"), card.subtitle},
                                {QStringLiteral("kind"), SharePageHtml::kindTitle(card.kind)}});
    }
    return jsonList(list);
}

// The text is the same cue text the caption file holds, character references included. The script
// hands it to VTTCue unchanged, and the browser resolves the references when it shows the cue, so
// file and embedded copy look alike.
QString captionsJson(const QList<CaptionSegment>& captions) {
    QJsonArray list;
    for (const CaptionSegment& caption : captions) {
        list.append(
            QJsonObject{{QStringLiteral("start"), caption.start},
                        {QStringLiteral("end"), caption.end},
                        {QStringLiteral("text"), ShareCaptionTrack::cueText(caption.text)}});
    }
    return jsonList(list);
}

}  // namespace

QString SharePageHtml::escaped(const QString& text) {
    QString out = text;
    // Must stay first: the later replacements bring in ampersands of their own, and "<" would end
    // up as "&amp;lt;" if this ran after them.
    out.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
    out.replace(QLatin1Char('<'), QStringLiteral("&lt;"));
    out.replace(QLatin1Char('>'), QStringLiteral("&gt;"));
    // Both kinds of quote are covered, so the result can also stand inside a quoted attribute, as
    // make() uses it for `src`.
    out.replace(QLatin1Char('"'), QStringLiteral("&quot;"));
    out.replace(QLatin1Char('\''), QStringLiteral("&#39;"));
    return out;
}

QString SharePageHtml::scriptSafeJson(const QByteArray& json) {
    // These characters stand only inside JSON strings, where the escape means the same.
    QString text = QString::fromUtf8(json);
    text.replace(QLatin1Char('<'), QStringLiteral("\\u003c"));
    text.replace(QLatin1Char('>'), QStringLiteral("\\u003e"));
    text.replace(QLatin1Char('&'), QStringLiteral("\\u0026"));
    // JSON allows these two raw inside a string, but older JavaScript engines take them as line
    // ends there and reject the whole script.
    text.replace(QChar(0x2028), QStringLiteral("\\u2028"));
    text.replace(QChar(0x2029), QStringLiteral("\\u2029"));
    return text;
}

QString SharePageHtml::callToActionHTML(const QString& label, const QString& url) {
    const QString trimmedLabel = label.trimmed();
    // A settings object is filled just to ask its own URL rule, so the page has no second rule
    // that could drift away from it.
    SharePageSettings link;
    link.callToActionURL = url;
    // The empty result is a signal to make(), which then leaves the link's line out altogether.
    if (trimmedLabel.isEmpty() || !link.validCallToActionURL()) {
        return {};
    }
    // Escaping matters for ordinary addresses too: a query "?a=1&b=2" is written as
    // "?a=1&amp;b=2", which the browser reads back as typed. The `rel` value keeps the opened page
    // from reaching this one through its opener and from being told the referring address.
    return QStringLiteral("<a class=\"cta\" href=\"") + escaped(url.trimmed()) +
           QStringLiteral("\" target=\"_blank\" rel=\"noopener noreferrer\">") +
           escaped(trimmedLabel) + QStringLiteral("</a>");
}

QString SharePageHtml::kindTitle(TitleCardKind kind) {
    // There is no default branch, so a compiler that checks enum switches can point here when a
    // kind is added.
    switch (kind) {
        case TitleCardKind::intro:
            return QStringLiteral("Intro");
        case TitleCardKind::section:
            return QStringLiteral("Section");
        case TitleCardKind::outro:
            return QStringLiteral("Outro");
    }
    // Reached only by a value outside the cases above; the script would then list the card with
    // nothing before the colon.
    return {};
}

// Writes the document strictly from top to bottom, so the order of the calls is the order of the
// page. The script comes last because it looks up its elements by id as soon as it runs, and they
// must exist by then.
QString SharePageHtml::make(const SharePackageMetadata& metadata,
                            const QList<CaptionSegment>& captions, bool captionsInPicture) {
    const QString title = escaped(metadata.title);
    const QString creator = escaped(metadata.creatorName);
    const QString description = escaped(metadata.description);
    const QString link = callToActionHTML(metadata.callToActionLabel, metadata.callToActionURL);
    QString notes = escaped(metadata.speakerNotes);
    // Follows the escaping on purpose; done before it, the tag itself would be escaped and shown
    // as text. Notes of "a", a line feed and "b" become "a<br>b".
    notes.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    if (notes.isEmpty()) {
        notes = QStringLiteral("No speaker notes saved.");
    }

    QString html;
    html.reserve(7120);
    // Appends one line indented by two spaces per level, so depth 3 gives six. The text goes in as
    // it is: whatever comes from the project must be escaped by the caller.
    const auto line = [&html](int depth, const QString& text) {
        html += QString(depth * 2, QLatin1Char(' ')) + text + QLatin1Char('\n');
    };
    line(0, QStringLiteral("<!doctype html>"));
    line(0, QStringLiteral("<html lang=\"en\">"));
    line(0, QStringLiteral("<head>"));
    line(1, QStringLiteral("<meta charset=\"utf-8\">"));
    line(1, QStringLiteral(
                "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"));
    line(1, QStringLiteral("<title>") + title + QStringLiteral("</title>"));
    line(1, QStringLiteral("<style>"));
    // HTML escaping would not help here, as browsers do not decode entities inside a style
    // element. The line relies on `accentHex` having its "#RRGGBB" form, and it defines the
    // variable that the fixed rules below use.
    line(2, QStringLiteral(":root { --accent: ") + metadata.accentHex +
                QStringLiteral("; color-scheme: dark; }"));
    // Appended directly rather than through line(), because the text brings its own indentation
    // and line feeds.
    html += QString::fromUtf16(kStyleRest);
    line(1, QStringLiteral("</style>"));
    line(0, QStringLiteral("</head>"));
    line(0, QStringLiteral("<body>"));
    line(1, QStringLiteral("<main>"));
    line(2, QStringLiteral("<div class=\"meta\">"));
    line(3, QStringLiteral("<div class=\"title\">"));
    line(4, QStringLiteral("<h1>") + title + QStringLiteral("</h1>"));
    // Without this test a package with no creator would show a bare "By".
    if (!creator.isEmpty()) {
        line(4, QStringLiteral("<span class=\"muted\">By ") + creator + QStringLiteral("</span>"));
    }
    if (!description.isEmpty()) {
        line(4, QStringLiteral("<p class=\"muted\">") + description + QStringLiteral("</p>"));
    }
    line(3, QStringLiteral("</div>"));
    // Written even without a link, because it also holds the view counter, and the style sheet
    // lays out the last block of "meta" as a row.
    line(3, QStringLiteral("<div>"));
    if (!link.isEmpty()) {
        line(4, link);
    }
    line(4, QStringLiteral("<span class=\"muted\" id=\"views\"></span>"));
    line(3, QStringLiteral("</div>"));
    line(2, QStringLiteral("</div>"));
    line(2, QStringLiteral("<div class=\"player\">"));
    // The path is relative to the package folder, so the folder can be moved as a whole. With
    // `preload` at "metadata" the browser is asked to fetch the length and size up front, not the
    // whole video.
    line(3, QStringLiteral("<video id=\"video\" controls playsinline preload=\"metadata\" src=\"") +
                escaped(metadata.videoPath) + QStringLiteral("\">"));
    // Without a track element the script finds nothing to watch and skips its caption fallback.
    if (metadata.captionsPath) {
        // `default` asks the browser to switch the track on at the start. It is left off when the
        // picture already carries the captions, which would otherwise appear twice.
        line(4,
             QStringLiteral("<track label=\"Captions\" kind=\"subtitles\" srclang=\"en\" src=\"") +
                 escaped(*metadata.captionsPath) +
                 (captionsInPicture ? QStringLiteral("\">") : QStringLiteral("\" default>")));
    }
    line(3, QStringLiteral("</video>"));
    line(2, QStringLiteral("</div>"));
    line(2, QStringLiteral("<div class=\"grid\">"));
    line(3, QStringLiteral("<section>"));
    line(4, QStringLiteral("<h2>Chapters</h2>"));
    // This box and the "cards" one stay empty here; the script adds the buttons or a "none saved"
    // text.
    line(4, QStringLiteral("<div id=\"chapters\"></div>"));
    line(4, QStringLiteral("<h2 style=\"margin-top:18px\">Story Cards</h2>"));
    line(4, QStringLiteral("<div id=\"cards\"></div>"));
    line(4, QStringLiteral("<h2 style=\"margin-top:18px\">Notes</h2>"));
    line(4, QStringLiteral("<p class=\"muted\">") + notes + QStringLiteral("</p>"));
    line(3, QStringLiteral("</section>"));
    line(3, QStringLiteral("<section>"));
    line(4, QStringLiteral("<h2>Reactions</h2>"));
    line(4, QStringLiteral("<div>"));
    // The script stores the `data-reaction` value, not the visible label, and the list below shows
    // that stored value. Changing it leaves reactions already kept in a browser under the old
    // word.
    line(5, QStringLiteral("<button class=\"reaction\" data-reaction=\"like\">Like</button>"));
    line(5,
         QStringLiteral("<button class=\"reaction\" data-reaction=\"helpful\">Helpful</button>"));
    line(5,
         QStringLiteral("<button class=\"reaction\" data-reaction=\"question\">Question</button>"));
    line(4, QStringLiteral("</div>"));
    line(4, QStringLiteral("<div id=\"reactions\"></div>"));
    line(4, QStringLiteral("<h2 style=\"margin-top:18px\">Comments</h2>"));
    line(4, QStringLiteral(
                "<textarea id=\"commentText\" placeholder=\"Add a local comment\"></textarea>"));
    line(4, QStringLiteral("<p><button id=\"saveComment\">Save comment</button></p>"));
    line(4, QStringLiteral("<div id=\"comments\"></div>"));
    line(3, QStringLiteral("</section>"));
    line(2, QStringLiteral("</div>"));
    line(1, QStringLiteral("</main>"));
    line(1, QStringLiteral("<script>"));
    // Top-level constants are visible to the function that follows in the same script element,
    // which is how the data reaches it.
    line(2,
         QStringLiteral("const chapters = ") + chaptersJson(metadata.chapters) + QLatin1Char(';'));
    line(2, QStringLiteral("const cards = ") + cardsJson(metadata.titleCards) + QLatin1Char(';'));
    // Bound to the same condition as the track element: with no caption file the page carries no
    // cues, even if the caller passed some.
    line(2, QStringLiteral("const captionCues = ") +
                captionsJson(metadata.captionsPath ? captions : QList<CaptionSegment>{}) +
                QLatin1Char(';'));
    html += QString::fromUtf16(kScript);
    line(1, QStringLiteral("</script>"));
    line(0, QStringLiteral("</body>"));
    line(0, QStringLiteral("</html>"));
    return html;
}

}  // namespace quillorbit
