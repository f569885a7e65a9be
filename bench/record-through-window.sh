#!/usr/bin/env bash
# Recordings made through the window as a user makes them, measured from their files. On a
# private X server and sound server (tests/support/test-session.sh) under a window manager, each
# run starts the application with a fresh home on busy cores (busy-run), plays a tone into the
# speakers' sink and another into the microphone's sink, each through a player at 1 ms latency
# (the ffmpeg tool's sound server output), records both sinks' sound with parec meanwhile (the
# speakers' monitor and the microphone source, as the application records them), starts a recording through the window
# (Ctrl+N, Start Recording; the microphone is on), waits SECONDS after the application says the
# recording started and stops it with Ctrl+. in its controls. Once the editor opens, from the
# recording's media folder: the movie's last video packet, the end of its system-sound track and
# of the microphone's file, the longest time between consecutive video packets, and the silence
# within each tone (ours, and parec's coded as AAC as ours is, over a span as long as our track
# that ends at the stop key; parec's raw too); and what the application said at the stop ("Recording problem:" lines) and showed
# (the screen read by tesseract when it is installed; a picture of the screen per run).
#
# Mode pause-sigstop: the players keep 50 ms ahead, and the tones carry beep markers (a loud
# burst every 0.5 s whose pitch says which one it is); SECONDS/2 after the start the recording is paused (Space in its controls),
# the sound server is stopped (SIGSTOP) for 2 s and continued, the recording resumed (Space),
# and SECONDS/2 later stopped. Measured from the markers: those played before the pause that the
# movie's sound and the microphone's file hold, those after the resume, how far the microphone
# moved against the movie across the pause (the offset between corresponding markers after the
# pause less before, with the players' own move as parec heard it taken off), and the microphone
# file's end against the movie's last picture less the microphone's later start.
#
# One line per run and a "RESULT key=value ..." line, then per key min/median/max over the runs,
# then the runs that broke a limit (exit status 1 when any did, or a run failed):
#   stop:          system sound ends at most 0.35 s before the last picture, the microphone at
#                  most 0.8 s; silence within each tone at most 0.5 points above parec's; no
#                  time between pictures over 1 s.
#   pause-sigstop: no marker played before the pause missing in either track; the microphone in
#                  step after the resume within 30 ms; its file's end within 0.1 s of the movie's
#                  last picture less its later start.
#
# Usage: record-through-window.sh [-c CORES] [-k SPINNERS] [-s SECONDS] [-m MODE] [-K] [APP] RUNS
#   APP      the application (build/release/src/app/quillorbit of this tree)
#   RUNS     how many recordings
#   -c       the application's busy cores (0,1)
#   -k       spinning processes beside it (busy-run's default: one per core)
#   -s       seconds from "Recording started" to the stop (30)
#   -m       stop (the default) or pause-sigstop
#   -K       keep each run's folder (logs, media folder, parec recordings, screen) and say where
# BUSY_RUN names the busy-run tool (/work/shared/tools/busy-run). The session's servers, the
# window manager, the players and parec run where this script runs: start it on other cores than
# the application's (taskset -c 2,3 bench/record-through-window.sh -c 0,1 ...).
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
usage() {
    awk 'NR > 1 && /^#/ { sub(/^# ?/, ""); print; next } NR > 1 { exit }' "$0" >&2
    exit 2
}
cores=0,1
spinners=""
seconds=30
mode=stop
keep=""
while getopts "c:k:s:m:K" option; do
    case $option in
    c) cores=$OPTARG ;;
    k) spinners=$OPTARG ;;
    s) seconds=$OPTARG ;;
    m) mode=$OPTARG ;;
    K) keep=yes ;;
    *) usage ;;
    esac
done
shift $((OPTIND - 1))
case $mode in stop | pause-sigstop) ;; *) usage ;; esac
case $# in
1) app=$here/build/release/src/app/quillorbit runs=$1 ;;
2) app=$(realpath "$1") runs=$2 ;;
*) usage ;;
esac
busy_run=${BUSY_RUN:-/work/shared/tools/busy-run}
for program in "$app" "$busy_run"; do
    [ -x "$program" ] || { echo "not a program: $program" >&2; exit 2; }
done
sound=$here/bench/recorded-sound.py

top=$(mktemp -d -t record-through-window.XXXXXX)
session=$top/session
helpers=()
run_helpers=()
busy_pid=""
app_pid=""

stop_run_helpers() {
    local pid
    for pid in "${run_helpers[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    for pid in "${run_helpers[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
    run_helpers=()
}

stop_app() {
    if [ -n "$app_pid" ]; then
        kill "$app_pid" 2>/dev/null || true
        for _ in $(seq 1 50); do
            kill -0 "$app_pid" 2>/dev/null || break
            sleep 0.1
        done
        kill -9 "$app_pid" 2>/dev/null || true
    fi
    [ -n "$busy_pid" ] && { wait "$busy_pid" 2>/dev/null || true; }
    busy_pid="" app_pid=""
}

cleanup() {
    # A sound server left stopped by a run cut off mid-way.
    [ -n "${pulse_pid:-}" ] && kill -CONT "$pulse_pid" 2>/dev/null
    stop_app
    stop_run_helpers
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
# The session's sound server: the one of its processes that is pulseaudio.
pulse_pid=""
while read -r pid; do
    [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = pulseaudio ] && pulse_pid=$pid
done <"$session/pids"
[ -n "$pulse_pid" ] || { echo "no sound server among the session's processes" >&2; exit 1; }

# shellcheck source=tests/support/recording-steps.sh
source "$here/tests/support/recording-steps.sh"
start_window_manager "$top" || { echo "openbox did not take the screen" >&2; exit 1; }
helpers+=("$openbox_pid")

now() { date +%s.%N; }

# Plays the tone of base frequency $2 into the sink $1 with $3 channels, for as long as it is not
# ended, through a player that hands it over a millisecond at a time at 1 ms latency, paced by
# the sound server alone (the ffmpeg tool's sound server output, as bench_screen_capture plays).
# In pause-sigstop the tone carries the markers, and the player keeps 50 ms ahead: a 1 ms player
# on a busy machine runs dry often enough to slow its markers by a third.
start_player() {
    local sink=$1 hz=$2 channels=$3 source latency=1
    if [ "$mode" = pause-sigstop ]; then
        source="aevalsrc=exprs='$(python3 "$sound" expression "$hz")':s=48000:n=48"
        latency=50
    else
        source="sine=frequency=$hz:sample_rate=48000:samples_per_frame=48"
    fi
    ffmpeg -nostdin -loglevel error -f lavfi -i "$source" -buffer_duration "$latency" \
        -ac "$channels" -f pulse -device "$sink" "tone-$sink" </dev/null >/dev/null 2>&1 &
    run_helpers+=($!)
}

# Records the source $1 with $2 channels as 48 kHz float samples into $3 (named $3.f32le-$2).
start_parec() {
    local source=$1 channels=$2 file=$3
    parec --device="$source" --format=float32le --rate=48000 --channels="$channels" --raw \
        --latency-msec=10 --client-name=reference-recording >"$file.f32le-$channels" 2>/dev/null &
    run_helpers+=($!)
}

# How far the parec recording $1 (of $2 channels) has come, in seconds.
parec_seconds() {
    awk -v bytes="$(stat -c %s "$1")" -v ch="$2" 'BEGIN { printf "%.4f", bytes / (4 * ch * 48000) }'
}

# A step of run $1 failed: says which ($2) and keeps a picture of the screen.
failed() {
    local work=$top/run$1
    ffmpeg -nostdin -loglevel error -y -f x11grab -i "$DISPLAY" -frames:v 1 "$work/failure.png" 2>/dev/null || true
    echo "run $1: $2 (the screen then: $work/failure.png, the application's output: $work/app.log)"
    keep=yes
    return 1
}

# Sleeps until $2 seconds after the moment $1 (seconds on the clock).
sleep_until() {
    sleep "$(awk -v t0="$1" -v d="$2" -v now="$(now)" 'BEGIN { s = t0 + d - now; printf "%.3f", (s > 0 ? s : 0) }')"
}

# Space to the recording's controls (pause or resume), as a user presses it.
press_space() {
    local controls
    controls=$(find_window QuillOrbit 10) || return 1
    keys_to_window "$controls" space
}

# The text of the screen picture $1 as tesseract reads it (kept beside it as .txt), the lines
# that speak of a loss or a problem, joined by " | "; "unread" without tesseract.
shown_text() {
    local picture=$1
    command -v tesseract >/dev/null || { echo unread; return; }
    tesseract "$picture" - 2>/dev/null | tee "${picture%.png}.txt" |
        grep -iE 'left out|lost|ended|kept|problem|fail|error|could not|silen|dropped|unknown|no space|not saved' |
        tr -s ' ' | paste -sd '|' | sed 's/|/ | /g'
}

# Keys of a RESULT line, checked against the limits; $1 the line. Prints what broke.
broken_limits() {
    local line=$1
    awk -v mode="$mode" '
    {
        for (i = 1; i <= NF; i++) { e = index($i, "="); if (e) v[substr($i, 1, e - 1)] = substr($i, e + 1) }
    }
    function num(x) { return x ~ /^-?[0-9.]+$/ }
    function check(ok, what) { if (!ok) out = out (out == "" ? "" : "; ") what }
    END {
        if (mode == "stop") {
            check(num(v["sys_short_s"]) && v["sys_short_s"] <= 0.35, "system sound ends " v["sys_short_s"] " s before the last picture")
            check(num(v["mic_short_s"]) && v["mic_short_s"] <= 0.8, "microphone ends " v["mic_short_s"] " s before the last picture")
            check(num(v["sys_vs_parec_pp"]) && v["sys_vs_parec_pp"] <= 0.5, "system sound silence " v["sys_vs_parec_pp"] " points above parec")
            check(num(v["mic_vs_parec_pp"]) && v["mic_vs_parec_pp"] <= 0.5, "microphone silence " v["mic_vs_parec_pp"] " points above parec")
            check(num(v["video_gap_s"]) && v["video_gap_s"] <= 1, "pictures " v["video_gap_s"] " s apart")
        } else {
            check(v["sys_missing_before"] == "0", v["sys_missing_before"] " markers before the pause missing in the movie")
            check(v["mic_missing_before"] == "0", v["mic_missing_before"] " markers before the pause missing in the microphone")
            s = v["step_ms"] + 0
            check(num(v["step_ms"]) && s <= 30 && s >= -30, "microphone " v["step_ms"] " ms out of step after the resume")
            d = v["mic_length_diff_s"] + 0
            check(num(v["mic_length_diff_s"]) && d <= 0.1 && d >= -0.1, "microphone file " v["mic_length_diff_s"] " s off the movie less its later start")
        }
        print out
    }' <<<"$line"
}

# One run: record through the window, stop, measure. Prints its lines; false when a step failed.
one_run() {
    local run=$1 work=$top/run$1 log movie folder mic started stopped paused="" resumed=""
    use_fresh_home "$work"
    log=$work/app.log
    start_busy_app "$app" "$busy_run" "$cores" "$spinners" "$log" ||
        { failed "$run" "$recording_step_failure"; return 1; }

    local sys_player mic_player
    sys_player=$(now)
    start_player qo_sink 440 2
    mic_player=$(now)
    start_player qo_mic_sink 330 1
    start_parec qo_sink.monitor 2 "$work/parec-system"
    start_parec qo_mic 1 "$work/parec-microphone"
    local sys_ref=$work/parec-system.f32le-2 mic_ref=$work/parec-microphone.f32le-1
    # The players take a moment to reach the sinks.
    sleep 1

    start_recording_through_window "$main_window" "$log" ||
        { failed "$run" "$recording_step_failure"; return 1; }
    started=$(now)
    local sys_ref_start mic_ref_start sys_ref_stop mic_ref_stop sys_ref_resume mic_ref_resume
    sys_ref_start=$(parec_seconds "$sys_ref" 2)
    mic_ref_start=$(parec_seconds "$mic_ref" 1)
    movie=$recording_movie
    folder=$(dirname "$movie")
    mic=$folder/mic_audio.m4a

    if [ "$mode" = pause-sigstop ]; then
        sleep_until "$started" "$(awk -v s="$seconds" 'BEGIN { print s / 2 }')"
        press_space || { failed "$run" "no recording controls to pause"; return 1; }
        paused=$(now)
        sleep 0.5
        kill -STOP "$pulse_pid"
        sleep 2
        kill -CONT "$pulse_pid"
        sleep 0.5
        press_space || { failed "$run" "no recording controls to resume"; return 1; }
        resumed=$(now)
        sys_ref_resume=$(parec_seconds "$sys_ref" 2)
        mic_ref_resume=$(parec_seconds "$mic_ref" 1)
        sleep_until "$resumed" "$(awk -v s="$seconds" 'BEGIN { print s / 2 }')"
    else
        sleep_until "$started" "$seconds"
    fi
    local controls
    controls=$(find_window QuillOrbit 10) || { failed "$run" "no recording controls to stop"; return 1; }
    keys_to_window "$controls" ctrl+period
    stopped=$(now)
    sys_ref_stop=$(parec_seconds "$sys_ref" 2)
    mic_ref_stop=$(parec_seconds "$mic_ref" 1)
    wait_for_line "Editor opened:" 180 "$log" || { failed "$run" "the editor did not open after the stop"; return 1; }
    local saved_after
    saved_after=$(awk -v a="$stopped" -v b="$(now)" 'BEGIN { printf "%.1f", b - a }')
    stop_run_helpers
    # What the editor shows once it has settled.
    sleep 2
    ffmpeg -nostdin -loglevel error -y -f x11grab -i "$DISPLAY" -frames:v 1 "$work/after-stop.png" 2>/dev/null || true
    local shown said said_count
    shown=$(shown_text "$work/after-stop.png")
    said=$(sed -n 's/^Recording problem: //p' "$log" | paste -sd '|' | sed 's/|/ | /g')
    said_count=$(grep -c '^Recording problem: ' "$log" || true)
    stop_app

    local video sys_end mic_end gap recorded
    video=$(stream_end "$movie" v:0 last)
    sys_end=$(stream_end "$movie" a:0)
    mic_end=$(stream_end "$mic" a:0)
    gap=$(longest_packet_gap "$movie" v:0)
    recorded=$(awk -v a="$started" -v b="$stopped" -v p="$paused" -v r="$resumed" \
        'BEGIN { d = b - a; if (p != "") d -= r - p; printf "%.2f", d }')
    local sys_short mic_short
    sys_short=$(awk -v v="$video" -v a="$sys_end" 'BEGIN { if (v == "none" || a == "none") print "na"; else printf "%.2f", v - a }')
    mic_short=$(awk -v v="$video" -v a="$mic_end" 'BEGIN { if (v == "none" || a == "none") print "na"; else printf "%.2f", v - a }')

    local fields
    fields="run=$run mode=$mode cores=$cores spinners=${spinners:-default} recorded_s=$recorded saved_after_s=$saved_after video_last_s=$video system_sound_s=$sys_end mic_s=$mic_end sys_short_s=$sys_short mic_short_s=$mic_short video_gap_s=$gap"
    local key ours ref raw diff
    if [ "$mode" = stop ]; then
        # Silence within each tone: ours against parec's over the recording's span, parec's coded
        # as AAC at the application's rate first (AAC's coding noise fills holes of a few ms).
        ffmpeg -nostdin -v error -y -f f32le -ar 48000 -ac 2 -i "$sys_ref" -c:a aac -b:a 192000 "$work/parec-system.m4a"
        ffmpeg -nostdin -v error -y -f f32le -ar 48000 -ac 1 -i "$mic_ref" -c:a aac -b:a 192000 "$work/parec-microphone.m4a"
        # parec's span: as long as our track, ending when the stop key was pressed (the movie
        # starts before the application says so, while its start completes).
        local from
        for key in sys mic; do
            if [ "$key" = sys ]; then
                from=$(awk -v e="$sys_ref_stop" -v l="$sys_end" 'BEGIN { if (l == "none") l = 0; printf "%.4f", e - l }')
                ours=$(python3 "$sound" silence "$movie")
                ref=$(python3 "$sound" silence "$work/parec-system.m4a" "$from" "$sys_ref_stop")
                raw=$(python3 "$sound" silence "$sys_ref" "$from" "$sys_ref_stop")
            else
                from=$(awk -v e="$mic_ref_stop" -v l="$mic_end" 'BEGIN { if (l == "none") l = 0; printf "%.4f", e - l }')
                ours=$(python3 "$sound" silence "$mic")
                ref=$(python3 "$sound" silence "$work/parec-microphone.m4a" "$from" "$mic_ref_stop")
                raw=$(python3 "$sound" silence "$mic_ref" "$from" "$mic_ref_stop")
            fi
            ours=$(sed -n 's/.*silence_pct=\([^ ]*\).*/\1/p' <<<"$ours")
            ref=$(sed -n 's/.*silence_pct=\([^ ]*\).*/\1/p' <<<"$ref")
            raw=$(sed -n 's/.*silence_pct=\([^ ]*\).*/\1/p' <<<"$raw")
            diff=$(awk -v a="$ours" -v b="$ref" 'BEGIN { if (a == "na" || b == "na") print "na"; else printf "%.2f", a - b }')
            fields+=" ${key}_silence_pct=$ours ${key}_parec_pct=$ref ${key}_parec_raw_pct=$raw ${key}_vs_parec_pp=$diff"
        done
    else
        fields+=" pause_s=$(awk -v p="$paused" -v r="$resumed" 'BEGIN { printf "%.2f", r - p }')"
        fields+=" sys_silence_pct=$(python3 "$sound" silence "$movie" | sed -n 's/.*silence_pct=\([^ ]*\).*/\1/p')"
        fields+=" mic_silence_pct=$(python3 "$sound" silence "$mic" | sed -n 's/.*silence_pct=\([^ ]*\).*/\1/p')"
        # The measurement's input kept, to measure again (run folders kept with -K).
        local figures_input=(movie="$movie" mic="$mic" sys_ref="$sys_ref" \
            mic_ref="$mic_ref" sys_player="$sys_player" mic_player="$mic_player" \
            start="$started" pause="$paused" resume="$resumed" stop="$stopped" \
            sys_ref_start="$sys_ref_start" sys_ref_resume="$sys_ref_resume" \
            mic_ref_start="$mic_ref_start" mic_ref_resume="$mic_ref_resume" \
            video_last="$video" mic_end="$mic_end" table="$work/markers.txt")
        printf '%q ' "${figures_input[@]}" >"$work/pause-figures.args"
        fields+=" $(python3 "$sound" pause-figures "${figures_input[@]}")"
    fi
    fields+=" said_problems=$said_count"

    local broken
    broken=$(broken_limits "$fields")
    echo "run $run: recorded ${recorded} s, saved ${saved_after} s after the stop; movie: last picture ${video} s, system sound to ${sys_end} s, longest time between pictures ${gap} s; microphone file to ${mic_end} s"
    echo "  said at the stop: ${said:-nothing}"
    echo "  shown after the stop: ${shown:-nothing matching}"
    [ -n "$broken" ] && echo "  over a limit: $broken"
    echo "RESULT $fields broken=$([ -n "$broken" ] && echo yes || echo no)" | tee -a "$top/results.txt"
    [ -n "$broken" ] && echo "run $run: $broken" >>"$top/broken.txt"
    if [ -z "$keep" ]; then
        rm -rf "$work"
    fi
    return 0
}

# Per numeric key of the RESULT lines: min, median and max over the runs.
summarize() {
    awk '
    {
        for (i = 2; i <= NF; i++) {
            e = index($i, "="); k = substr($i, 1, e - 1); x = substr($i, e + 1)
            if (k == "run" || k == "spinners" || x !~ /^-?[0-9.]+$/) continue
            if (!(k in n)) order[++keys] = k
            values[k, ++n[k]] = x + 0
        }
    }
    END {
        printf "\n%-22s %5s %9s %9s %9s\n", "key", "runs", "min", "median", "max"
        for (j = 1; j <= keys; j++) {
            k = order[j]; m = n[k]
            for (a = 1; a <= m; a++) s[a] = values[k, a]
            for (a = 2; a <= m; a++) { x = s[a]; for (b = a - 1; b >= 1 && s[b] > x; b--) s[b + 1] = s[b]; s[b + 1] = x }
            med = (m % 2) ? s[(m + 1) / 2] : (s[m / 2] + s[m / 2 + 1]) / 2
            printf "%-22s %5d %9.3f %9.3f %9.3f\n", k, m, s[1], med, s[m]
        }
    }' "$1"
}

failures=0
: >"$top/results.txt"
for run in $(seq 1 "$runs"); do
    if ! one_run "$run"; then
        echo "RESULT run=$run failed=yes"
        failures=$((failures + 1))
    fi
    kill -CONT "$pulse_pid" 2>/dev/null || true
    stop_app
    stop_run_helpers
done

summarize "$top/results.txt"
status=0
if [ -s "$top/broken.txt" ]; then
    echo
    echo "$(wc -l <"$top/broken.txt") of $runs runs broke a limit:"
    cat "$top/broken.txt"
    status=1
fi
if [ "$failures" -gt 0 ]; then
    echo "$failures of $runs runs failed" >&2
    status=1
fi
exit "$status"
