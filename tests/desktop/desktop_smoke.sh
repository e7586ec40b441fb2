#!/usr/bin/env bash
# The desktop window under a virtual X server: Ombi on the built-in machine, screenshots
# after start-up, with the notification-area menu open and with the login dialog open
# (straight from the first screen, as a person would), then pixel checks of what they
# show; the plain `--screenshot FILE` of the README, which must catch the main window; and
# `--host --screenshot` on this computer, which has no disk of the kind.
#   desktop_smoke.sh OMBI CHECKER SOURCE_ROOT
set -u
ombi=$1
checker=$2
root=$3
if ! command -v xvfb-run >/dev/null 2>&1; then
    echo "SKIP: xvfb-run is not installed (scripts/deps.sh --tests installs xvfb and xauth)"
    exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/config" "$work/run"
chmod 700 "$work/run"
cat >"$work/shots.txt" <<SCRIPT
wait 1500
screenshot "$work/startup.png"
tray right
screenshot "$work/menu.png"
menu 1021
wait 1500
screenshot "$work/login.png"
SCRIPT
# Under LeakSanitizer, what the system's libraries keep is not reported.
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$(dirname "$0")/lsan.supp"
# Settings and the single-instance lock stay in the test's own folders.
if ! XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/run" \
    xvfb-run -a -s "-screen 0 1280x800x24" "$ombi" --screenshot-script "$work/shots.txt"; then
    echo "FAIL: ombi did not take its screenshots"
    exit 1
fi
"$checker" "$root/res/bitmaps/en" "$work/startup.png" "$work/menu.png" "$work/login.png" ||
    exit 1
mkdir -p "$work/config2"
if ! XDG_CONFIG_HOME="$work/config2" XDG_RUNTIME_DIR="$work/run" \
    xvfb-run -a -s "-screen 0 1280x800x24" "$ombi" --screenshot "$work/default.png"; then
    echo "FAIL: ombi --screenshot without --after did not take its screenshot"
    exit 1
fi
"$checker" "$root/res/bitmaps/en" "$work/default.png" || exit 1
# Ombi on this computer's own disks: no disk of the kind is attached here (nor in CI).
mkdir -p "$work/config3"
if ! XDG_CONFIG_HOME="$work/config3" XDG_RUNTIME_DIR="$work/run" \
    xvfb-run -a -s "-screen 0 1280x800x24" "$ombi" --host --screenshot "$work/host.png"; then
    echo "FAIL: ombi --host --screenshot did not take its screenshot"
    exit 1
fi
"$checker" --nodisk "$root/res/bitmaps/en" "$work/host.png" || exit 1
# A second tray program of the same PC ends at once, with a line that says why and a status
# that says it did not start.
mkdir -p "$work/config4"
XDG_CONFIG_HOME="$work/config4" XDG_RUNTIME_DIR="$work/run" \
    xvfb-run -a -s "-screen 0 1280x800x24" sh -c '
    "$1" --host 2>/dev/null &
    first=$!
    # The first holds its single-instance lock once its lock file is there.
    for _ in $(seq 200); do
        [ -n "$(ls -A "$2/config4/ombi/host" 2>/dev/null)" ] && break
        sleep 0.1
    done
    sleep 1
    "$1" --host 2>"$2/second.err"
    echo $? >"$2/second.status"
    kill $first
    wait $first' sh "$ombi" "$work"
second=$(cat "$work/second.status" 2>/dev/null)
if [ -z "$second" ] || [ "$second" = 0 ] ||
    ! grep -q "already running" "$work/second.err"; then
    echo "FAIL: a second ombi --host ended with status '$second' and said:"
    cat "$work/second.err"
    exit 1
fi
