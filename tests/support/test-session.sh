#!/usr/bin/env bash
# Starts or stops the private test session: an Xvfb server (free display number, 24-bit,
# 1920x1080) and a PulseAudio server with a null sink "qo_sink" as default sink, and a test
# microphone: the source "qo_mic" (the default source) remapped from the monitor of a second
# null sink "qo_mic_sink", so sound played into qo_mic_sink is what the microphone hears.
# Nothing of the host's own display or sound server is touched.
# Usage: test-session.sh start|stop <dir>
set -euo pipefail
action=$1
dir=$2

stop() {
    if [ -f "$dir/pids" ]; then
        while read -r pid; do
            kill "$pid" 2>/dev/null || true
        done <"$dir/pids"
        sleep 0.2
        while read -r pid; do
            kill -9 "$pid" 2>/dev/null || true
        done <"$dir/pids"
        rm -f "$dir/pids"
    fi
    rm -f "$dir/env"
}

case "$action" in
stop)
    stop
    exit 0
    ;;
start) ;;
*)
    echo "usage: $0 start|stop <dir>" >&2
    exit 2
    ;;
esac

stop
rm -rf "$dir"
mkdir -p "$dir/runtime" "$dir/home"
chmod 700 "$dir/runtime"
: >"$dir/pids"

# The servers run in sessions of their own, as a desktop's do (a display manager starts the X
# server, the sound server runs once per user), so the scheduler does not count them with the
# programs that started them or with their other work.
# X server: -displayfd picks a free display number and reports it.
exec 3>"$dir/displayfd"
# -noreset: without it the server resets whenever its last client leaves, dropping or
# delaying every connection made meanwhile.
setsid Xvfb -displayfd 3 -noreset -screen 0 1920x1080x24 -nolisten tcp -ac >"$dir/xvfb.log" 2>&1 &
echo $! >>"$dir/pids"
exec 3>&-
for _ in $(seq 1 100); do
    [ -s "$dir/displayfd" ] && break
    sleep 0.1
done
display=$(tr -dc '0-9' <"$dir/displayfd")
if [ -z "$display" ]; then
    echo "Xvfb did not start:" >&2
    cat "$dir/xvfb.log" >&2
    exit 1
fi

# Sound server: private runtime folder and socket, a null sink as the default sink.
sock="$dir/runtime/pulse.sock"
HOME="$dir/home" XDG_RUNTIME_DIR="$dir/runtime" XDG_CONFIG_HOME="$dir/home" \
    setsid pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --disallow-exit \
    --log-target=file:"$dir/pulse.log" \
    -L "module-native-protocol-unix socket=$sock auth-anonymous=1" \
    -L "module-null-sink sink_name=qo_sink rate=48000 channels=2" \
    -L "module-null-sink sink_name=qo_mic_sink rate=48000 channels=1 sink_properties=device.description=Test_microphone_feed" \
    -L "module-remap-source source_name=qo_mic master=qo_mic_sink.monitor channels=1 source_properties=device.description=Test_microphone" \
    >/dev/null 2>&1 &
echo $! >>"$dir/pids"
for _ in $(seq 1 100); do
    [ -S "$sock" ] && PULSE_SERVER="unix:$sock" pactl info >/dev/null 2>&1 && break
    sleep 0.1
done
if ! PULSE_SERVER="unix:$sock" pactl info >/dev/null 2>&1; then
    echo "PulseAudio did not start:" >&2
    cat "$dir/pulse.log" >&2 || true
    exit 1
fi
PULSE_SERVER="unix:$sock" pactl set-default-sink qo_sink
PULSE_SERVER="unix:$sock" pactl set-default-source qo_mic
# A null sink renders ahead in blocks as long as the lowest latency any client asks of it (up
# to 2 s when nobody asks), so a stream started later would wait seconds for its first sound.
# One idle low-latency reader per sink keeps both sinks in 10 ms blocks for the whole session.
for sink in qo_sink qo_mic_sink; do
    PULSE_SERVER="unix:$sock" parec --device="$sink.monitor" --latency-msec=10 --raw \
        --client-name=qo-session-clock >/dev/null 2>&1 &
    echo $! >>"$dir/pids"
done
# The block a sink was rendering when the readers came still runs out first: wait until both
# the speakers' monitor and the microphone deliver their first sound, so the session is in
# short blocks before any test starts.
for source in qo_sink.monitor qo_mic; do
    PULSE_SERVER="unix:$sock" timeout 5 parec --device="$source" --latency-msec=10 --raw \
        --client-name=qo-session-warmup 2>/dev/null | head -c 3840 >/dev/null || true
done

cat >"$dir/env" <<ENV
DISPLAY=:$display
PULSE_SERVER=unix:$sock
XDG_RUNTIME_DIR=$dir/runtime
ENV
echo "test session: DISPLAY=:$display PULSE_SERVER=unix:$sock"
