# What the tests of `ombi --host` beside a host's notification area share before their
# session starts, sourced at their top.

# Skips the test (exit 77) when one of the tools is not installed.
require_tools() {
    local tool
    for tool in "$@"; do
        if ! command -v "$tool" >/dev/null 2>&1; then
            echo "SKIP: $tool is not installed (scripts/deps.sh installs it)"
            exit 77
        fi
    done
}

# A virtual X server of 1280x800 and a scratch folder: sets `work`, `display` and `xvfb` (its
# process); both go when the script ends. The server picks a display no other server
# (another test's) has and names it when ready; it does not reset when its last client
# leaves (between two runs of Ombi), which would turn away a client that connects meanwhile.
start_virtual_x() {
    work=$(mktemp -d)
    Xvfb -displayfd 3 -noreset -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" \
        >/dev/null 2>&1 &
    xvfb=$!
    trap 'kill $xvfb 2>/dev/null; wait $xvfb 2>/dev/null; rm -rf "$work"' EXIT
    for _ in $(seq 1 50); do
        [ -s "$work/display" ] && break
        sleep 0.1
    done
    display=:$(head -n 1 "$work/display")
    [ "$display" != ":" ] || { echo "FAIL: the virtual X server did not start"; exit 1; }
}

# Under LeakSanitizer, what the system's libraries keep is not reported.
suppressions="$(dirname "${BASH_SOURCE[0]}")/lsan.supp"
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$suppressions"
