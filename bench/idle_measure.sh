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

# A virtual X server for a benchmark, on a display no other server has: sets `display`,
# `xvfb` (its process) and `work` (a scratch folder with config/ and run/); both go when the
# script ends.
start_virtual_desktop() {
    # shellcheck source=tests/desktop/virtual_x.sh
    . "$(dirname "${BASH_SOURCE[0]}")/../tests/desktop/virtual_x.sh"
    start_virtual_x
    mkdir -p "$work/config" "$work/run"
    chmod 700 "$work/run"
}
