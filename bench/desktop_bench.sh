#!/usr/bin/env bash
# Cost of the desktop window under a virtual X server, Ombi on the built-in machine:
# - start-up: time from starting build/ombi to its first drawn frame, and its peak resident
#   memory, over several runs (each ended by a screenshot after 1.5 s);
# - idle: once the main window is up and nothing changes, the CPU time the ombi process
#   uses over 20 s, its wake-ups (context switches it gave up the CPU in) and the frames it
#   draws. The CPU time is the process's own (from /proc), so colleagues' builds on the
#   same machine do not inflate it.
#   bench/desktop_bench.sh [OMBI] [RUNS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
ombi=${1:-$root/build/ombi}
runs=${2:-5}
first_frame_goal_ms=300
memory_goal_kb=$((60 * 1024))
idle_seconds=20
idle_settle_seconds=3           # the main window comes up a second after start
idle_cpu_goal_per_million=500   # 0.05 % of a core

if ! command -v Xvfb >/dev/null 2>&1; then
    echo "desktop_bench: Xvfb is not installed (scripts/deps.sh --tests installs xvfb)" >&2
    exit 1
fi
# shellcheck source=bench/idle_measure.sh
. "$root/bench/idle_measure.sh"
start_virtual_desktop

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

frames_drawn() { grep -c '^ombi: frame at ' "$work/idle.txt" || true; }

DISPLAY=$display XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/run" \
    OMBI_REPORT_RESOURCES=1 "$ombi" 2>"$work/idle.txt" &
idle_pid=$!
sleep "$idle_settle_seconds"
if ! kill -0 "$idle_pid" 2>/dev/null; then
    echo "desktop_bench: ombi ended before the idle measurement:" >&2
    cat "$work/idle.txt" >&2
    exit 1
fi
cpu0=$(cpu_ns "$idle_pid")
wake0=$(wakeups "$idle_pid")
frames0=$(frames_drawn)
sleep "$idle_seconds"
cpu1=$(cpu_ns "$idle_pid")
wake1=$(wakeups "$idle_pid")
frames1=$(frames_drawn)
kill -TERM "$idle_pid"
wait "$idle_pid" || true
idle_cpu_ms=$(((cpu1 - cpu0) / 1000000))
# Share of one core in millionths: ns / (s * 1e9) * 1e6.
idle_share=$(((cpu1 - cpu0) / (idle_seconds * 1000)))
echo "idle for $idle_seconds s: ${idle_cpu_ms} ms of cpu" \
    "($(awk -v n="$idle_share" 'BEGIN { printf "%.3f", n / 10000 }') % of a core;" \
    "goal under $(awk -v n="$idle_cpu_goal_per_million" 'BEGIN { printf "%.2f", n / 10000 }') %)," \
    "$(awk -v n=$((wake1 - wake0)) -v s="$idle_seconds" 'BEGIN { printf "%.1f", n / s }')" \
    "wake-ups and" \
    "$(awk -v n=$((frames1 - frames0)) -v s="$idle_seconds" 'BEGIN { printf "%.2f", n / s }')" \
    "frames a second"

over=0
if [ "$frame" -ge "$first_frame_goal_ms" ] || [ "$memory" -ge "$memory_goal_kb" ]; then
    over=1
fi
if [ "$idle_share" -ge "$idle_cpu_goal_per_million" ]; then
    over=1
fi
if [ "$over" -ne 0 ]; then
    echo "desktop_bench: over a goal"
    exit 1
fi
