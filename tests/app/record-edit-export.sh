#!/usr/bin/env bash
# The application from a user's side, on the private X server and sound server of the test
# session, driven by xdotool alone: start it, open New Recording, start, record 5 s of a tone
# with clicks, stop, see the editor open, export, check the exported movie with ffprobe, quit,
# start again and see the recording listed.
# Usage: record-edit-export.sh <quillorbit binary> <session env file>
set -euo pipefail
# shellcheck source=tests/support/window-steps.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/window-steps.sh"
app=$1
session_env=$2

set -a
# shellcheck disable=SC1090
source "$session_env"
set +a

work=$(mktemp -d)
export HOME=$work/home XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config \
    XDG_CACHE_HOME=$work/cache
mkdir -p "$HOME" "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME"
# No session bus, as in the window tests: without an address the accessibility bridge of the
# first window asks a helper process for one and reads its answer from a pipe, a read that under
# load once never returned (the second start showed no window; its main thread waited in the
# bridge's connection to the bus).
export DBUS_SESSION_BUS_ADDRESS=unix:path=$work/no-session-bus
app_pid=""
tone_pid=""

cleanup() {
    [ -n "$tone_pid" ] && kill "$tone_pid" 2>/dev/null || true
    if [ -n "$app_pid" ] && kill -0 "$app_pid" 2>/dev/null; then
        kill "$app_pid" 2>/dev/null || true
        sleep 1
        kill -9 "$app_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

step() {
    echo "$(date +%T) $*"
}

fail() {
    echo "FAILED: $*" >&2
    # What the screen showed, beside the test's build folder.
    ffmpeg -loglevel error -y -f x11grab -i "$DISPLAY" -frames:v 1 \
        "$PWD/record-edit-export-failure.png" 2>/dev/null &&
        echo "screen at the failure: $PWD/record-edit-export-failure.png" >&2
    for log in "$work"/app*.log; do
        [ -f "$log" ] && { echo "--- $log" >&2; tail -n 40 "$log" >&2; }
    done
    # An application that is still there: where each of its threads waits.
    if [ -n "$app_pid" ] && kill -0 "$app_pid" 2>/dev/null; then
        echo "--- the application (pid $app_pid) is still running; its threads:" >&2
        for task in /proc/"$app_pid"/task/*; do
            echo "  $(cat "$task/comm" 2>/dev/null) $(cat "$task/wchan" 2>/dev/null)" >&2
        done
        command -v gdb >/dev/null &&
            gdb -batch -p "$app_pid" -ex "thread apply all bt 15" 2>/dev/null | grep '^#\|^Thread' >&2
    fi
    exit 1
}

# Keys to the window $1 (focused first: there is no window manager).
keys_to() {
    local window=$1
    shift
    xdotool windowfocus --sync "$window"
    sleep 0.3
    xdotool key --clearmodifiers "$@"
}

# With QO_SHOTS_DIR set, a picture of the main window as it is now: <dir>/<name>.png.
shot() {
    [ -n "${QO_SHOTS_DIR:-}" ] || return 0
    mkdir -p "$QO_SHOTS_DIR"
    sleep 0.5
    eval "$(xdotool getwindowgeometry --shell "$main")"
    # Only what lies on the screen.
    local screen_w screen_h
    read -r screen_w screen_h < <(xdotool getdisplaygeometry)
    WIDTH=$((WIDTH < screen_w - X ? WIDTH : screen_w - X))
    HEIGHT=$((HEIGHT < screen_h - Y ? HEIGHT : screen_h - Y))
    ffmpeg -loglevel error -y -f x11grab -video_size "${WIDTH}x${HEIGHT}" \
        -i "${DISPLAY}+${X},${Y}" -frames:v 1 "$QO_SHOTS_DIR/$1.png" || true
}

start_app() {
    local log=$work/app$1.log
    "$app" >"$log" 2>&1 &
    app_pid=$!
    main=$(find_window QuillOrbit 60) || fail "no window \"QuillOrbit\" within 60s"
    wait_for_line "Recordings listed:" 60 "$log" || fail "no line \"Recordings listed:\" within 60s"
    # The window is brought forward once more 0.4 s after the start.
    sleep 1
}

quit_app() {
    # Recording menu (Alt+R), the last item: Quit QuillOrbit.
    keys_to "$main" alt+r
    sleep 0.5
    xdotool key Up Return
    for _ in $(seq 1 300); do
        kill -0 "$app_pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$app_pid" 2>/dev/null && fail "the application did not quit"
    wait "$app_pid" || fail "the application ended with status $?"
    app_pid=""
}

# --- First run: record, edit, export.
step "start"
start_app 1
log=$work/app1.log
grep -q "Recordings listed: 0" "$log" || fail "a new user's library is not empty"
shot empty-library

step "New Recording"
# New Recording, at the right end of the header.
click_in "$main" -108 62 || fail "the main window has no place on the screen"
find_window "New Recording" 30 >/dev/null || fail "no window \"New Recording\" within 30s"
ffmpeg -loglevel error -f lavfi -i "sine=f=660:sample_rate=48000:d=8" "$work/tone.wav"
step "Start Recording"
# Start Recording, at the right end of the sheet's footer; it is enabled once the displays are
# listed (off the interface thread), and the sheet closes when the recording runs.
click_until_closed "New Recording" -95 -33 30 ||
    fail "the recording setup sheet did not start a recording"
wait_for_line "Recording started:" 30 "$log" || fail "no line \"Recording started:\" within 30s"
paplay "$work/tone.wav" &
tone_pid=$!
for x in 200 400 600 800 1000; do
    sleep 1
    xdotool mousemove "$x" 1000 click 1
done
shot recording-controls
step "Stop"
# While recording the window is the compact controls, a window of its own to the X server.
main=$(find_window QuillOrbit 10) || fail "no window \"QuillOrbit\" within 10s"
keys_to "$main" ctrl+period
wait_for_line "Editor opened:" 90 "$log" || fail "no line \"Editor opened:\" within 90s"
wait "$tone_pid" 2>/dev/null || true
tone_pid=""

movie=$(find "$XDG_DATA_HOME/QuillOrbit/Recordings" -name raw_video.mov | head -n 1)
[ -f "$movie" ] || fail "no recorded movie"
recorded=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$movie")

sleep 3
shot editor-host
step "Export"
# The window has its frame back, again a window of its own.
main=$(find_window QuillOrbit 10) || fail "no window \"QuillOrbit\" within 10s"
keys_to "$main" ctrl+shift+e
export_sheet=$(find_window "Export Video" 30) || fail "no window \"Export Video\" within 30s"
keys_to "$export_sheet" Return
exported=""
for _ in $(seq 1 1800); do
    exported=$(find "$HOME" -path "*QuillOrbit Exports/*" -name "quillorbit_recording_*.mp4" 2>/dev/null | head -n 1)
    [ -n "$exported" ] && break
    sleep 0.1
done
[ -n "$exported" ] || fail "no movie in QuillOrbit Exports"

video=$(ffprobe -v error -select_streams v:0 -show_entries stream=codec_name -of csv=p=0 "$exported")
audio=$(ffprobe -v error -select_streams a:0 -show_entries stream=codec_name -of csv=p=0 "$exported")
length=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$exported")
[ "$video" = h264 ] || fail "exported video codec is \"$video\""
[ "$audio" = aac ] || fail "exported audio codec is \"$audio\""
awk -v a="$length" -v b="$recorded" 'BEGIN { d = a - b; if (d < 0) d = -d; exit !(b >= 4 && d <= 0.5) }' ||
    fail "exported length $length s for a recording of $recorded s"
echo "recorded ${recorded}s; exported $(basename "$exported"): $video + $audio, ${length}s"

# The export sheet stays with its result: close it, then quit.
if xdotool search --onlyvisible --name "^Export Video\$" >/dev/null 2>&1; then
    keys_to "$export_sheet" Escape
    sleep 1
fi
step "Quit"
quit_app

# --- Second run: the recording is listed.
start_app 2
grep -q "Recordings listed: 1" "$work/app2.log" || fail "the recording is not listed after a restart"
sleep 2
shot dashboard
quit_app
echo "1 passed, 0 failed"
