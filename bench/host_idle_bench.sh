#!/usr/bin/env bash
# Cost of `ombi --host` while nothing changes, under a virtual X server with a session bus
# of its own (dbus-run-session), as a tray utility runs all day: once its window is up, the
# CPU time the process uses over 20 s and its wake-ups (context switches it gave up the CPU
# in, all threads). The goal is nothing at all: no polling, only waits on the window, the
# host's udev and mount-table descriptors and the session bus.
#   bench/host_idle_bench.sh [OMBI]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
ombi=${1:-$root/build/ombi}
idle_seconds=20
idle_settle_seconds=5 # the main window comes up 1.6 s after start; later on a loaded host
idle_cpu_goal_per_million=500 # 0.05 % of a core
wakeup_goal_per_second=1

for tool in Xvfb dbus-run-session; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "host_idle_bench: $tool is not installed (scripts/deps.sh installs it)" >&2
        exit 1
    fi
done
# shellcheck source=bench/idle_measure.sh
. "$root/bench/idle_measure.sh"
start_virtual_desktop

DISPLAY=$display XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/run" \
    dbus-run-session -- "$ombi" --host 2>"$work/idle.txt" &
session=$!
sleep "$idle_settle_seconds"
pid=$(pgrep -P "$session" -x ombi || true)
if [ -z "$pid" ]; then
    echo "host_idle_bench: ombi --host did not start:" >&2
    cat "$work/idle.txt" >&2
    exit 1
fi
cpu0=$(cpu_ns "$pid")
wake0=$(wakeups "$pid")
sleep "$idle_seconds"
cpu1=$(cpu_ns "$pid")
wake1=$(wakeups "$pid")
kill -TERM "$pid"
wait "$session" || true
idle_cpu_ms=$(((cpu1 - cpu0) / 1000000))
idle_share=$(((cpu1 - cpu0) / (idle_seconds * 1000)))
woken=$((wake1 - wake0))
echo "ombi --host idle for $idle_seconds s: ${idle_cpu_ms} ms of cpu" \
    "($(awk -v n="$idle_share" 'BEGIN { printf "%.3f", n / 10000 }') % of a core;" \
    "goal under $(awk -v n="$idle_cpu_goal_per_million" 'BEGIN { printf "%.2f", n / 10000 }') %)," \
    "$woken wake-ups ($(awk -v n="$woken" -v s="$idle_seconds" 'BEGIN { printf "%.1f", n / s }')" \
    "a second; goal under $wakeup_goal_per_second)"
if [ "$idle_share" -ge "$idle_cpu_goal_per_million" ] ||
    [ "$woken" -ge $((wakeup_goal_per_second * idle_seconds)) ]; then
    echo "host_idle_bench: over a goal"
    exit 1
fi
