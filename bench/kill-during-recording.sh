#!/usr/bin/env bash
# What a recording keeps when the application is killed: on a private X server and sound server
# (tests/support/test-session.sh) under a window manager (Openbox), with a tone playing into the
# speakers' sink and into the microphone's, the application starts with a fresh home and data
# folder on two busy cores (busy-run: two spinning processes beside it), a recording starts
# through the window as a user starts one (Ctrl+N, Start Recording in the setup sheet, whose
# microphone is on when the sound server answers), and SECONDS after the application says the
# recording started it gets kill -9. Then, from the recording's media folder: the movie's last
# video packet, the end of its system-sound track and of the microphone's file (ffprobe); then
# the application starts again (on free cores) and the library either brings the recording back
# (its document written, "Recovered interrupted recording", the recording listed) or does not.
# One line per run, and a "RESULT key=value ..." line for scripts.
#
# Usage: kill-during-recording.sh [-c CORES] [-s SECONDS] [-k] [APP] RUNS
#   APP      the application (build/release/src/app/quillorbit of this tree)
#   RUNS     how many recordings to kill
#   -c       the busy core pair of the application (6,7)
#   -s       seconds from the start of the recording to the kill (10)
#   -k       keep each run's folder (application logs, media folder) and print where it is
# BUSY_RUN names the busy-run tool (/work/shared/tools/busy-run). The session's servers, the
# window manager and the tone players run where this script runs: start it on other cores than
# the application's (taskset -c 4,5 bench/kill-during-recording.sh -c 6,7 ...).
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
usage() {
    awk 'NR > 1 && /^#/ { sub(/^# ?/, ""); print; next } NR > 1 { exit }' "$0" >&2
    exit 2
}
cores=6,7
seconds=10
keep=""
while getopts "c:s:k" option; do
    case $option in
    c) cores=$OPTARG ;;
    s) seconds=$OPTARG ;;
    k) keep=yes ;;
    *) usage ;;
    esac
done
shift $((OPTIND - 1))
case $# in
1) app=$here/build/release/src/app/quillorbit runs=$1 ;;
2) app=$(realpath "$1") runs=$2 ;;
*) usage ;;
esac
busy_run=${BUSY_RUN:-/work/shared/tools/busy-run}
for program in "$app" "$busy_run"; do
    [ -x "$program" ] || { echo "not a program: $program" >&2; exit 2; }
done

top=$(mktemp -d -t kill-during-recording.XXXXXX)
session=$top/session
helpers=()
busy_pid=""
app_pid=""

cleanup() {
    [ -n "$app_pid" ] && kill -9 "$app_pid" 2>/dev/null
    [ -n "$busy_pid" ] && wait "$busy_pid" 2>/dev/null
    for pid in "${helpers[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    bash "$here/tests/support/test-session.sh" stop "$session" || true
    if [ -n "$keep" ]; then
        echo "runs' folders kept in $top" >&2
    else
        rm -rf "$top"
    fi
}
trap cleanup EXIT

bash "$here/tests/support/test-session.sh" start "$session" >&2
set -a
# shellcheck disable=SC1091
source "$session/env"
set +a

# shellcheck source=tests/support/recording-steps.sh
source "$here/tests/support/recording-steps.sh"
start_window_manager "$top" || { echo "openbox did not take the screen" >&2; exit 1; }
helpers+=("$openbox_pid")

# A tone for the whole run into the speakers' sink (the system sound) and the microphone's.
for sink in qo_sink qo_mic_sink; do
    ffmpeg -nostdin -loglevel error -re -f lavfi -i "sine=frequency=440:sample_rate=48000" \
        -f pulse -device "$sink" "tone-$sink" &
    helpers+=($!)
done

# A step of run $1 failed: says which ($2) and keeps a picture of the screen in the run's folder.
failed() {
    local work=$top/run$1
    ffmpeg -nostdin -loglevel error -y -f x11grab -i "$DISPLAY" -frames:v 1 "$work/failure.png" 2>/dev/null || true
    echo "run $1: $2 (the screen then: $work/failure.png, the application's output: $work/app1.log)"
    keep=yes
    return 1
}

# One run: record, kill, measure, start again. Prints its lines; false when a step failed.
one_run() {
    local run=$1 work=$top/run$1 log movie folder id started killed_after
    use_fresh_home "$work"
    log=$work/app1.log

    start_busy_app "$app" "$busy_run" "$cores" "" "$log" ||
        { failed "$run" "$recording_step_failure"; return 1; }
    start_recording_through_window "$main_window" "$log" ||
        { failed "$run" "$recording_step_failure"; return 1; }
    started=$(date +%s.%N)
    movie=$recording_movie
    folder=$(dirname "$movie")
    id=$(basename "$folder")

    sleep "$(awk -v s="$seconds" -v t0="$started" -v now="$(date +%s.%N)" 'BEGIN { d = s - (now - t0); printf "%.3f\n", (d > 0 ? d : 0) }')"
    # A run's steps are not under set -e (one_run is called in a condition): an application
    # that ended on its own makes this run a failure, not a kill.
    kill -9 "$app_pid" 2>/dev/null || {
        failed "$run" "the application had ended before the kill"
        return 1
    }
    killed_after=$(awk -v t0="$started" -v now="$(date +%s.%N)" 'BEGIN { printf "%.2f", now - t0 }')
    wait "$busy_pid" 2>/dev/null || true
    busy_pid="" app_pid=""

    local video sound mic movie_bytes mic_bytes
    video=$(stream_end "$movie" v:0 last)
    sound=$(stream_end "$movie" a:0)
    mic=$(stream_end "$folder/mic_audio.m4a" a:0)
    movie_bytes=$(size_of "$movie")
    mic_bytes=$(size_of "$folder/mic_audio.m4a")

    # The application again, on free cores: the library looks for recordings cut off.
    local log2=$work/app2.log recovered=no listed document duration=none
    "$app" >"$log2" 2>&1 &
    app_pid=$!
    if wait_for_line "Recordings listed:" 120 "$log2"; then
        listed=$(sed -n 's/^Recordings listed: //p' "$log2" | tail -n 1)
    else
        listed=none
    fi
    grep -q "Recovered interrupted recording $id" "$log2" && recovered=yes
    document=$(dirname "$folder")/$id.json
    if [ -f "$document" ]; then
        duration=$(tr -d ' \n' <"$document" 2>/dev/null | sed -n 's/.*"duration":\([0-9.eE+-]*\).*/\1/p')
        # A document without a readable duration says so, not 0.00.
        duration=$(awk -v d="$duration" 'BEGIN {
            if (d ~ /^[+-]?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][+-]?[0-9]+)?$/) printf "%.2f", d
            else printf "unreadable" }')
    fi
    kill "$app_pid" 2>/dev/null || true
    for _ in $(seq 1 50); do
        kill -0 "$app_pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -9 "$app_pid" 2>/dev/null || true
    wait "$app_pid" 2>/dev/null || true
    app_pid=""

    echo "run $run: killed ${killed_after} s after \"Recording started\"; movie ($movie_bytes bytes): last video packet at ${video} s, system sound to ${sound} s; microphone file ($mic_bytes bytes) to ${mic} s; after a restart: recovered $recovered, document $([ -f "$document" ] && echo "written (${duration} s)" || echo absent), recordings listed ${listed}"
    echo "RESULT run=$run cores=$cores killed_after_s=$killed_after movie_bytes=$movie_bytes video_last_s=$video system_sound_s=$sound mic_bytes=$mic_bytes mic_s=$mic recovered=$recovered document=$([ -f "$document" ] && echo yes || echo no) recovered_duration_s=$duration listed=$listed"
    if [ -z "$keep" ]; then
        rm -rf "$work"
    fi
}

failures=0
for run in $(seq 1 "$runs"); do
    if ! one_run "$run"; then
        echo "RESULT run=$run failed=yes"
        failures=$((failures + 1))
    fi
    if [ -n "$app_pid" ]; then
        kill -9 "$app_pid" 2>/dev/null || true
        app_pid=""
    fi
    if [ -n "$busy_pid" ]; then
        wait "$busy_pid" 2>/dev/null || true
        busy_pid=""
    fi
done
if [ "$failures" -gt 0 ]; then
    echo "$failures of $runs runs failed" >&2
    exit 1
fi
