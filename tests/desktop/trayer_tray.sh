#!/usr/bin/env bash
# `ombi --host` where the notification area is only an X system tray (XEmbed): trayer, which
# speaks no StatusNotifierItem, under a virtual X server, on a session bus of the test's own
# with no watcher on it. Checks that with neither a watcher nor a tray Ombi says so once and
# keeps its window; that with trayer Ombi docks a window of its own in the tray and its icon
# shows there (pixels of the tray before and after); that a right click on it opens Ombi's
# own menu, a window of the host's at the icon, and Exit chosen there ends Ombi with status
# 0, as closing Ombi's window does (CLOSER asks a window to close as a window manager
# would); that started hidden, with no session bus at all, Ombi's window stays off the
# screen with its icon docked, the menu of a right click shows alone at the icon and goes
# with Escape, and a click on the icon brings the window; and that when the tray goes, the
# hidden window comes back, and when minimised goes into a tray started again.
#   trayer_tray.sh OMBI CHECKER SOURCE_ROOT CLOSER
set -u
ombi=$1
checker=$2
root=$3
closer=$4
. "$(dirname "$0")/virtual_x.sh"
require_tools scripts/deps.sh Xvfb trayer dbus-run-session xdotool xwd xwininfo
start_virtual_x
mkdir -p "$work/run" "$work/nobus"
chmod 700 "$work/run" "$work/nobus"
cat >"$work/fake.scn" <<'SCN'
host
host disk stick serial=1a2b3c4d units=1 password="secret" hint="the usual one"
host plug stick
SCN

# The body runs inside the session: a bus on which no panel is.
cat >"$work/body.sh" <<'BODY'
set -u
. "$ROOT/tests/desktop/host_tray_lib.sh"
# Ombi's window inside trayer's panel (XEmbed docks it into a window of the tray's): its
# absolute geometry "X Y WIDTH HEIGHT".
docked() {
    xwininfo -id "$panel" -tree 2>/dev/null |
        awk '/\("ombi" "ombi"\)/ { split($0, g, /\) +/); n = split(g[2], f, /[ x+]+/)
                                  print f[n - 1], f[n], f[1], f[2]; exit }' | grep .
}
transcript_count() { grep -c "$1" "$WORK/transcript.txt" 2>/dev/null; }
more_than() { [ "$(transcript_count "$1")" -gt "$2" ]; }
# Ombi's menu window lies beside the point $1,$2 (the icon): a corner of it within a few
# pixels, however the menu had to turn to stay on the screen.
near_icon() {
    eval "$(xdotool getwindowgeometry --shell "$(window_of "Ombi menu")")"
    local cx cy
    for cx in "$X" $((X + WIDTH)); do
        for cy in "$Y" $((Y + HEIGHT)); do
            [ $((cx - $1)) -ge -4 ] && [ $((cx - $1)) -le 4 ] &&
                [ $((cy - $2)) -ge -4 ] && [ $((cy - $2)) -le 4 ] && return 0
        done
    done
    return 1
}

# Neither a watcher on the bus nor a system tray on the screen: Ombi says so once and keeps
# its window on the screen.
expect_alone "a watcher or a system tray"
grep -q "no system tray" "$WORK/alone.err" ||
    fail "Ombi did not say that the screen has no system tray: $(cat "$WORK/alone.err")"
echo "ok: without a watcher or a system tray Ombi says so once and keeps its window"

trayer --edge bottom --align right --widthtype request --height 32 >"$WORK/trayer.log" 2>&1 &
trayer_pid=$!
panel_window() { xdotool search --class trayer 2>/dev/null | while read -r w; do
    xwininfo -id "$w" | grep -q '"panel"' && echo "$w"; done | head -1 | grep .; }
wait_for panel_window >/dev/null || fail "trayer's panel did not show"
panel=$(panel_window)
eval "$(xdotool getwindowgeometry --shell "$panel")"
# The panel grows to the left as icons come: look at the bottom right corner.
panel_x=$((X + WIDTH - 200)) panel_y=$Y panel_w=200 panel_h=$HEIGHT
shot before
read -r before _ _ < <(icon_pixels before)

OMBI_FAKE_HOST_FOR_TESTS="$WORK/fake.scn" OMBI_TRANSCRIPT_FILE="$WORK/transcript.txt" \
    "$OMBI" --host 2>"$WORK/ombi.err" &
ombi=$!
wait_for docked >/dev/null ||
    fail "Ombi's window was not docked in trayer: $(xwininfo -id "$panel" -tree)"
read -r dock_x dock_y dock_w dock_h < <(docked)
echo "ok: Ombi's window is docked in trayer (${dock_w}x$dock_h at $dock_x,$dock_y)"
wait_for visible || fail "Ombi's window did not show beside its docked icon"
sleep 1
shot with_icon
read -r after icon_x icon_y < <(icon_pixels with_icon)
[ "$after" -ge $((before + 20)) ] ||
    fail "trayer shows no icon like Ombi's ($before pixels before, $after after)"
[ "$icon_x" -ge "$dock_x" ] && [ "$icon_x" -lt $((dock_x + dock_w)) ] ||
    fail "the icon's pixels ($icon_x,$icon_y) are not in Ombi's docked window"
echo "ok: trayer shows Ombi's icon ($after icon-like pixels, $before before) at $icon_x,$icon_y"
! grep -q "no notification area" "$WORK/ombi.err" ||
    fail "docked in trayer, Ombi still said there is no notification area"

# Right click: Ombi opens its own menu, a window of the host's at the icon.
opened=$(transcript_count 'menu open')
xdotool mousemove "$icon_x" "$icon_y" click 3
wait_for more_than 'menu open' "$opened" ||
    fail "a right click on the docked icon opened no menu: $(tail -n 5 "$WORK/transcript.txt")"
wait_for visible "Ombi menu" || fail "Ombi's menu opened in no window of the host's"
near_icon "$icon_x" "$icon_y" || fail "Ombi's menu is not at the icon"
echo "ok: a right click on the docked icon opened Ombi's menu at the icon"
# Exit(&Z) chosen by its key in the menu.
xdotool windowfocus --sync "$(window_of "Ombi menu")"
xdotool key z
wait_end "$ombi" "Exit chosen in Ombi's menu did not end Ombi"
code=$?
[ "$code" -eq 0 ] || fail "Ombi ended with $code: $(cat "$WORK/ombi.err")"
wait_for sh -c "! xwininfo -id $panel -tree | grep -q '(\"ombi\" \"ombi\")'" ||
    fail "Ombi's window stayed in trayer after Ombi ended"
echo "ok: Exit in Ombi's menu ended Ombi (status 0) and took its icon from the tray"

# Closed as a window manager closes it, the window ends Ombi as it does without the tray's.
"$OMBI" --host 2>"$WORK/ombi.err" &
ombi=$!
wait_for docked >/dev/null || fail "Ombi's window was not docked in trayer again"
wait_for visible || fail "Ombi's window did not show beside its docked icon again"
"$CLOSER" "$(window_of Ombi)"
wait_end "$ombi" "closing Ombi's window did not end Ombi while its icon was docked"
code=$?
[ "$code" -eq 0 ] || fail "closed, Ombi ended with $code: $(cat "$WORK/ombi.err")"
echo "ok: closing Ombi's window ended Ombi (status 0) while its icon was docked"

# No session bus at all, started hidden as the login entry starts it: the icon docks, the
# window stays off the screen, and a click on the icon brings it.
rm -f "$WORK/transcript.txt"
env -u DBUS_SESSION_BUS_ADDRESS XDG_RUNTIME_DIR="$WORK/nobus" \
    OMBI_FAKE_HOST_FOR_TESTS="$WORK/fake.scn" OMBI_TRANSCRIPT_FILE="$WORK/transcript.txt" \
    "$OMBI" --host --hidden 2>"$WORK/ombi.err" &
ombi=$!
wait_for docked >/dev/null || fail "with no bus, Ombi's window was not docked in trayer"
for _ in $(seq 1 40); do
    ! visible || fail "started hidden with its icon docked, Ombi's window showed on the screen"
    sleep 0.1
done
echo "ok: with no session bus, started hidden, the icon docked and the window stayed away"
read -r dock_x dock_y dock_w dock_h < <(docked)
# The menu of a right click shows with the window, which goes again when the menu closes.
opened=$(transcript_count 'menu open')
xdotool mousemove $((dock_x + dock_w / 2)) $((dock_y + dock_h / 2)) click 3
wait_for more_than 'menu open' "$opened" ||
    fail "a right click on the hidden Ombi's icon opened no menu"
wait_for visible "Ombi menu" || fail "the menu of the hidden Ombi's icon did not show"
near_icon $((dock_x + dock_w / 2)) $((dock_y + dock_h / 2)) ||
    fail "the hidden Ombi's menu is not at the icon"
hidden || fail "the main window of the hidden Ombi showed with its menu"
dismissed=$(transcript_count 'menu dismissed')
xdotool windowfocus --sync "$(window_of "Ombi menu")"
xdotool key Escape
wait_for more_than 'menu dismissed' "$dismissed" || fail "Escape did not close Ombi's menu"
wait_for hidden "Ombi menu" ||
    fail "the menu's window stayed on the screen"
hidden || fail "with the menu closed, the hidden Ombi's window showed"
echo "ok: the menu of a right click showed alone at the icon and went with Escape"
xdotool mousemove $((dock_x + dock_w / 2)) $((dock_y + dock_h / 2)) click 1
wait_for visible || fail "a click on the docked icon did not bring Ombi's window"
echo "ok: a click on the docked icon brought the window"
kill "$ombi"
wait "$ombi"

# The tray goes while Ombi hides in it: the window comes back and Ombi says so once.
"$OMBI" --host --hidden 2>"$WORK/ombi.err" &
ombi=$!
wait_for docked >/dev/null || fail "the hidden Ombi's window was not docked in trayer"
sleep 2
! visible || fail "started hidden with its icon docked, Ombi's window showed on the screen"
kill "$trayer_pid"
wait_for visible || fail "with the tray gone, the hidden Ombi's window did not show"
sleep 1
told=$(grep -c "no notification area" "$WORK/ombi.err")
[ "$told" -eq 1 ] && grep -q "took the icon away" "$WORK/ombi.err" ||
    fail "with the tray gone, Ombi did not say so once: $(cat "$WORK/ombi.err")"
echo "ok: with the tray gone, the hidden Ombi's window came back and Ombi said so once"
# A tray started again takes the icon; the window, which the program showed again, stays
# until it is minimised, and then goes into the tray.
trayer --edge bottom --align right --widthtype request --height 32 >"$WORK/trayer.log" 2>&1 &
trayer_pid=$!
wait_for panel_window >/dev/null || fail "trayer's panel did not show again"
panel=$(panel_window)
wait_for docked >/dev/null || fail "a tray started again did not take Ombi's icon"
visible || fail "with its icon docked again, Ombi's window left the screen by itself"
eval "$(xdotool getwindowgeometry --shell "$(window_of Ombi)")"
xdotool mousemove --sync $((X + WIDTH - 49)) $((Y + 10)) click 1
wait_for hidden || fail "minimised, Ombi's window did not go into the tray started again"
echo "ok: a tray started again took the icon, and the minimised window went into it"
kill "$ombi"
wait "$ombi"
kill "$trayer_pid"
exit 0
BODY

# Ombi's settings and its lock against a second copy in the test's folder: another Ombi on
# this computer does not stop the test's.
DISPLAY=$display XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/run" WORK=$work \
    OMBI=$ombi CHECKER=$checker ROOT=$root CLOSER=$closer \
    dbus-run-session -- bash "$work/body.sh" 2>"$work/session.err"
status=$?
report_session $status "trayer's errors" "$work/trayer.log"
exit $status
