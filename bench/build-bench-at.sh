#!/usr/bin/env bash
# Builds bench_screen_capture of another commit with this tree's benchmark source, so that two
# builds of the recorder are measured by the same benchmark: a detached git worktree of COMMIT in
# DIR (made, or moved to COMMIT when DIR is already one), this tree's bench/screen_capture.cpp
# and the bench headers it includes copied in, the Release configuration, that target alone.
# Nothing is committed there. Prints the benchmark's path last.
# Usage: build-bench-at.sh COMMIT DIR   (JOBS: parallel compile jobs, 3)
set -euo pipefail
if [ $# -ne 2 ]; then
    awk 'NR > 1 && /^#/ { sub(/^# ?/, ""); print; next } NR > 1 { exit }' "$0" >&2
    exit 2
fi
commit=$1
dir=$2
jobs=${JOBS:-3}
here=$(cd "$(dirname "$0")/.." && pwd)
source_file=$here/bench/screen_capture.cpp

sha=$(git -C "$here" rev-parse --verify "$commit^{commit}")
if [ -e "$dir/.git" ]; then
    # A worktree made before: back to the commit, dropping the copy of the bench source.
    git -C "$dir" checkout --quiet --force --detach "$sha"
elif [ -e "$dir" ] && [ -n "$(ls -A "$dir")" ]; then
    echo "$dir exists and is not a worktree" >&2
    exit 1
else
    git -C "$here" worktree add --detach "$dir" "$sha" >&2
fi
dir=$(cd "$dir" && pwd)

cp "$source_file" "$dir/bench/screen_capture.cpp"
# The bench's own headers it includes ("Bench....h" and the like), as this tree has them.
while read -r header; do
    if [ -n "$header" ] && [ -f "$here/bench/$header" ]; then
        cp "$here/bench/$header" "$dir/bench/$header"
    fi
done < <(sed -n 's/^#include "\([^"/]*\)".*/\1/p' "$source_file")

echo "building bench_screen_capture of $(git -C "$dir" log -1 --format='%h %s' HEAD) in $dir/build/release" >&2
(cd "$dir" && cmake --preset release -DQUILLORBIT_WERROR=ON >&2)
cmake --build "$dir/build/release" -j "$jobs" --target bench_screen_capture >&2
echo "$dir/build/release/bench/bench_screen_capture"
