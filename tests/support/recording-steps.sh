# shellcheck shell=bash
# shellcheck disable=SC2034  # the steps set variables their callers read
# Steps of a recording made through the window, for scripts on a test session's X server and
# sound server (tests/support/test-session.sh): the window manager, the application started with
# a fresh home on busy cores, a recording started as a user starts one, and what ffprobe reads of
# the files. Sources window-steps.sh. Each step returns 1 when what it waits for did not come;
# the steps that take several turns put what failed in $recording_step_failure.

# shellcheck source=tests/support/window-steps.sh
source "$(dirname "${BASH_SOURCE[0]}")/window-steps.sh"

recording_step_failure=""

# The window manager (Openbox), as the application tests run it, with its output in $1/openbox.log;
# it runs its startup command once it manages windows. Its pid is in $openbox_pid.
start_window_manager() {
    local dir=$1
    openbox --sm-disable --startup "touch $dir/openbox-ready" >"$dir/openbox.log" 2>&1 &
    openbox_pid=$!
    for _ in $(seq 1 100); do
        [ -f "$dir/openbox-ready" ] && return 0
        sleep 0.1
    done
    return 1
}

# A fresh home, data, configuration and cache folder under $1 for the application started next,
# and no session bus, as in the application tests.
use_fresh_home() {
    local work=$1
    mkdir -p "$work"/{home,data,config,cache}
    export HOME=$work/home XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config \
        XDG_CACHE_HOME=$work/cache
    export DBUS_SESSION_BUS_ADDRESS=unix:path=$work/no-session-bus
}

# Starts the application $1 under the busy-run tool $2 on the cores $3 beside $4 spinning
# processes (empty: busy-run's default, one per core), its output in $5, and waits until its
# library is listed. Sets $busy_pid (busy-run), $app_pid (the application) and $main_window.
start_busy_app() {
    local app=$1 busy_run=$2 cores=$3 spinners=$4 log=$5
    local spin=()
    [ -n "$spinners" ] && spin=(-k "$spinners")
    app_pid="" main_window=""
    "$busy_run" -c "$cores" "${spin[@]}" -- "$app" >"$log" 2>&1 &
    busy_pid=$!
    for _ in $(seq 1 100); do
        app_pid=$(pgrep -P "$busy_pid" -x quillorbit || true)
        [ -n "$app_pid" ] && break
        sleep 0.1
    done
    [ -n "$app_pid" ] || { recording_step_failure="the application did not start"; return 1; }
    main_window=$(find_window QuillOrbit 120) || { recording_step_failure="no window"; return 1; }
    wait_for_line "Recordings listed:" 120 "$log" ||
        { recording_step_failure="the library did not load"; return 1; }
    # The window is brought forward once more shortly after the start.
    sleep 1
}

# Keys $2... to the window $1, focused first.
keys_to_window() {
    local window=$1
    shift
    xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
    sleep 0.3
    xdotool key --clearmodifiers "$@"
}

# New Recording (Ctrl+N) in the main window $1, then Start Recording at the right end of the
# sheet's footer; it is enabled once the displays are listed, and the sheet closes when the
# recording runs (with the microphone on when the sound server answers). Waits for the
# application's "Recording started:" line in its log $2 and sets $recording_movie to the movie.
start_recording_through_window() {
    local main=$1 log=$2
    recording_movie=""
    keys_to_window "$main" ctrl+n
    find_window "New Recording" 60 >/dev/null || { recording_step_failure="no setup sheet"; return 1; }
    click_until_closed "New Recording" -95 -33 60 ||
        { recording_step_failure="the setup sheet stayed open"; return 1; }
    wait_for_line "Recording started:" 60 "$log" ||
        { recording_step_failure="the recording did not start"; return 1; }
    recording_movie=$(sed -n 's/^Recording started: //p' "$log" | head -n 1)
}

# The end of the stream $2 of the file $1 in seconds: its last packet's time plus its length
# ("last" as $3: the last packet's time alone); "none" when the file holds no such packet.
stream_end() {
    local file=$1 stream=$2 what=${3:-end}
    [ -s "$file" ] || { echo none; return; }
    ffprobe -v error -select_streams "$stream" -show_entries packet=pts_time,duration_time \
        -of csv=p=0 "$file" 2>/dev/null |
        awk -F, -v what="$what" '
            $1 != "" && $1 != "N/A" {
                t = $1 + 0
                if (what == "end" && $2 != "N/A") t += $2
                if (n == 0 || t > m) m = t
                n++
            }
            END { if (n) printf "%.2f\n", m; else print "none" }'
}

# The longest time between consecutive packets of the stream $2 of the file $1 (in time order),
# in seconds to the millisecond; "none" with fewer than two packets.
longest_packet_gap() {
    local file=$1 stream=$2
    [ -s "$file" ] || { echo none; return; }
    ffprobe -v error -select_streams "$stream" -show_entries packet=pts_time -of csv=p=0 \
        "$file" 2>/dev/null | awk -F, '$1 != "" && $1 != "N/A" { print $1 + 0 }' | sort -g |
        awk 'NR > 1 && $1 - p > m { m = $1 - p } { p = $1; n++ }
             END { if (n > 1) printf "%.3f\n", m; else print "none" }'
}

# The size of the file $1 in bytes, "absent" when there is none.
size_of() {
    if [ -f "$1" ]; then stat -c %s "$1"; else echo absent; fi
}
