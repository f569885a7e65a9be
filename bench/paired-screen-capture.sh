#!/usr/bin/env bash
# Measures two builds of bench_screen_capture side by side on a busy machine: each round runs
# OLD and NEW at the same time, each under busy-run on a core pair of its own (two spinning
# processes beside it), and swaps the pairs the next round, so that neither build keeps the
# better pair. Gathers each run's RESULT line and prints, per build, the median longest time a
# picture is held, the median number of pictures, the 2 s windows left without a picture
# (marked when the other build's run of that round had the same window empty), the peak memory,
# and per run the silence within the tone of our recording against parec's of the same sink at
# the same time, and the sound the engine left out.
#
# Usage: paired-screen-capture.sh [-a CORES] [-b CORES] [-o DIR] OLD NEW ROUNDS SECONDS FPS [PLAYER_MS]
#   OLD, NEW   bench_screen_capture binaries (bench/build-bench-at.sh builds one of a commit)
#   ROUNDS     rounds; SECONDS, FPS and PLAYER_MS (the tone player's latency) go to each run
#   -a, -b     the two core pairs (4,5 and 6,7); round 1 runs OLD on -a, round 2 on -b, ...
#   -o DIR     where the runs' output goes (a new temporary folder)
# BUSY_RUN names the busy-run tool (/work/shared/tools/busy-run).
# `paired-screen-capture.sh --summary DIR` prints the summary of runs gathered before.
set -euo pipefail

usage() {
    awk 'NR > 1 && /^#/ { sub(/^# ?/, ""); print; next } NR > 1 { exit }' "$0" >&2
    exit 2
}

# The summary of the gathered results: lines "build=B round=R cores=C RESULT key=value ...".
summarize() {
    awk '
    function median(list, n,    a, i, j, v, m) {
        n = split(list, a, " ")
        if (n == 0) return "na"
        for (i = 2; i <= n; i++) {
            v = a[i] + 0
            for (j = i - 1; j >= 1 && a[j] + 0 > v; j--) a[j + 1] = a[j]
            a[j + 1] = v
        }
        m = (n % 2) ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
        return m
    }
    function maximum(list,    a, i, n, m) {
        n = split(list, a, " ")
        if (n == 0) return "na"
        m = a[1] + 0
        for (i = 2; i <= n; i++) if (a[i] + 0 > m) m = a[i] + 0
        return m
    }
    function add(b, key, value) {
        if (value == "" || value == "na") return
        list[b, key] = list[b, key] (list[b, key] == "" ? "" : " ") value
    }
    # The windows without a picture, as "4-6 s" each, marked "*" when the other build had it
    # empty too in the same round.
    function empties(n, other,    a, b, i, k, s, w, t) {
        k = split(v[n, "ours.windows"], a, ",")
        split(other == "" ? "" : v[other, "ours.windows"], b, ",")
        w = v[n, "window_s"] == "" ? 2 : v[n, "window_s"]
        s = ""
        for (i = 1; i <= k; i++) {
            if (a[i] + 0 > 0) continue
            t = (i - 1) * w "-" i * w "s"
            if (other != "" && b[i] != "" && b[i] + 0 == 0) t = t "*"
            s = s (s == "" ? "" : " ") t
        }
        return s == "" ? "none" : s
    }
    function fmt(x, f) { return x == "na" ? "na" : sprintf(f, x) }
    {
        n++
        for (i = 1; i <= NF; i++) {
            e = index($i, "=")
            if (e > 0) v[n, substr($i, 1, e - 1)] = substr($i, e + 1)
        }
        b = v[n, "build"]
        if (!(b in seen)) { seen[b] = 1; builds[++nb] = b }
        runs[b]++
        key[b, v[n, "round"], v[n, "threads"]] = n
        add(b, "gap", v[n, "ours.longest_gap"])
        add(b, "pictures", v[n, "ours.pictures"])
        add(b, "peak", v[n, "ours.peak_mib"])
        add(b, "ffgap", v[n, "ffmpeg.longest_gap"])
        add(b, "ffpictures", v[n, "ffmpeg.pictures"])
        add(b, "ffpeak", v[n, "ffmpeg.peak_mib"])
        ours = v[n, "ours.silence_pct"]
        ref = v[n, "parec.silence_pct"]
        if (ours == "" || ours == "na" || ref == "" || ref == "na") {
            unmeasured[b]++
        } else {
            d = ours - ref
            if (d < 0) d = -d
            if (!((b, "apart") in worst) || d > worst[b, "apart"]) worst[b, "apart"] = d
        }
        dropped[b] += v[n, "ours.audio_dropped"]
        if (v[n, "round"] + 0 > rounds) rounds = v[n, "round"] + 0
    }
    END {
        if (n == 0) { print "no RESULT lines"; exit 1 }
        printf "%d s at %s fps, player latency %s ms; medians over the runs of each build\n\n",
            v[1, "seconds"], v[1, "fps"], v[1, "player_ms"]
        printf "%-6s %5s %12s %9s %14s %11s %8s | %-28s\n", "build", "runs", "longest gap",
            "pictures", "peak MiB", "sound vs", "dropped", "ffmpeg x11grab in the same runs"
        printf "%-6s %5s %12s %9s %14s %11s %8s | %12s %9s %9s\n", "", "", "median s", "median",
            "median / max", "parec pp", "buffers", "longest gap", "pictures", "peak MiB"
        for (i = 1; i <= nb; i++) {
            b = builds[i]
            apart = ((b, "apart") in worst) ? sprintf("<= %.2f", worst[b, "apart"]) : "na"
            printf "%-6s %5d %12s %9s %6s / %-5s %11s %8d | %12s %9s %9s\n", b, runs[b],
                fmt(median(list[b, "gap"]), "%.2f"), fmt(median(list[b, "pictures"]), "%.0f"),
                fmt(median(list[b, "peak"]), "%.0f"), fmt(maximum(list[b, "peak"]), "%.0f"),
                apart, dropped[b],
                fmt(median(list[b, "ffgap"]), "%.2f"), fmt(median(list[b, "ffpictures"]), "%.0f"),
                fmt(median(list[b, "ffpeak"]), "%.0f")
            if (unmeasured[b]) printf "       (%d runs without a tone in our file or parec'"'"'s)\n", unmeasured[b]
        }
        print "(sound vs parec: the largest difference of the silence within the tone, ours"
        print "against parec'"'"'s, over the runs; dropped: the sound buffers the engine counted"
        print "as left out, over all runs)"

        print "\nper run (empty windows: 2 s of the movie without a picture; * the other build"
        print "had the same window empty in that round; sound: silence within the tone, ours"
        print "against parec recording the same sink while the engine recorded, coded as AAC as"
        print "ours is; raw %: that parec recording as it came, every hole of the player shown)"
        printf "%-5s %-6s %-5s %6s %7s %9s %8s %8s %8s %7s %9s %10s  %s\n", "round", "build",
            "cores", "gap s", "pictures", "last pic", "ours %", "parec %", "diff pp", "raw %",
            "dropped", "dropped ms", "empty windows"
        for (r = 1; r <= rounds; r++) {
            for (i = 1; i <= nb; i++) {
                b = builds[i]
                o = builds[i == 1 ? 2 : 1]
                for (m = 1; m <= n; m++) {
                    if (v[m, "build"] != b || v[m, "round"] + 0 != r) continue
                    other = ((o, r, v[m, "threads"]) in key) ? key[o, r, v[m, "threads"]] : ""
                    ours = v[m, "ours.silence_pct"]
                    ref = v[m, "parec.silence_pct"]
                    diff = (ours == "na" || ref == "na" || ours == "" || ref == "") ? "na" : ours - ref
                    raw = v[m, "parec.raw_silence_pct"] == "" ? "na" : v[m, "parec.raw_silence_pct"]
                    printf "%-5d %-6s %-5s %6s %7s %9s %8s %8s %8s %7s %9s %10s  %s\n", r, b,
                        v[m, "cores"], fmt(v[m, "ours.longest_gap"], "%.2f"),
                        v[m, "ours.pictures"], fmt(v[m, "ours.last_picture"], "%.2f"),
                        fmt(ours, "%.2f"), fmt(ref, "%.2f"), fmt(diff, "%+.2f"), fmt(raw, "%.1f"),
                        v[m, "ours.audio_dropped"], v[m, "ours.audio_dropped_ms"] == "" ? "na" : v[m, "ours.audio_dropped_ms"],
                        empties(m, other)
                }
            }
        }
    }' "$1"
}

# The runs that left no RESULT line (a crash, a run cut off), said after the summary: the medians
# are over fewer runs then. False when there were any.
missing_runs() {
    local dir=$1 count
    [ -s "$dir/missing.txt" ] || return 0
    count=$(wc -l <"$dir/missing.txt")
    echo
    echo "$count run(s) left no RESULT line and are not in the summary:"
    cat "$dir/missing.txt"
    return 1
}

if [ "${1:-}" = "--summary" ]; then
    [ $# -eq 2 ] || usage
    summarize "$2/results.txt"
    missing_runs "$2"
    exit
fi

cores_a=4,5
cores_b=6,7
out=""
while getopts "a:b:o:" option; do
    case $option in
    a) cores_a=$OPTARG ;;
    b) cores_b=$OPTARG ;;
    o) out=$OPTARG ;;
    *) usage ;;
    esac
done
shift $((OPTIND - 1))
if [ $# -lt 5 ] || [ $# -gt 6 ]; then
    usage
fi
old=$(realpath "$1")
new=$(realpath "$2")
rounds=$3
seconds=$4
fps=$5
player=${6:-0}
busy_run=${BUSY_RUN:-/work/shared/tools/busy-run}
for program in "$old" "$new" "$busy_run"; do
    [ -x "$program" ] || { echo "not a program: $program" >&2; exit 2; }
done
if [ -z "$out" ]; then
    out=$(mktemp -d -t paired-screen-capture.XXXXXX)
fi
mkdir -p "$out"
: >"$out/results.txt"
rm -f "$out/missing.txt"
echo "OLD $old" >"$out/builds.txt"
echo "NEW $new" >>"$out/builds.txt"
echo "runs' output in $out" >&2

# One run of a build on a core pair; its RESULT lines, tagged, go to the results.
run() {
    local build=$1 program=$2 cores=$3 round=$4 log
    log=$out/round$round-$build.log
    "$busy_run" -c "$cores" -- "$program" "$seconds" "$fps" 1 "$player" >"$log" 2>&1 || true
    grep '^RESULT ' "$log" | sed "s/^/build=$build round=$round cores=$cores /" >"$log.result" || true
    if [ ! -s "$log.result" ]; then
        echo "round $round, $build: no RESULT line (see $log)" | tee -a "$out/missing.txt" >&2
    fi
}

for round in $(seq 1 "$rounds"); do
    if [ $((round % 2)) -eq 1 ]; then
        old_cores=$cores_a new_cores=$cores_b
    else
        old_cores=$cores_b new_cores=$cores_a
    fi
    echo "$(date +%T) round $round of $rounds: old on $old_cores, new on $new_cores" >&2
    run old "$old" "$old_cores" "$round" &
    old_pid=$!
    run new "$new" "$new_cores" "$round" &
    new_pid=$!
    wait "$old_pid" "$new_pid"
    cat "$out/round$round-old.log.result" "$out/round$round-new.log.result" >>"$out/results.txt"
done

{
    status=0
    summarize "$out/results.txt" || status=1
    missing_runs "$out" || status=1
    exit "$status"
} | tee "$out/summary.txt"
