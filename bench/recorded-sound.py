#!/usr/bin/env python3
"""Measures the sound of a recording for bench/record-through-window.sh.

  recorded-sound.py silence FILE [FROM TO]
      The silence within the sound of FILE (any file ffmpeg reads; a raw recording as
      FILE.f32le-<channels>, 48 kHz float samples), as one channel at 48 kHz: runs of at least a
      millisecond of samples below 1e-4 between the first sound and the last, as the tests'
      silentMsWithin measures it. FROM and TO (seconds) limit what is looked at. Prints
      "silence_ms=... tone_s=... silence_pct=..." ("na" without sound).

  recorded-sound.py markers FILE
      The beep markers in FILE: bursts that rise above the quiet tone under them, each with its
      frequency's class (see MARKER_* below). Prints one "seconds class" line per marker.

  recorded-sound.py expression BASE_HZ
      The ffmpeg aevalsrc expression of the tone with markers, for the players.

  recorded-sound.py pause-figures KEY=VALUE...
      Whether a recording paused across a held-up sound server kept its markers and its
      microphone in step; see pause_figures(). Prints key=value figures.
"""
import array
import math
import subprocess
import sys

RATE = 48000
QUIET = 1e-4
# The players' tone with markers: a quiet tone, and every MARKER_PERIOD seconds a loud burst of
# MARKER_LENGTH seconds whose frequency tells which of MARKER_CLASSES consecutive markers it is
# (MARKER_LOW + MARKER_STEP * class Hz), so a marker keeps its place in a span of
# MARKER_CLASSES * MARKER_PERIOD seconds.
BASE_AMPLITUDE = 0.12
MARKER_AMPLITUDE = 0.75
MARKER_PERIOD = 0.5
MARKER_LENGTH = 0.04
MARKER_CLASSES = 24
MARKER_LOW = 700
MARKER_STEP = 100
MARKER_THRESHOLD = 0.5


def expression(base_hz):
    return ("{b}*sin(2*PI*{f}*t)+{m}*lt(mod(t,{p}),{l})*sin(2*PI*({lo}+{st}*mod(floor(t/{p}),{c}))*t)"
            .format(b=BASE_AMPLITUDE, f=base_hz, m=MARKER_AMPLITUDE, p=MARKER_PERIOD,
                    l=MARKER_LENGTH, lo=MARKER_LOW, st=MARKER_STEP, c=MARKER_CLASSES))


def decoded(path):
    """One channel of 48 kHz float samples of the file's first sound stream."""
    source = ["-i", path]
    if ".f32le-" in path:
        channels = path.rsplit(".f32le-", 1)[1]
        source = ["-f", "f32le", "-ar", str(RATE), "-ac", channels, "-i", path]
    run = subprocess.run(["ffmpeg", "-nostdin", "-v", "error"] + source +
                         ["-map", "0:a:0", "-ac", "1", "-ar", str(RATE), "-f", "f32le", "-"],
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    samples = array.array("f")
    samples.frombytes(run.stdout[:len(run.stdout) // 4 * 4])
    return samples


def silence(samples):
    first = 0
    count = len(samples)
    while first < count and abs(samples[first]) < QUIET:
        first += 1
    last = count
    while last > first and abs(samples[last - 1]) < QUIET:
        last -= 1
    silent = 0
    run = 0
    shortest = RATE // 1000
    for i in range(first, last):
        if abs(samples[i]) < QUIET:
            run += 1
            continue
        if run >= shortest:
            silent += run
        run = 0
    return silent * 1000.0 / RATE, (last - first) / RATE


def goertzel_power(samples, start, end, hz):
    coeff = 2 * math.cos(2 * math.pi * hz / RATE)
    s1 = s2 = 0.0
    length = end - start
    for i in range(start, end):
        # A Hann window, so that neighbouring classes do not leak into each other.
        w = 0.5 - 0.5 * math.cos(2 * math.pi * (i - start) / length)
        s0 = samples[i] * w + coeff * s1 - s2
        s2, s1 = s1, s0
    return s1 * s1 + s2 * s2 - coeff * s1 * s2


def markers(samples):
    """(seconds, class) of each burst: its first sample above the threshold, after at least 0.2 s
    without one, and loud for most of its length."""
    found = []
    last_loud = -RATE
    i = 0
    count = len(samples)
    length = int(MARKER_LENGTH * RATE)
    while i < count:
        if abs(samples[i]) < MARKER_THRESHOLD:
            i += 1
            continue
        quiet_before = i - last_loud > RATE // 5
        if quiet_before and i + length <= count:
            loud = sum(1 for j in range(i, i + length, RATE // 1000)
                       if max(abs(x) for x in samples[j:j + RATE // 1000]) >= MARKER_THRESHOLD)
            if loud >= length * 1000 // RATE * 2 // 3:
                start = i + RATE * 3 // 1000
                end = i + length - RATE * 3 // 1000
                powers = [goertzel_power(samples, start, end, MARKER_LOW + MARKER_STEP * c)
                          for c in range(MARKER_CLASSES)]
                found.append((i / RATE, powers.index(max(powers))))
        last_loud = i
        i += 1
    return found


def median(values):
    ordered = sorted(values)
    n = len(ordered)
    if n == 0:
        return None
    return ordered[n // 2] if n % 2 else (ordered[n // 2 - 1] + ordered[n // 2]) / 2


def labelled(found, wall_of, player_start):
    """{marker number: seconds in its file}. The first marker's number is the one of its class
    nearest to the number the wall-clock time of its place says (wall_of(seconds), the player
    started at player_start); each next one counts on from the one before by the step of their
    classes, so a player slowed down or held up does not matter as long as fewer than a span of
    classes go missing in a row. A marker of the class of the one before is left out."""
    out = {}
    previous = None
    for seconds, kind in sorted(found):
        if previous is None:
            guess = (wall_of(seconds) - player_start) / MARKER_PERIOD
            k = kind + MARKER_CLASSES * round((guess - kind) / MARKER_CLASSES)
        else:
            step = (kind - previous[1]) % MARKER_CLASSES
            if step == 0:
                continue
            k = previous[0] + step
        out[k] = seconds
        previous = (k, kind)
    return out


def pause_figures(a):
    """Figures of a recording paused across a held-up sound server, from the beep markers of the
    movie's sound (movie=), the microphone's file (mic=) and the parec recordings of the
    speakers' monitor (sys_ref=) and of the microphone (mic_ref=), each made through the whole
    recording. Times: the players' starts (sys_player=, mic_player=) and the recording's start,
    pause, resume and stop (start=, pause=, resume=, stop=) on the wall clock; how far each parec
    recording had come at the start and at the resume (sys_ref_start=, sys_ref_resume=,
    mic_ref_start=, mic_ref_resume=, seconds); the movie's last picture (video_last=) and the
    microphone file's end (mic_end=).

    A marker played before the pause is one the parec recording holds between the start and the
    pause key (0.3 s and 0.5 s inside); one played after the resume, between the resume and the stop.
    Each marker's offset, its time in the microphone's file less its time in the movie, is the
    same before and after the pause when the microphone stays in step; the players' own
    hold-up across the server's stop moves the markers of the two sinks apart as much as parec's
    recordings show, which is taken off (step_ms)."""
    t = {k: float(v) for k, v in a.items()
         if k not in ("movie", "mic", "sys_ref", "mic_ref", "table", "video_last", "mic_end")}
    ref_wall = {
        "sys": lambda s: t["start"] + s - t["sys_ref_start"] if s < t["sys_ref_resume"] - 1.0
        else t["resume"] + s - t["sys_ref_resume"],
        "mic": lambda s: t["start"] + s - t["mic_ref_start"] if s < t["mic_ref_resume"] - 1.0
        else t["resume"] + s - t["mic_ref_resume"],
    }
    paused_for = t["pause"] - t["start"]

    def own_wall(s):
        return t["start"] + s if s < paused_for else t["resume"] + s - paused_for

    sys_ref = labelled(markers(decoded(a["sys_ref"])), ref_wall["sys"], t["sys_player"])
    mic_ref = labelled(markers(decoded(a["mic_ref"])), ref_wall["mic"], t["mic_player"])
    movie = labelled(markers(decoded(a["movie"])), own_wall, t["sys_player"])
    mic = labelled(markers(decoded(a["mic"])), own_wall, t["mic_player"])

    def played(ref, wall_of, after):
        if after:
            return {k for k, s in ref.items() if t["resume"] + 0.15 < wall_of(s) < t["stop"] - 0.3}
        # The application takes the pause key some time after it is sent: up to half a second
        # on busy cores.
        return {k for k, s in ref.items() if t["start"] + 0.3 < wall_of(s) < t["pause"] - 0.5}

    if "table" in a:
        # Each marker's time in each file (the parec recordings' on the wall clock, from the
        # start), and whether parec heard it played before the pause or after the resume.
        with open(a["table"], "w") as table:
            table.write("marker movie mic sys_ref mic_ref played\n")
            before = played(sys_ref, ref_wall["sys"], False)
            after = played(sys_ref, ref_wall["sys"], True)
            for k in sorted(set(movie) | set(mic) | set(sys_ref) | set(mic_ref)):
                cells = [str(k)]
                for times, wall_of in ((movie, None), (mic, None), (sys_ref, ref_wall["sys"]),
                                       (mic_ref, ref_wall["mic"])):
                    if k not in times:
                        cells.append("-")
                    elif wall_of is None:
                        cells.append("%.3f" % times[k])
                    else:
                        cells.append("%.3f" % (wall_of(times[k]) - t["start"]))
                cells.append("before" if k in before else "after" if k in after else "-")
                table.write(" ".join(cells) + "\n")

    out = {}
    for name, ref, wall_of, ours in (("sys", sys_ref, ref_wall["sys"], movie),
                                     ("mic", mic_ref, ref_wall["mic"], mic)):
        for part, after in (("before", False), ("after", True)):
            expected = played(ref, wall_of, after)
            if name == "mic" and not after and mic:
                # The microphone's file starts later than the movie: from its first marker on.
                expected = {k for k in expected if k >= min(mic)}
            out["%s_markers_%s" % (name, part)] = "%d/%d" % (len(expected & set(ours)), len(expected))
            out["%s_missing_%s" % (name, part)] = len(expected - set(ours))

    def offsets(after):
        ks = played(sys_ref, ref_wall["sys"], after) & played(mic_ref, ref_wall["mic"], after)
        ks &= set(movie) & set(mic) & set(sys_ref) & set(mic_ref)
        ours = median([mic[k] - movie[k] for k in ks])
        # Both parec recordings count the samples of sinks that render on the same clock (after a
        # hold-up, what they missed at once), so their offset is the players' own, less a
        # constant: the times in the recordings as they are, not through the marks on the wall
        # clock, which a parec still catching up after the hold-up would put late.
        ref = median([mic_ref[k] - sys_ref[k] for k in ks])
        walls = median([ref_wall["mic"](mic_ref[k]) - ref_wall["sys"](sys_ref[k]) for k in ks])
        return ours, ref, walls, len(ks)

    ours_before, ref_before, walls_before, n_before = offsets(False)
    ours_after, ref_after, _, n_after = offsets(True)
    out["step_markers"] = "%d+%d" % (n_before, n_after)
    if None in (ours_before, ours_after, ref_before, ref_after):
        out["step_ms"] = "na"
    else:
        out["step_ms"] = "%.1f" % (((ours_after - ours_before) - (ref_after - ref_before)) * 1000)
    # How much later than the movie the microphone's file starts: the players' own distance
    # (parec's, on the wall clock) less the markers' offset before the pause.
    if ours_before is None or walls_before is None or a.get("video_last") in (None, "none") \
            or a.get("mic_end") in (None, "none"):
        out["mic_lead_s"] = "na"
        out["mic_length_diff_s"] = "na"
    else:
        lead = walls_before - ours_before
        out["mic_lead_s"] = "%.3f" % lead
        out["mic_length_diff_s"] = "%.3f" % (float(a["mic_end"]) - (float(a["video_last"]) - lead))
    return out


def main(argv):
    if len(argv) >= 3 and argv[1] == "silence":
        samples = decoded(argv[2])
        if len(argv) == 5:
            samples = samples[max(0, int(float(argv[3]) * RATE)):max(0, int(float(argv[4]) * RATE))]
        silent_ms, tone_s = silence(samples)
        if tone_s <= 0:
            print("silence_ms=na tone_s=0 silence_pct=na")
        else:
            print("silence_ms=%.1f tone_s=%.2f silence_pct=%.2f" %
                  (silent_ms, tone_s, silent_ms / 10.0 / tone_s))
        return 0
    if len(argv) == 3 and argv[1] == "markers":
        for seconds, kind in markers(decoded(argv[2])):
            print("%.4f %d" % (seconds, kind))
        return 0
    if len(argv) == 3 and argv[1] == "expression":
        print(expression(argv[2]))
        return 0
    if len(argv) >= 3 and argv[1] == "pause-figures":
        figures = pause_figures(dict(x.split("=", 1) for x in argv[2:]))
        print(" ".join("%s=%s" % kv for kv in figures.items()))
        return 0
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
