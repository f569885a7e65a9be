#!/usr/bin/env bash
# Makes a real screen recording for the export bench on a private X server: a full-screen text
# window that keeps scrolling, a pointer that glides over it and clicks every 4 s, recorded with
# the ffmpeg tool's screen grabber at 1920x1080 and 60 fps as the recorder records (H.264
# "superfast", zero latency, 4:2:0, the pointer left out of the picture) with the session's
# microphone (a tone played into it) as AAC sound.
# Beside the movie it writes the pointer's path as "seconds x y [down|up]" lines, seconds from
# the start of the grab (the moment the grabber was started), for the bench to turn into a cursor track.
# Usage: make-screen-recording.sh <seconds> <movie.mov> <pointer.txt>
set -euo pipefail
seconds=$1
movie=$2
pointer=$3
here=$(cd "$(dirname "$0")" && pwd)
session=$(mktemp -d)
cleanup() {
    for pid in ${driver:-} ${tone:-} ${text:-}; do
        kill "$pid" 2>/dev/null || true
    done
    bash "$here/../tests/support/test-session.sh" stop "$session/s" >/dev/null 2>&1 || true
    rm -rf "$session"
}
trap cleanup EXIT
bash "$here/../tests/support/test-session.sh" start "$session/s" >/dev/null
set -a
# shellcheck disable=SC1091
. "$session/s/env"
set +a

# The text window: lines of a log scroll by, twenty a second.
cat >"$session/scroll.tcl" <<'TCL'
wm geometry . 1920x1080+0+0
wm attributes . -fullscreen 1
text .t -font {Courier 14} -background white -foreground black -wrap none
pack .t -fill both -expand 1
set n 0
proc tick {} {
    global n
    incr n
    .t insert end [format "%6d  %s  request served in %d ms from worker %d, %s\n" $n \
        [clock format [clock seconds] -format %H:%M:%S] [expr {($n * 37) % 500}] \
        [expr {$n % 7}] [string repeat [lindex {alpha beta gamma delta} [expr {$n % 4}]] \
        [expr {1 + $n % 9}]]]
    if {[.t count -lines 1.0 end] > 2000} { .t delete 1.0 1000.0 }
    .t see end
    after 50 tick
}
tick
TCL
wish "$session/scroll.tcl" &
text=$!
for _ in $(seq 1 50); do
    xdotool search --class wish >/dev/null 2>&1 && break
    sleep 0.1
done
sleep 1

ffmpeg -hide_banner -loglevel error -re -f lavfi -i "sine=f=330:sample_rate=48000" \
    -f pulse qo_mic_sink &
tone=$!

# The pointer: a slow Lissajous path, 60 moves a second, a click every 4 s, driven through the
# XTEST extension and logged with the time each move was made.
cat >"$session/pointer.py" <<'PY'
import ctypes, math, sys, time
x11 = ctypes.CDLL("libX11.so.6")
xtst = ctypes.CDLL("libXtst.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
display = ctypes.c_void_p(x11.XOpenDisplay(None))
out = open(sys.argv[1], "w", buffering=1)
i = 0
while True:
    t = i / 60
    x = int(960 + 800 * math.sin(t * 0.37) * math.cos(t * 0.05))
    y = int(540 + 420 * math.sin(t * 0.23 + 1))
    xtst.XTestFakeMotionEvent(display, -1, x, y, 0)
    event = ""
    if i % 240 == 120:
        xtst.XTestFakeButtonEvent(display, 1, 1, 0)
        event = " down"
    elif i % 240 == 126:
        xtst.XTestFakeButtonEvent(display, 1, 0, 0)
        event = " up"
    x11.XFlush(display)
    out.write("%.4f %d %d%s\n" % (time.time(), x, y, event))
    i += 1
    if i == 1:
        start = time.time()
    time.sleep(max(0.0, start + i / 60 - time.time()))
PY
python3 "$session/pointer.py" "$session/pointer.txt" &
driver=$!
for _ in $(seq 1 100); do
    [ -s "$session/pointer.txt" ] && break
    sleep 0.1
done

# The grabber stamps each picture with the wall clock: the input's start is the first picture's.
ffmpeg -hide_banner -nostats -loglevel info -y -thread_queue_size 512 \
    -f x11grab -draw_mouse 0 -video_size 1920x1080 -framerate 60 -i "$DISPLAY" \
    -thread_queue_size 512 -f pulse -i qo_mic -t "$seconds" \
    -c:v libx264 -preset superfast -tune zerolatency -pix_fmt yuv420p -colorspace smpte170m \
    -c:a aac -ac 2 -ar 48000 "$movie" 2>"$session/grab.log"
grab=$(grep -m1 -o 'start: [0-9.]*' "$session/grab.log" | cut -d' ' -f2)
kill "$driver"
driver=
awk -v grab="$grab" '{ $1 = sprintf("%.4f", $1 - grab); if ($1 >= 0) print }' \
    "$session/pointer.txt" >"$pointer"
