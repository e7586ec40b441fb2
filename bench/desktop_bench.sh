#!/usr/bin/env bash
# Start-up cost of the desktop window: time from starting build/ombi to its first drawn
# frame, and its peak resident memory, over several runs under a virtual X server (Ombi on
# the built-in machine, ended by a screenshot after 1.5 s).
#   bench/desktop_bench.sh [OMBI] [RUNS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
ombi=${1:-$root/build/ombi}
runs=${2:-5}
first_frame_goal_ms=300
memory_goal_kb=$((60 * 1024))

if ! command -v Xvfb >/dev/null 2>&1; then
    echo "desktop_bench: Xvfb is not installed (scripts/deps.sh installs xvfb)" >&2
    exit 1
fi
work=$(mktemp -d)
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; wait $xvfb 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 1 50); do
    [ -e "/tmp/.X11-unix/X${display#:}" ] && break
    sleep 0.1
done
mkdir -p "$work/config" "$work/run"
chmod 700 "$work/run"

frames=()
cpus=()
memories=()
for i in $(seq 1 "$runs"); do
    start=$(date +%s%N)
    DISPLAY=$display XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/run" \
        OMBI_REPORT_RESOURCES=1 "$ombi" --screenshot "$work/shot.png" --after 1500 \
        2>"$work/report.txt"
    shown=$(sed -n 's/^ombi: first frame at \([0-9]*\) .*$/\1/p' "$work/report.txt")
    cpu=$(sed -n 's/^ombi: first frame at .* after \([0-9]*\) ms of cpu$/\1/p' "$work/report.txt")
    peak=$(sed -n 's/^ombi: peak resident memory \([0-9]*\) kB$/\1/p' "$work/report.txt")
    if [ -z "$shown" ] || [ -z "$peak" ]; then
        echo "desktop_bench: run $i reported nothing:" >&2
        cat "$work/report.txt" >&2
        exit 1
    fi
    frames+=($(((shown - start) / 1000000)))
    cpus+=("$cpu")
    memories+=("$peak")
    echo "run $i: first frame after ${frames[-1]} ms (${cpu} ms of cpu)," \
        "peak resident memory $((peak / 1024)) MB"
done

median() { printf '%s\n' "$@" | sort -n | sed -n "$((($# + 1) / 2))p"; }
frame=$(median "${frames[@]}")
cpu=$(median "${cpus[@]}")
memory=$(median "${memories[@]}")
echo "median of $runs runs: first frame after $frame ms (goal under $first_frame_goal_ms ms;" \
    "$cpu ms of cpu), peak resident memory $((memory / 1024)) MB" \
    "(goal under $((memory_goal_kb / 1024)) MB); load average $(cut -d' ' -f1 /proc/loadavg)"
if [ "$frame" -ge "$first_frame_goal_ms" ] || [ "$memory" -ge "$memory_goal_kb" ]; then
    echo "desktop_bench: over a goal"
    exit 1
fi
