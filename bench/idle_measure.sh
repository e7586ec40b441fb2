# Shared by the idle benchmarks (sourced): what a process costs the host while it waits.

# CPU time of every thread of a process in nanoseconds, as the scheduler counted it.
cpu_ns() {
    local total=0 ns
    for stat in /proc/"$1"/task/*/schedstat; do
        read -r ns _ <"$stat" && total=$((total + ns))
    done
    echo "$total"
}
# Times the threads of a process gave up the CPU to wait: its wake-ups.
wakeups() {
    cat /proc/"$1"/task/*/status | awk '/^voluntary_ctxt_switches/ { n += $2 } END { print n }'
}

# A virtual X server for a benchmark, on a display of its own: sets `display`, `xvfb` (its
# process) and `work` (a scratch folder with config/ and run/); both go when the script ends.
start_virtual_desktop() {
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
}
