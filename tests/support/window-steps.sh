# shellcheck shell=bash
# Steps through the window for scripts that drive the application with xdotool on a test
# session's X server: wait for a line of its log, find a window by its name, click in a window.
# Each returns 1 when what it waits for did not come; the caller says what failed.

# Waits up to $2 seconds for a line matching $1 in the log $3.
wait_for_line() {
    local pattern=$1 seconds=$2 log=$3
    for _ in $(seq 1 $((seconds * 10))); do
        grep -q -- "$pattern" "$log" 2>/dev/null && return 0
        sleep 0.1
    done
    return 1
}

# The id of the visible window named exactly $1, waiting up to $2 seconds.
find_window() {
    local name=$1 seconds=$2 id
    for _ in $(seq 1 $((seconds * 10))); do
        id=$(xdotool search --onlyvisible --name "^${name}\$" 2>/dev/null | tail -n 1 || true)
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.1
    done
    return 1
}

# A click at ($2, $3) inside the window $1; negative numbers count from the right or bottom.
# The window's place on the screen comes from xwininfo, which counts a window manager's frame
# once (xdotool's geometry does not, under a window manager that frames windows).
click_in() {
    local window=$1 x=$2 y=$3 left top width height
    read -r left top width height < <(xwininfo -id "$window" | awk '
        /Absolute upper-left X:/ { x = $NF } /Absolute upper-left Y:/ { y = $NF }
        /^  Width:/ { w = $NF } /^  Height:/ { h = $NF } END { print x, y, w, h }')
    [ -n "$width" ] && [ -n "$height" ] || return 1
    [ "$x" -lt 0 ] && x=$((width + x))
    [ "$y" -lt 0 ] && y=$((height + y))
    xdotool mousemove $((left + x)) $((top + y)) click 1
}

# Clicks ($2, $3) in the visible window named exactly $1 about once a second, up to $4 times,
# until no such window is shown (a sheet that closes once the click took effect).
click_until_closed() {
    local name=$1 x=$2 y=$3 times=$4 window
    for _ in $(seq 1 "$times"); do
        window=$(xdotool search --onlyvisible --name "^${name}\$" 2>/dev/null | tail -n 1 || true)
        [ -n "$window" ] || return 0
        click_in "$window" "$x" "$y" || true
        sleep 1
    done
    ! xdotool search --onlyvisible --name "^${name}\$" >/dev/null 2>&1
}
