#!/usr/bin/env bash
# `ombi --host` beside a real notification area: Xfce's panel (xfce4-panel with only its
# status tray plugin, which no one here wrote) under a virtual X server, on a session bus
# of the test's own. Checks that without any notification area Ombi says so once and keeps
# its window; that the panel takes Ombi's icon and shows it (pixels of the panel before and
# after), that the menu the panel reads is Ombi's own (its items, greyed as Ombi greys them
# on this computer, which has no disk of the kind), that minimising hides Ombi's window
# into the panel and a click on the icon brings it back, and that Exit chosen in the
# panel's menu with the keyboard ends Ombi; then, on a fake host with a
# disk of the kind, that Login in the panel's menu opens the login dialog and the password
# typed there unlocks the disk. With DOCS_DIR set, the panel with the icon, with its menu
# open, and the login dialog are saved there as PNG files.
#   panel_tray.sh OMBI CHECKER SOURCE_ROOT
set -u
ombi=$1
checker=$2
root=$3
. "$(dirname "$0")/virtual_x.sh"
require_tools scripts/deps.sh Xvfb xfce4-panel dbus-run-session dbus-send xdotool xwd
start_virtual_x
# One panel along the bottom whose only plugin is the status tray; without this channel
# the panel asks on its first start.
channel="$work/config/xfce4/xfconf/xfce-perchannel-xml"
mkdir -p "$channel" "$work/run"
chmod 700 "$work/run"
cat >"$channel/xfce4-panel.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=8;x=0;y=0"/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value="32"/>
      <property name="plugin-ids" type="array">
        <value type="int" value="1"/>
      </property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="systray"/>
  </property>
</channel>
XML

# The body runs inside the session: the bus, the panel's settings daemon and the panel all
# see the test's folders.
cat >"$work/body.sh" <<'BODY'
set -u
. "$ROOT/tests/desktop/host_tray_lib.sh"
has_owner() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus / \
        org.freedesktop.DBus.NameHasOwner "string:$1" 2>/dev/null | grep -q true
}
registered() {
    dbus-send --session --print-reply --dest=org.kde.StatusNotifierWatcher \
        /StatusNotifierWatcher org.freedesktop.DBus.Properties.Get \
        string:org.kde.StatusNotifierWatcher string:RegisteredStatusNotifierItems 2>/dev/null |
        grep -o 'org.kde.StatusNotifierItem-[0-9]*-1'
}

# First no notification area at all (a bus, but no panel on it): Ombi says so once and
# keeps its window on the screen.
expect_alone "a panel"
echo "ok: without a notification area Ombi says so once and keeps its window"
"$OMBI" --host --hidden 2>"$WORK/alone.err" &
ombi=$!
wait_for visible || fail "started hidden without a panel, Ombi's window did not show"
kill "$ombi"
wait "$ombi"
echo "ok: started hidden without a notification area, Ombi shows its window all the same"

xfce4-panel --disable-wm-check >"$WORK/panel.log" 2>&1 &
wait_for has_owner org.kde.StatusNotifierWatcher || fail "the panel took no watcher name"
panel=$(xdotool search --class xfce4-panel | while read -r w; do
    xdotool getwindowgeometry --shell "$w" | tr '\n' ' '
    echo
done | awk '{ for (i = 1; i <= NF; i++) { split($i, kv, "="); v[kv[1]] = kv[2] }
              if (v["WIDTH"] >= 1000 && v["HEIGHT"] >= 20 && v["HEIGHT"] <= 60)
                  print v["X"], v["Y"], v["WIDTH"], v["HEIGHT"] }' | head -1)
read -r panel_x panel_y panel_w panel_h <<<"$panel"
[ -n "${panel_h:-}" ] || fail "the panel's window was not found"
sleep 1
read_before() {
    shot before && read -r before _ _ < <(icon_pixels before 2>/dev/null) && [ -n "$before" ]
}
wait_for read_before || fail "the panel's picture could not be read"

"$OMBI" --host 2>"$WORK/ombi.err" &
ombi=$!
wait_for registered >/dev/null || fail "Ombi's icon was not registered with the panel"
item=$(registered)
echo "ok: the panel's watcher holds $item"
wait_for visible || fail "Ombi's window did not show"
# No simulated PC around it: the window is the program's main window alone, at its size,
# centred on the host's screen as the program centres it.
eval "$(xdotool getwindowgeometry --shell "$(window_of Ombi)")"
[ "$WIDTH" -eq 338 ] && [ "$HEIGHT" -eq 238 ] ||
    fail "Ombi's window on the host is ${WIDTH}x$HEIGHT, not the main window's 338x238"
[ $((X + WIDTH / 2)) -ge 600 ] && [ $((X + WIDTH / 2)) -le 680 ] ||
    fail "Ombi's window is not centred on the host's screen (at $X,$Y)"
echo "ok: the main window is a host window of its own size, centred on the host's screen"
# Dragged by its caption to the host's left edge, past the simulated screen's (which lies
# centred, 128 pixels in from the host's), it follows the pointer there; and back.
xdotool mousemove --sync $((X + 100)) $((Y + 10)) mousedown 1
for to_x in 400 250 100 40; do
    xdotool mousemove --sync "$to_x" $((Y + 10))
    sleep 0.2
done
xdotool mouseup 1
sleep 0.5
moved_x=$(xdotool getwindowgeometry --shell "$(window_of Ombi)" | sed -n 's/^X=//p')
[ "$moved_x" -lt 0 ] ||
    fail "dragged to the host's left edge, Ombi's window stopped at $moved_x"
xdotool mousemove --sync 40 $((Y + 10)) mousedown 1 mousemove --sync $((X + 100)) $((Y + 10))
sleep 0.2
xdotool mouseup 1
sleep 0.5
echo "ok: the window follows a drag of its caption off the simulated screen's part of the host's"
# The status tray plugin runs in a wrapper process, in a window of its own in the panel.
tray_area() {
    xdotool search --class wrapper-2.0 | while read -r w; do
        xdotool getwindowgeometry --shell "$w" | tr '\n' ' '
        echo
    done | awk -v py="$panel_y" '{ for (i = 1; i <= NF; i++) { split($i, kv, "="); v[kv[1]] = kv[2] }
              if (v["Y"] >= py && v["WIDTH"] > 10) print v["X"], v["Y"], v["WIDTH"], v["HEIGHT"] }' |
        head -1 | grep .
}
wait_for tray_area >/dev/null || fail "the panel's status tray was not found"
read -r tray_x tray_y tray_w tray_h < <(tray_area)
panel_x=$tray_x panel_y=$tray_y panel_w=$tray_w panel_h=$tray_h
sleep 2
shot with_icon
read -r after icon_x icon_y < <(icon_pixels with_icon)
if [ -n "${DOCS_DIR:-}" ]; then
    "$CHECKER" "$ROOT/res/ombi.ico" "$WORK/with_icon.xwd" 0 560 720 240 \
        "$DOCS_DIR/host-tray.png" >/dev/null
fi
[ "$after" -ge $((before + 20)) ] ||
    fail "the panel shows no icon like Ombi's ($before pixels before, $after after)"
echo "ok: the panel shows Ombi's icon ($after icon-like pixels, $before before) at $icon_x,$icon_y"

# Right-click: the panel asks Ombi, Ombi opens its own menu for the right click, the panel
# shows it.
xdotool mousemove "$icon_x" "$icon_y" click 3
sleep 2
shot menu
layout=$(dbus-send --session --print-reply --dest="$item" /MenuBar \
    com.canonical.dbusmenu.GetLayout int32:0 int32:-1 array:string:)
for label in 'Zelkorin(_W)' 'Vonmirel(_X)' 'Login(_Y)' 'Exit(_Z)'; do
    echo "$layout" | grep -q "\"$label\"" || fail "the menu lacks $label: $layout"
done
[ "$(echo "$layout" | grep -c 'boolean false')" -ge 3 ] ||
    fail "with no disk of the kind only Exit is enabled: $layout"
echo "ok: the panel's menu is Ombi's own, Exit alone enabled"
if [ -n "${DOCS_DIR:-}" ]; then
    "$CHECKER" "$ROOT/res/ombi.ico" "$WORK/menu.xwd" 0 560 720 240 \
        "$DOCS_DIR/host-tray-menu.png" >/dev/null
fi
xdotool key Escape
sleep 1

# Minimise with the minimise box of the program's own caption bar (the first of its three
# buttons, 49 pixels from the window's right edge): Ombi hides into the panel and the
# window goes.
eval "$(xdotool getwindowgeometry --shell "$(window_of Ombi)")"
xdotool mousemove --sync $((X + WIDTH - 49)) $((Y + 10))
sleep 0.5
xdotool click 1

wait_for hidden ||
    fail "minimised, Ombi's window stayed on the screen"
echo "ok: minimised, Ombi's window left the screen; its icon stays in the panel"
# Hidden in the panel, Ombi has no window at all: it still only waits, as it does all day.
sleep 1
woken=$(wakeups_in "$ombi" 3)
[ "$woken" -lt 15 ] || fail "hidden in the panel, Ombi woke $woken times in 3 s"
echo "ok: hidden in the panel, Ombi only waits ($woken wake-ups in 3 s)"
xdotool mousemove "$icon_x" "$icon_y" click 1
wait_for visible || fail "a click on the icon did not bring Ombi's window back"
echo "ok: a click on the icon brought the window back"

# Exit from the panel's menu with the keyboard: the first enabled item.
xdotool mousemove "$icon_x" "$icon_y" click 3
sleep 2
xdotool key Down Return
wait_end "$ombi" "Exit chosen in the panel's menu did not end Ombi"
code=$?
[ "$code" -eq 0 ] || fail "Ombi ended with $code: $(cat "$WORK/ombi.err")"
echo "ok: Exit in the panel's menu ended Ombi"

# A disk of the kind, on a fake host: Login from the panel's menu opens the login dialog,
# and the password typed there unlocks the disk (the drive opens only then).
cat >"$WORK/fake.scn" <<'SCN'
host
host disk stick serial=1a2b3c4d units=1 password="secret" hint="the usual one"
host plug stick
SCN
OMBI_FAKE_HOST_FOR_TESTS="$WORK/fake.scn" OMBI_TRANSCRIPT_FILE="$WORK/transcript.txt" \
    "$OMBI" --host 2>"$WORK/ombi.err" &
ombi=$!
logged() { grep -q "$1" "$WORK/transcript.txt" 2>/dev/null; }
wait_for logged 'menu dismissed' || fail "Ombi on the fake host did not give the panel its menu"
wait_for visible || fail "Ombi's window did not show on the fake host"
# The panel may take a moment (a slow build) to take the new icon and show it.
registered_as() { registered | grep -q "StatusNotifierItem-$1-1"; }
wait_for registered_as "$ombi" || fail "the panel did not take the icon of Ombi on the fake host"
icon_shown() {
    shot with_icon2 && read -r after icon_x icon_y < <(icon_pixels with_icon2) && [ "$after" -ge 20 ]
}
wait_for icon_shown || fail "the panel shows no icon of Ombi on the fake host"
xdotool mousemove "$icon_x" "$icon_y" click 3
sleep 2
# Zelkorin, Vonmirel, Login: the third item, enabled with a disk that has a password.
xdotool key Down Down Down Return
wait_for logged 'window shown "Login"' ||
    fail "Login in the panel's menu opened no login dialog: $(tail -n 8 "$WORK/transcript.txt")"
wait_for visible Login || fail "the login dialog is no window of the host's captioned Login"
echo "ok: Login in the panel's menu opened the login dialog, a host window captioned Login"
sleep 1
if [ -n "${DOCS_DIR:-}" ]; then
    shot login
    "$CHECKER" "$ROOT/res/ombi.ico" "$WORK/login.xwd" 420 250 440 550 \
        "$DOCS_DIR/host-login.png" >/dev/null
fi
# The dialog's system menu, from the icon of its caption bar, is a window of the host's at
# the icon; it closes when the host gives the focus elsewhere (here to the panel).
more_than() { [ "$(grep -c "$1" "$WORK/transcript.txt")" -gt "$2" ]; }
opened=$(grep -c 'menu open' "$WORK/transcript.txt")
dismissed=$(grep -c 'menu dismissed' "$WORK/transcript.txt")
eval "$(xdotool getwindowgeometry --shell "$(window_of Login)")"
xdotool mousemove --sync $((X + 9)) $((Y + 10)) click 1
wait_for more_than 'menu open' "$opened" || fail "a click on the dialog's caption icon opened no menu"
sleep 0.5
more_than 'menu dismissed' "$dismissed" && fail "the system menu closed by itself"
xdotool windowfocus "$(xdotool search --onlyvisible --class xfce4-panel | head -1)"
wait_for more_than 'menu dismissed' "$dismissed" ||
    fail "the system menu stayed open when the focus went to the panel"
echo "ok: the dialog's system menu closed when the host gave the focus to another program"
xdotool windowfocus --sync "$(window_of Login)"
xdotool type --delay 50 secret
xdotool key Return
wait_for logged 'shell open "d:' || fail "the password typed in the login dialog did not unlock the disk"
echo "ok: the password typed there unlocked the fake host's disk"
kill "$ombi"
wait "$ombi"

# Started hidden, as the login entry starts it: the icon goes to the panel and the main
# window, which the program shows about 1.6 s after start, goes into it at once; a click on
# the icon brings it.
"$OMBI" --host --hidden 2>"$WORK/ombi.err" &
ombi=$!
wait_for registered_as "$ombi" || fail "the panel did not take the icon of a hidden Ombi"
for _ in $(seq 1 40); do
    ! visible || fail "started hidden, Ombi's window showed on the screen"
    sleep 0.1
done
echo "ok: started hidden, Ombi's window stayed off the screen"
wait_for icon_shown || fail "the panel shows no icon of a hidden Ombi"
xdotool mousemove "$icon_x" "$icon_y" click 1
wait_for visible || fail "a click on the icon did not bring a hidden Ombi's window"
echo "ok: a click on the icon brought its window"
kill "$ombi"
wait "$ombi"
xfce4-panel --quit >/dev/null 2>&1
exit 0
BODY

# NO_AT_BRIDGE: the panel starts no accessibility bus, which the test does not need.
NO_AT_BRIDGE=1 DISPLAY=$display XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/run" WORK=$work \
    OMBI=$ombi CHECKER=$checker ROOT=$root dbus-run-session -- bash "$work/body.sh" 2>"$work/session.err"
status=$?
report_session $status
exit $status
