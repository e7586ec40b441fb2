# What the tests of `ombi --host` beside a host's notification area share, sourced by their
# bodies inside the test's session ($OMBI, $CHECKER, $ROOT and $WORK set).

fail() {
    echo "FAIL: $*"
    exit 1
}
# Each window of the program is a window of the host's, captioned as the program captions
# it: the main window "Ombi", the login dialog "Login".
# (An icon docked in a system tray is named for its tip too, but lives inside the tray.)
window_of() {
    xdotool search --onlyvisible --name "^$1$" 2>/dev/null | while read -r w; do
        xwininfo -id "$w" -tree | grep -q "Parent window id: .*(the root window)" && echo "$w"
    done | head -1 | grep .
}
visible() { window_of "${1:-Ombi}" >/dev/null; }
hidden() { ! visible "$@"; }
# Waits up to 10 s for a condition.
wait_for() {
    for _ in $(seq 1 100); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}
# Waits up to 10 s for the process $1 to end: its status; else ends it and fails with $2.
wait_end() {
    for _ in $(seq 1 100); do
        kill -0 "$1" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$1" 2>/dev/null; then
        kill "$1"
        fail "$2"
    fi
    wait "$1"
}
# shellcheck source=bench/idle_measure.sh
. "$ROOT/bench/idle_measure.sh"
# The times the process $1 gave up the CPU to wait (all its threads) over $2 seconds.
wakeups_in() {
    local before
    before=$(wakeups "$1")
    sleep "$2"
    echo $(($(wakeups "$1") - before))
}
shot() { xwd -root -silent -out "$WORK/$1.xwd"; }
# Ombi-like pixels in the area $panel_x $panel_y $panel_w $panel_h of a shot: "COUNT X Y";
# with a second argument, the area is saved there as a PNG file.
icon_pixels() {
    "$CHECKER" "$ROOT/res/ombi.ico" "$WORK/$1.xwd" $panel_x $panel_y $panel_w $panel_h ${2:-}
}

# With no notification area on the screen (`what` names the one missing): Ombi says so once
# on standard error, kept in $WORK/alone.err, and keeps its window on the screen, also when
# minimised.
expect_alone() {
    local what=$1 ombi told
    rm -f "$WORK/alone.txt"
    OMBI_TRANSCRIPT_FILE="$WORK/alone.txt" "$OMBI" --host 2>"$WORK/alone.err" &
    ombi=$!
    wait_for visible || fail "without $what, Ombi's window did not show"
    sleep 3
    visible || fail "without $what, Ombi's window left the screen"
    # Minimised, the program hides its window in the notification area: with none, the
    # window comes straight back.
    eval "$(xdotool getwindowgeometry --shell "$(window_of Ombi)")"
    xdotool mousemove --sync $((X + WIDTH - 49)) $((Y + 10)) click 1
    wait_for grep -q 'window hidden "Ombi"' "$WORK/alone.txt" ||
        fail "without $what, the minimise box did not hide Ombi's window"
    sleep 1
    visible || fail "without $what, minimising lost Ombi's window"
    kill "$ombi"
    wait "$ombi"
    told=$(grep -c "no notification area" "$WORK/alone.err")
    [ "$told" -eq 1 ] || fail "without $what, Ombi said so $told times: $(cat "$WORK/alone.err")"
}
